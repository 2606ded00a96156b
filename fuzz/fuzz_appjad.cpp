// Feeds arbitrary bytes to the app.jad reader as the text of the resource.
// Every property the parser gives must be a trimmed key without a colon or
// line break and a trimmed value without a line break, in line order; the
// MIDlet's table must then answer each key with the value of its last line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "classlib/hashtable.h"
#include "classlib/string.h"
#include "fuzz/fuzz_runtime.h"
#include "runtime/application.h"
#include "runtime/exceptions.h"
#include "runtime/host/app_properties.h"
#include "runtime/object_manager.h"

namespace {

Application* g_app = nullptr;

bool blank(char16_t c) { return c <= 32; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!freopen("/dev/null", "w", stdout)) return 1;
  g_app = fuzz::startRuntime();
  return g_app ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4000) return 0;
  std::u16string text(size, u'\0');
  for (size_t i = 0; i < size; ++i) text[i] = char16_t(data[i]);

  std::map<std::u16string, std::u16string> last;
  size_t previousEnd = 0;
  for (const AppDescriptorLine& l : parseAppDescriptor(text)) {
    if (l.keyBegin > l.keyEnd || l.keyEnd >= l.valueBegin || l.valueBegin > l.valueEnd || l.valueEnd > size)
      __builtin_trap();
    if (l.keyBegin < previousEnd) __builtin_trap();
    previousEnd = l.valueEnd;
    std::u16string key = text.substr(l.keyBegin, l.keyEnd - l.keyBegin);
    std::u16string value = text.substr(l.valueBegin, l.valueEnd - l.valueBegin);
    if (key.find_first_of(u":\n") != std::u16string::npos || value.find(u'\n') != std::u16string::npos)
      __builtin_trap();
    if ((!key.empty() && (blank(key.front()) || blank(key.back()))) ||
        (!value.empty() && (blank(value.front()) || blank(value.back()))))
      __builtin_trap();
    last[key] = value;
  }

  auto* table = newObject<java_util_Hashtable>(java_util_Hashtable::kClassId);
  String* source = String::newFromLatin1(reinterpret_cast<const char*>(data), jint(size));
  if (table && source) {
    table->init();
    putAppProperties(table, source);
    if (getPendingException()) __builtin_trap();
    if (table->size() != jint(last.size())) __builtin_trap();
    for (const auto& [key, value] : last) {
      String* k = String::newFromUnits(reinterpret_cast<const jchar*>(key.data()), jint(key.size()));
      if (!k) continue;
      Object* v = table->get(k);
      if (!v || String::toUnits(static_cast<String*>(v)) != value) __builtin_trap();
    }
  }
  g_app->m_objectManager->gc(4);
  return 0;
}
