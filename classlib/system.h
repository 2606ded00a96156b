// java_lang_System (standard streams, properties, clock, arraycopy, gc) and
// java_lang_Runtime (the one Runtime object and the memory figures).
//
// Their statics are C++ static members grouped per class. Each class has a
// class initialiser (clinit) that the statics set-up calls, and a
// clearStatics that empties the fields when an Application starts. The
// static reference fields are collector roots: langStaticRoots lists their
// addresses (Character's case converter included).
#pragma once
#include "runtime/object.h"
#include "runtime/types.h"

class String;

class java_lang_System {
 public:
  static constexpr jint kClassId = kClass_java_lang_System;

  // out and err: the one java_io_PrintStream over a
  // java_io_ConsoleOutputStream, which discards everything; made by clinit.
  static Object* s_out;
  static Object* s_err;
  // The system properties: a java_util_Hashtable of Strings. It holds one
  // pair, pool string 263 as
  // the key and pool string 264 as the value, and never changes.
  static Object* s_properties;

  static void clearStatics();
  // Makes the property table. Needs the constant pool.
  static void clinit();

  // The tick count (ms since the device started) with a high word of 0.
  static jlong currentTimeMillis();
  // "microedition.media.version" gives a new "1.0"; a key of the table its
  // value; anything else (a null key included, logged) a new
  // "PROPERTY VALUE EMPTY". Never null.
  static String* getProperty(String* key);
  // The checked copy of runtime/array.h.
  static void arraycopy(Object* src, jint srcPos, Object* dst, jint dstPos, jint length);
  // A throttled collection (at most one per 2000 ms).
  static void gc();
};

// Seconds since 1 January 1970 (after tzset) times 1000: the wall clock of
// the calendar classes.
jlong currentWallClockMillis();

class java_lang_Runtime : public Object {
 public:
  static constexpr jint kClassId = kClass_java_lang_Runtime;

  // Slots 6 and 7: the game never ends the process or collects through
  // the Runtime object; both do nothing.
  virtual void exit(jint status);
  virtual void gc();

  // The one Runtime object (a java_lang_Runtime).
  static Object* s_runtime;

  static Object* initHeader(void* block);
  static void clearStatics();
  // Creates the one Runtime object.
  static void clinit();
  static java_lang_Runtime* getRuntime();
  // The physical memory available and in total (GlobalMemoryStatus).
  static jlong freeMemory();
  static jlong totalMemory();
};

// The addresses of the static reference fields of java_lang_System,
// java_lang_Runtime and java_lang_Character, for the collector's table of
// static roots; count receives their number.
Object** const* langStaticRoots(jint* count);
