/*
 * Fetches a resource over HTTP in two stages: Connect cracks the URL and opens the chain of
 * handles, then SendByGet opens a request on that connection, sends it, reads the raw headers,
 * parses them and reads the body. The results stay in members, which the getters copy out until
 * the next SendByGet, Reset or Close. Request properties have to be set between Connect and
 * SendByGet, and so does the listener, because Connect begins with a Close that drops them. A
 * failed SendByGet also ends in Close, so another try needs a new Connect and the properties
 * again.
 */
#include "device/http_client.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/connmgr.h"
#include "platform/shell.h"

namespace {

// Folds only A to Z, so the result doesn't depend on a locale and other units compare by their
// value.
char16_t foldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// Rejects blanks, controls, non-ASCII units and the separators. The ':' matters most here, because
// SendByGet writes it between name and value.
bool isTokenUnit(char16_t c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  return std::u16string_view(u"()<>@,;:\\\"/[]?={}").find(c) == std::u16string_view::npos;
}

// CR and LF are refused because SendByGet ends each property with them, so a value holding one
// would begin another header line.
bool isValueUnit(char16_t c) { return c <= 0xFF && (c >= 0x20 || c == u'\t') && c != 0x7F; }

std::u16string text(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// Copies at most size - 1 units and a terminator.
bool copyCut(const std::u16string& value, char16_t* buffer, jint size) {
  if (!buffer || size <= 0) return false;
  // One unit is held back for the terminator: with size 5, "text/html" is stored as "text" and a
  // 0. The caller gets true for a cut value as well.
  size_t n = std::min(value.size(), size_t(size) - 1);
  std::copy(value.begin(), value.begin() + long(n), buffer);
  buffer[n] = 0;
  return true;
}

// Copies the whole text and a terminator, or nothing.
bool copyWhole(const std::u16string& value, char16_t* buffer, jint size) {
  // A size equal to the text's length is refused too, as the terminator needs a unit: "OK" needs a
  // size of 3.
  if (!buffer || size <= 0 || size_t(size) <= value.size()) return false;
  std::copy(value.begin(), value.end(), buffer);
  buffer[value.size()] = 0;
  return true;
}

// On false the buffer is left unwritten, so a caller must not read it then.
bool lookup(const HttpHeaderMap& map, const char16_t* name, char16_t* buffer, jint size) {
  if (!name || !buffer || size <= 0) return false;
  auto it = map.find(std::u16string(name));
  if (it == map.end()) return false;
  return copyCut(it->second, buffer, size);
}

}  // namespace

// This must stay a strict ordering for std::map to work. Names that differ only in case are equal
// in both directions and so share one entry. When one name is the beginning of the other, the
// shorter sorts first, as "Accept" before "accept-charset".
bool HeaderNameLess::operator()(const std::u16string& a, const std::u16string& b) const {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = foldAscii(a[i]), y = foldAscii(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// ------------------------------------------------------------ the parser

bool parseResponseHeaders(std::u16string_view raw, jint* statusCode, std::u16string* statusText,
                          HttpHeaderMap* headers) {
  *statusCode = -1;
  // The outputs are reset before any parsing, and the status code is stored only once its token
  // has proved numeric, so each false return leaves -1 and empty results.
  statusText->clear();
  headers->clear();
  size_t start = 0;
  bool first = true;
  // With <=, an empty block still gives one empty line, which fails the status check below. After
  // the last line start is size + 1, which ends the loop.
  while (start <= raw.size()) {
    size_t end = raw.find(u'\n', start);
    if (end == std::u16string_view::npos) end = raw.size();
    std::u16string_view line = raw.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    start = end + 1;
    if (first) {
      first = false;
      // Tokens at single blanks; empty tokens are kept, so double blanks
      // inside the text come back as they were.
      std::vector<std::u16string_view> tokens;
      // "HTTP/1.1 404 Not Found" gives four tokens: the second becomes 404, and the third and
      // fourth are joined to "Not Found".
      size_t t = 0;
      for (;;) {
        size_t blank = line.find(u' ', t);
        if (blank == std::u16string_view::npos) {
          tokens.push_back(line.substr(t));
          break;
        }
        tokens.push_back(line.substr(t, blank - t));
        t = blank + 1;
      }
      // At most nine digits are taken, so the largest code, 999999999, fits a jint and the sum
      // below can't overflow.
      if (tokens.size() < 2 || tokens[1].empty() || tokens[1].size() > 9) return false;
      jint code = 0;
      for (char16_t c : tokens[1]) {
        if (c < u'0' || c > u'9') return false;
        code = code * 10 + jint(c - u'0');
      }
      for (size_t i = 2; i < tokens.size(); ++i) {
        if (i > 2) statusText->push_back(u' ');
        statusText->append(tokens[i]);
      }
      *statusCode = code;
      continue;
    }
    size_t colon = line.find(u':');
    // Lines without a colon are skipped without failing the parse. The empty lines that end the
    // block go this way.
    if (colon == std::u16string_view::npos) continue;
    std::u16string_view value = line.substr(colon + 1);
    if (!value.empty() && value.front() == u' ') value.remove_prefix(1);
    // emplace keeps the first value of a repeated name.
    headers->emplace(std::u16string(line.substr(0, colon)), std::u16string(value));
  }
  return true;
}

// The result and *present answer different questions: a missing header is a success with *present
// false, while a malformed one returns false, also with *present false. Callers must therefore
// test the result first.
bool contentLengthOf(const HttpHeaderMap& headers, bool* present, uint32_t* length) {
  *present = false;
  *length = 0;
  auto it = headers.find(u"Content-Length");
  if (it == headers.end()) return true;
  const std::u16string& v = it->second;
  // The parser removes just one blank after the colon, so the others are trimmed here. A value of
  // blanks alone counts as malformed, not as 0.
  size_t i = 0, n = v.size();
  while (i < n && (v[i] == u' ' || v[i] == u'\t')) ++i;
  while (n > i && (v[n - 1] == u' ' || v[n - 1] == u'\t')) --n;
  if (i == n) return false;
  uint64_t value = 0;
  for (; i < n; ++i) {
    if (v[i] < u'0' || v[i] > u'9') return false;
    value = value * 10 + uint64_t(v[i] - u'0');
    // Checking after every digit keeps value small enough that the next multiplication by 10 can't
    // overflow 64 bits, however long the digit string is.
    if (value > kMaxContentLength) return false;
  }
  *present = true;
  *length = uint32_t(value);
  return true;
}

// ------------------------------------------------------ HttpContentBuffer

bool HttpContentBuffer::start(uint32_t announced) {
  clear();
  if (announced > kMaxContentLength) return false;
  // The extra byte also makes a capacity of 0 a real allocation. append takes a null buffer to
  // mean that start has not succeeded, so a body of unknown length depends on this.
  m_data.reset(new (std::nothrow) uint8_t[size_t(announced) + 1]);
  if (!m_data) return false;
  m_capacity = announced;
  return true;
}

bool HttpContentBuffer::append(const uint8_t* data, uint32_t size, HttpClientListener* listener) {
  if (!m_data) return false;
  // The sum is made in 64 bits, so it can't wrap before it is compared with the limit.
  const uint64_t needed = uint64_t(m_size) + size;
  if (needed > kMaxContentLength) return false;
  if (needed > m_capacity) {
    // Starting from capacity 0, a chunk of 1000 bytes gives a capacity of 1000. A further 500
    // bytes need 1500, so the capacity becomes 1500 + 3 x 1000 = 4500, provided the limit allows
    // it. Growing this far ahead keeps the number of copies low.
    uint64_t grown = std::min<uint64_t>(needed + 3 * uint64_t(m_capacity), kMaxContentLength);
    std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[size_t(grown) + 1]);
    // The old buffer and its size are still intact here, since the members change only after the
    // new block is filled.
    if (!bigger) return false;
    if (m_size) std::memcpy(bigger.get(), m_data.get(), m_size);
    m_data = std::move(bigger);
    m_capacity = uint32_t(grown);
  }
  if (size) std::memcpy(m_data.get() + m_size, data, size);
  m_size = uint32_t(needed);
  // The listener runs in the middle of the read loop of ReadResponseContent. It must not close the
  // client, as the loop goes on using the request handle. The second number is room in the buffer
  // and can be larger than the final body.
  if (listener) listener->progress(jint(m_size), jint(m_capacity));
  return true;
}

// The 0 byte is not counted in the size, and it fits even when the buffer is full.
void HttpContentBuffer::terminate() {
  if (m_data) m_data[m_size] = 0;
}

void HttpContentBuffer::clear() {
  m_data.reset();
  m_size = 0;
  m_capacity = 0;
}

// ------------------------------------------------------------ HttpClient

HttpClient::~HttpClient() = default;

// The pointer is borrowed and never deleted here, so the listener has to live until it is cleared
// or replaced, or the client is closed.
void HttpClient::setListener(HttpClientListener* listener) { m_listener = listener; }

void HttpClient::clearListener() { m_listener = nullptr; }

// ----------------------------------------------------- WinInetHttpClient

WinInetHttpClient::WinInetHttpClient() = default;

WinInetHttpClient::~WinInetHttpClient() { Close(); }

// The error is stored after Close, because Close sets m_lastError to 0 through Reset. It is passed
// by value, so callers can hand in m_lastError itself.
void WinInetHttpClient::closeWithError(plat::DWORD error) {
  Close();
  m_lastError = error;
}

void WinInetHttpClient::diagnose(const char16_t* caption, const char* format, ...) {
  if (!m_diagnostics) return;
  char narrow[kMessageUnits];
  va_list args;
  va_start(args, format);
  vsnprintf(narrow, sizeof narrow, format, args);
  va_end(args);
  size_t i = 0;
  // Each byte becomes one unit, so non-ASCII text, which arrives as UTF-8, shows as several
  // characters. Text beyond the buffer is cut.
  for (; narrow[i] && i + 1 < size_t(kMessageUnits); ++i) m_message[i] = char16_t(uint8_t(narrow[i]));
  m_message[i] = 0;
  plat::MessageBoxW(nullptr, m_message, caption, plat::MB_ICONINFORMATION);
}

// Setting the handle to null makes a second call harmless, so both SendByGet and Close can call
// this without knowing whether a request is open.
void WinInetHttpClient::closeRequest() {
  if (m_request) plat::InternetCloseHandle(m_request);
  m_request = nullptr;
}

// Blocks the caller while connecting, for up to 10000 ms in each of two attempts. A handle already
// held is reused without asking for its state.
bool WinInetHttpClient::OpenConnMgr() {
  if (m_connMgr) return true;
  plat::CONNMGR_CONNECTIONINFO info{};
  info.cbSize = sizeof info;
  info.dwParams = plat::CONNMGR_PARAM_GUIDDESTNET;
  info.dwFlags = 0;
  info.dwPriority = plat::CONNMGR_PRIORITY_USERINTERACTIVE;
  info.bExclusive = plat::FALSE;
  info.bDisabled = plat::FALSE;
  info.guidDestNet = plat::IID_DestNetInternet;
  plat::DWORD status = 0;
  plat::HRESULT hr = plat::ConnMgrEstablishConnectionSync(&info, &m_connMgr, 10000, &status);
  if (hr == plat::CONNMGR_S_OK && status == plat::CONNMGR_STATUS_CONNECTED) return true;
  diagnose(u"WinInetHttpClient::OpenConnMgr", "First attempt fail: %d\n dwStatus: %d", int(hr), int(status));
  // A handle can come back even from an attempt that did not connect. It is released before the
  // next attempt writes to the same member.
  if (m_connMgr) plat::ConnMgrReleaseConnection(m_connMgr, 0);
  m_connMgr = nullptr;
  // The second attempt asks for the network that serves a well-known
  // public address.
  plat::GUID network{};
  plat::DWORD index = 0;
  if (plat::ConnMgrMapURL(u"http://www.example.com/", &network, &index) == plat::CONNMGR_S_OK) {
    info.guidDestNet = network;
    hr = plat::ConnMgrEstablishConnectionSync(&info, &m_connMgr, 10000, &status);
    if (hr == plat::CONNMGR_S_OK && status == plat::CONNMGR_STATUS_CONNECTED) return true;
  }
  diagnose(u"WinInetHttpClient::OpenConnMgr", "Last attempt fail: %d\n dwStatus: %d", int(hr), int(status));
  if (m_connMgr) plat::ConnMgrReleaseConnection(m_connMgr, 0);
  m_connMgr = nullptr;
  m_lastError = plat::DWORD(hr);
  return false;
}

bool WinInetHttpClient::Connect(const char16_t* url) {
  Close();
  const std::u16string address = text(url);
  // The buffer is larger than the whole URL, so any host in it fits, and an empty URL still gives
  // a valid pointer.
  std::vector<char16_t> host(2 * (address.size() + 1));
  plat::URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host.data();
  parts.dwHostNameLength = plat::DWORD(host.size());
  if (!plat::InternetCrackUrlW(address.c_str(), plat::DWORD(address.size()), 0, &parts)) {
    m_lastError = plat::GetLastInternetError();
    diagnose(u"WinInetHttpClient::Connect", "InternetCrackUrl failed, error = %u", unsigned(m_lastError));
    return false;
  }
  // dwHostNameLength went in as the buffer's size and comes back as the host's length. The URL's
  // path is not kept: the caller passes it to SendByGet.
  m_hostName.assign(host.data(), parts.dwHostNameLength);
  if (!OpenConnMgr()) return false;
  m_port = parts.nPort;
  m_secure = parts.nScheme == plat::INTERNET_SCHEME_HTTPS;
  m_session = plat::InternetOpenW(kAgent, plat::INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!m_session) {
    m_lastError = plat::GetLastInternetError();
    diagnose(u"WinInetHttpClient::Connect", "InternetOpen failed, error = %u", unsigned(m_lastError));
    closeWithError(m_lastError);
    return false;
  }
  m_connection = plat::InternetConnectW(m_session, m_hostName.c_str(), plat::INTERNET_PORT(m_port), u"", u"",
                                        plat::INTERNET_SERVICE_HTTP, 0, 0);
  if (!m_connection) {
    m_lastError = plat::GetLastInternetError();
    diagnose(u"WinInetHttpClient::Connect", "InternetConnect failed, error = %u", unsigned(m_lastError));
    closeWithError(m_lastError);
    return false;
  }
  return true;
}

// Handles are closed from the inside out: request, connection, session, then the network link
// beneath them. Each is set to null, so Close can be repeated, as happens when the destructor
// follows an explicit Close.
void WinInetHttpClient::Close() {
  Reset();
  m_hostName.clear();
  closeRequest();
  if (m_connection) plat::InternetCloseHandle(m_connection);
  m_connection = nullptr;
  if (m_session) plat::InternetCloseHandle(m_session);
  m_session = nullptr;
  if (m_connMgr) plat::ConnMgrReleaseConnection(m_connMgr, 30);
  m_connMgr = nullptr;
  m_secure = false;
  clearListener();
}

// Leaves the handles, the host and the listener alone, so the same connection can serve another
// request.
void WinInetHttpClient::Reset() {
  m_errorText.clear();
  m_lastError = 0;
  m_requestProperties.clear();
  ResetResponse();
}

jint WinInetHttpClient::ResetResponse() {
  m_responseHeaders.clear();
  m_hasRawHeaders = false;
  m_rawHeaders.clear();
  m_hasStatusText = false;
  m_statusText.clear();
  m_content.clear();
  m_statusCode = -1;
  m_contentLength = 0;
  return -1;
}

// Needs a successful Connect before it. Any parsed status counts as success, so a 404 is returned
// with its body and -1 means that the exchange itself failed.
jint WinInetHttpClient::SendByGet(const char16_t* path, const char16_t* query) {
  ResetResponse();
  std::u16string accept;
  bool hasAccept = false;
  auto a = m_requestProperties.find(u"Accept");
  if (a != m_requestProperties.end()) {
    accept = a->second;
    hasAccept = true;
    // The value was copied first, as erasing destroys it. The property therefore serves one
    // request and must be set again for the next, while the other properties stay.
    m_requestProperties.erase(a);
  }
  const std::u16string objectName = text(path) + text(query);
  diagnose(u"WinInetHttpClient::SendByGet", "finalUrl: %s%s", plat::toUtf8(m_hostName).c_str(),
           plat::toUtf8(objectName).c_str());
  // The array points into accept, which has to stay unchanged until the request is opened. The
  // null entry ends the list.
  const char16_t* acceptTypes[2] = {accept.c_str(), nullptr};
  plat::DWORD flags = plat::INTERNET_FLAG_NO_CACHE_WRITE | plat::INTERNET_FLAG_KEEP_CONNECTION |
                      plat::INTERNET_FLAG_PRAGMA_NOCACHE;
  if (m_secure) flags |= plat::INTERNET_FLAG_SECURE;
  closeRequest();
  m_request = plat::HttpOpenRequestW(m_connection, u"GET", objectName.c_str(), u"HTTP/1.0", nullptr,
                                     hasAccept ? acceptTypes : nullptr, flags, 0);
  if (!m_request) {
    closeWithError(plat::GetLastInternetError());
    return -1;
  }
  // Each property its own line; the text must fit its buffer.
  std::u16string headers;
  for (const auto& [name, value] : m_requestProperties) headers += name + u": " + value + u"\r\n";
  // A property takes its name, its value and 4 more units: "Range" with "bytes=0-99" takes 5 + 10
  // + 4 = 19. All lines together may fill 255 units, leaving one for the terminator.
  if (headers.size() + 1 > size_t(kRequestHeaderBufferUnits)) {
    closeWithError(plat::ERROR_INSUFFICIENT_BUFFER);
    return -1;
  }
  if (!plat::HttpSendRequestW(m_request, headers.empty() ? nullptr : headers.c_str(), plat::DWORD(headers.size()),
                              nullptr, 0)) {
    closeWithError(plat::GetLastInternetError());
    return -1;
  }
  if (!ReadResponseHeader()) {
    closeWithError(m_lastError);
    return -1;
  }
  ParseResponseHeaders();
  if (m_statusCode < 0 || !ReadResponseContent()) {
    // An unreadable status line sets no error of its own, so a general one is supplied; a failed
    // body read has already stored its cause.
    closeWithError(m_lastError ? m_lastError : plat::ERROR_HTTP_INVALID_SERVER_RESPONSE);
    return -1;
  }
  // Only the request is closed. The connection and session stay open for the next SendByGet.
  closeRequest();
  return m_statusCode;
}

bool WinInetHttpClient::ReadResponseHeader() {
  plat::DWORD bytes = 0;
  std::vector<char16_t> buffer;
  // The first call asks for the size; the block cannot change, so a second
  // try with that size (and a few more for safety) ends it.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (plat::HttpQueryInfoW(m_request, plat::HTTP_QUERY_RAW_HEADERS_CRLF, buffer.empty() ? nullptr : buffer.data(),
                             &bytes, nullptr)) {
      // Sizes are in bytes in this call and in units in the string, hence the division. On success
      // the count leaves out the terminator.
      m_rawHeaders.assign(buffer.data(), bytes / sizeof(char16_t));
      m_hasRawHeaders = true;
      return true;
    }
    plat::DWORD e = plat::GetLastInternetError();
    if (e != plat::ERROR_INSUFFICIENT_BUFFER) {
      diagnose(u"WinInetHttpClient::ReadResponseHeader", "HttpQueryInfo failed, error = %d (0x%x)\n", int(e),
               unsigned(e));
      m_lastError = e;
      return false;
    }
    // One spare unit is added: a reported 200 bytes gives 101 units, and 202 bytes are offered on
    // the next try.
    buffer.assign(bytes / sizeof(char16_t) + 1, 0);
    bytes = plat::DWORD(buffer.size() * sizeof(char16_t));
  }
  m_lastError = plat::ERROR_INSUFFICIENT_BUFFER;
  return false;
}

