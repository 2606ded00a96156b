// Helpers shared by the canvas's source files.
#pragma once

namespace gameflow {

// When the pending exception is of the java_lang_Exception family: logs it
// with where, clears it and returns true. Otherwise (nothing pending, or
// another throwable, which stays pending) false.
bool takeException(const char* where);

}  // namespace gameflow
