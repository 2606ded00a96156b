/*
 * Runs a GET request for a connection object of the runtime and answers questions about its
 * response from the native client it owns. An operation that needs the response calls sendRequest
 * first, which blocks the calling thread while a second thread draws animated dots straight onto
 * the screen, and then reads status, headers or body from m_client. m_sent stops the request from
 * going out again until setRequestMethod or setRequestProperty clears it. The dots threads are
 * kept in one list shared by all connections, guarded by g_dotsLock, because a thread may still be
 * asleep when its request has finished.
 */
#include "device/http_connection.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "classlib/io_data.h"
#include "classlib/io_stream.h"
#include "classlib/string.h"
#include "classlib/throwable.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "platform/video.h"
#include "runtime/translated.h"

namespace {

// ------------------------------------------------------------ the dots

// The parameter block of one dots thread, shared by the request (which
// clears the run flag) and the thread (which may outlive the request by a
// frame).
struct DotsParams {
  std::atomic<uint8_t> run{1};
  // Written before the thread is resumed and left alone afterwards, so plain ints are enough; the
  // flag above changes while the thread runs and has to be atomic.
  int x = 0;
  int y = 0;
};

// Five rows of 21 characters: the first, white, covers the red dots of the
// cycle before.
const char16_t* const kDotRows[5] = {
    u"    . . . . . . .    ", u"          .          ", u"        . . .        ",
    u"      . . . . .      ", u"    . . . . . . .    ",
};
// DrawTextW gets this count instead of looking for a terminator, so a row shorter than 21
// characters would be read past its end.
constexpr int kDotRowLength = 21;
constexpr plat::COLORREF kWhite = 0xFFFFFF;
// A COLORREF holds red in its lowest byte, so 0x0000FF is red and not blue.
constexpr plat::COLORREF kRed = 0x0000FF;

// Guards the list below. waitForDotsThread holds it for its whole wait, so a request started
// meanwhile blocks when it comes to add its thread.
std::mutex g_dotsLock;
// Every dots thread that may still run; finished ones are closed when the
// next one starts.
std::vector<plat::ThreadHandle*> g_dotsThreads;

uint32_t dotsThread(void* arg) {
  // Takes over the heap-allocated reference made by startDots. It is released when the thread
  // function returns, which keeps the block alive although the request may already have dropped
  // its own reference.
  std::unique_ptr<std::shared_ptr<DotsParams>> holder(static_cast<std::shared_ptr<DotsParams>*>(arg));
  DotsParams& p = **holder;
  // The whole screen, no window; the text is drawn where the request says,
  // without a background, over whatever the last frame left there.
  plat::HDC dc = plat::GetDC(nullptr);
  if (!dc) return 0;
  plat::SetBkMode(dc, plat::TRANSPARENT);
  // The flag is looked at once a frame, so a cleared flag ends the thread after at most the
  // current sleep. Five frames of 300 ms make a cycle of 1.5 seconds; frame 7, for example, draws
  // row 2 in red.
  for (uint32_t frame = 0; p.run.load(std::memory_order_acquire); ++frame) {
    const int row = int(frame % 5);
    plat::SetTextColor(dc, row == 0 ? kWhite : kRed);
    // The left and top edges place the text; with DT_NOCLIP the right and bottom edges do not cut
    // it.
    plat::RECT rect{p.x, p.y, plat::screenWidth(), plat::screenHeight()};
    plat::DrawTextW(dc, kDotRows[row], kDotRowLength, &rect,
                    plat::DT_LEFT | plat::DT_TOP | plat::DT_SINGLELINE | plat::DT_NOCLIP);
    plat::sleepMs(HttpConnectionImpl::kDotsFrameMs);
  }
  plat::ReleaseDC(nullptr, dc);
  return 0;
}

// Starts a dots thread; the flag of the block it returns stops it.
std::shared_ptr<DotsParams> startDots(int x, int y) {
  auto params = std::make_shared<DotsParams>();
  params->x = x;
  params->y = y;
  // The thread argument is a plain pointer, so a second shared_ptr is put on the heap to carry a
  // counted reference across.
  auto* arg = new std::shared_ptr<DotsParams>(params);
  plat::ThreadHandle* t = plat::createThreadSuspended(&dotsThread, arg);
  if (!t) {
    // No thread took the reference over, so it is freed here. The caller still gets a valid block
    // and sends its request without dots.
    delete arg;
    return params;
  }
  // Resumed before the lock is taken, so the dots appear even while waitForDotsThread is holding
  // it.
  plat::resumeThread(t);
  std::lock_guard<std::mutex> g(g_dotsLock);
  // The threads before are not waited for: each ends at its next wake-up.
  std::erase_if(g_dotsThreads, [](plat::ThreadHandle* old) {
    // A timeout of 0 makes this a poll: a thread that is still running stays in the list and is
    // tried again at the next start.
    if (!plat::joinThread(old, 0)) return false;
    plat::closeThread(old);
    return true;
  });
  g_dotsThreads.push_back(t);
  return params;
}

std::u16string unitsOf(String* s) { return String::toUnits(s); }

String* newString(const std::u16string& s) {
  return String::newFromUnits(reinterpret_cast<const jchar*>(s.data()), jint(s.size()));
}

}  // namespace

