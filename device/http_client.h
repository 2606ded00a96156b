// The HTTP client behind HttpConnectionImpl: HttpClient, the abstract
// wrapper, and WinInetHttpClient, which makes HTTP/1.0 GET requests through
// the Connection Manager and the internet calls of platform/http.h.
//
// A native object, not managed by the collector. It reports failures by
// its results (false, -1, status code -1) and its last error; nothing
// throws. Every buffer copy is bounded by the caller's size and always
// terminated: a value that does not fit is cut to size - 1 units (the
// request properties and response headers) or refused (the status text,
// the raw headers, the content), so nothing the server sends is read past
// its end.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/http.h"
#include "runtime/types.h"

// Header names in the order of a case-insensitive comparison (ASCII
// letters folded), so that a name is found in any case.
struct HeaderNameLess {
  bool operator()(const std::u16string& a, const std::u16string& b) const;
};
using HttpHeaderMap = std::map<std::u16string, std::u16string, HeaderNameLess>;

// Told how a body read goes: its second operation (after the destructor).
class HttpClientListener {
 public:
  virtual ~HttpClientListener() = default;
  virtual void progress(jint bytesSoFar, jint bufferCapacity) = 0;
};

// The largest body the client keeps; a longer one fails the request.
inline constexpr uint32_t kMaxContentLength = plat::kMaxResponseBodyBytes;
// Units of the request-header text, its terminator included.
inline constexpr int kRequestHeaderBufferUnits = 256;

// The header parser: the block is split at LF; the first line gives the
// status code (its second blank-separated token, decimal digits) and the
// status text (the third and later tokens joined by single blanks; empty
// when there are fewer than three); each later line with a ':' gives a
// header (name before the first ':', value after it less one leading
// blank), the first value of a repeated name (in any case) kept. A CR
// ending a line is dropped. False, with the status code -1 and everything
// cleared, when the first line has no numeric status code.
bool parseResponseHeaders(std::u16string_view raw, jint* statusCode, std::u16string* statusText,
                          HttpHeaderMap* headers);

// The announced body length: false for a Content-Length that is not a
// decimal number (blanks around it allowed) or exceeds kMaxContentLength;
// *present false (length 0) when there is none.
bool contentLengthOf(const HttpHeaderMap& headers, bool* present, uint32_t* length);

// The body as it is read: capacity first the announced length; a chunk
// that does not fit grows it to (bytes so far + chunk) + 3 x capacity, at
// most kMaxContentLength. One byte beyond the capacity is always there for
// the terminator of a text body.
class HttpContentBuffer {
 public:
  // false when the capacity cannot be had.
  bool start(uint32_t announced);
  // false when the body would pass kMaxContentLength or memory runs out;
  // the listener (when set) is told the bytes so far and the capacity.
  bool append(const uint8_t* data, uint32_t size, HttpClientListener* listener);
  // Stores the 0 byte after the body.
  void terminate();
  void clear();
  uint32_t size() const { return m_size; }
  uint32_t capacity() const { return m_capacity; }
  const uint8_t* data() const { return m_data.get(); }

 private:
  std::unique_ptr<uint8_t[]> m_data;
  uint32_t m_size = 0;
  uint32_t m_capacity = 0;
};

class HttpClient {
 public:
  virtual ~HttpClient();                                         // 0
  virtual void setListener(HttpClientListener* listener);       // 1
  virtual void clearListener();                                  // 2
  virtual bool Connect(const char16_t* url) = 0;                 // 3
  virtual void Close() = 0;                                      // 4
  virtual void Reset() = 0;                                      // 5
  virtual jint SendByGet(const char16_t* path, const char16_t* query) = 0;  // 6
  virtual jint ResetResponse() = 0;                              // 7
  virtual bool SetRequestProperty(const char16_t* name, const char16_t* value) = 0;  // 8
  virtual bool GetRequestProperty(const char16_t* name, char16_t* buffer, jint size) = 0;  // 9
  virtual jint GetStatusCode() = 0;                              // 10
  virtual bool GetStatusText(char16_t* buffer, jint size) = 0;   // 11
  virtual bool GetRawHeaders(char16_t* buffer, jint size) = 0;   // 12
  virtual bool GetHeaderField(const char16_t* name, char16_t* buffer, jint size) = 0;  // 13
  virtual jint GetContentLength() = 0;                           // 14
  virtual bool GetContent(uint8_t* buffer, jint size) = 0;      // 15

