/*
 * Wraps one TCP socket handle, m_socket: Create fills it, Connect or the Bind, Listen and Accept
 * sequence works on it, and Close puts it back to INVALID_SOCKET. Create has to come before
 * Connect, Bind or Listen, which pass the handle on as it stands. A process-wide count under a
 * lock ties the socket layer's startup and cleanup to the first and last object. Create and
 * Connect leave their failure text in m_message for showError; the other calls only return a
 * result.
 */
#include "device/socket_client.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/shell.h"

namespace {

// The message box's error icon.
constexpr plat::UINT kIconError = 0x10;

// Held across WSAStartup and WSACleanup as well as the count, so a second constructor on another
// thread cannot go on before the first one's startup has returned.
std::mutex g_countLock;
int g_instances = 0;

}  // namespace

WinSocketClient::WinSocketClient() {
  std::lock_guard<std::mutex> g(g_countLock);
  if (g_instances++ == 0) plat::WSAStartup(0x0101);
}

WinSocketClient::~WinSocketClient() {
  // Comes before the count drops, because the last object's WSACleanup would otherwise run with
  // this socket still open.
  Close();
  std::lock_guard<std::mutex> g(g_countLock);
  if (--g_instances == 0) plat::WSACleanup();
}

int WinSocketClient::instanceCount() {
  std::lock_guard<std::mutex> g(g_countLock);
  return g_instances;
}

void WinSocketClient::showError(const char16_t* caption) {
  if (m_showErrors) plat::MessageBoxW(nullptr, m_message, caption, kIconError);
}

bool WinSocketClient::Create() {
  Close();
  m_socket = plat::socketTcp();
  if (m_socket == plat::INVALID_SOCKET) {
    // Drops the text of an earlier failed Connect, which the box would otherwise show again.
    m_message[0] = 0;
    showError(u"WinSocketClient::Create Failed");
    return false;
  }
  return true;
}

bool WinSocketClient::Connect(const char* host, jint port) {
  uint32_t address = 0;
  if (!plat::gethostbynameIPv4(host, &address)) {
    address = plat::inet_addr(host);
    if (address == plat::INADDR_NONE_VALUE) {
      m_message[0] = 0;
      showError(u"WinSocketClient::Connect-> Invalid address");
      return false;
    }
  }
  int rc = plat::SOCKET_ERROR;
  int error = 22;  // EINVAL: a port outside 0-65535
  // Checked before the cast, which would turn port 65616 into 80.
  if (port >= 0 && port <= 65535) {
    rc = plat::connect(m_socket, address, uint16_t(port));
    error = plat::WSAGetLastError();
  }
  if (rc == plat::SOCKET_ERROR) {
    char text[kMessageUnits];
    // Error 10061 gives "Unable to connect: 274D / 10061".
    snprintf(text, sizeof text, "Unable to connect: %X / %d", unsigned(error), error);
    size_t i = 0;
    for (; text[i] && i + 1 < size_t(kMessageUnits); ++i) m_message[i] = char16_t(uint8_t(text[i]));
    m_message[i] = 0;
    showError(u"WinSocketClient::Connect");
    return false;
  }
  return true;
}

bool WinSocketClient::Bind(jint port) {
  if (port < 0 || port > 65535) return false;
  return plat::bind(m_socket, 0, uint16_t(port)) != plat::SOCKET_ERROR;
}

bool WinSocketClient::Accept(WinSocketClient* other) {
  if (!other) return false;
  plat::SOCKET s = plat::accept(m_socket);
  if (s == plat::INVALID_SOCKET) return false;
  // Only after a successful accept, so a failed one leaves other with the socket it had.
  other->Close();
  other->m_socket = s;
  return true;
}

bool WinSocketClient::Listen(jint backlog) { return plat::listen(m_socket, backlog) != plat::SOCKET_ERROR; }

jint WinSocketClient::Send(const void* data, jint length, jint flags) {
  return plat::send(m_socket, data, length, flags);
}

jint WinSocketClient::SendString(const char* text) {
  return Send(text, text ? jint(strlen(text)) : 0, 0);
}

jint WinSocketClient::Recv(void* buffer, jint size, jint flags) { return plat::recv(m_socket, buffer, size, flags); }

jint WinSocketClient::ReadLine(char* buffer, jint length, bool echo) {
  if (!buffer || length < 0) return plat::SOCKET_ERROR;
  jint stored = 0;
  jint last = 0;
  // With length 10, "ab", CR, LF stores two bytes and returns 2. With length 2 the loop ends after
  // "b", and CR and LF stay unread for the next call.
  while (stored < length) {
    char c = 0;
    last = Recv(&c, 1, 0);
    if (last == 0 || last == plat::SOCKET_ERROR) break;
    if (echo) Send(&c, 1, 0);
    if (c == '\n') break;
    if (c != '\r') buffer[stored++] = c;
  }
  // Terminated even when nothing was stored, so the caller never reads an
  // old text.
  buffer[stored] = 0;
  // Bytes stored before a close or an error are handed over first; the caller meets the 0 or
  // SOCKET_ERROR on a later call.
  return stored > 0 ? stored : last;
}

bool WinSocketClient::Shutdown(jint how) { return plat::shutdown(m_socket, how) != plat::SOCKET_ERROR; }

bool WinSocketClient::Close() {
  if (m_socket == plat::INVALID_SOCKET) return false;
  bool ok = plat::closesocket(m_socket) != plat::SOCKET_ERROR;
  m_socket = plat::INVALID_SOCKET;
  return ok;
}
