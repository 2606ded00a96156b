// HttpConnectionImpl: the connection the connector makes for an "http" or
// "https" name. HTTP/1.0 GET only, sent synchronously on the calling thread
// while a row of dots is drawn on the screen by a thread of its own.
//
// Its header carries class id 77 (HttpConnection), the interface it stands
// for, so that its reference fields are registered for its own layout: a
// class id shared with other classes (0) would make the collector read
// their objects at this class's offsets.
//
// The request is sent at most once per setting of the method and the
// properties (the sent flag); every operation that needs the response
// sends it first. A missing or unsuccessful response shows as
// java_io_IOException where listed, otherwise as what the client holds
// (status code -1, length 0).
#pragma once
#include <cstdint>

#include "device/connector.h"
#include "device/http_client.h"
#include "runtime/object.h"

class java_io_ByteArrayInputStream;

class HttpConnectionImpl : public Object,
                           public javax_microedition_io_HttpConnection,
                           public javax_microedition_io_OutputConnection {
 public:
  static constexpr jint kHeaderClassId = kClass_javax_microedition_io_HttpConnection;
  // Where the dots are drawn, in screen pixels.
  static constexpr int kDotsX = 75;
  static constexpr int kDotsY = 240;
  static constexpr uint32_t kDotsFrameMs = 300;
  // The response message and header values are read into buffers of these
  // many units; a longer header value comes back cut to kHeaderUnits - 1.
  static constexpr jint kMessageUnits = 1024;
  static constexpr jint kHeaderUnits = 8192;

  // Slot 0: close, then the client is deleted.
  ~HttpConnectionImpl() override;
  // Slot 5: the HttpConnection part for 72, 75, 77 and 78, the
  // OutputConnection part for 79.
  void* getInterface(jint classId) override;
  // Slot 6. Nothing when sent, or when the method is not "GET" (ignoring
  // case: nothing else is ever sent). Otherwise the dots thread runs while
  // the client sends path and query; then sent = 1.
  virtual void sendRequest();

  // Connection, InputConnection.
  void close() override;  // client Close
  // 200: a new java_io_ByteArrayInputStream over a copy of the body (empty
  // for an empty body); any other status or no response:
  // java_io_IOException, null.
  java_io_InputStream* openInputStream() override;
  java_io_DataInputStream* openDataInputStream() override;
  // ContentConnection.
  String* getType() override;  // getHeaderField("content-type")
  String* getEncoding() override;  // null
  jlong getLength() override;      // bytes of the body read
  // HttpConnection.
  String* getURL() override;
  // "https" for an https name, else "http".
  String* getProtocol() override;
  String* getHost() override;
  String* getFile() override;  // the path
  String* getRef() override;   // null
  String* getQuery() override;
  jint getPort() override;  // as parsed, 0 when the name has none
  String* getRequestMethod() override;
  void setRequestMethod(String* method) override;
  String* getRequestProperty(String* key) override;  // null
  // A value with a line break (or another control character) or a name
  // that is not an HTTP token raises java_lang_IllegalArgumentException
  // and stores nothing.
  void setRequestProperty(String* key, String* value) override;
  jint getResponseCode() override;
  // No status text (or one too long for kMessageUnits): IOException.
  String* getResponseMessage() override;
  jlong getExpiration() override;  // 0
  jlong getDate() override;        // 0
  jlong getLastModified() override;  // 0
  String* getHeaderField(jint n) override;  // null
  // The value (empty String for an empty value); an absent header raises
  // java_io_IOException.
  String* getHeaderField(String* name) override;
  jint getHeaderFieldInt(String* name, jint def) override;      // 0
  jlong getHeaderFieldDate(String* name, jlong def) override;   // 0
  String* getHeaderFieldKey(jint n) override;                   // null

  // OutputConnection: HTTP bodies are never sent.
  java_io_OutputStream* openOutputStream() override;  // null
  // A new java_io_DataOutputStream over null.
  java_io_DataOutputStream* openDataOutputStream() override;

  WinInetHttpClient* m_client;  // owned
  String* m_url;
  jint m_mode;
  uint8_t m_timeouts;
  jint m_reserved[2];
  String* m_scheme;
  String* m_host;
  jint m_port;
  String* m_path;
  String* m_query;
  String* m_ref;
  String* m_requestMethod;
  uint8_t m_sent;
  // Whether the name parsed; a connection whose name did not is never used.
  uint8_t m_parsed;

  // A new connection, connected at once (a failed connection shows only
  // as failures of later operations); null when the heap is exhausted.
  static HttpConnectionImpl* create(String* url, jint mode, jboolean timeouts);

  // The dots threads of the requests so far: waits up to ms for all to end
  // (tests; a request itself never waits for them).
  static bool waitForDotsThread(uint32_t ms);

 private:
  void init(String* url, jint mode, jboolean timeouts);
};
