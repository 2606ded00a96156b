/*
 * Tests the WinINet-style calls from URL splitting to a complete download. The URL test needs no
 * session. The other tests use InternetCallsTest, which opens a session and checks that the tests
 * close their handles; they go from session to connection to request, as the calls require. One
 * provokes refusals before anything is sent, and the other talks to a local ReplyServer and
 * inspects both the reply and the request the server received.
 */
#include "platform/http.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "device/net_fixture.h"

namespace {

using namespace plat;

TEST(InternetCrackUrlTest, AuthorityEndsBeforePathQueryAndFragment) {
  // The defaults let refused URLs give only the text and false; their other fields are not
  // compared.
  struct Case {
    const char16_t* url;
    bool ok;
    INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
    const char16_t* host = nullptr;
    INTERNET_PORT port = 0;
    const char16_t* path = nullptr;
    const char16_t* extra = nullptr;
  };
  // The first slash, question mark or hash ends the authority, and a colon after that is no port
  // separator: "h/a:1?q=b:2" keeps port 80. An empty port means the scheme's default, while 0,
  // 65536 and trailing letters are refused. An IPv6 host loses its brackets.
  const Case cases[] = {
      {u"http://h/a/b?x=1", true, INTERNET_SCHEME_HTTP, u"h", 80, u"/a/b", u"?x=1"},
      {u"http://h:8080/x", true, INTERNET_SCHEME_HTTP, u"h", 8080, u"/x", u""},
      {u"http://h/a:1?q=b:2", true, INTERNET_SCHEME_HTTP, u"h", 80, u"/a:1", u"?q=b:2"},
      {u"http://h?q=b:2", true, INTERNET_SCHEME_HTTP, u"h", 80, u"", u"?q=b:2"},
      {u"HTTPS://h", true, INTERNET_SCHEME_HTTPS, u"h", 443, u"", u""},
      {u"https://h:8443/#f:1", true, INTERNET_SCHEME_HTTPS, u"h", 8443, u"/", u"#f:1"},
      {u"http://[::1]:81/", true, INTERNET_SCHEME_HTTP, u"::1", 81, u"/", u""},
      {u"http://h:/", true, INTERNET_SCHEME_HTTP, u"h", 80, u"/", u""},
      {u"http://h:0/", false},
      {u"http://h:65536/", false},
      {u"http://h:80x/", false},
      {u"http://:80/", false},
      {u"http://user@h/", false},
      {u"ftp://h/", false},
      {u"h/a", false},
  };
  for (const Case& k : cases) {
    char16_t host[64], path[64], extra[64];
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    // On the way in, a length is the capacity of its buffer in 16-bit units.
    parts.dwHostNameLength = 64;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 64;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = 64;
    const std::string name = toUtf8(k.url);
    ASSERT_EQ(InternetCrackUrlW(k.url, 0, 0, &parts) != FALSE, k.ok) << name;
    if (!k.ok) continue;
    EXPECT_EQ(parts.nScheme, k.scheme) << name;
    EXPECT_EQ(std::u16string(host), k.host) << name;
    EXPECT_EQ(parts.nPort, k.port) << name;
    EXPECT_EQ(std::u16string(path), k.path) << name;
    EXPECT_EQ(std::u16string(extra), k.extra) << name;
  }
  // A buffer that is too small is told the length it needs.
  char16_t tiny[2];
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = tiny;
  parts.dwHostNameLength = 2;
  EXPECT_FALSE(InternetCrackUrlW(u"http://host/", 0, 0, &parts));
  EXPECT_EQ(GetLastInternetError(), ERROR_INSUFFICIENT_BUFFER);
  // Four letters and the terminator.
  EXPECT_EQ(parts.dwHostNameLength, 5u);
}

class InternetCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both spellings are set so that a proxy configured in the environment does not take over
    // requests to the local server.
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);
    // Counted before the session opens, so the session itself must be closed again for the numbers
    // to match.
    liveBefore = internetLiveHandles();
    session = InternetOpenW(u"Tester", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
  }
  void TearDown() override {
    // The session is null if opening it failed; SetUp's ASSERT does not keep TearDown from
    // running.
    if (session) InternetCloseHandle(session);
    EXPECT_EQ(internetLiveHandles(), liveBefore);
  }
  HINTERNET connect(uint16_t port) {
    return InternetConnectW(session, u"127.0.0.1", port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  }
  HINTERNET session = nullptr;
  int liveBefore = 0;
};

