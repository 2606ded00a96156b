// The string constant pool: every string literal of translated code is an
// index into one ObjectArray of Strings held by the statics block.
#pragma once
#include "runtime/types.h"

class ObjectArray;
class String;

// Registers the variable that holds the pool array (the statics block's
// pool field); null unregisters. The variable is read at every lookup, so
// clearing it at shutdown takes the pool away at once.
void registerConstantPool(ObjectArray* const* holder);

// Element index of the pool. Without a pool (none registered, or the
// variable holds null) logs "NullPointer", prints the trace and gives null;
// an index outside the pool raises java_lang_ArrayIndexOutOfBoundsException
// as the pending exception and gives null.
String* getStringConstant(jint index);
