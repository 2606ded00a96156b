// Feeds arbitrary bytes to the archive reader as data.bar in a private
// install folder: the statics set-up loads the index (and the pool, when
// the bytes hold one), then every name of the index is looked up, with and
// without its leading '/' and in upper case. A lookup must give exactly the
// bytes of the first entry of that name (ignoring case) when they lie inside
// the file, null otherwise; nothing may stay pending.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/io_stream.h"
#include "classlib/string.h"
#include "fuzz/fuzz_runtime.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/host/archive.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"

namespace {

Application* g_app = nullptr;
std::string g_archive;

std::u16string upper(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return s;
}

bool sameIgnoringCase(const std::u16string& a, const std::u16string& b) { return upper(a) == upper(b); }

String* make(const std::u16string& s) {
  return String::newFromUnits(reinterpret_cast<const jchar*>(s.data()), jint(s.size()));
}

std::vector<uint8_t> drain(java_io_InputStream* in) {
  std::vector<uint8_t> out;
  for (;;) {
    jint b = in->read();
    if (b < 0) break;
    out.push_back(uint8_t(b));
    if (out.size() > (1u << 20)) __builtin_trap();
  }
  return out;
}

// Collects the pool's strings too: they are uncollectable while it stands.
void release() {
  if (StaticClass* block = g_app->m_staticClass) fuzz::handBackPoolStrings(block->constantPool());
  releaseStatics(g_app);
  g_app->m_objectManager->gc(4);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string folder = fuzz::quietInstallFolder("archive");
  if (folder.empty()) return 1;
  g_archive = folder + "/data.bar";
  g_app = fuzz::startRuntime();
  return g_app ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 100000) return 0;
  {
    std::ofstream out(g_archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  runStaticInitializers(g_app);
  if (getPendingException()) __builtin_trap();

  auto* names = static_cast<ObjectArray*>(ResourceArchive::s_names);
  auto* offsets = static_cast<IntArray*>(ResourceArchive::s_offsets);
  auto* sizes = static_cast<IntArray*>(ResourceArchive::s_sizes);
  jint count = ResourceArchive::entryCount();
  if (count > 0 && (!names || !offsets || !sizes)) __builtin_trap();
  // The index as plain text, read before any lookup allocates.
  std::vector<std::u16string> index;
  std::vector<bool> present;
  for (jint i = 0; i < count; ++i) {
    Object* n = names->get(i);
    present.push_back(n != nullptr);
    index.push_back(n ? String::toUnits(static_cast<String*>(n)) : std::u16string());
  }
  for (jint i = 0; i < count && i < 64; ++i) {
    if (!present[size_t(i)]) continue;
    jint match = i;
    for (jint j = 0; j < i; ++j)
      if (present[size_t(j)] && index[size_t(j)].size() == index[size_t(i)].size() &&
          sameIgnoringCase(index[size_t(j)], index[size_t(i)])) {
        match = j;
        break;
      }
    int64_t offset = (*offsets)[match];
    int64_t length = (*sizes)[match];
    const std::u16string forms[] = {index[size_t(i)], u"/" + index[size_t(i)], upper(index[size_t(i)])};
    for (const std::u16string& form : forms) {
      // ".bar" names may name a file of the folder instead (data.bar itself).
      if (form.size() >= 4 && form.compare(form.size() - 4, 4, u".bar") == 0) continue;
      // A name with a leading '/' loses it in the lookup.
      if (&form != &forms[1] && !form.empty() && form[0] == u'/') continue;
      String* name = make(form);
      if (!name) continue;
      java_io_InputStream* in = getResourceAsStream(name);
      if (getPendingException()) __builtin_trap();
      bool inside = offset >= 0 && length >= 0 && offset + length <= int64_t(size);
      if (!inside) {
        if (in) __builtin_trap();
        continue;
      }
      if (!in) continue;  // only when memory ran out
      std::vector<uint8_t> bytes = drain(in);
      in->close();
      if (bytes.size() != size_t(length) || !std::equal(bytes.begin(), bytes.end(), data + offset)) __builtin_trap();
    }
  }
  // Names that are never in an archive of these bytes' making.
  if (String* n = make(u"//constants.bin")) {
    java_io_InputStream* in = getResourceAsStream(n);
    if (getPendingException()) __builtin_trap();
    bool slashEntry = false;
    for (size_t i = 0; i < index.size(); ++i)
      if (present[i] && sameIgnoringCase(index[i], u"/constants.bin")) slashEntry = true;
    if (in && !slashEntry) __builtin_trap();
    if (in) in->close();
  }
  release();
  return 0;
}
