/*
 * Drives the HTTP connection end to end: a URL is split and opened, the request goes to a loopback
 * server that sends a scripted reply, and the status, headers and body are read back. Opening
 * sends nothing; the first question that needs the reply does, so a test sets its method and
 * request properties before asking for a code, a header or a stream. Several tests also look at
 * the client behind the connection for its last error, its buffers and its cut-off rules. Failures
 * show as -1, 0 or null plus a pending exception, which takePending() hands over, with -1 for
 * none. The header parser and the content buffer are then tested without a socket.
 */
#include "device/http_connection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "classlib/io_fixture.h"
#include "device/connector.h"
#include "device/http_client.h"
#include "device/net_fixture.h"
#include "platform/connmgr.h"
#include "platform/gdi.h"
#include "platform/http.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class HttpTest : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    // Requests to the loopback servers never go through a proxy.
    setenv("no_proxy", "127.0.0.1", 1);
    // Environment names are case sensitive, so the two spellings are separate variables. The last
    // argument 1 replaces a value inherited from the shell.
    setenv("NO_PROXY", "127.0.0.1", 1);
  }
  void TearDown() override {
    // The dots are drawn by a thread of their own that can outlast the request. Wait for it before
    // the base fixture goes, or it could draw into state that is being torn down.
    HttpConnectionImpl::waitForDotsThread(2000);
    IoTest::TearDown();
  }

  // Opens through the public Connector, as an application would. The interface pointer is compared
  // with the one the static casts give because, with several base classes, the address of a base
  // part can differ from that of the object. A failed open is recorded without ending the test,
  // and null comes back.
  HttpConnectionImpl* open(const std::string& url) {
    Object* c = javax_microedition_io_Connector::open(str(url.c_str()));
    EXPECT_NE(c, nullptr) << url;
    EXPECT_EQ(c ? c->getInterface(kClass_javax_microedition_io_HttpConnection) : nullptr,
              c ? static_cast<void*>(static_cast<javax_microedition_io_HttpConnection*>(static_cast<HttpConnectionImpl*>(c)))
                : nullptr);
    return static_cast<HttpConnectionImpl*>(c);
  }
  std::string body(HttpConnectionImpl* c) {
    java_io_InputStream* in = c->openInputStream();
    if (!in) return "<none>";
    std::string out;
    for (jint b; (b = in->read()) >= 0;) out.push_back(char(b));
    return out;
  }
};

// ------------------------------------------------------------ addresses

TEST_F(HttpTest, ParseConnectionUrlTable) {
  struct Case {
    const char* url;
    const char* scheme;
    const char* host;
    jint port;
    const char* path;
    const char* query;  // null: none
  };
  const Case cases[] = {
      {"http://H/a/b?x=1", "http", "H", 0, "/a/b", "?x=1"},
      {"http://host:8080/x", "http", "host", 8080, "/x", nullptr},
      // A ':' in the path or query is not a port.
      {"http://host/a:b/c?q=1:2", "http", "host", 0, "/a:b/c", "?q=1:2"},
      {"http://host?x=a:b", "http", "host", 0, "", "?x=a:b"},
      {"http://host:81?x=a:b", "http", "host", 81, "", "?x=a:b"},
      {"http://host", "http", "host", 0, "", nullptr},
      {"socket://127.0.0.1:5000", "socket", "127.0.0.1", 5000, "", nullptr},
      {"http://[::1]:8080/p", "http", "::1", 8080, "/p", nullptr},
      {"https://h:443/", "https", "h", 443, "/", nullptr},
      // The port is read as parseInt reads text.
      {"http://host:80x/p", "http", "host", 80, "/p", nullptr},
      {"http://host:/p", "http", "host", 0, "/p", nullptr},
  };
  for (const Case& c : cases) {
    String *scheme, *host, *path, *query, *ref;
    // Starts at -1 so that an expected 0 proves the call wrote the port.
    jint port = -1;
    ASSERT_TRUE(ParseConnectionURL(str(c.url), &scheme, &host, &port, &path, &query, &ref)) << c.url;
    EXPECT_EQ(u(scheme), a(c.scheme)) << c.url;
    EXPECT_EQ(u(host), a(c.host)) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
    EXPECT_EQ(u(path), a(c.path)) << c.url;
    EXPECT_NE(path, nullptr) << c.url;
    if (c.query)
      EXPECT_EQ(u(query), a(c.query)) << c.url;
    else
      EXPECT_EQ(query, nullptr) << c.url;
    EXPECT_EQ(ref, nullptr) << c.url;
  }
  String *scheme, *host, *path, *query, *ref;
  jint port = -1;
  // A refused URL still clears its outputs: host becomes null and port 0, so a caller does not see
  // values of an earlier parse. The log is emptied on each pass, or the first message would also
  // satisfy the second check.
  for (String* bad : {str("no-scheme-here"), static_cast<String*>(nullptr)}) {
    log.clear();
    EXPECT_FALSE(ParseConnectionURL(bad, &scheme, &host, &port, &path, &query, &ref));
    EXPECT_TRUE(log.contains("ParseConnectionURL"));
    EXPECT_EQ(host, nullptr);
    EXPECT_EQ(port, 0);
  }
}