bool HttpConnectionImpl::waitForDotsThread(uint32_t ms) {
  std::lock_guard<std::mutex> g(g_dotsLock);
  const uint32_t start = plat::GetTickCount();
  while (!g_dotsThreads.empty()) {
    // The unsigned difference stays right when the tick count wraps. With ms = 1000 and 400 spent,
    // the next join may take 600; once the time is used up it becomes a poll. On a timeout the
    // remaining handles stay listed for a later call.
    const uint32_t spent = plat::GetTickCount() - start;
    if (!plat::joinThread(g_dotsThreads.back(), spent < ms ? ms - spent : 0)) return false;
    plat::closeThread(g_dotsThreads.back());
    g_dotsThreads.pop_back();
  }
  return true;
}

// ------------------------------------------------------------ lifecycle

HttpConnectionImpl* HttpConnectionImpl::create(String* url, jint mode, jboolean timeouts) {
  auto* c = newObject<HttpConnectionImpl>(kHeaderClassId);
  if (c) c->init(url, mode, timeouts);
  return c;
}

void HttpConnectionImpl::init(String* url, jint mode, jboolean timeouts) {
  // The reference fields are registered first, ahead of the name parsing and the string creation
  // that fill them.
  registerFields(this, &m_url, &m_scheme, &m_host, &m_path, &m_query, &m_ref, &m_requestMethod);
  m_parsed = initConnectionName(this, url, mode, timeouts) ? 1 : 0;
  m_sent = 0;
  m_requestMethod = String::newFromCString("GET");
  m_client = new WinInetHttpClient();
  // The client is connected with the whole name; path and query follow in sendRequest. It exists
  // even when the name did not parse, so the other methods can use m_client without a test.
  if (m_parsed) m_client->Connect(unitsOf(url).c_str());
}

HttpConnectionImpl::~HttpConnectionImpl() {
  close();
  delete m_client;
  m_client = nullptr;
}

// Each interface base may lie at its own address inside the object, so the cast has to match the
// class id before the pointer becomes a void*. A caller must read the result as the interface it
// asked for.
void* HttpConnectionImpl::getInterface(jint classId) {
  auto* http = static_cast<javax_microedition_io_HttpConnection*>(this);
  switch (classId) {
    case kClass_javax_microedition_io_Connection:
      return static_cast<javax_microedition_io_Connection*>(http);
    case kClass_javax_microedition_io_InputConnection:
      return static_cast<javax_microedition_io_InputConnection*>(http);
    case kClass_javax_microedition_io_ContentConnection:
      return static_cast<javax_microedition_io_ContentConnection*>(http);
    case kClass_javax_microedition_io_HttpConnection:
      return http;
    case kClass_javax_microedition_io_OutputConnection:
      return static_cast<javax_microedition_io_OutputConnection*>(this);
    default:
      return nullptr;
  }
}

void HttpConnectionImpl::sendRequest() {
  if (m_sent) return;
  // m_sent stays 0 here, so later operations arrive at this test again and go on with whatever the
  // client holds.
  if (!String::equalsIgnoreCaseCString(m_requestMethod, "GET")) return;
  if (!m_parsed) {
    // The name did not parse: nothing is sent; the client answers as after
    // a failed request.
    m_sent = 1;
    return;
  }
  std::shared_ptr<DotsParams> dots = startDots(kDotsX, kDotsY);
  const std::u16string path = unitsOf(m_path);
  const std::u16string query = unitsOf(m_query);
  m_client->SendByGet(path.c_str(), query.c_str());
  // The thread is told to stop but not waited for. m_sent is then set whatever the outcome of the
  // send, so a failed request is not repeated and shows through the client's status code.
  dots->run.store(0, std::memory_order_release);
  m_sent = 1;
}

void HttpConnectionImpl::close() {
  if (m_client) m_client->Close();
}

// ----------------------------------------------------- input and content

