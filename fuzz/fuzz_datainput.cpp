// Feeds arbitrary bytes to the data-input readers. The first byte picks a
// window size for a resource stream over the rest (0xFF: no window), the
// second seeds the order of readers; then readers run until the data ends.
// Every reader must either give a value with nothing pending or raise
// EOFException / UTFDataFormatException; a String that readUTF gives must
// survive writeUTF and readUTF unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "classlib/io_data.h"
#include "classlib/string.h"
#include "classlib/throwable.h"
#include "fuzz/fuzz_runtime.h"
#include "runtime/application.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"

namespace {

Application* g_app = nullptr;

// Clears what is pending; traps on anything but the two reader failures.
bool failed() {
  java_lang_Throwable* e = getPendingException();
  if (!e) return false;
  jint id = e->classId();
  if (id != kClass_java_io_EOFException && id != kClass_java_io_UTFDataFormatException) __builtin_trap();
  clearPendingException();
  return true;
}

void checkRoundTrip(String* s) {
  auto* sink = newObject<java_io_ByteArrayOutputStream>(java_io_ByteArrayOutputStream::kClassId);
  sink->init();
  auto* out = newObject<java_io_DataOutputStream>(java_io_DataOutputStream::kClassId);
  out->init(sink);
  out->writeUTF(s);
  if (getPendingException()) {
    // Only a text whose encoding passes 65535 bytes may be refused.
    if (getPendingException()->classId() != kClass_java_io_UTFDataFormatException) __builtin_trap();
    clearPendingException();
    return;
  }
  auto* back = newObject<java_io_ByteArrayInputStream>(java_io_ByteArrayInputStream::kClassId);
  back->init(sink->toByteArray());
  auto* in = newObject<java_io_DataInputStream>(java_io_DataInputStream::kClassId);
  in->init(back);
  String* again = in->readUTF();
  if (getPendingException() || !again || !s->equals(again)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_app = fuzz::startRuntime();
  if (!g_app) return 1;
  fuzz::closeRuntimeAtExit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 200000) return 0;
  uint8_t windowByte = data[0];
  uint32_t order = data[1];
  ByteArray* bytes = ByteArray::create(jint(size - 2));
  if (!bytes) return 0;
  if (size > 2) memcpy(bytes->elements(), data + 2, size - 2);

  auto* source = newObject<java_io_ByteArrayInputStream>(java_io_ByteArrayInputStream::kClassId);
  source->init(bytes);
  java_io_InputStream* inner = source;
  if (windowByte != 0xFF) {
    auto* window = newObject<javax_microedition_io_ResourceInputStream>(
        javax_microedition_io_ResourceInputStream::kClassId);
    window->init(source, jint(windowByte) * 97);
    inner = window;
  }
  auto* in = newObject<java_io_DataInputStream>(java_io_DataInputStream::kClassId);
  in->init(inner);

  for (int step = 0; step < 10000; ++step) {
    order = order * 1103515245u + 12345u;
    jint before = in->available();
    switch ((order >> 16) % 9) {
      case 0: {
        String* s = in->readUTF();
        if (failed()) {
          if (s) __builtin_trap();
        } else {
          if (!s) __builtin_trap();
          checkRoundTrip(s);
        }
        break;
      }
      case 1: in->readInt(); break;
      case 2: in->readLong(); break;
      case 3: in->readShort(); break;
      case 4: in->readUnsignedByte(); break;
      case 5: in->readChar(); break;
      case 6: in->readBoolean(); break;
      case 7: in->skipBytes(jint((order >> 8) & 0x1F)); break;
      case 8: {
        ByteArray* chunk = ByteArray::create(jint((order >> 4) & 0x3F));
        if (chunk) in->readFully(chunk);
        break;
      }
    }
    failed();
    jint after = in->available();
    if (after < 0 || after > before) __builtin_trap();
    if (after == 0) break;
  }
  g_app->m_objectManager->gc(4);
  return 0;
}
