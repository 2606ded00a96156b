// Installs the string classes into the runtime. Application::init calls it
// before the statics set-up (the constant pool is made of Strings).
#pragma once

// Installs Object's String factory (toString texts, Class.getName), the
// char-array String factory, the index message of
// java_lang_ArrayIndexOutOfBoundsException and the collector's buffer
// report for Strings and StringBuffers; registers the header initialisers
// of String (2), StringBuffer (3) and java_lang_Runtime (47); empties the
// statics of java_lang_System, java_lang_Runtime and java_lang_Character.
// Calling it again changes nothing further.
void registerStringClasses();
