#include "runtime/class_registry.h"

#include "classlib/register_strings.h"
#include "classlib/thread.h"
#include "classlib/throwable.h"
#include "runtime/object.h"

void registerClasses() {
  registerHeaderInitializer(kClass_Object, sizeof(Object), [](void* block) { return Object::initHeader(block); });
  registerThrowableClasses();
  registerStringClasses();
  registerThreadClasses();
}
