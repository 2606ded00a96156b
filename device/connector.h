// The connection interfaces and javax_microedition_io_Connector, the entry
// to network connections: "http" (and "https") names give an HTTP
// connection (device/http_connection.h), "socket" names a TCP connection
// (device/socket_connection.h).
//
// The interface parts. A connection object carries two: its input part
// (the HttpConnection or the StreamConnection operations, which begin with
// the Connection and InputConnection ones) and its OutputConnection part.
// Operations are listed in table order.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/object.h"

class String;
class java_io_InputStream;
class java_io_OutputStream;
class java_io_DataInputStream;
class java_io_DataOutputStream;

// Class id 72.
class javax_microedition_io_Connection {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_io_Connection;
  virtual void close() = 0;  // 0

 protected:
  ~javax_microedition_io_Connection() = default;
};

// Class id 78.
class javax_microedition_io_InputConnection : public javax_microedition_io_Connection {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_io_InputConnection;
  virtual java_io_InputStream* openInputStream() = 0;          // 1
  virtual java_io_DataInputStream* openDataInputStream() = 0;  // 2

 protected:
  ~javax_microedition_io_InputConnection() = default;
};

// Class id 79.
class javax_microedition_io_OutputConnection : public javax_microedition_io_Connection {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_io_OutputConnection;
  virtual java_io_OutputStream* openOutputStream() = 0;          // 1
  virtual java_io_DataOutputStream* openDataOutputStream() = 0;  // 2

 protected:
  ~javax_microedition_io_OutputConnection() = default;
};

// Class id 82: its part holds the input side; the output side is the
// object's OutputConnection part.
class javax_microedition_io_StreamConnection : public javax_microedition_io_InputConnection {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_io_StreamConnection;

 protected:
  ~javax_microedition_io_StreamConnection() = default;
};

// Class id 75.
class javax_microedition_io_ContentConnection : public javax_microedition_io_StreamConnection {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_io_ContentConnection;
  virtual String* getType() = 0;      // 3
  virtual String* getEncoding() = 0;  // 4
  virtual jlong getLength() = 0;      // 5

 protected:
  ~javax_microedition_io_ContentConnection() = default;
};

// Class id 77: 27 operations.
class javax_microedition_io_HttpConnection : public javax_microedition_io_ContentConnection {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_io_HttpConnection;
  virtual String* getURL() = 0;                                    // 6
  virtual String* getProtocol() = 0;                               // 7
  virtual String* getHost() = 0;                                   // 8
  virtual String* getFile() = 0;                                   // 9
  virtual String* getRef() = 0;                                    // 10
  virtual String* getQuery() = 0;                                  // 11
  virtual jint getPort() = 0;                                      // 12
  virtual String* getRequestMethod() = 0;                          // 13
  virtual void setRequestMethod(String* method) = 0;               // 14
  virtual String* getRequestProperty(String* key) = 0;             // 15
  virtual void setRequestProperty(String* key, String* value) = 0;  // 16
  virtual jint getResponseCode() = 0;                              // 17
  virtual String* getResponseMessage() = 0;                        // 18
  virtual jlong getExpiration() = 0;                               // 19
  virtual jlong getDate() = 0;                                     // 20
  virtual jlong getLastModified() = 0;                             // 21
  virtual String* getHeaderField(jint n) = 0;                      // 22
  virtual String* getHeaderField(String* name) = 0;                // 23
  virtual jint getHeaderFieldInt(String* name, jint def) = 0;      // 24
  virtual jlong getHeaderFieldDate(String* name, jlong def) = 0;   // 25
  virtual String* getHeaderFieldKey(jint n) = 0;                   // 26

 protected:
  ~javax_microedition_io_HttpConnection() = default;
};

// Class id 81.
class javax_microedition_io_SocketConnection : public javax_microedition_io_StreamConnection {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_io_SocketConnection;
  virtual void setSocketOption(jbyte option, jint value) = 0;  // 3
  virtual jint getSocketOption(jbyte option) = 0;              // 4
  virtual String* getLocalAddress() = 0;                       // 5
  virtual jint getLocalPort() = 0;                             // 6
  virtual String* getAddress() = 0;                            // 7
  virtual jint getPort() = 0;                                  // 8

 protected:
  ~javax_microedition_io_SocketConnection() = default;
};

// The parts of an address as ParseConnectionURL takes them apart: unit
// positions into the address. The authority (host and port) runs from
// "://" to the first '/', '?' or '#'; the port colon is the first ':' in
// it (after the ']' of a bracketed IPv6 host, whose brackets are not part
// of the host), so a ':' in the path or query is never a port.
struct ConnectionUrlParts {
  size_t schemeLength = 0;
  size_t hostStart = 0;
  size_t hostLength = 0;
  bool hasPort = false;
  size_t portStart = 0;  // the text after the colon
  size_t portLength = 0;
  size_t pathStart = 0;  // the path runs to the '?' or the end
  size_t pathLength = 0;
  bool hasQuery = false;
  size_t queryStart = 0;  // at the '?', which is part of the query
  size_t queryLength = 0;
};
// false when there is no "://".
bool splitConnectionUrl(std::u16string_view url, ConnectionUrlParts* parts);

// Sets scheme, host, port, path, query and ref (always null) from url:
// port is the decimal number of the port text, read as parseInt reads it
// (0 when there is none); path is empty when the address has none; query
// is null without a '?'. A null url or one without "://" is logged
// ("ParseConnectionURL" and the trace), every part is null (port 0) and
// false is returned: such a connection is never used.
bool ParseConnectionURL(String* url, String** scheme, String** host, jint* port, String** path,
                        String** query, String** ref);

// Sets what a connection keeps of its opening (the name, the mode, the
// timeouts flag as a byte, the reserved words cleared) and the parts of its
// name, as ParseConnectionURL takes them apart; false when the name did not
// parse.
template <class C>
bool initConnectionName(C* c, String* url, jint mode, jboolean timeouts) {
  c->m_url = url;
  c->m_mode = mode;
  c->m_timeouts = timeouts ? 1 : 0;
  c->m_reserved[0] = c->m_reserved[1] = 0;
  return ParseConnectionURL(url, &c->m_scheme, &c->m_host, &c->m_port, &c->m_path, &c->m_query, &c->m_ref);
}

// A connection's data streams: a new java_io_DataInputStream over in, a new
// java_io_DataOutputStream over out (either may be null); null when the
// heap is exhausted.
java_io_DataInputStream* newDataInputStream(java_io_InputStream* in);
java_io_DataOutputStream* newDataOutputStream(java_io_OutputStream* out);

// Class id 74: static operations only. Each returns null while an
// exception is pending after its work.
class javax_microedition_io_Connector {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_io_Connector;
  static constexpr jint READ = 1;
  static constexpr jint WRITE = 2;
  static constexpr jint READ_WRITE = 3;

  // open(name, READ_WRITE).
  static Object* open(String* name);
  // openConnection(name, mode, false).
  static Object* open(String* name, jint mode);
  // A name starting with "http" (case-sensitive, so "https" too) gives a
  // new HttpConnectionImpl, one starting with "socket" a new
  // SocketConnectionImpl; any other name (and null) gives null.
  static Object* openConnection(String* name, jint mode, jboolean timeouts);
  // open(name, READ), then the input part's openDataInputStream.
  static java_io_DataInputStream* openInputStream(String* name);
  // open(name, WRITE), then the output part's openDataOutputStream.
  static java_io_DataOutputStream* openOutputStream(String* name);
  static java_io_DataInputStream* openDataInputStream(String* name);
  static java_io_DataOutputStream* openDataOutputStream(String* name);
};
