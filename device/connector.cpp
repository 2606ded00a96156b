/*
 * Splits connection addresses into their parts and opens connections by the prefix of their name.
 * The stream openers go through open and openConnection, then ask the resulting object for its
 * input or output part and take a data stream from it. ParseConnectionURL turns the positions
 * found by splitConnectionUrl into strings and a port number. Callers must be ready for null,
 * which stands for both an unsupported name and a pending exception.
 */
#include "device/connector.h"

#include <string>

#include "classlib/io_data.h"
#include "classlib/number.h"
#include "classlib/string.h"
#include "device/http_connection.h"
#include "device/socket_connection.h"
#include "platform/log.h"
#include "runtime/application.h"
#include "runtime/translated.h"

bool splitConnectionUrl(std::u16string_view url, ConnectionUrlParts* parts) {
  *parts = ConnectionUrlParts{};
  const size_t a = url.find(u"://");
  if (a == std::u16string_view::npos) return false;
  parts->schemeLength = a;
  const size_t authStart = a + 3;
  size_t authEnd = url.find_first_of(u"/?#", authStart);
  if (authEnd == std::u16string_view::npos) authEnd = url.size();

  // The port colon: the first ':' of the authority, after the closing ']'
  // of a bracketed IPv6 host.
  size_t colon = std::u16string_view::npos;
  if (authStart < authEnd && url[authStart] == u'[') {
    size_t close = url.find(u']', authStart);
    if (close != std::u16string_view::npos && close < authEnd) {
      parts->hostStart = authStart + 1;
      parts->hostLength = close - authStart - 1;
      // Searching from the bracket skips the colons inside the host: "[::1]:80" gives host "::1"
      // and port text "80".
      size_t c = url.find(u':', close);
      // npos is the largest size_t, so this one comparison rejects both a missing colon and one
      // that lies beyond the authority.
      if (c < authEnd) colon = c;
    } else {
      size_t c = url.find(u':', authStart);
      if (c < authEnd) colon = c;
      parts->hostStart = authStart;
      parts->hostLength = (colon == std::u16string_view::npos ? authEnd : colon) - authStart;
    }
  } else {
    size_t c = url.find(u':', authStart);
    if (c < authEnd) colon = c;
    parts->hostStart = authStart;
    parts->hostLength = (colon == std::u16string_view::npos ? authEnd : colon) - authStart;
  }
  // A colon with nothing after it still sets hasPort, with length 0, and the port then reads as 0.
  if (colon != std::u16string_view::npos) {
    parts->hasPort = true;
    parts->portStart = colon + 1;
    parts->portLength = authEnd - colon - 1;
  }
  parts->pathStart = authEnd;
  // A '#' is not split off: in "/a#b" the fragment stays in the path, and after a '?' it stays in
  // the query.
  const size_t q = url.find(u'?', authEnd);
  if (q == std::u16string_view::npos) {
    parts->pathLength = url.size() - authEnd;
  } else {
    parts->pathLength = q - authEnd;
    parts->hasQuery = true;
    parts->queryStart = q;
    parts->queryLength = url.size() - q;
  }
  return true;
}

namespace {

String* newUnits(const std::u16string& text, size_t start, size_t length) {
  return String::newFromUnits(reinterpret_cast<const jchar*>(text.data() + start), jint(length));
}

}  // namespace

