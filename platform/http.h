// HTTP GET over libcurl, shaped after the WinInet calls that the HTTP
// client makes: a session, a connection to one server, a request on it,
// the raw response headers and the body read in chunks.
//
// Handles are checked: a call with a handle that is not live (or of the
// wrong kind) fails with ERROR_INVALID_HANDLE. Every failure sets the
// calling thread's last internet error (GetLastInternetError).
//
// The request is made by HttpSendRequestW, which returns once the whole
// response has arrived (the response is kept by the request handle; the
// body is at most kMaxResponseBodyBytes, the raw headers at most
// kMaxRawHeaderBytes). A request flagged INTERNET_FLAG_SECURE goes over TLS
// with the server's certificate verified; nothing else is sent in clear for
// it. Redirects are not followed. The transfer runs inside a blocking scope
// (thread.h).
//
// Header texts are checked before anything is sent: a line of the
// additional headers or an accept type holding a CR, an LF outside the
// CR LF that ends a line, or another control character, and a header line
// without a name, fail with ERROR_INVALID_PARAMETER.
#pragma once
#include <cstdint>

#include "platform/wintypes.h"

namespace plat {

struct InternetHandle;  // opaque
using HINTERNET = InternetHandle*;
using INTERNET_PORT = uint16_t;
using DWORD_PTR = uintptr_t;

inline constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
inline constexpr DWORD INTERNET_SERVICE_HTTP = 3;
inline constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

// HttpOpenRequestW flags.
inline constexpr DWORD INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100;  // sends "Pragma: no-cache"
inline constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000;  // connection reused
inline constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;           // TLS
inline constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;   // there is no cache

// HttpQueryInfoW: the status line and every header line, each ended by
// CR LF, and the empty line that ends the block.
inline constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;

// Errors.
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
inline constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
inline constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
inline constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
inline constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
inline constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
inline constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
inline constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
inline constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
inline constexpr DWORD ERROR_INTERNET_SECURE_FAILURE = 12175;
// The response body passed kMaxResponseBodyBytes.
inline constexpr DWORD ERROR_HTTP_RESPONSE_TOO_LARGE = 12200;

inline constexpr DWORD kMaxResponseBodyBytes = 16u << 20;
inline constexpr DWORD kMaxRawHeaderBytes = 128u << 10;

enum INTERNET_SCHEME : int {
  INTERNET_SCHEME_UNKNOWN = -1,
  INTERNET_SCHEME_HTTP = 1,
  INTERNET_SCHEME_HTTPS = 4,
};

// InternetCrackUrlW's parts. A part whose pointer is null and whose length
// is non-zero is not copied: its length and the pointer to it inside the
// address are returned; a part with a buffer is copied and terminated
// (ERROR_INSUFFICIENT_BUFFER when its length, terminator included, is too
// small, the needed length being stored).
struct URL_COMPONENTSW {
  DWORD dwStructSize;
  LPWSTR lpszScheme;
  DWORD dwSchemeLength;
  INTERNET_SCHEME nScheme;
  LPWSTR lpszHostName;
  DWORD dwHostNameLength;
  INTERNET_PORT nPort;
  LPWSTR lpszUrlPath;
  DWORD dwUrlPathLength;
  LPWSTR lpszExtraInfo;
  DWORD dwExtraInfoLength;
};

// Splits an absolute http or https address (urlLength 0: up to the
// terminator): scheme, host (an IPv6 literal without its brackets), port
// (the scheme's when none is given), path and extra info (query and
// fragment). The authority ends at the first '/', '?' or '#', so a ':' in
// the path or query is not a port. Fails (ERROR_INTERNET_INVALID_URL) for
// a missing "://", an empty host, a port that is not 1-65535 digits, and
// (ERROR_INTERNET_UNRECOGNIZED_SCHEME) for another scheme.
BOOL InternetCrackUrlW(LPCWSTR url, DWORD urlLength, DWORD flags, URL_COMPONENTSW* parts);

// A session: the agent names the requests' User-Agent. Proxies come from
// the environment, as the system is configured.
HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass,
                        DWORD flags);
// A connection to one server: host name or address (letters, digits, '-',
// '.', '_', or an IPv6 literal with or without brackets), port 0 meaning
// the default of each request's scheme. Nothing is sent yet.
HINTERNET InternetConnectW(HINTERNET session, LPCWSTR serverName, INTERNET_PORT port,
                           LPCWSTR userName, LPCWSTR password, DWORD service, DWORD flags,
                           DWORD_PTR context);
// A request: verb "GET" (null means GET; no other is offered), object name
// the path and query (empty means "/"; units outside printable ASCII are
// sent percent-encoded as UTF-8), version "HTTP/1.0" or "HTTP/1.1" (null),
// accept types a null-terminated list (null: no Accept header).
HINTERNET HttpOpenRequestW(HINTERNET connection, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version,
                           LPCWSTR referrer, LPCWSTR* acceptTypes, DWORD flags, DWORD_PTR context);
// Sends the request with the additional headers (lines "Name: value" each
// ended by CR LF; headersLength in units, DWORD(-1) up to the terminator)
// and receives the response. No body is sent (optional must be empty).
// Fails when no response headers arrived; a transfer that broke off after
// them succeeds here and fails in the body reads.
BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, void* optional,
                      DWORD optionalLength);
// HTTP_QUERY_RAW_HEADERS_CRLF only: the header block as UTF-16 (one unit
// per byte received) with a terminator. bufferLength is in bytes: on
// success the bytes stored without the terminator; when the buffer is null
// or too small, ERROR_INSUFFICIENT_BUFFER with the bytes needed, the
// terminator included. index is not used.
BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* bufferLength,
                    DWORD* index);
// The bytes of the body ready for InternetReadFile (at most 64 KB at a
// time); 0 at the end of the body. Fails, once the bytes received are
// used up, with the error that broke the transfer off.
BOOL InternetQueryDataAvailable(HINTERNET request, DWORD* bytesAvailable, DWORD flags,
                                DWORD_PTR context);
// Up to toRead bytes of the body; *read 0 at its end. Fails as
// InternetQueryDataAvailable does.
BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD toRead, DWORD* read);
// Closes a session, connection or request handle. A connection or request
// keeps what it needs of its parent, so handles may be closed in any order.
BOOL InternetCloseHandle(HINTERNET handle);

// The calling thread's last error of the calls above.
DWORD GetLastInternetError();
// Live handles of every kind (for leak checks in tests).
int internetLiveHandles();

}  // namespace plat
