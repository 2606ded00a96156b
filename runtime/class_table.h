// The fixed class table of the runtime.
#pragma once
#include "runtime/class_ids.h"

// Zero-terminated 8-bit names, one after another, in class-id order.
extern const char kClassNames[];
// Superclass ids in class-id order; kNoSuperclass for Object alone.
extern const int kSuperclassIds[kClassCount];

// The classes that have a header initialiser: the only ids that
// newInstanceByClassId creates (55 of them, in class-id order). Every
// other class is made by its creator writing the header inline, is used
// only statically, or is an interface.
extern const int kHeaderInitializerIds[55];
bool hasHeaderInitializer(int classId);
