/*
 * Ties the class id of each stream class to its object size and header initialiser, then has the
 * file classes register themselves.
 */
#include "classlib/io_register.h"

#include "classlib/io_data.h"
#include "classlib/io_print.h"
#include "classlib/io_stream.h"
#include "device/file.h"

namespace {

// T must supply kClassId and a static initHeader, which is all the runtime gets besides the size.
template <class T>
void registerClass() {
  registerHeaderInitializer(T::kClassId, sizeof(T), &T::initHeader);
}

}  // namespace

void registerIoClasses() {
  registerClass<java_io_ByteArrayInputStream>();
  registerClass<java_io_ByteArrayOutputStream>();
  registerClass<java_io_ConsoleOutputStream>();
  registerClass<java_io_DataInputStream>();
  registerClass<java_io_DataOutputStream>();
  registerClass<java_io_PrintStream>();
  registerClass<javax_microedition_io_ResourceInputStream>();
  registerFileClasses();
}
