// java_io_PrintStream (class id 24): the text printer behind System.out and
// System.err. Every write to the underlying stream drops a
// java_io_IOException (or subclass) by itself, so a failed write never
// stops a print and no error is ever reported; any other exception stays
// pending and ends the print.
#pragma once
#include "classlib/io_stream.h"

class java_io_PrintStream : public java_io_OutputStream {
 public:
  static constexpr jint kClassId = kClass_java_io_PrintStream;

  // Slots 6-9 pass to the underlying stream; slot 10 is the default
  // (this->writeRange(b, 0, b.length)).
  void close() override;
  void flush() override;
  void write(jint b) override;
  void writeRange(ByteArray* b, jint off, jint len) override;

  java_io_OutputStream* m_out;

  static Object* initHeader(void* block);
  void init(java_io_OutputStream* out);

  // The low byte of the unit.
  void printChar(jchar c);
  // Each unit's low byte, one write per unit.
  void printChars(CharArray* chars);
  // String.getBytes() in one writeArray; a null String prints "null".
  void printString(String* s);
  // obj.toString(); a null reference prints "null".
  void printObject(Object* obj);
  // Pool string 271 for true, 272 for false.
  void printBoolean(jboolean b);
  void printInt(jint i);
  void printLong(jlong l);
  // The byte 10.
  void println();
  void printlnChar(jchar c);
  void printlnString(String* s);
  void printlnObject(Object* obj);
  void printlnBoolean(jboolean b);
  void printlnInt(jint i);

 private:
  // After a write to the underlying stream: drops a pending IOException;
  // true when another exception is pending (the print ends).
  bool failed();
};

// The one PrintStream over one java_io_ConsoleOutputStream that System.out
// and System.err share; null when the object heap is exhausted.
java_io_PrintStream* makeConsolePrintStream();