TEST_F(HttpTest, ConnectorDispatchesByScheme) {
  EXPECT_EQ(javax_microedition_io_Connector::open(str("ftp://127.0.0.1/x")), nullptr);
  EXPECT_EQ(javax_microedition_io_Connector::openInputStream(str("ftp://127.0.0.1/x")), nullptr);
  EXPECT_EQ(javax_microedition_io_Connector::open(static_cast<String*>(nullptr)), nullptr);
  // https is an HTTP connection too; nothing is sent until it is needed.
  HttpConnectionImpl* c = open("https://127.0.0.1:9/x");
  ASSERT_NE(c, nullptr);
  // The object reports the id of the interface, not one of its own implementation class.
  EXPECT_EQ(c->classId(), kClass_javax_microedition_io_HttpConnection);
  EXPECT_EQ(u(c->getProtocol()), a("https"));
  EXPECT_NE(c->getInterface(kClass_javax_microedition_io_OutputConnection), nullptr);
  EXPECT_NE(c->getInterface(kClass_javax_microedition_io_ContentConnection), nullptr);
  // StreamConnection is not answered although ContentConnection is, so code that asks for the
  // former gets null here.
  EXPECT_EQ(c->getInterface(kClass_javax_microedition_io_StreamConnection), nullptr);
  // The two output forms differ: the plain stream is null while the data stream is an object.
  EXPECT_EQ(c->openOutputStream(), nullptr);
  EXPECT_NE(c->openDataOutputStream(), nullptr);
  c->close();
}

// ------------------------------------------------------------ requests

TEST_F(HttpTest, GetReadsStatusHeadersAndBody) {
  // The reply carries one header twice in different case and one without a value. Header lookup
  // ignores case and the first of the duplicates wins, so "x-DUP" gives "one".
  ReplyServer server(
      "HTTP/1.0 200 OK\r\nContent-Type: text\r\nContent-Length: 5\r\nX-Dup: one\r\nx-dup: two\r\n"
      "X-Empty:\r\n\r\nhello");
  // The ':' in path and query must not be taken for a port.
  HttpConnectionImpl* c = open(server.base() + "/a:b/c?x=1:2");
  EXPECT_EQ(c->getPort(), server.port());
  EXPECT_EQ(u(c->getFile()), a("/a:b/c"));
  EXPECT_EQ(u(c->getQuery()), a("?x=1:2"));
  EXPECT_EQ(c->getResponseCode(), 200);
  EXPECT_EQ(u(c->getResponseMessage()), a("OK"));
  EXPECT_EQ(u(c->getType()), a("text"));
  EXPECT_EQ(u(c->getHeaderField(str("CONTENT-LENGTH"))), a("5"));
  EXPECT_EQ(u(c->getHeaderField(str("x-DUP"))), a("one"));
  // A header that is present but empty gives "" and raises nothing, unlike an absent one.
  EXPECT_EQ(u(c->getHeaderField(str("X-Empty"))), a(""));
  EXPECT_EQ(c->getHeaderField(0), nullptr);
  EXPECT_EQ(c->getHeaderFieldKey(0), nullptr);
  EXPECT_EQ(c->getLength(), 5);
  // A text body keeps a 0 byte after it.
  ASSERT_NE(c->m_client->m_content.data(), nullptr);
  EXPECT_EQ(c->m_client->m_content.data()[5], 0);
  EXPECT_EQ(body(c), "hello");
  // Reaching the end of the body is no error, so nothing may be pending.
  EXPECT_EQ(takePending(), -1);

  std::vector<std::string> got = server.requests();
  // Code, message, type, headers, length and body were all asked for above, yet one request
  // reached the server: the first question fetches the reply and the later ones reuse it.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].substr(0, got[0].find("\r\n")), "GET /a:b/c?x=1:2 HTTP/1.0");
  EXPECT_TRUE(contains(got[0], "\r\nUser-Agent: CeHttp\r\n"));
  EXPECT_TRUE(contains(got[0], "\r\nPragma: no-cache\r\n"));
  // Accept is sent when the application sets it, not by default.
  EXPECT_FALSE(contains(got[0], "Accept"));
  // One send per setting: asking again sends nothing new.
  EXPECT_EQ(c->getResponseCode(), 200);
  c->close();
  // Closing must give the connection back to the connection manager; a count above 0 would be a
  // leak.
  EXPECT_EQ(plat::connMgrLiveConnections(), 0);
}

