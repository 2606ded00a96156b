/*
 * Wraps an output stream so that printing text to it survives I/O errors. The print methods turn
 * values into bytes and end in write or writeRange; whole strings get there through the inherited
 * writeArray. Both pass the bytes to m_out and then call failed(), which drops a pending
 * java_io_IOException. Any other exception stays pending, and the multi-step prints test for it
 * between steps. init must run before any other method, because it registers and sets m_out.
 */
#include "classlib/io_print.h"

#include "classlib/string.h"
#include "classlib/throwable.h"
#include "runtime/constant_pool.h"
#include "runtime/translated.h"

namespace {

const ExceptionHandlerEntry kDropIOException[] = {{kClass_java_io_IOException, 0, 1}, {0, 0, 0}};

}  // namespace

// The callers ignore the result: they run this for its effect of clearing an I/O exception, and
// later steps test the pending state themselves.
bool java_io_PrintStream::failed() {
  if (!checkPendingException(0)) return false;
  // The handler catches java_io_IOException and its subclasses and does
  // nothing; anything else stays pending.
  return findExceptionHandler(kDropIOException) < 0;
}

Object* java_io_PrintStream::initHeader(void* block) { return constructObject<java_io_PrintStream>(block, kClassId); }

void java_io_PrintStream::init(java_io_OutputStream* out) {
  registerFields(this, &m_out);
  m_out = out;
}

void java_io_PrintStream::close() {
  if (nullCheck(m_out)) m_out->close();
  failed();
}

void java_io_PrintStream::flush() {
  if (nullCheck(m_out)) m_out->flush();
  failed();
}

void java_io_PrintStream::write(jint b) {
  if (nullCheck(m_out)) m_out->write(b);
  failed();
}

void java_io_PrintStream::writeRange(ByteArray* b, jint off, jint len) {
  if (!checkByteRange(b, off, len)) return;
  if (nullCheck(m_out)) m_out->writeRange(b, off, len);
  failed();
}

// The high byte is lost: the unit 0x0141 prints as the byte 0x41.
void java_io_PrintStream::printChar(jchar c) { write(c & 0xFF); }

void java_io_PrintStream::printChars(CharArray* chars) {
  if (!nullCheck(chars)) return;
  // An array without elements counts as length 0 and prints nothing.
  jint n = chars->m_data ? chars->m_length : 0;
  for (jint i = 0; i < n; ++i) {
    // Read again each time: a write may allocate and move the buffer.
    write(Array::get16(chars, i) & 0xFF);
    if (checkPendingException(1)) return;
  }
}

void java_io_PrintStream::printString(String* s) {
  if (isNullRef(s)) s = String::newFromCString("null");
  if (!s) return;
  // A null result from getBytes ends the print without a write.
  ByteArray* bytes = s->getBytes();
  if (!bytes) return;
  writeArray(bytes);
}

void java_io_PrintStream::printObject(Object* obj) {
  if (isNullRef(obj)) {
    printString(nullptr);
    return;
  }
  // A toString that raises prints nothing, while one that returns null without an exception prints
  // "null" through printString.
  String* text = obj->toString();
  CHECK_PENDING(1);
  printString(text);
}

void java_io_PrintStream::printBoolean(jboolean b) { printString(getStringConstant(b ? 271 : 272)); }

void java_io_PrintStream::printInt(jint i) { printString(String::valueOfInt(i)); }

void java_io_PrintStream::printLong(jlong l) { printString(String::valueOfLong(l)); }

void java_io_PrintStream::println() { write(10); }

void java_io_PrintStream::printlnChar(jchar c) {
  printChar(c);
  CHECK_PENDING(1);
  println();
}

void java_io_PrintStream::printlnString(String* s) {
  printString(s);
  // An I/O exception is already dropped here, so the line end is still tried after a failed write;
  // any other exception suppresses it.
  CHECK_PENDING(1);
  println();
}

void java_io_PrintStream::printlnObject(Object* obj) {
  printObject(obj);
  CHECK_PENDING(1);
  println();
}

void java_io_PrintStream::printlnBoolean(jboolean b) {
  printBoolean(b);
  CHECK_PENDING(1);
  println();
}

void java_io_PrintStream::printlnInt(jint i) {
  printInt(i);
  CHECK_PENDING(1);
  println();
}

java_io_PrintStream* makeConsolePrintStream() {
  auto* console = newObject<java_io_ConsoleOutputStream>(java_io_ConsoleOutputStream::kClassId);
  if (!console) return nullptr;
  console->init();
  auto* print = newObject<java_io_PrintStream>(java_io_PrintStream::kClassId);
  // Each object gets its init only after its allocation is known to have succeeded.
  if (!print) return nullptr;
  print->init(console);
  return print;
}
