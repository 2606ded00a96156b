/*
 * Carries out HTTP and HTTPS GET requests through libcurl behind Windows-style handle calls. A
 * caller opens a session, connects, opens a request, sends it, then queries the headers and reads
 * the body; the network is first used by the send. Sending blocks until the response has been
 * collected in memory, and the query and read calls serve from there. Handles are raw pointers
 * looked up in a locked registry, while shared pointers from request to connection to session keep
 * a parent alive after its handle is closed. Failures return FALSE or null and leave their code in
 * a per-thread slot.
 */
#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/thread.h"

namespace plat {

namespace {

// Written only on failure and not reset by a successful call, so it has meaning just after a
// failure on the same thread.
thread_local DWORD t_lastError = 0;

BOOL fail(DWORD error) {
  t_lastError = error;
  return FALSE;
}

template <class T>
T* failNull(DWORD error) {
  t_lastError = error;
  return nullptr;
}

// Several threads may open their first session at once, and call_once lets one of them initialise
// while the rest wait. InternetOpenW runs this, and a connection needs a session, so it precedes
// every curl_easy_init.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// How long a connection may take to open, and how long a transfer may
// stall, before the request fails with ERROR_INTERNET_TIMEOUT.
constexpr long kConnectTimeoutSeconds = 30;
// This bounds a stall, not the whole transfer: a slow response that keeps moving may take far
// longer than 60 seconds.
constexpr long kStallSeconds = 60;
// Bytes InternetQueryDataAvailable announces at most at a time.
constexpr DWORD kReadChunk = 64u << 10;

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// Only text is lowered, so ascii must be given in lower case. Both must end together: "https"
// against "http" stops at i = 4, which is not the length, and fails.
bool equalsIgnoreCase(const char16_t* text, size_t length, const char* ascii) {
  size_t i = 0;
  for (; i < length && ascii[i]; ++i)
    if (asciiLower(text[i]) != char16_t(ascii[i])) return false;
  return i == length && ascii[i] == 0;
}

// Null becomes empty, so a null object name requests "/" and a null server name is refused like an
// empty one.
std::u16string wide(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// A header text unit by unit: false for a unit above 0xFF, a CR, an LF or
// another control character but tab.
bool headerBytes(const char16_t* text, size_t length, std::string* out) {
  out->clear();
  for (size_t i = 0; i < length; ++i) {
    char16_t c = text[i];
    // NUL is refused too, so the result can later be passed as a C string without being cut short.
    // Units from 0x80 to 0xFF become one byte each, not UTF-8.
    if (c > 0xFF || (c < 0x20 && c != u'\t') || c == 0x7F) return false;
    out->push_back(char(uint8_t(c)));
  }
  return true;
}

// Bytes from 0x80 up fail the range test whether char is signed (they are negative) or unsigned
// (they are above 0x7F).
bool isTokenChar(char c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  return std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

// One "Name: value" line as curl takes it: a value that is empty after the
// colon is written "Name;", which curl sends as an empty header (a bare
// "Name:" would remove the header instead).
bool headerLine(const std::string& line, std::string* out) {
  size_t colon = line.find(':');
  // A name is required, so a line without a colon or one that starts with a colon is refused. The
  // loop below also refuses a blank before the colon.
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i)
    if (!isTokenChar(line[i])) return false;
  // A value of only blanks and tabs counts as empty: "X-A:  " becomes "X-A;".
  size_t v = line.find_first_not_of(" \t", colon + 1);
  if (v == std::string::npos)
    *out = line.substr(0, colon) + ";";
  else
    *out = line;
  return true;
}

// The additional headers of HttpSendRequestW as separate lines.
bool splitHeaders(LPCWSTR headers, DWORD length, std::vector<std::string>* lines) {
  lines->clear();
  // Null headers are valid only with a length that says none (0) or asks for the terminator (-1).
  if (!headers) return length == 0 || length == DWORD(-1);
  size_t n = length == DWORD(-1) ? wideLength(headers) : size_t(length);
  size_t start = 0;
  while (start < n) {
    size_t end = start;
    while (end < n && headers[end] != u'\r' && headers[end] != u'\n') ++end;
    if (end < n) {
      // Only CR LF ends a line; a lone CR or LF would start a header of its
      // own on the wire.
      if (headers[end] != u'\r' || end + 1 >= n || headers[end + 1] != u'\n') return false;
    }
    // Blank lines are skipped, so a trailing CR LF or a doubled one adds no header.
    if (end > start) {
      std::string raw, line;
      if (!headerBytes(headers + start, end - start, &raw) || !headerLine(raw, &line)) return false;
      lines->push_back(line);
    }
    // Steps over the CR LF. After a last line without one, start lands beyond n and the loop ends.
    start = end + 2;
  }
  return true;
}

// Percent-encodes what may not stand in a request target: units outside
// printable ASCII (as UTF-8) and the blank. A missing leading '/' is added.
std::string requestTarget(const std::u16string& objectName) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  if (objectName.empty() || objectName[0] != u'/') out.push_back('/');
  std::string utf8 = toUtf8(objectName);
  for (unsigned char c : utf8) {
    // A percent sign passes unchanged, so a name that is already encoded is not encoded twice. "a
    // b" becomes "/a%20b", and U+00E9 becomes "%C3%A9".
    if (c > 0x20 && c < 0x7F) {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// A server name as it goes into an address: a name of letters, digits,
// '-', '.' and '_', or an IPv6 literal (put in brackets). Empty when the
// name is neither.
std::string serverName(const std::u16string& name) {
  // Accepts an IPv6 literal with or without brackets: "::1" and "[::1]" both give "[::1]".
  // InternetCrackUrlW hands out such a host without its brackets, so its result can go straight to
  // InternetConnectW.
  std::u16string n = name;
  bool bracketed = n.size() >= 2 && n.front() == u'[' && n.back() == u']';
  if (bracketed) n = n.substr(1, n.size() - 2);
  if (n.empty() || n.size() > 253) return std::string();
  bool v6 = n.find(u':') != std::u16string::npos;
  // Brackets are only for IPv6, so "[abc]" is refused.
  if (bracketed && !v6) return std::string();
  std::string out;
  for (char16_t c : n) {
    bool ok = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (v6)
      ok = ok || c == u':' || c == u'.';
    else
      ok = ok || c == u'-' || c == u'.' || c == u'_';
    // Only the listed characters get through, so a name cannot bring a '/', '@' or port of its own
    // into the address that HttpSendRequestW builds.
    if (!ok) return std::string();
    out.push_back(char(c));
  }
  return v6 ? "[" + out + "]" : out;
}

// Folds curl's many results into the few codes that callers know. All TLS failures, from the
// handshake to the certificate, become one code.
DWORD errorOf(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return ERROR_INTERNET_TIMEOUT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
      return ERROR_INTERNET_SECURE_FAILURE;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_HTTP2:
    case CURLE_BAD_CONTENT_ENCODING:
      return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_FILESIZE_EXCEEDED:
      return ERROR_HTTP_RESPONSE_TOO_LARGE;
    case CURLE_URL_MALFORMAT:
      return ERROR_INTERNET_INVALID_URL;
    case CURLE_OUT_OF_MEMORY:
      return ERROR_NOT_ENOUGH_MEMORY;
    // A transfer stopped by onHeader or onBody also ends here as a write error; HttpSendRequestW
    // then replaces the code according to the flags they set.
    default:
      return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

struct Session {
  // Already checked by headerBytes. When empty, no User-Agent is set.
  std::string agent;
};

struct Connection {
  std::shared_ptr<Session> session;
  std::string host;  // as it goes into an address
  INTERNET_PORT port = 0;
  std::mutex lock;  // one transfer at a time on the kept connection
  // Created by InternetConnectW and owned here. HttpSendRequestW uses it under lock, since a curl
  // easy handle must not be used by two threads at once.
  CURL* easy = nullptr;
  ~Connection() {
    if (easy) curl_easy_cleanup(easy);
  }
};

// Holds the prepared request and, after a send, the whole response. The prepared part stays
// unchanged, so the same request can be sent again.
struct Request {
  std::shared_ptr<Connection> connection;
  std::string target;
  bool http10 = false;
  std::string accept;  // joined accept types; empty when none
  std::string referrer;
  DWORD flags = 0;
  // The response.
  bool sent = false;
  // Set when the blank line after the headers has arrived. The query and read calls need both this
  // and sent.
  bool headersDone = false;
  bool headersTooLarge = false;
  bool bodyTooLarge = false;
  std::string rawHeaders;
  std::vector<uint8_t> body;
  // Bytes already handed out by InternetReadFile; it does not pass body.size().
  size_t readPos = 0;
  // Why the body broke off, or 0 when it is complete. It is reported only after the received bytes
  // have been read.
  DWORD bodyError = 0;

  void clearResponse() {
    sent = headersDone = headersTooLarge = bodyTooLarge = false;
    rawHeaders.clear();
    body.clear();
    // clear() alone would keep the memory of a large earlier body, so this asks for it to be given
    // back.
    body.shrink_to_fit();
    readPos = 0;
    bodyError = 0;
  }
};

// Called by curl during the transfer. Returning anything but n makes curl abort, which is how an
// oversized header block is stopped.
size_t onHeader(char* data, size_t size, size_t count, void* ctx) {
  auto* r = static_cast<Request*>(ctx);
  size_t n = size * count;
  std::string line(data, n);
  // Each call is one line; the block is kept with CR LF line ends.
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.compare(0, 5, "HTTP/") == 0) {
    // A new response (after an interim 1xx one): its block starts afresh.
    r->rawHeaders.clear();
    r->headersDone = false;
  }
  // The 2 counts the CR LF added below, so the stored block stays within the limit.
  if (r->rawHeaders.size() + line.size() + 2 > kMaxRawHeaderBytes) {
    r->headersTooLarge = true;
    return 0;
  }
  r->rawHeaders += line;
  r->rawHeaders += "\r\n";
  if (line.empty()) r->headersDone = true;
  return n;
}

size_t onBody(char* data, size_t size, size_t count, void* ctx) {
  auto* r = static_cast<Request*>(ctx);
  size_t n = size * count;
  // Checked on the bytes that actually arrive, so it also holds when the server did not announce a
  // length. A refused chunk is not stored at all.
  if (r->body.size() + n > kMaxResponseBodyBytes) {
    r->bodyTooLarge = true;
    return 0;
  }
  r->body.insert(r->body.end(), reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + n);
  return n;
}

}  // namespace

// What a HINTERNET points to. A child handle carries its parents' objects too, so closing the
// parent handle first leaves the child usable.
struct InternetHandle {
  enum class Kind { Session, Connection, Request } kind;
  std::shared_ptr<Session> session;
  std::shared_ptr<Connection> connection;
  std::shared_ptr<Request> request;
};

namespace {

std::mutex& registryLock() {
  static std::mutex m;
  return m;
}

// The key is the raw pointer given to the caller and the value owns the object. An unknown pointer
// is thus refused without being read.
std::map<InternetHandle*, std::shared_ptr<InternetHandle>>& registry() {
  static std::map<InternetHandle*, std::shared_ptr<InternetHandle>> r;
  return r;
}

HINTERNET add(std::shared_ptr<InternetHandle> h) {
  std::lock_guard<std::mutex> g(registryLock());
  HINTERNET key = h.get();
  registry()[key] = std::move(h);
  return key;
}

// The live handle of that kind, kept alive while the caller uses it (a
// close on another thread only takes it out of the registry).
std::shared_ptr<InternetHandle> find(HINTERNET h, InternetHandle::Kind kind) {
  // The lock covers only the lookup. The returned shared pointer protects the object's lifetime,
  // not its fields.
  std::lock_guard<std::mutex> g(registryLock());
  auto it = registry().find(h);
  if (it == registry().end()) {
    t_lastError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  if (it->second->kind != kind) {
    t_lastError = ERROR_INTERNET_INCORRECT_HANDLE_TYPE;
    return nullptr;
  }
  return it->second;
}

// A piece of the address as an offset and a length in UTF-16 units, with no copy made.
struct CrackedPart {
  size_t start = 0;
  size_t length = 0;
};

// Copies one part as URL_COMPONENTSW asks: nothing for length 0, a pointer
// into the address for a null buffer, else a terminated copy.
bool storePart(const char16_t* url, CrackedPart part, LPWSTR* buffer, DWORD* length) {
  // The incoming length selects the part, so a caller who wants none of it leaves it 0 and the
  // buffer is not looked at.
  if (*length == 0) return true;
  if (!*buffer) {
    *buffer = const_cast<LPWSTR>(url + part.start);
    *length = DWORD(part.length);
    return true;
  }
  // A terminator must fit as well: a part of 5 needs a length of 6. On failure the length reports
  // that 6, while on success it is set to 5, without the terminator.
  if (*length <= part.length) {
    *length = DWORD(part.length + 1);
    return false;
  }
  std::copy(url + part.start, url + part.start + part.length, *buffer);
  (*buffer)[part.length] = 0;
  *length = DWORD(part.length);
  return true;
}

}  // namespace

BOOL InternetCrackUrlW(LPCWSTR url, DWORD urlLength, DWORD, URL_COMPONENTSW* parts) {
  if (!url || !parts || parts->dwStructSize != sizeof(URL_COMPONENTSW)) return fail(ERROR_INVALID_PARAMETER);
  // A length of 0 means that the address is terminated.
  const size_t n = urlLength ? size_t(urlLength) : wideLength(url);
  const std::u16string_view text(url, n);
  const size_t sep = text.find(u"://");
  if (sep == std::u16string_view::npos || sep == 0) return fail(ERROR_INTERNET_INVALID_URL);
  INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
  if (equalsIgnoreCase(url, sep, "http"))
    scheme = INTERNET_SCHEME_HTTP;
  else if (equalsIgnoreCase(url, sep, "https"))
    scheme = INTERNET_SCHEME_HTTPS;
  if (scheme == INTERNET_SCHEME_UNKNOWN) return fail(ERROR_INTERNET_UNRECOGNIZED_SCHEME);

  // The authority ends at the first '/', '?' or '#'.
  const size_t authStart = sep + 3;
  size_t authEnd = text.find_first_of(u"/?#", authStart);
  if (authEnd == std::u16string_view::npos) authEnd = n;
  const std::u16string_view auth = text.substr(authStart, authEnd - authStart);
  // An address with a user name or password before the host is refused, not stripped.
  if (auth.find(u'@') != std::u16string_view::npos) return fail(ERROR_INTERNET_INVALID_URL);
  CrackedPart host;
  size_t portStart = std::u16string_view::npos;
  if (!auth.empty() && auth[0] == u'[') {
    size_t close = auth.find(u']');
    if (close == std::u16string_view::npos) return fail(ERROR_INTERNET_INVALID_URL);
    // For "[::1]:81" close is 4, so the host is the 3 units between the brackets and the port
    // digits start at 6.
    host = {authStart + 1, close - 1};
    if (close + 1 < auth.size()) {
      if (auth[close + 1] != u':') return fail(ERROR_INTERNET_INVALID_URL);
      portStart = close + 2;
    }
  } else {
    size_t colon = auth.find(u':');
    host = {authStart, colon == std::u16string_view::npos ? auth.size() : colon};
    if (colon != std::u16string_view::npos) portStart = colon + 1;
  }
  if (host.length == 0) return fail(ERROR_INTERNET_INVALID_URL);
  INTERNET_PORT port =
      scheme == INTERNET_SCHEME_HTTPS ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  // A colon with nothing after it ("host:") keeps the scheme's default port.
  if (portStart != std::u16string_view::npos && portStart < auth.size()) {
    std::u16string_view digits = auth.substr(portStart);
    // Five digits hold every valid port, and the cap keeps value at 99999 at most, so the sum
    // cannot overflow before the range test.
    if (digits.size() > 5) return fail(ERROR_INTERNET_INVALID_URL);
    uint32_t value = 0;
    for (char16_t c : digits) {
      if (c < u'0' || c > u'9') return fail(ERROR_INTERNET_INVALID_URL);
      value = value * 10 + uint32_t(c - u'0');
    }
    if (value == 0 || value > 65535) return fail(ERROR_INTERNET_INVALID_URL);
    port = INTERNET_PORT(value);
  }
  size_t extraStart = text.find_first_of(u"?#", authEnd);
  if (extraStart == std::u16string_view::npos) extraStart = n;
  CrackedPart schemePart{0, sep};
  CrackedPart path{authEnd, extraStart - authEnd};
  CrackedPart extra{extraStart, n - extraStart};

  // The call stands left of && so that each part is stored even after an earlier one failed; one
  // failed call thus reports all the sizes needed. Scheme and port are filled in as well.
  bool ok = storePart(url, schemePart, &parts->lpszScheme, &parts->dwSchemeLength);
  ok = storePart(url, host, &parts->lpszHostName, &parts->dwHostNameLength) && ok;
  ok = storePart(url, path, &parts->lpszUrlPath, &parts->dwUrlPathLength) && ok;
  ok = storePart(url, extra, &parts->lpszExtraInfo, &parts->dwExtraInfoLength) && ok;
  parts->nScheme = scheme;
  parts->nPort = port;
  return ok ? TRUE : fail(ERROR_INSUFFICIENT_BUFFER);
}

HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR, LPCWSTR, DWORD) {
  if (accessType != INTERNET_OPEN_TYPE_PRECONFIG) return failNull<InternetHandle>(ERROR_INVALID_PARAMETER);
  initCurlOnce();
  std::string a;
  // The agent goes into a header later, so control characters and units above 0xFF are refused
  // now.
  if (agent && !headerBytes(agent, wideLength(agent), &a)) return failNull<InternetHandle>(ERROR_INVALID_PARAMETER);
  auto h = std::make_shared<InternetHandle>();
  h->kind = InternetHandle::Kind::Session;
  h->session = std::make_shared<Session>();
  h->session->agent = a;
  return add(std::move(h));
}

// Contacts nobody: it checks the server name and prepares a curl handle. An unreachable host shows
// up only in HttpSendRequestW.
HINTERNET InternetConnectW(HINTERNET session, LPCWSTR serverName_, INTERNET_PORT port, LPCWSTR, LPCWSTR,
                           DWORD service, DWORD, DWORD_PTR) {
  auto s = find(session, InternetHandle::Kind::Session);
  if (!s) return nullptr;
  if (service != INTERNET_SERVICE_HTTP) return failNull<InternetHandle>(ERROR_INVALID_PARAMETER);
  std::string host = serverName(wide(serverName_));
  if (host.empty()) return failNull<InternetHandle>(ERROR_INTERNET_INVALID_URL);
  auto c = std::make_shared<Connection>();
  c->session = s->session;
  c->host = host;
  c->port = port;
  c->easy = curl_easy_init();
  if (!c->easy) return failNull<InternetHandle>(ERROR_INTERNET_INTERNAL_ERROR);
  auto h = std::make_shared<InternetHandle>();
  h->kind = InternetHandle::Kind::Connection;
  h->session = s->session;
  h->connection = std::move(c);
  return add(std::move(h));
}

// Checks and stores everything the send will need without touching the network. A null verb means
// GET and a null version means HTTP/1.1; other verbs or versions are refused.
HINTERNET HttpOpenRequestW(HINTERNET connection, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version,
                           LPCWSTR referrer, LPCWSTR* acceptTypes, DWORD flags, DWORD_PTR) {
  auto c = find(connection, InternetHandle::Kind::Connection);
  if (!c) return nullptr;
  if (verb && std::u16string(verb) != u"GET") return failNull<InternetHandle>(ERROR_INVALID_PARAMETER);
  auto r = std::make_shared<Request>();
  r->connection = c->connection;
  r->flags = flags;
  if (!version || std::u16string(version) == u"HTTP/1.1")
    r->http10 = false;
  else if (std::u16string(version) == u"HTTP/1.0")
    r->http10 = true;
  else
    return failNull<InternetHandle>(ERROR_INVALID_PARAMETER);
  r->target = requestTarget(wide(objectName));
  if (acceptTypes) {
    // The array ends at a null pointer. Empty entries are skipped, so "text/html", "" and
    // "image/png" become "text/html, image/png".
    for (LPCWSTR* t = acceptTypes; *t; ++t) {
      std::string type;
      if (!headerBytes(*t, wideLength(*t), &type)) return failNull<InternetHandle>(ERROR_INVALID_PARAMETER);
      if (type.empty()) continue;
      if (!r->accept.empty()) r->accept += ", ";
      r->accept += type;
    }
  }
  if (referrer && !headerBytes(referrer, wideLength(referrer), &r->referrer))
    return failNull<InternetHandle>(ERROR_INVALID_PARAMETER);
  auto h = std::make_shared<InternetHandle>();
  h->kind = InternetHandle::Kind::Request;
  h->session = c->session;
  h->connection = c->connection;
  h->request = std::move(r);
  return add(std::move(h));
}

// Builds the address and header list, runs the transfer under the connection's lock and decides
// how a failure is reported. TRUE means that the headers arrived, whatever the HTTP status; the
// body may still be incomplete.
BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, void*, DWORD optionalLength) {
  auto h = find(request, InternetHandle::Kind::Request);
  if (!h) return FALSE;
  // Requests carry no body, so optional data is an error instead of being dropped silently.
  if (optionalLength != 0) return fail(ERROR_INVALID_PARAMETER);
  std::vector<std::string> lines;
  if (!splitHeaders(headers, headersLength, &lines)) return fail(ERROR_INVALID_PARAMETER);
  Request& r = *h->request;
  Connection& c = *r.connection;
  // Drops what an earlier send left, so a request can be sent again without mixing two responses.
  r.clearResponse();

  const bool secure = (r.flags & INTERNET_FLAG_SECURE) != 0;
  std::string url = secure ? "https://" : "http://";
  url += c.host;
  // Without a port in the address, curl uses the default of the scheme.
  if (c.port != INTERNET_INVALID_PORT_NUMBER) {
    url += ':';
    url += std::to_string(c.port);
  }
  url += r.target;

  std::vector<std::string> all;
  // No accept types: no Accept header at all (curl would add its own).
  std::string accept = "Accept:";
  if (!r.accept.empty()) {
    accept += ' ';
    accept += r.accept;
  }
  all.push_back(accept);
  if (r.flags & INTERNET_FLAG_PRAGMA_NOCACHE) all.push_back("Pragma: no-cache");
  if (!r.referrer.empty()) {
    std::string referrer = "Referer: ";
    referrer += r.referrer;
    all.push_back(referrer);
  }
  all.insert(all.end(), lines.begin(), lines.end());
  curl_slist* list = nullptr;
  for (const std::string& l : all) {
    curl_slist* next = curl_slist_append(list, l.c_str());
    if (!next) {
      // A failed append returns null and leaves the old list in place, so it must be freed here.
      curl_slist_free_all(list);
      return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    list = next;
  }

  CURLcode rc;
  {
    // Held for the whole transfer: requests of one connection run one after another, while those
    // of different connections can overlap.
    std::lock_guard<std::mutex> g(c.lock);
    CURL* e = c.easy;
    // Reset keeps the connection cache, so a kept-alive connection serves
    // the next request.
    curl_easy_reset(e);
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, secure ? "https" : "http");
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, r.http10 ? long(CURL_HTTP_VERSION_1_0) : long(CURL_HTTP_VERSION_1_1));
    // Keeps curl from using signals for its timeouts, which is needed when several threads run
    // transfers.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // A redirect is handed to the caller as an ordinary response with its headers.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // Together with the next option: less than 1 byte per second for kStallSeconds ends the
    // transfer as a timeout.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxResponseBodyBytes));
    // Without the keep flag the connection is closed after this transfer, so the next request
    // opens a new one.
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, (r.flags & INTERNET_FLAG_KEEP_CONNECTION) ? 0L : 1L);
    if (!h->session->agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, h->session->agent.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &r);
    {
      BlockingScope blocking;
      rc = curl_easy_perform(e);
    }
    // curl keeps the list by pointer, not as a copy. The handle outlives the list, so it must let
    // go before the list is freed.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  }
  curl_slist_free_all(list);
  r.sent = true;
  if (rc == CURLE_OK) return TRUE;
  DWORD error = errorOf(rc);
  // These flags tell more than curl's result, which for a stopped callback is only a write error.
  if (r.headersTooLarge) error = ERROR_HTTP_INVALID_SERVER_RESPONSE;
  if (r.bodyTooLarge) error = ERROR_HTTP_RESPONSE_TOO_LARGE;
  if (r.headersDone) {
    // The headers arrived; the body broke off. The reads report it once
    // the bytes received are used up.
    r.bodyError = error;
    return TRUE;
  }
  // No complete header block came, so the partial data is dropped and sent returns to false; later
  // queries and reads then fail.
  r.clearResponse();
  return fail(error);
}

BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* bufferLength, DWORD*) {
  auto h = find(request, InternetHandle::Kind::Request);
  if (!h) return FALSE;
  if (infoLevel != HTTP_QUERY_RAW_HEADERS_CRLF || !bufferLength) return fail(ERROR_INVALID_PARAMETER);
  const Request& r = *h->request;
  if (!r.sent || !r.headersDone) return fail(ERROR_HTTP_HEADER_NOT_FOUND);
  // Sizes are in bytes. For "HTTP/1.1 200 OK" and its blank line the block has 19 characters, so
  // 40 bytes are needed with the terminator, and success reports 38 without it.
  const size_t needed = (r.rawHeaders.size() + 1) * sizeof(char16_t);
  if (!buffer || *bufferLength < needed) {
    *bufferLength = DWORD(needed);
    return fail(ERROR_INSUFFICIENT_BUFFER);
  }
  auto* out = static_cast<char16_t*>(buffer);
  // Widens byte by byte, the reverse of headerBytes. The step through uint8_t keeps bytes from
  // 0x80 up from being sign-extended.
  for (size_t i = 0; i < r.rawHeaders.size(); ++i) out[i] = char16_t(uint8_t(r.rawHeaders[i]));
  out[r.rawHeaders.size()] = 0;
  *bufferLength = DWORD(r.rawHeaders.size() * sizeof(char16_t));
  return TRUE;
}

// Does not wait, since the body is already in memory. TRUE with 0 bytes means the end of a
// complete body; a body that broke off fails with its error once all received bytes are read.
BOOL InternetQueryDataAvailable(HINTERNET request, DWORD* bytesAvailable, DWORD, DWORD_PTR) {
  auto h = find(request, InternetHandle::Kind::Request);
  if (!h) return FALSE;
  if (!bytesAvailable) return fail(ERROR_INVALID_PARAMETER);
  const Request& r = *h->request;
  if (!r.sent || !r.headersDone) return fail(ERROR_INVALID_PARAMETER);
  size_t left = r.body.size() - r.readPos;
  if (left == 0 && r.bodyError) return fail(r.bodyError);
  *bytesAvailable = DWORD(std::min<size_t>(left, kReadChunk));
  return TRUE;
}

// Copies the next bytes and advances readPos, so repeated calls walk through the body. TRUE with 0
// bytes read marks the end.
BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD toRead, DWORD* read) {
  auto h = find(request, InternetHandle::Kind::Request);
  if (!h) return FALSE;
  if (!read || (!buffer && toRead > 0)) return fail(ERROR_INVALID_PARAMETER);
  *read = 0;
  Request& r = *h->request;
  if (!r.sent || !r.headersDone) return fail(ERROR_INVALID_PARAMETER);
  size_t n = std::min<size_t>(r.body.size() - r.readPos, toRead);
  // Checked only when nothing is left, so the caller first gets all that arrived. Asking for 0
  // bytes does not raise the error.
  if (n == 0 && toRead > 0 && r.bodyError) return fail(r.bodyError);
  if (n) std::copy(r.body.begin() + long(r.readPos), r.body.begin() + long(r.readPos + n), static_cast<uint8_t*>(buffer));
  r.readPos += n;
  *read = DWORD(n);
  return TRUE;
}

// Takes only this handle out of the registry; children stay open and need their own close. A
// second close finds nothing and fails with ERROR_INVALID_HANDLE.
BOOL InternetCloseHandle(HINTERNET handle) {
  std::shared_ptr<InternetHandle> h;
  {
    std::lock_guard<std::mutex> g(registryLock());
    auto it = registry().find(handle);
    if (it == registry().end()) return fail(ERROR_INVALID_HANDLE);
    h = std::move(it->second);
    registry().erase(it);
  }
  // Freed here, outside the registry's lock (a connection's curl handle
  // goes with its last user).
  h.reset();
  return TRUE;
}

DWORD GetLastInternetError() { return t_lastError; }

// Counts sessions, connections and requests that are not yet closed. An object still in use by a
// running call after its close is not counted.
int internetLiveHandles() {
  std::lock_guard<std::mutex> g(registryLock());
  return int(registry().size());
}

}  // namespace plat
