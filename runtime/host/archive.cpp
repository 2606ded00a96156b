/*
 * Finds named resources in data.bar and hands each out as a stream of its own. The first openEntry
 * call loads the index into three parallel arrays, where one position gives an entry's name,
 * offset and size; later calls search those arrays and open the file again at the entry's offset.
 * getResourceAsStream stands in front and tries names ending in ".bar" as separate files first.
 * The file object and arrays are shared static roots, and clearing them makes the next lookup load
 * the index again.
 */
#include "runtime/host/archive.h"

#include <cstring>
#include <string>

#include "classlib/io_data.h"
#include "classlib/io_stream.h"
#include "classlib/string.h"
#include "device/file.h"
#include "device/image.h"
#include "game/vanto_skpi.h"
#include "platform/log.h"
#include "platform/region.h"
#include "platform/shell.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/statics.h"
#include "runtime/translated.h"

Object* ResourceArchive::s_file = nullptr;
Object* ResourceArchive::s_names = nullptr;
Object* ResourceArchive::s_offsets = nullptr;
Object* ResourceArchive::s_sizes = nullptr;

namespace {

// A String made outside the managed heaps, units included: it is neither
// registered nor collected and outlives every Application.
String* makeHostString(const std::u16string& text) {
  auto* block = plat::lowCalloc(1, sizeof(String));
  // One unit more than the text is reserved, and m_count below includes that unit.
  auto* units = static_cast<jchar*>(plat::lowCalloc(text.size() + 1, sizeof(jchar)));
  if (!block || !units) {
    plat::lowFree(block);
    plat::lowFree(units);
    logPrintf("ResourceArchive: no memory for a folder name");
    return nullptr;
  }
  String* s = constructObject<String>(block, String::kClassId);
  s->m_collectable = 0;
  memcpy(units, text.data(), text.size() * sizeof(jchar));
  s->m_chars = units;
  s->m_count = jint(text.size() + 1);
  return s;
}

std::u16string programFilesText() {
  char16_t path[plat::MAX_PATH] = {};
  if (!plat::SHGetSpecialFolderPath(nullptr, reinterpret_cast<plat::LPWSTR>(path), plat::CSIDL_PROGRAM_FILES, 0))
    return std::u16string();
  return std::u16string(path);
}

std::u16string installFolderText() { return programFilesText() + u"\\Vantorix\\Skarnwold Pik"; }

String* newUnits(const std::u16string& text) {
  return String::newFromUnits(reinterpret_cast<const jchar*>(text.data()), jint(text.size()));
}

// The statics are plain Object pointers so that one root table can list them; these accessors
// restore the types and read the current value at each call.
ObjectArray* names() { return static_cast<ObjectArray*>(ResourceArchive::s_names); }
IntArray* offsets() { return static_cast<IntArray*>(ResourceArchive::s_offsets); }
IntArray* sizes() { return static_cast<IntArray*>(ResourceArchive::s_sizes); }

// The name's text for log lines (8-bit, cut to a sensible length).
std::string logName(String* name) {
  std::string text = String::toCString(name);
  if (text.size() > 200) text.resize(200);
  return text;
}

// Addresses of the statics rather than their values, so arrays assigned later by loadIndex are
// reached through the same table.
Object** const kArchiveRoots[] = {
    &ResourceArchive::s_file,
    &ResourceArchive::s_names,
    &ResourceArchive::s_offsets,
    &ResourceArchive::s_sizes,
};

Object** const* archiveRoots(jint* count) {
  *count = jint(sizeof kArchiveRoots / sizeof kArchiveRoots[0]);
  return kArchiveRoots;
}

// Reads the records after the count; stops at the first failed read,
// leaving what was read. Returns the number of records read.
jint readRecords(java_io_DataInputStream* in, jint count) {
  for (jint i = 0; i < count; ++i) {
    String* name = in->readUTF();
    jint offset = in->readInt();
    jint size = in->readInt();
    // One check covers all three reads, so a record cut off in its middle is not stored and i
    // counts just the complete ones before it.
    if (getPendingException()) return i;
    ObjectArray* n = names();
    IntArray* o = offsets();
    IntArray* s = sizes();
    if (!n || !o || !s || i >= n->m_length || i >= o->m_length || i >= s->m_length) return i;
    n->set(i, name);
    (*o)[i] = offset;
    (*s)[i] = size;
  }
  return count;
}

// Refuses the entries whose bytes do not lie inside a file of fileSize
// bytes: their offset becomes -1.
void refuseOutsideEntries(jint read, jint fileSize) {
  IntArray* o = offsets();
  IntArray* s = sizes();
  ObjectArray* n = names();
  if (!o || !s || !n) return;
  for (jint i = 0; i < read && i < o->m_length && i < s->m_length && i < n->m_length; ++i) {
    // Widened to 64 bits because the sum of two large jint values could overflow. In a file of 100
    // bytes, offset 90 with size 10 passes, while size 11 gives 101 and is refused. The name stays
    // in the index, so openEntry still finds the entry and reports the refusal.
    int64_t offset = (*o)[i];
    int64_t size = (*s)[i];
    if (offset >= 0 && size >= 0 && offset + size <= fileSize) continue;
    logPrintf("ResourceArchive::loadIndex: entry \"%s\" (offset %lld, size %lld) lies outside data.bar of %d "
              "bytes; refused",
              logName(static_cast<String*>(n->get(i))).c_str(), static_cast<long long>(offset),
              static_cast<long long>(size), int(fileSize));
    (*o)[i] = -1;
  }
}

// Whether a ".bar" name is a plain file name of the install folder; *file
// receives the name without its leading '/'.
bool plainFileName(const std::u16string& name, std::u16string* file) {
  // Just one leading '/' is dropped: "/a.bar" becomes "a.bar", but "//a.bar" keeps a separator and
  // fails the character check below.
  std::u16string rest = !name.empty() && name[0] == u'/' ? name.substr(1) : name;
  if (rest.empty() || rest == u"." || rest == u"..") return false;
  // This refuses two dots anywhere, so "a..bar" is rejected although it has no separator.
  if (rest.find(u"..") != std::u16string::npos) return false;
  for (char16_t c : rest)
    if (c == u'/' || c == u'\\' || c == u':' || c < 0x20 || c == 0x7F || c > 0xFF) return false;
  *file = rest;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- folders

String* getProgramFilesFolder() {
  // Built on the first call and kept for the life of the process; a null from a failed allocation
  // is kept as well.
  static String* folder = makeHostString(programFilesText());
  return folder;
}

String* getInstallFolder() {
  static String* folder = makeHostString(installFolderText());
  return folder;
}

String* getDataArchivePath() { return newUnits(installFolderText() + u"\\data.bar"); }

// ------------------------------------------------------------- the index

void ResourceArchive::clearStatics() {
  s_file = nullptr;
  s_names = nullptr;
  s_offsets = nullptr;
  s_sizes = nullptr;
}

jint ResourceArchive::entryCount() {
  ObjectArray* n = names();
  return isNullRef(n) ? 0 : n->m_length;
}

void ResourceArchive::loadIndex() {
  auto* file = newObject<javax_microedition_io_File>(javax_microedition_io_File::kClassId);
  if (!file) {
    logPrintf("ResourceArchive::loadIndex: no memory for the archive file");
    return;
  }
  // Set before the file is opened because openEntry takes a non-null s_file to mean that loading
  // was already tried. A missing archive is thus not searched for again at each lookup until
  // clearStatics runs.
  s_file = file;
  file->init(getDataArchivePath());
  java_io_InputStream* stream = file->openInputStream();
  if (isNullRef(stream)) {
    logPrintf("ResourceArchive::loadIndex: data.bar (%s) cannot be opened; no resources",
              String::toCString(file->m_path).c_str());
    clearPendingException();
    return;
  }
  // Taken before anything is read, while the stream still stands at its start;
  // refuseOutsideEntries later uses it as the file's length.
  jint fileSize = stream->available();
  auto* in = newObject<java_io_DataInputStream>(java_io_DataInputStream::kClassId);
  if (!in) {
    logPrintf("ResourceArchive::loadIndex: no memory for the stream");
    stream->close();
    return;
  }
  in->init(stream);
  // The count is a signed 16-bit value, so at most 32767 entries are possible; the bytes 0x80 0x00
  // arrive as -32768 and are turned away below.
  jint count = in->readShort();
  if (getPendingException()) {
    logPrintf("ResourceArchive::loadIndex: data.bar of %d bytes has no entry count; no resources", int(fileSize));
    clearPendingException();
    in->close();
    return;
  }
  if (count < 0) {
    logPrintf("ResourceArchive::loadIndex: data.bar gives a negative entry count (%d); no resources", int(count));
    in->close();
    return;
  }
  s_names = ObjectArray::create(0, count);
  s_offsets = IntArray::create(count);
  s_sizes = IntArray::create(count);
  // A count of 0 is a valid empty index, so null arrays matter only when there are entries to
  // store. On failure all three are dropped together, which leaves openEntry with no names to
  // search.
  if (count > 0 && (!s_names || !s_offsets || !s_sizes)) {
    logPrintf("ResourceArchive::loadIndex: no memory for %d entries; no resources", int(count));
    s_names = s_offsets = s_sizes = nullptr;
    in->close();
    return;
  }
  jint read = readRecords(in, count);
  if (read < count) {
    java_lang_Throwable* e = getPendingException();
    logPrintf("ResourceArchive::loadIndex: the index of data.bar is cut short after %d of %d entries "
              "(exception class %d); the rest cannot be found",
              int(read), int(count), e ? int(e->classId()) : -1);
    clearPendingException();
  }
  // Only the rows that were read are checked, and this must happen before any lookup uses their
  // offsets.
  refuseOutsideEntries(read, fileSize);
  in->close();
  clearPendingException();
}

java_io_InputStream* ResourceArchive::openEntry(String* name) {
  if (isNullRef(s_file)) loadIndex();
  if (!nullCheck(name)) return nullptr;
  ObjectArray* n = names();
  if (isNullRef(n)) return nullptr;
  // For "/img/a.png" skip is 1 and length is 9, so the request is compared as "img/a.png" with the
  // stored names.
  jint skip = name->length() > 0 && name->charAt(0) == u'/' ? 1 : 0;
  jint length = name->length() - skip;
  jint found = -1;
  for (jint i = 0; i < n->m_length; ++i) {
    auto* entry = static_cast<String*>(names()->get(i));
    // Equal lengths make the region comparison below cover the whole name; otherwise "a.png" could
    // match the start of a longer entry. Null names are passed over.
    if (isNullRef(entry) || entry->length() != length) continue;
    // The first argument asks for case to be ignored, as in Java's regionMatches, so "Title.png"
    // finds "title.png". With duplicate names the lowest index wins.
    if (name->regionMatches(1, skip, entry, 0, length)) {
      found = i;
      break;
    }
  }
  if (found < 0) return nullptr;
  IntArray* o = offsets();
  IntArray* s = sizes();
  if (isNullRef(o) || isNullRef(s) || found >= o->m_length || found >= s->m_length) return nullptr;
  jint offset = (*o)[found];
  jint size = (*s)[found];
  if (offset < 0) {
    logPrintf("ResourceArchive::openEntry: entry \"%s\" was refused; null", logName(name).c_str());
    return nullptr;
  }
  // Each request opens its own stream on the shared file object, so entries that are open together
  // do not move each other's read position.
  auto* file = static_cast<javax_microedition_io_File*>(s_file);
  java_io_InputStream* stream = file->openInputStream();
  if (isNullRef(stream)) {
    logPrintf("ResourceArchive::openEntry: data.bar cannot be opened for \"%s\"", logName(name).c_str());
    return nullptr;
  }
  stream->skip(offset);
  if (getPendingException()) {
    stream->close();
    return nullptr;
  }
  auto* window = newObject<javax_microedition_io_ResourceInputStream>(javax_microedition_io_ResourceInputStream::kClassId);
  if (!window) {
    logPrintf("ResourceArchive::openEntry: no memory for the stream of \"%s\"", logName(name).c_str());
    stream->close();
    return nullptr;
  }
  // The underlying stream stays open on success because the window reads through it; the failure
  // paths above close it themselves.
  window->init(stream, size);
  return window;
}

// ------------------------------------------------------ the resource door

java_io_InputStream* getResourceAsStream(String* name) {
  if (!nullCheck(name)) return nullptr;
  static const char16_t kBar[] = u".bar";
  std::u16string units = String::toUnits(name);
  // The suffix test is case-sensitive. "/data.bar" passes it and opens the archive file itself,
  // while a refused name or a file that does not open falls through to the index lookup.
  if (units.size() >= 4 && units.compare(units.size() - 4, 4, kBar) == 0) {
    std::u16string file;
    if (!plainFileName(units, &file)) {
      logPrintf("getResourceAsStream: \"%s\" is not a file name of the install folder; refused",
                logName(name).c_str());
    } else if (auto* f = newObject<javax_microedition_io_File>(javax_microedition_io_File::kClassId)) {
      f->init(newUnits(installFolderText() + u"\\" + file));
      if (java_io_InputStream* stream = f->openInputStream()) return stream;
    }
  }
  return ResourceArchive::openEntry(name);
}

namespace {

// Image.createImage(InputStream) and createImage(String) read through the
// stream classes and this archive.
jint imageStreamAvailable(Object* stream) { return static_cast<java_io_InputStream*>(stream)->available(); }
jint imageStreamRead(Object* stream, ByteArray* buffer, jint offset, jint length) {
  return static_cast<java_io_InputStream*>(stream)->readRange(buffer, offset, length);
}
// The image class keeps a pointer to this table, so it needs static lifetime.
const javax_microedition_lcdui_Image::StreamOps kImageStreamOps = {imageStreamAvailable, imageStreamRead};
Object* openImageResource(String* name) { return getResourceAsStream(name); }

}  // namespace

// Connects this code to the rest of the runtime: the static group supplies the roots and their
// reset, and the image class receives its stream reader and resource opener.
void registerResourceClasses() {
  registerStaticFieldGroup({"ResourceArchive", archiveRoots, ResourceArchive::clearStatics});
  registerMidletClasses();
  javax_microedition_lcdui_Image::setStreamOps(&kImageStreamOps);
  javax_microedition_lcdui_Image::setResourceOpener(openImageResource);
}