TEST_F(HttpTest, RequestPropertiesAreSeparateHeaders) {
  ReplyServer server("HTTP/1.0 204 No Content\r\nContent-Length: 0\r\n\r\n");
  HttpConnectionImpl* c = open(server.base() + "/p");
  c->setRequestProperty(str("X-One"), str("1"));
  c->setRequestProperty(str("x-ONE"), str("2"));  // the first value stays
  c->setRequestProperty(str("X-Two"), str("b c"));
  c->setRequestProperty(str("Accept"), str("text/plain"));
  // Line breaks would smuggle headers of their own: refused, nothing kept.
  for (const char* bad : {"a\r\nInjected: x", "a\nInjected: x", "a\rb"}) {
    c->setRequestProperty(str("X-Bad"), str(bad));
    EXPECT_EQ(takePending(), kClass_java_lang_IllegalArgumentException) << bad;
  }
  // A blank inside a header name is refused in the same way as a line break in a value.
  c->setRequestProperty(str("Bad Name"), str("v"));
  EXPECT_EQ(takePending(), kClass_java_lang_IllegalArgumentException);
  EXPECT_EQ(c->getResponseCode(), 204);
  char16_t buf[32];
  EXPECT_FALSE(c->m_client->GetRequestProperty(u"Accept", buf, 32));  // taken out by the send
  // The lookup ignores case and finds "1", the value set first; the later "2" under "x-ONE" was
  // dropped.
  EXPECT_TRUE(c->m_client->GetRequestProperty(u"x-one", buf, 32));
  EXPECT_EQ(std::u16string(buf), u"1");

  std::vector<std::string> got = server.requests();
  ASSERT_EQ(got.size(), 1u);
  const std::string& r = got[0];
  EXPECT_TRUE(contains(r, "\r\nX-One: 1\r\n")) << r;
  EXPECT_TRUE(contains(r, "\r\nX-Two: b c\r\n")) << r;
  EXPECT_TRUE(contains(r, "\r\nAccept: text/plain\r\n")) << r;
  EXPECT_FALSE(contains(r, "x-ONE")) << r;
  EXPECT_FALSE(contains(r, "Injected")) << r;
  // No ';' may appear, which shows that the properties were written as lines of their own and not
  // joined into one.
  EXPECT_FALSE(contains(r, ";")) << r;
}

TEST_F(HttpTest, RequestHeaderTextIsBounded) {
  // Nothing listens on port 9: the request must fail before any connection.
  HttpConnectionImpl* c = open("http://127.0.0.1:9/");
  std::string longValue(300, 'v');
  c->setRequestProperty(str("X-Long"), str(longValue.c_str()));
  // The 300 character value does not fit the request's header buffer. The failure shows as -1
  // here, as the error kept on the client, and as an IOException pending once the message has been
  // asked for too.
  EXPECT_EQ(c->getResponseCode(), -1);
  EXPECT_EQ(c->m_client->m_lastError, plat::ERROR_INSUFFICIENT_BUFFER);
  c->getResponseMessage();
  EXPECT_EQ(takePending(), kClass_java_io_IOException);
}

TEST_F(HttpTest, ReplyWithoutContentLengthIsReadToTheEnd) {
  ReplyServer server("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nbody without length");
  HttpConnectionImpl* c = open(server.base() + "/");
  // With no Content-Length the end of the connection ends the body, and the length is counted from
  // what arrived: "body without length" has 19 characters.
  EXPECT_EQ(c->getLength(), 19);
  EXPECT_EQ(body(c), "body without length");
  EXPECT_EQ(takePending(), -1);
}

