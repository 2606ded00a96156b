// Feeds arbitrary bytes to the text-pack reader: the input is read as a
// text pack, every text is looked up (from the bytes, then from the
// cache), decoded and formatted. Nothing may stay pending but the index
// errors of lookups outside the pack, and a failed load must leave no pack.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/io_stream.h"
#include "classlib/string.h"
#include "fuzz/fuzz_runtime.h"
#include "gamelib/text_pack.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"
#include "tools/archive_writer.h"
#include "tools/pool_writer.h"

namespace {

// Set once in LLVMFuzzerInitialize and shared by the inputs; each input within the size limit runs
// the static initialisers on it and releases the statics before returning.
Application* g_app = nullptr;

void checkNothingPending() {
  if (getPendingException()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string folder = fuzz::quietInstallFolder("textpack");
  if (folder.empty()) return 1;
  std::vector<std::string> strings(279, "#");
  strings[1] = "";
  strings[13] = "0";
  strings[45] = "UTF-8";
  strings[193] = ",";
  strings[194] = ".";
  strings[195] = " ";
  strings[213] = "00";
  // The archive is written before the runtime starts, so it is in place when the first input runs
  // the static initialisers.
  fuzz::writePoolArchive(folder, strings);
  g_app = fuzz::startRuntime();
  return g_app ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 100000) return 0;
  runStaticInitializers(g_app);
  checkNothingPending();
  cGameText::clinitDefaults();

  ByteArray* bytes = ByteArray::create(jint(size));
  if (bytes && size) memcpy(bytes->elements(), data, size);
  auto* in = newObject<java_io_ByteArrayInputStream>(java_io_ByteArrayInputStream::kClassId);
  in->init(bytes);
  const jint consumed = cGameText::loadTextPack(in);
  checkNothingPending();
  if (consumed < 0 || size_t(consumed) > size) __builtin_trap();
  const jint count = cGameText::s_textCount;
  // A count of 0 with both arrays present is a pack without texts, which must have consumed
  // exactly 4 bytes; without the arrays it counts as a failed load and passes.
  if (count == 0 && cGameText::s_textOffsets && cGameText::s_textBytes && consumed != 4) __builtin_trap();
  const jint limit = count < 200 ? count : 200;
  ObjectArray* params = ObjectArray::create(0, 3);
  for (int pass = 0; pass < 2; ++pass) {
    for (jint i = 0; i < limit; ++i) {
      String* s = cGameText::getString(i);
      checkNothingPending();
      if (s) cGameText::formatParams(s, params);
      checkNothingPending();
    }
    // The index count is one past the last text and may raise, so the exception is cleared here;
    // the check below then sees only what cacheAllTexts leaves.
    cGameText::getString(count);
    clearPendingException();
    if (pass == 0) cGameText::cacheAllTexts();
    checkNothingPending();
  }
  if (bytes) cGameText::decodeUtf8(bytes, 0, bytes->m_length);
  checkNothingPending();
  jint v = 0;
  // Big-endian: 01 02 03 04 gives 0x01020304, and FF FF FF FF gives -1. Shifting as unsigned
  // avoids signed overflow; shorter input gives a smaller number, empty input 0.
  for (size_t i = 0; i < 4 && i < size; ++i) v = jint(uint32_t(v) << 8 | data[i]);
  for (jint language = -1; language <= 15; ++language) cGameText::formatNumber(v, language);
  checkNothingPending();
  cGameText::unloadTextPack();

  // The pool strings are handed back while g_app still has its static block, so this comes before
  // releaseStatics.
  if (StaticClass* block = g_app->m_staticClass) fuzz::handBackPoolStrings(block->constantPool());
  releaseStatics(g_app);
  g_app->m_objectManager->gc(4);
  return 0;
}