void WinInetHttpClient::ParseResponseHeaders() {
  if (!m_hasRawHeaders) return;
  parseResponseHeaders(m_rawHeaders, &m_statusCode, &m_statusText, &m_responseHeaders);
  // The parser's result is not needed, since a status code of -1 says the same. SendByGet tests
  // that code next.
  m_hasStatusText = m_statusCode >= 0;
}

bool WinInetHttpClient::ReadResponseContent() {
  static const char16_t* kCaption = u"WinInetHttpClient::ReadResponseContent";
  bool present = false;
  uint32_t announced = 0;
  if (!contentLengthOf(m_responseHeaders, &present, &announced)) {
    // The lookup with [] can't insert an entry here, because contentLengthOf fails only when the
    // header exists.
    diagnose(kCaption, "Content-Length: %s", plat::toUtf8(m_responseHeaders[u"Content-Length"]).c_str());
    m_lastError = plat::ERROR_HTTP_INVALID_SERVER_RESPONSE;
    return false;
  }
  if (present)
    diagnose(kCaption, "Content-Length: %u", unsigned(announced));
  else
    diagnose(kCaption, "Could not find Content-Length property.");
  diagnose(kCaption, "m_responseContentBufferSize: %u", unsigned(announced));
  m_contentLength = 0;
  // An announced empty body needs no buffer and no read. Without the header announced is 0 as
  // well, but the body must then be read, so present has to be tested too.
  if (present && announced == 0) return true;
  if (!m_content.start(announced)) {
    m_lastError = plat::ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  std::vector<uint8_t> chunk;
  // The announced length only sizes the first buffer. Reading goes on until no more data is
  // reported, and the bytes received set m_contentLength. Each failure drops the partial body.
  for (;;) {
    plat::DWORD available = 0;
    if (!plat::InternetQueryDataAvailable(m_request, &available, 0, 0)) {
      m_lastError = plat::GetLastInternetError();
      diagnose(kCaption, "InternetReadFile failed, error = %d (0x%x)\n", int(m_lastError), unsigned(m_lastError));
      m_content.clear();
      return false;
    }
    if (available == 0) break;
    chunk.resize(available);
    plat::DWORD read = 0;
    if (!plat::InternetReadFile(m_request, chunk.data(), available, &read)) {
      m_lastError = plat::GetLastInternetError();
      diagnose(kCaption, "InternetReadFile failed, error = %d (0x%x)\n", int(m_lastError), unsigned(m_lastError));
      m_content.clear();
      return false;
    }
    if (read == 0) break;
    if (!m_content.append(chunk.data(), read, m_listener)) {
      m_lastError = plat::ERROR_HTTP_RESPONSE_TOO_LARGE;
      m_content.clear();
      return false;
    }
  }
  m_contentLength = jint(m_content.size());
  char16_t type[64];
  // "text/html" has nine units and doesn't match. A longer value cut to 63 units can't be mistaken
  // for a match either.
  if (GetHeaderField(u"Content-Type", type, 64) && std::u16string_view(type).size() == 4) {
    bool isText = true;
    for (int i = 0; i < 4; ++i) isText = isText && foldAscii(type[i]) == char16_t("text"[i]);
    if (isText) m_content.terminate();
  }
  return true;
}

bool WinInetHttpClient::SetRequestProperty(const char16_t* name, const char16_t* value) {
  const std::u16string n = text(name), v = text(value);
  // An empty or null name or value is ignored and reported as success, so true doesn't prove that
  // a property was stored.
  if (n.empty() || v.empty()) return true;
  if (!std::all_of(n.begin(), n.end(), isTokenUnit) || !std::all_of(v.begin(), v.end(), isValueUnit)) return false;
  // emplace doesn't overwrite, so changing a stored value takes a Reset or Close first.
  m_requestProperties.emplace(n, v);
  return true;
}

bool WinInetHttpClient::GetRequestProperty(const char16_t* name, char16_t* buffer, jint size) {
  return lookup(m_requestProperties, name, buffer, size);
}

jint WinInetHttpClient::GetStatusCode() { return m_statusCode; }

bool WinInetHttpClient::GetStatusText(char16_t* buffer, jint size) {
  return m_hasStatusText && copyWhole(m_statusText, buffer, size);
}

bool WinInetHttpClient::GetRawHeaders(char16_t* buffer, jint size) {
  return m_hasRawHeaders && copyWhole(m_rawHeaders, buffer, size);
}

bool WinInetHttpClient::GetHeaderField(const char16_t* name, char16_t* buffer, jint size) {
  return lookup(m_responseHeaders, name, buffer, size);
}

jint WinInetHttpClient::GetContentLength() { return m_contentLength; }

bool WinInetHttpClient::GetContent(uint8_t* buffer, jint size) {
  // A size equal to the content length is enough, because no terminator is copied. An empty body
  // gives false, just like a missing one.
  if (m_contentLength <= 0 || !m_content.data() || !buffer || size <= 0 || size < m_contentLength) return false;
  std::memcpy(buffer, m_content.data(), size_t(m_contentLength));
  return true;
}