TEST_F(HttpTest, EmptyBodyGivesAnEmptyStream) {
  ReplyServer server("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
  HttpConnectionImpl* c = open(server.base() + "/");
  EXPECT_EQ(body(c), "");
  EXPECT_EQ(takePending(), -1);
}

TEST_F(HttpTest, NotFoundGivesCodeTextAndIOException) {
  ReplyServer server("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here!");
  HttpConnectionImpl* c = open(server.base() + "/missing");
  // With a 404 the code and the text stay readable; it is the body stream that is refused.
  EXPECT_EQ(c->getResponseCode(), 404);
  EXPECT_EQ(u(c->getResponseMessage()), a("Not Found"));
  EXPECT_EQ(c->openInputStream(), nullptr);
  EXPECT_EQ(takePending(), kClass_java_io_IOException);
  // An absent header raises too.
  EXPECT_EQ(c->getHeaderField(str("X-None")), nullptr);
  EXPECT_EQ(takePending(), kClass_java_io_IOException);
}

TEST_F(HttpTest, OverlongHeadersStayWithinTheBuffers) {
  const std::string huge(20000, 'a');
  const std::string longType = "text" + std::string(200, 'x');
  ReplyServer server("HTTP/1.0 200 " + std::string(1500, 'm') + "\r\nX-Long: " + huge + "\r\nContent-Type: " +
                     longType + "\r\nContent-Length: 2\r\n\r\nok");
  HttpConnectionImpl* c = open(server.base() + "/");
  EXPECT_EQ(c->getResponseCode(), 200);
  String* value = c->getHeaderField(str("X-Long"));
  ASSERT_NE(value, nullptr);
  // The 20000 characters are cut to what the buffer holds, with its last unit kept for the
  // terminator.
  EXPECT_EQ(value->length(), HttpConnectionImpl::kHeaderUnits - 1);
  EXPECT_EQ(u(value), std::u16string(size_t(HttpConnectionImpl::kHeaderUnits - 1), u'a'));
  EXPECT_EQ(u(c->getType()), a(longType.c_str()));
  // A status text that does not fit its buffer is refused, not cut.
  EXPECT_EQ(c->getResponseMessage(), nullptr);
  EXPECT_EQ(takePending(), kClass_java_io_IOException);
  EXPECT_EQ(body(c), "ok");
  char16_t small[4];
  // A header value may be cut and still count as found: four units hold "aaa" and the terminator.
  // The raw header block is refused instead when it does not fit.
  EXPECT_TRUE(c->m_client->GetHeaderField(u"X-Long", small, 4));
  EXPECT_EQ(std::u16string(small), u"aaa");
  EXPECT_FALSE(c->m_client->GetRawHeaders(small, 4));
}

TEST_F(HttpTest, ServerThatStopsEarlyFailsTheRequest) {
  struct Case {
    const char* what;
    std::string reply;
  };
  std::string manyHeaders = "HTTP/1.0 200 OK\r\n";
  // 200 headers of over 1000 characters each make more than 200000 characters, so the block passes
  // the limit before its closing blank line.
  for (int i = 0; i < 200; ++i) manyHeaders += "X-" + std::to_string(i) + ": " + std::string(1000, 'h') + "\r\n";
  const Case cases[] = {
      {"header block beyond the limit", manyHeaders + "\r\nbody"},
      {"body cut short", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nshort"},
      {"headers cut short", "HTTP/1.0 200 OK\r\nContent-Le"},
      {"nothing at all", ""},
      {"length beyond the limit", "HTTP/1.0 200 OK\r\nContent-Length: 99999999999\r\n\r\nx"},
      {"length not a number", "HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\nx"},
  };
  for (const Case& k : cases) {
    ReplyServer server(k.reply);
    HttpConnectionImpl* c = open(server.base() + "/");
    EXPECT_EQ(c->getResponseCode(), -1) << k.what;
    // A failed request reports length 0 even where the reply announced one: in the case "body cut
    // short" 5 of 100 bytes came and none of them is handed out.
    EXPECT_EQ(c->getLength(), 0) << k.what;
    EXPECT_EQ(c->openInputStream(), nullptr) << k.what;
    EXPECT_EQ(takePending(), kClass_java_io_IOException) << k.what;
    server.requests();
  }
}

TEST_F(HttpTest, HttpsIsNeverSentInClear) {
  std::string first;
  LoopbackServer server([&](plat::SOCKET s) { first = LoopbackServer::readSome(s); });
  HttpConnectionImpl* c = open("https://127.0.0.1:" + std::to_string(server.port()) + "/secret?token=1");
  EXPECT_EQ(c->getResponseCode(), -1);
  // The handler writes into first, so the server has to be finished before the test reads it. The
  // server never answers the handshake, which is why the code above is -1.
  server.finish();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(uint8_t(first[0]), 0x16) << "a TLS handshake record";
  EXPECT_FALSE(contains(first, "GET"));
  EXPECT_FALSE(contains(first, "secret"));
}

TEST_F(HttpTest, OtherMethodsSendNothing) {
  HttpConnectionImpl* c = open("http://127.0.0.1:9/");
  c->setRequestMethod(str("POST"));
  EXPECT_EQ(c->getResponseCode(), -1);
  EXPECT_EQ(c->getLength(), 0);
  // POST is refused before sending, so m_sent stays 0. The -1 alone would not prove it, since a
  // failed connection gives -1 as well.
  EXPECT_EQ(c->m_sent, 0);
}

TEST_F(HttpTest, ConnectorStreamReadsTheBody) {
  ReplyServer server("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\n\x01\x02\x03\x04");
  java_io_DataInputStream* in = javax_microedition_io_Connector::openDataInputStream(str((server.base() + "/n").c_str()));
  ASSERT_NE(in, nullptr);
  // readInt() takes the first byte as the highest, so the bytes 1, 2, 3, 4 become 0x01020304.
  EXPECT_EQ(in->readInt(), 0x01020304);
  EXPECT_EQ(takePending(), -1);
}

// ------------------------------------------------------------ the dots

struct DrawnRow {
  std::u16string text;
  plat::COLORREF color;
  int x, y;
};
// Guards g_rows: rows are appended while the dots are drawn, on another thread than the one that
// clears and checks them.
std::mutex g_rowsLock;
std::vector<DrawnRow> g_rows;

// Replaces the text rasterizer and records each row's text, colour and top left corner. The text
// is copied by its count, so it needs no terminator.
int recordRow(const plat::TextTarget& target, const char16_t* text, int count, plat::RECT* rect, plat::UINT,
              void*) {
  std::lock_guard<std::mutex> g(g_rowsLock);
  g_rows.push_back({std::u16string(text, size_t(count)), target.textColor, rect->left, rect->top});
  return 16;
}

TEST_F(HttpTest, DotsAreDrawnWhileTheRequestWaits) {
  {
    std::lock_guard<std::mutex> g(g_rowsLock);
    g_rows.clear();
  }
  // Taken before the request, to show at the end that the drawing left no GDI object behind.
  const int liveBefore = plat::gdiLiveObjects();
  plat::setTextRasterizer(&recordRow, nullptr);
  LoopbackServer server([](plat::SOCKET s) {
    LoopbackServer::readRequest(s);
    // The reply is held back so that the dots have time for at least three rows.
    std::this_thread::sleep_for(std::chrono::milliseconds(750));
    LoopbackServer::sendText(s, "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
  });
  HttpConnectionImpl* c = open("http://127.0.0.1:" + std::to_string(server.port()) + "/");
  EXPECT_EQ(c->getResponseCode(), 200);
  // The thread must have ended before the rasterizer is removed and the objects are counted;
  // otherwise it could still draw or hold objects.
  EXPECT_TRUE(HttpConnectionImpl::waitForDotsThread(2000));
  plat::setTextRasterizer(nullptr, nullptr);
  EXPECT_EQ(plat::gdiLiveObjects(), liveBefore);

  std::lock_guard<std::mutex> g(g_rowsLock);
  // How many rows follow depends on timing, so the first three are checked. This must stop the
  // test when there are fewer, as the loop indexes them.
  ASSERT_GE(g_rows.size(), 3u);
  // Each row is 21 characters wide with its dots centred: seven in white first, then one and three
  // in 0x0000FF, which is red in a COLORREF.
  const char16_t* expected[3] = {u"    . . . . . . .    ", u"          .          ", u"        . . .        "};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(g_rows[i].text, expected[i]);
    EXPECT_EQ(g_rows[i].color, i == 0 ? 0xFFFFFFu : 0x0000FFu);
    EXPECT_EQ(g_rows[i].x, HttpConnectionImpl::kDotsX);
    EXPECT_EQ(g_rows[i].y, HttpConnectionImpl::kDotsY);
  }
}

// ------------------------------------------------------------ the parser

TEST(HttpParserTest, StatusLineAndHeaders) {
  struct Case {
    const char16_t* raw;
    jint code;
    const char16_t* text;
  };
  // A status line needs a number to count as valid; the text after it may be missing. Without a
  // number the result is false, the code -1 and the text empty.
  const Case cases[] = {
      {u"HTTP/1.1 404 Not Found\r\n\r\n", 404, u"Not Found"},
      {u"HTTP/1.0 200\r\n\r\n", 200, u""},
      {u"HTTP/1.0 200 A  B\n\n", 200, u"A  B"},  // bare LF; double blank kept
      {u"HTTP/1.0 abc OK\r\n", -1, u""},
      {u"HTTP/1.0\r\n", -1, u""},
      {u"", -1, u""},
  };
  for (const Case& k : cases) {
    jint code = 0;
    std::u16string text;
    HttpHeaderMap headers;
    EXPECT_EQ(parseResponseHeaders(k.raw, &code, &text, &headers), k.code >= 0);
    EXPECT_EQ(code, k.code);
    EXPECT_EQ(text, k.text);
  }
  jint code;
  std::u16string text;
  HttpHeaderMap h;
  // Names ignore case, the first duplicate wins and one blank after the colon is dropped: "b:  2"
  // gives " 2" and the later "A: 3" is ignored. "D: x:y" splits at its first colon. The line
  // without a colon is skipped, so four entries remain.
  ASSERT_TRUE(parseResponseHeaders(u"HTTP/1.0 200 OK\r\nA:1\r\nb:  2\r\nA: 3\r\nno colon\r\nC:\r\nD: x:y\n\r\n",
                                   &code, &text, &h));
  EXPECT_EQ(h[u"a"], u"1");
  EXPECT_EQ(h[u"B"], u" 2");
  EXPECT_EQ(h[u"c"], u"");
  EXPECT_EQ(h[u"d"], u"x:y");
  EXPECT_EQ(h.size(), 4u);
}

TEST(HttpParserTest, ContentLengthChecks) {
  struct Case {
    const char16_t* value;  // null: no header
    bool ok;
    bool present;
    uint32_t length;
  };
  // A missing header is fine and differs from an empty one, which is refused. Blanks around the
  // number are allowed, and 16777216 is the largest length accepted.
  const Case cases[] = {
      {nullptr, true, false, 0}, {u"12", true, true, 12}, {u" 7 ", true, true, 7},  {u"0", true, true, 0},
      {u"-5", false, false, 0},  {u"abc", false, false, 0}, {u"", false, false, 0},
      {u"99999999999", false, false, 0}, {u"16777217", false, false, 0}, {u"16777216", true, true, 16777216},
  };
  for (const Case& k : cases) {
    HttpHeaderMap h;
    if (k.value) h[u"content-length"] = k.value;
    // Both outputs start at values that the missing-header case must overwrite with false and 0.
    bool present = true;
    uint32_t length = 1;
    EXPECT_EQ(contentLengthOf(h, &present, &length), k.ok);
    if (k.ok) {
      EXPECT_EQ(present, k.present);
      EXPECT_EQ(length, k.length);
    }
  }
}

TEST(HttpParserTest, ContentBufferGrowsAndKeepsRoomForTheTerminator) {
  struct Listener : HttpClientListener {
    std::vector<std::pair<jint, jint>> calls;
    void progress(jint soFar, jint capacity) override { calls.emplace_back(soFar, capacity); }
  } listener;
  HttpContentBuffer b;
  ASSERT_TRUE(b.start(4));
  const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Three bytes fit the starting capacity of 4, so the listener hears {3, 4}; the next append
  // grows the buffer and it hears {8, 20}.
  ASSERT_TRUE(b.append(data, 3, &listener));
  ASSERT_TRUE(b.append(data + 3, 5, &listener));  // grows to (3 + 5) + 3 x 4
  EXPECT_EQ(b.capacity(), 20u);
  b.terminate();
  EXPECT_EQ(b.data()[8], 0);
  EXPECT_EQ(listener.calls, (std::vector<std::pair<jint, jint>>{{3, 4}, {8, 20}}));
  // data holds 10 bytes, so the limit has to be checked before anything is copied.
  EXPECT_FALSE(b.append(data, kMaxContentLength, nullptr));
  EXPECT_FALSE(b.start(kMaxContentLength + 1));
}

}  // namespace