  HttpClientListener* m_listener = nullptr;
};

class WinInetHttpClient : public HttpClient {
 public:
  static constexpr int kMessageUnits = 261;
  // The agent the requests name.
  static constexpr const char16_t* kAgent = u"CeHttp";

  WinInetHttpClient();
  ~WinInetHttpClient() override;  // Close

  // Close (every request property set before is dropped); then the address
  // is taken apart (scheme, host and port: the URL's own, or the scheme's
  // default), the Connection Manager connection is made, and a session and
  // a connection to host:port are opened. false (last error set) when any
  // step fails. An https address makes every request go over TLS.
  bool Connect(const char16_t* url) override;
  // Reset; forgets the host; closes the request, connection and session
  // handles; releases the Connection Manager connection (cache time 30);
  // clears the listener.
  void Close() override;
  // Clears the error, both maps, the raw headers, the status text and the
  // content; status code -1, content length 0.
  void Reset() override;
  // The previous response is cleared; an "Accept" property is taken out of
  // the request properties and becomes the request's one accept type; the
  // object name is path followed by query; every other property is sent as
  // its own "Name: value" header line, the whole text within
  // kRequestHeaderBufferUnits (more fails the request with
  // ERROR_INSUFFICIENT_BUFFER). Then the response headers are read and
  // parsed and the body read. The status code, or -1 after Close when any
  // step failed.
  jint SendByGet(const char16_t* path, const char16_t* query) override;
  // As Reset but keeps the request properties and the error; -1.
  jint ResetResponse() override;
  // Inserts the pair when both are non-empty; a name already present
  // (ignoring case) keeps its first value (true all the same). false,
  // nothing stored, for a name that is not an HTTP token or a value with a
  // CR, LF or other control character (tab allowed) or a unit above 0xFF.
  bool SetRequestProperty(const char16_t* name, const char16_t* value) override;
  // At most size - 1 units of the value and a terminator; false when
  // absent or when buffer or size is 0 (or less).
  bool GetRequestProperty(const char16_t* name, char16_t* buffer, jint size) override;
  jint GetStatusCode() override;  // -1 before a response
  // false when there is none, when buffer or size is 0, or when the text
  // and its terminator do not fit; else copies it.
  bool GetStatusText(char16_t* buffer, jint size) override;
  bool GetRawHeaders(char16_t* buffer, jint size) override;
  // As GetRequestProperty, on the response headers.
  bool GetHeaderField(const char16_t* name, char16_t* buffer, jint size) override;
  // Bytes of the body read.
  jint GetContentLength() override;
  // false when there is no content, buffer or size is 0, or size is below
  // the content length; else copies the content.
  bool GetContent(uint8_t* buffer, jint size) override;

  // The steps of SendByGet, public for the tests.
  bool OpenConnMgr();
  // The raw header block of the request, through HttpQueryInfoW.
  bool ReadResponseHeader();
  void ParseResponseHeaders();
  // The body: announced by Content-Length (refused above
  // kMaxContentLength) or, without one, read to the end of the response.
  // A text body ("Content-Type" equal to "text", ignoring case) gets a 0
  // byte after it.
  bool ReadResponseContent();

  plat::HANDLE m_connMgr = nullptr;
  plat::HINTERNET m_session = nullptr;
  plat::HINTERNET m_connection = nullptr;
  plat::HINTERNET m_request = nullptr;
  std::u16string m_hostName;
  jint m_port = 0;
  bool m_secure = false;
  HttpHeaderMap m_requestProperties;
  HttpHeaderMap m_responseHeaders;
  bool m_hasRawHeaders = false;
  std::u16string m_rawHeaders;
  HttpContentBuffer m_content;
  jint m_contentLength = 0;
  bool m_hasStatusText = false;
  std::u16string m_statusText;
  jint m_statusCode = -1;
  // Off at construction; when on, the steps report what they do in
  // message boxes.
  uint8_t m_diagnostics = 0;
  char16_t m_message[kMessageUnits] = {};
  plat::DWORD m_lastError = 0;
  std::u16string m_errorText;

 private:
  void diagnose(const char16_t* caption, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
      ;
  // The previous request handle, when one is left open.
  void closeRequest();
  // Close, with error kept as the last error (Close clears it).
  void closeWithError(plat::DWORD error);
};
