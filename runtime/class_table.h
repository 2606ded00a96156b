// The fixed class table of the runtime.
#pragma once
#include "runtime/class_ids.h"

// Zero-terminated 8-bit names, one after another, in class-id order.
extern const char kClassNames[];
// Superclass ids in class-id order; kNoSuperclass for Object alone.
extern const int kSuperclassIds[kClassCount];
