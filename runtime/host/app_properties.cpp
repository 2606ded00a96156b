/*
 * Turns the text of app.jad into table entries in two stages: the parser works out positions in
 * plain units, and putAppProperties makes a key and a value String from each pair of ranges.
 * Failures while reading are logged and cleared, so the caller simply gets no properties.
 */
#include "runtime/host/app_properties.h"

#include <string>

#include "classlib/hashtable.h"
#include "classlib/io_stream.h"
#include "classlib/string.h"
#include "device/file.h"
#include "platform/log.h"
#include "runtime/exceptions.h"
#include "runtime/host/archive.h"
#include "runtime/translated.h"

namespace {

bool blank(char16_t c) { return c <= 32; }

}  // namespace

std::vector<AppDescriptorLine> parseAppDescriptor(std::u16string_view text) {
  std::vector<AppDescriptorLine> lines;
  size_t c = 0;
  while (c < text.size()) {
    size_t nl = text.find(u'\n', c);
    if (nl == std::u16string_view::npos) nl = text.size();
    // The search runs to the end of the text, so a line without a colon finds one on a later line;
    // the comparison with nl rejects it.
    size_t colon = text.find(u':', c);
    if (colon != std::u16string_view::npos && colon < nl) {
      // For "A: b\r\n" at c = 0, nl is 5 and colon is 1, so end is 4; the value range 2 to 4 is
      // then trimmed to 3 to 4. An all-blank value ends as an empty range and is still a property.
      size_t end = nl > c && text[nl - 1] == u'\r' ? nl - 1 : nl;
      AppDescriptorLine line{c, colon, colon + 1, end};
      while (line.keyBegin < line.keyEnd && blank(text[line.keyBegin])) ++line.keyBegin;
      while (line.keyEnd > line.keyBegin && blank(text[line.keyEnd - 1])) --line.keyEnd;
      while (line.valueBegin < line.valueEnd && blank(text[line.valueBegin])) ++line.valueBegin;
      while (line.valueEnd > line.valueBegin && blank(text[line.valueEnd - 1])) --line.valueEnd;
      lines.push_back(line);
    }
    c = nl + 1;
  }
  return lines;
}

String* readAppDescriptor() {
  String* name = String::newFromCString("app.jad");
  java_io_InputStream* in = name ? getResourceAsStream(name) : nullptr;
  if (isNullRef(in)) {
    clearPendingException();
    logPrintf("readAppDescriptor: no app.jad; no application properties");
    return nullptr;
  }
  ByteArray* bytes = readAllBytes(in);
  if (java_lang_Throwable* e = getPendingException()) {
    logPrintf("readAppDescriptor: app.jad could not be read (exception class %d); no application properties",
              int(e->classId()));
    // Cleared before close so that the stream is not closed with an exception pending; dropping
    // bytes discards a partly read text.
    clearPendingException();
    bytes = nullptr;
  }
  in->close();
  clearPendingException();
  if (isNullRef(bytes)) return nullptr;
  auto* text = newObject<String>(String::kClassId);
  if (!text) {
    logPrintf("readAppDescriptor: no memory for the text of app.jad");
    return nullptr;
  }
  text->initFromBytes(bytes);
  return text;
}

void putAppProperties(java_util_Hashtable* table, String* text) {
  if (isNullRef(text) || !nullCheck(table)) return;
  // A copy in plain memory: creating the Strings may move the text's units.
  const std::u16string units = String::toUnits(text);
  std::u16string_view view(units);
  for (const AppDescriptorLine& line : parseAppDescriptor(view)) {
    String* key = String::newFromUnits(reinterpret_cast<const jchar*>(units.data() + line.keyBegin),
                                       jint(line.keyEnd - line.keyBegin));
    String* value = String::newFromUnits(reinterpret_cast<const jchar*>(units.data() + line.valueBegin),
                                         jint(line.valueEnd - line.valueBegin));
    if (!key || !value) {
      logPrintf("putAppProperties: no memory for a property");
      return;
    }
    table->put(key, value);
  }
}

void loadAppProperties(java_util_Hashtable* table) { putAppProperties(table, readAppDescriptor()); }
