// The resource archive "data.bar" in the install folder, and the one door
// through which translated code opens resources, getResourceAsStream.
//
// data.bar, big-endian: a signed 16-bit entry count, then per entry its
// name (readUTF form, without a leading '/'), the offset of its first byte
// from the start of the file and its size (32-bit each). The index is read
// once, on the first lookup, and kept in the four statics of
// ResourceArchive until the statics block is released. Each opened entry
// gets its own file handle; the caller closes the stream.
//
// Lookups take no lock: the first one (the constant pool's) runs during
// start-up on the UI thread, before other runtime threads exist; later
// lookups only read the index.
#pragma once
#include "runtime/object.h"
#include "runtime/types.h"

class IntArray;
class ObjectArray;
class String;
class java_io_InputStream;
class javax_microedition_io_File;

// The device's program-files folder and the install folder below it
// ("\Program Files\Vantorix\Skarnwold Pik", no trailing backslash). Both
// Strings are made once per process outside the managed heaps and are
// never collected.
String* getProgramFilesFolder();
String* getInstallFolder();
// The install folder + "\data.bar", a new managed String.
String* getDataArchivePath();

class ResourceArchive {
 public:
  // The loaded index (statics words 1007-1010). s_file is set once loading
  // was tried, so the index is read at most once per statics block.
  static Object* s_file;     // javax_microedition_io_File of data.bar
  static Object* s_names;    // String[count]; null elements when cut short
  static Object* s_offsets;  // int[count]; -1 for a refused entry
  static Object* s_sizes;    // int[count]

  // Reads the index (once). A missing or unreadable data.bar leaves the
  // index empty; an index cut short keeps the entries read before the cut;
  // an entry whose bytes do not lie inside the file (negative offset or
  // size, or passing the end) is refused. Each case is logged; no
  // exception is left pending.
  static void loadIndex();
  // The entry whose name equals name ignoring case, where one leading '/'
  // of name is dropped ("/constants.bin", "constants.bin" and
  // "/CONSTANTS.BIN" name one entry; "//constants.bin" does not). The first
  // match wins. A stream of exactly the entry's bytes, or null: no such
  // entry, no index, a refused entry, or the file does not open (logged).
  // A failed skip to the entry leaves its exception pending.
  static java_io_InputStream* openEntry(String* name);

  // The number of names in the loaded index (0 without one).
  static jint entryCount();

  // Empties the four statics (the statics set-up and its release).
  static void clearStatics();
};

// Class::getResourceAsStream: the resource opener of all translated code
// (the class object the caller names plays no part). A name ending in
// ".bar" names a separate file in the install folder when such a file
// opens; the name must then be a plain file name (one leading '/' is
// allowed and dropped; no other separator, no "..", no control
// characters), anything else is refused with a log line and looked up in
// the archive. Every other name, and a ".bar" name whose file does not
// open, is an archive entry (ResourceArchive::openEntry). Null when
// nothing is found.
java_io_InputStream* getResourceAsStream(String* name);

// Makes the archive's statics known to the statics block (its static
// reference fields are collector roots) and the MIDlet's; called by the
// class registry.
void registerResourceClasses();