bool ParseConnectionURL(String* url, String** scheme, String** host, jint* port, String** path,
                        String** query, String** ref) {
  *scheme = *host = *path = *query = *ref = nullptr;
  *port = 0;
  ConnectionUrlParts p;
  // A native copy of the units, so the positions in p stay valid while newUnits allocates strings.
  const std::u16string text = String::toUnits(url);
  if (isNullRef(url) || !splitConnectionUrl(text, &p)) {
    logPrintf("ParseConnectionURL");
    printStackTrace();
    return false;
  }
  *scheme = newUnits(text, 0, p.schemeLength);
  *host = newUnits(text, p.hostStart, p.hostLength);
  if (p.hasPort) {
    // Read as parseInt reads text: leading digits, 0 when there are none.
    std::string digits;
    for (size_t i = 0; i < p.portLength; ++i) {
      char16_t c = text[p.portStart + i];
      // Units outside ASCII become '?', which ends the number. Plain narrowing could forge a
      // digit: U+0131 would turn into 0x31, the digit 1.
      digits.push_back(c < 0x80 ? char(c) : '?');
    }
    *port = parseDecimalInt(digits.c_str());
  }
  *path = newUnits(text, p.pathStart, p.pathLength);
  if (p.hasQuery) *query = newUnits(text, p.queryStart, p.queryLength);
  return true;
}

// ----------------------------------------------------------------- Connector

java_io_DataInputStream* newDataInputStream(java_io_InputStream* in) {
  auto* d = newObject<java_io_DataInputStream>(java_io_DataInputStream::kClassId);
  if (!d) return nullptr;
  d->init(in);
  return d;
}

java_io_DataOutputStream* newDataOutputStream(java_io_OutputStream* out) {
  auto* d = newObject<java_io_DataOutputStream>(java_io_DataOutputStream::kClassId);
  if (!d) return nullptr;
  d->init(out);
  return d;
}

Object* javax_microedition_io_Connector::open(String* name) { return open(name, READ_WRITE); }

Object* javax_microedition_io_Connector::open(String* name, jint mode) {
  Object* c = openConnection(name, mode, 0);
  CHECK_PENDING(1, nullptr);
  return c;
}

Object* javax_microedition_io_Connector::openConnection(String* name, jint mode, jboolean timeouts) {
  if (!nullCheck(name)) return nullptr;
  Object* c = nullptr;
  // Just the prefix is tested and the address is not parsed here, so "http" without "://" still
  // reaches HttpConnectionImpl::create.
  if (String::toUnits(name).starts_with(u"http"))
    c = HttpConnectionImpl::create(name, mode, timeouts);
  else if (String::toUnits(name).starts_with(u"socket"))
    c = SocketConnectionImpl::create(name, mode, timeouts);
  CHECK_PENDING(1, nullptr);
  return c;
}

java_io_DataInputStream* javax_microedition_io_Connector::openInputStream(String* name) {
  Object* c = open(name, READ);
  CHECK_PENDING(1, nullptr);
  if (!c) return nullptr;
  // The input side is a separate interface part of the object, so it has to be looked up by class
  // id; a direct cast of the Object pointer would not find its operation table. An object without
  // that part gives null.
  auto* in = static_cast<javax_microedition_io_InputConnection*>(c->getInterface(kClass_javax_microedition_io_InputConnection));
  if (!in) return nullptr;
  java_io_DataInputStream* s = in->openDataInputStream();
  CHECK_PENDING(2, nullptr);
  return s;
}

java_io_DataOutputStream* javax_microedition_io_Connector::openOutputStream(String* name) {
  Object* c = open(name, WRITE);
  CHECK_PENDING(1, nullptr);
  if (!c) return nullptr;
  // Same path as openInputStream, but through the output part, which is distinct from the input
  // part even on the same connection.
  auto* out = static_cast<javax_microedition_io_OutputConnection*>(c->getInterface(kClass_javax_microedition_io_OutputConnection));
  if (!out) return nullptr;
  java_io_DataOutputStream* s = out->openDataOutputStream();
  CHECK_PENDING(2, nullptr);
  return s;
}

// No further wrapping is needed, since openInputStream already returns a data stream.
java_io_DataInputStream* javax_microedition_io_Connector::openDataInputStream(String* name) {
  return openInputStream(name);
}

java_io_DataOutputStream* javax_microedition_io_Connector::openDataOutputStream(String* name) {
  return openOutputStream(name);
}
