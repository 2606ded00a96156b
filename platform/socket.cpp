/*
 * Wraps POSIX socket calls so that a failure usually leaves its code in a per-thread slot and
 * returns -1, while success leaves the slot as it was. The start-up count changes under a mutex
 * and is mirrored in an atomic, which socketTcp and gethostbynameIPv4 test before doing any work;
 * the calls that take a socket do not test it. Addresses stay in network order throughout, and
 * only ports are converted.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/thread.h"

namespace plat {

namespace {

std::mutex g_startupLock;
int g_startups = 0;
// Copy of g_startups, stored while g_startupLock is held, so that started() can test it without
// taking the lock.
std::atomic<int> g_liveStartups{0};
thread_local int t_lastError = 0;

// SOCKET_ERROR and INVALID_SOCKET are both -1, so this result also serves the functions that
// return a SOCKET.
int fail(int error) {
  t_lastError = error;
  return SOCKET_ERROR;
}

// The errno of the call that just failed.
int failErrno() { return fail(errno); }

bool started() { return g_liveStartups.load(std::memory_order_acquire) > 0; }

sockaddr_in ipv4(uint32_t address, uint16_t port) {
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = address;
  return sa;
}

}  // namespace

int WSAStartup(uint16_t) {
  std::lock_guard<std::mutex> g(g_startupLock);
  ++g_startups;
  g_liveStartups.store(g_startups, std::memory_order_release);
  return 0;
}

int WSACleanup() {
  std::lock_guard<std::mutex> g(g_startupLock);
  // Tested under the lock, so unmatched or racing cleanups cannot take the count below 0.
  if (g_startups <= 0) return fail(WSANOTINITIALISED);
  --g_startups;
  g_liveStartups.store(g_startups, std::memory_order_release);
  return 0;
}

int wsaStartupCount() {
  std::lock_guard<std::mutex> g(g_startupLock);
  return g_startups;
}

int WSAGetLastError() { return t_lastError; }

SOCKET socketTcp() {
  if (!started()) return fail(WSANOTINITIALISED);
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (s < 0) return failErrno();
  return s;
}

// Writes *address only on success, with the first IPv4 entry found. A null or empty host counts as
// a name that does not resolve.
bool gethostbynameIPv4(const char* host, uint32_t* address) {
  if (!started()) {
    fail(WSANOTINITIALISED);
    return false;
  }
  if (!host || !*host || !address) {
    fail(WSAHOST_NOT_FOUND);
    return false;
  }
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  // Limits the answer to IPv4, and the socket type keeps the resolver from repeating each address
  // per type.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc;
  {
    BlockingScope blocking;
    rc = ::getaddrinfo(host, nullptr, &hints, &found);
  }
  bool ok = false;
  if (rc == 0) {
    for (addrinfo* a = found; a; a = a->ai_next) {
      if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
        *address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        ok = true;
        break;
      }
    }
  }
  if (found) ::freeaddrinfo(found);
  if (!ok) fail(WSAHOST_NOT_FOUND);
  return ok;
}

uint32_t inet_addr(const char* text) {
  if (!text) return INADDR_NONE_VALUE;
  in_addr a;
  // Strict dotted decimal: four parts, each 0-255.
  if (::inet_pton(AF_INET, text, &a) != 1) return INADDR_NONE_VALUE;
  return a.s_addr;
}

int connect(SOCKET s, uint32_t address, uint16_t port) {
  sockaddr_in sa = ipv4(address, port);
  int rc;
  {
    BlockingScope blocking;
    do {
      rc = ::connect(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    } while (rc < 0 && errno == EINTR);
  }
  return rc < 0 ? failErrno() : 0;
}

int bind(SOCKET s, uint32_t address, uint16_t port) {
  // Lets a restarted listener take its port again while old connections on it linger in TIME_WAIT.
  int one = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa = ipv4(address, port);
  return ::bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) < 0 ? failErrno() : 0;
}

int listen(SOCKET s, int backlog) { return ::listen(s, backlog) < 0 ? failErrno() : 0; }

SOCKET accept(SOCKET s) {
  sockaddr_in peer;
  socklen_t len = sizeof peer;
  int rc;
  {
    BlockingScope blocking;
    do {
      // The flag sets close-on-exec in the same step as the accept, leaving no gap in which
      // another thread's fork and exec could inherit the socket.
      rc = ::accept4(s, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    } while (rc < 0 && errno == EINTR);
  }
  if (rc < 0) return failErrno();
  return rc;
}

int send(SOCKET s, const void* data, int length, int flags) {
  // A negative length would become a huge size_t in the cast below. Null data with length 0 is
  // allowed.
  if (length < 0 || (!data && length > 0)) return fail(EINVAL);
  ssize_t n;
  {
    BlockingScope blocking;
    do {
      n = ::send(s, data, size_t(length), flags | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
  }
  return n < 0 ? failErrno() : int(n);
}

int recv(SOCKET s, void* buffer, int size, int flags) {
  if (size < 0 || (!buffer && size > 0)) return fail(EINVAL);
  ssize_t n;
  {
    BlockingScope blocking;
    do {
      n = ::recv(s, buffer, size_t(size), flags);
    } while (n < 0 && errno == EINTR);
  }
  return n < 0 ? failErrno() : int(n);
}

int shutdown(SOCKET s, int how) {
  // Any value other than SD_RECEIVE and SD_SEND shuts down both directions.
  int h = how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : SHUT_RDWR;
  return ::shutdown(s, h) < 0 ? failErrno() : 0;
}

int closesocket(SOCKET s) {
  if (s < 0) return fail(EBADF);
  // Not retried on EINTR: Linux has already released the descriptor by then, and its number may
  // belong to another thread's new file.
  return ::close(s) < 0 ? failErrno() : 0;
}

uint16_t localPort(SOCKET s) {
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  // Failure shows only as 0; the thread's last error is left unchanged.
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) < 0 || sa.sin_family != AF_INET) return 0;
  return ntohs(sa.sin_port);
}

int setReceiveTimeout(SOCKET s, uint32_t ms) {
  timeval tv;
  // Splits ms into whole seconds and microseconds: 1500 gives 1 s and 500000 us.
  tv.tv_sec = time_t(ms / 1000);
  tv.tv_usec = suseconds_t((ms % 1000) * 1000);
  return ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) < 0 ? failErrno() : 0;
}

uint32_t loopbackAddress() { return htonl(INADDR_LOOPBACK); }

}  // namespace plat