TEST_F(InternetCallsTest, HeaderTextsWithLineBreaksAreRefused) {
  HINTERNET c = connect(9);  // nothing is sent: the checks come first
  ASSERT_NE(c, nullptr);
  HINTERNET r = HttpOpenRequestW(c, u"GET", u"/", u"HTTP/1.0", nullptr, nullptr, 0, 0);
  ASSERT_NE(r, nullptr);
  // In order: a bare line feed, a bare carriage return, a control character, a missing colon, an
  // empty name and a space in the name.
  for (const char16_t* bad : {u"A: 1\nB: 2\r\n", u"A: 1\rB: 2\r\n", u"A: \x01\r\n", u"NoColon\r\n", u": v\r\n",
                              u"Bad Name: v\r\n"}) {
    // A length of -1 means that the text ends at its terminator.
    EXPECT_FALSE(HttpSendRequestW(r, bad, DWORD(-1), nullptr, 0)) << toUtf8(bad);
    EXPECT_EQ(GetLastInternetError(), ERROR_INVALID_PARAMETER) << toUtf8(bad);
  }
  // The accept list ends with a null pointer. A line break inside an entry would start a header of
  // its own, so the request is not created.
  const char16_t* badAccept[] = {u"text/plain\r\nX: y", nullptr};
  EXPECT_EQ(HttpOpenRequestW(c, u"GET", u"/", nullptr, nullptr, badAccept, 0, 0), nullptr);
  EXPECT_EQ(HttpOpenRequestW(c, u"POST", u"/", nullptr, nullptr, nullptr, 0, 0), nullptr);
  // A host may not contain the characters that begin a path or fragment.
  EXPECT_EQ(InternetConnectW(session, u"evil.com/x#", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr);
  // Handles are checked by kind.
  EXPECT_FALSE(HttpSendRequestW(c, nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastInternetError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  EXPECT_TRUE(InternetCloseHandle(r));
  // A closed handle is reported as invalid, unlike a live handle of the wrong kind above.
  EXPECT_FALSE(InternetCloseHandle(r));
  EXPECT_EQ(GetLastInternetError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(InternetCloseHandle(c));
}

TEST_F(InternetCallsTest, RawHeadersComeWithCrLfAndTheBodyInChunks) {
  const std::string payload(200000, 'z');
  // The reply ends its lines with bare line feeds, which shows that the CR LF pairs read back are
  // put in by the layer. A body of 200000 bytes needs at least four chunks of up to 65536.
  ReplyServer server("HTTP/1.0 200 OK\nX-A: 1\n\n" + payload);
  HINTERNET c = connect(server.port());
  ASSERT_NE(c, nullptr);
  // Units outside printable ASCII go out percent-encoded.
  HINTERNET r = HttpOpenRequestW(c, nullptr, u"/a b\u00e9", u"HTTP/1.0", nullptr, nullptr, 0, 0);
  ASSERT_NE(r, nullptr);
  // The last header has neither a value nor a closing line break, and still has to be sent.
  ASSERT_TRUE(HttpSendRequestW(r, u"X-Mine: v\r\nX-Empty:", DWORD(-1), nullptr, 0));
  DWORD bytes = 0;
  // The first call has no buffer and only obtains the size, in bytes.
  EXPECT_FALSE(HttpQueryInfoW(r, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &bytes, nullptr));
  EXPECT_EQ(GetLastInternetError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<char16_t> buf(bytes / 2);
  ASSERT_TRUE(HttpQueryInfoW(r, HTTP_QUERY_RAW_HEADERS_CRLF, buf.data(), &bytes, nullptr));
  // After success the count covers the text without a terminator; halving it gives 16-bit units.
  EXPECT_EQ(std::u16string(buf.data(), bytes / 2), u"HTTP/1.0 200 OK\r\nX-A: 1\r\n\r\n");
  std::string body;
  for (;;) {
    DWORD available = 0;
    ASSERT_TRUE(InternetQueryDataAvailable(r, &available, 0, 0));
    // Zero available bytes mark the end of the body, not a pause.
    if (available == 0) break;
    EXPECT_LE(available, 65536u);
    std::vector<char> chunk(available);
    DWORD read = 0;
    ASSERT_TRUE(InternetReadFile(r, chunk.data(), available, &read));
    // Only the bytes actually read are appended, which may be fewer than were announced.
    body.append(chunk.data(), read);
  }
  EXPECT_EQ(body, payload);
  std::vector<std::string> got = server.requests();
  ASSERT_EQ(got.size(), 1u);
  // A null method became GET. The space turns into %20, and U+00E9 is encoded as UTF-8 first,
  // giving the two bytes C3 A9.
  EXPECT_EQ(got[0].substr(0, got[0].find("\r\n")), "GET /a%20b%C3%A9 HTTP/1.0");
  EXPECT_NE(got[0].find("\r\nUser-Agent: Tester\r\n"), std::string::npos);
  EXPECT_NE(got[0].find("\r\nX-Mine: v\r\n"), std::string::npos);
  EXPECT_NE(got[0].find("\r\nX-Empty:"), std::string::npos);
  InternetCloseHandle(r);
  InternetCloseHandle(c);
}

}  // namespace