java_io_InputStream* HttpConnectionImpl::openInputStream() {
  sendRequest();
  if (m_client->GetStatusCode() != 200) {
    throwNew<java_io_IOException>();
    return nullptr;
  }
  const jint length = m_client->GetContentLength();
  ByteArray* body = ByteArray::create(length);
  // The exact length matters, because the array's own length is what GetContent is given as the
  // size of its target.
  if (!body || body->m_length != length) {
    throwNew<java_io_IOException>();
    return nullptr;
  }
  if (length > 0) {
    // GetContent writes through a raw pointer into the array's buffer, so the pin is held for the
    // copy; its scope closes before the stream object is allocated.
    DataHeapPin pin;
    if (!m_client->GetContent(reinterpret_cast<uint8_t*>(body->elements()), body->m_length)) {
      throwNew<java_io_IOException>();
      return nullptr;
    }
  }
  auto* in = newObject<java_io_ByteArrayInputStream>(java_io_ByteArrayInputStream::kClassId);
  if (!in) return nullptr;
  in->init(body);
  return in;
}

java_io_DataInputStream* HttpConnectionImpl::openDataInputStream() {
  java_io_InputStream* in = openInputStream();
  // An exception from openInputStream ends the call here, before a data stream is built over its
  // null result.
  CHECK_PENDING(1, nullptr);
  return newDataInputStream(in);
}

String* HttpConnectionImpl::getType() {
  sendRequest();
  String* name = String::newFromCString("content-type");
  if (!name) return nullptr;
  return getHeaderField(name);
}

String* HttpConnectionImpl::getEncoding() { return nullptr; }

jlong HttpConnectionImpl::getLength() {
  sendRequest();
  return m_client->GetContentLength();
}

// ------------------------------------------------------------ the request

String* HttpConnectionImpl::getURL() { return m_url; }

String* HttpConnectionImpl::getProtocol() {
  return String::newFromCString(String::equalsIgnoreCaseCString(m_scheme, "https") ? "https" : "http");
}

String* HttpConnectionImpl::getHost() { return m_host; }
String* HttpConnectionImpl::getFile() { return m_path; }
String* HttpConnectionImpl::getRef() { return m_ref; }
String* HttpConnectionImpl::getQuery() { return m_query; }
jint HttpConnectionImpl::getPort() { return m_port; }
String* HttpConnectionImpl::getRequestMethod() { return m_requestMethod; }

void HttpConnectionImpl::setRequestMethod(String* method) {
  // The method is stored unchecked; sendRequest decides later whether it can be sent. Clearing
  // m_sent makes the next operation that needs the response send again.
  m_requestMethod = method;
  m_sent = 0;
}

String* HttpConnectionImpl::getRequestProperty(String*) { return nullptr; }

void HttpConnectionImpl::setRequestProperty(String* key, String* value) {
  m_sent = 0;
  const std::u16string k = unitsOf(key), v = unitsOf(value);
  if (!m_client->SetRequestProperty(k.c_str(), v.c_str())) {
    logPrintf("HttpConnectionImpl::setRequestProperty: refused %s", plat::toUtf8(k).c_str());
    throwNew<java_lang_IllegalArgumentException>();
  }
}

// ------------------------------------------------------------ the response

jint HttpConnectionImpl::getResponseCode() {
  sendRequest();
  return m_client->GetStatusCode();
}

String* HttpConnectionImpl::getResponseMessage() {
  sendRequest();
  std::vector<char16_t> buffer(kMessageUnits);
  if (!m_client->GetStatusText(buffer.data(), kMessageUnits)) {
    throwNew<java_io_IOException>();
    return nullptr;
  }
  // The string ends at the first zero unit, not at the size of the buffer.
  return newString(std::u16string(buffer.data()));
}

jlong HttpConnectionImpl::getExpiration() { return 0; }
jlong HttpConnectionImpl::getDate() { return 0; }
jlong HttpConnectionImpl::getLastModified() { return 0; }

String* HttpConnectionImpl::getHeaderField(jint) { return nullptr; }

String* HttpConnectionImpl::getHeaderField(String* name) {
  sendRequest();
  // The check follows the send, so the request goes out even when the name is null.
  if (!nullCheck(name)) return nullptr;
  const std::u16string n = unitsOf(name);
  std::vector<char16_t> buffer(kHeaderUnits);
  if (!m_client->GetHeaderField(n.c_str(), buffer.data(), kHeaderUnits)) {
    throwNew<java_io_IOException>();
    return nullptr;
  }
  return newString(std::u16string(buffer.data()));
}

jint HttpConnectionImpl::getHeaderFieldInt(String*, jint) { return 0; }
jlong HttpConnectionImpl::getHeaderFieldDate(String*, jlong) { return 0; }
String* HttpConnectionImpl::getHeaderFieldKey(jint) { return nullptr; }

// ------------------------------------------------------------ output

java_io_OutputStream* HttpConnectionImpl::openOutputStream() { return nullptr; }

java_io_DataOutputStream* HttpConnectionImpl::openDataOutputStream() {
  return newDataOutputStream(openOutputStream());
}
