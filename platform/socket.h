// TCP sockets over POSIX, shaped after the Winsock 1.1 calls that the
// socket client makes: a start-up count, IPv4 stream sockets, name lookup,
// connect, bind, listen, accept, send, receive, shutdown and close.
//
// Results follow Winsock: INVALID_SOCKET or SOCKET_ERROR on failure, with
// the error of the calling thread's last failed call in WSAGetLastError
// (an errno value; WSANOTINITIALISED when no start-up is in force). Sockets
// can be made only while WSAStartup is in force (its count above 0).
//
// send never raises SIGPIPE: a peer that has gone away gives SOCKET_ERROR.
// Every call that can wait on the network (name lookup, connect, accept,
// send, recv) runs inside a blocking scope (thread.h), so a collection can
// stop the world while a thread waits there; such a thread must not touch
// managed memory, so buffers handed to these calls are native memory.
#pragma once
#include <cstdint>

namespace plat {

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;
// The error of a call made while no start-up is in force.
inline constexpr int WSANOTINITIALISED = 10093;
// WSAGetLastError after a name that neither resolves nor reads as a dotted
// IPv4 address.
inline constexpr int WSAHOST_NOT_FOUND = 11001;
// The address that inet_addr gives for text that is not a dotted address.
inline constexpr uint32_t INADDR_NONE_VALUE = 0xFFFFFFFFu;
// shutdown's how: receive, send, both.
inline constexpr int SD_RECEIVE = 0;
inline constexpr int SD_SEND = 1;
inline constexpr int SD_BOTH = 2;

// Counts start-ups; every WSAStartup needs its WSACleanup. 0 on success.
int WSAStartup(uint16_t version);
// SOCKET_ERROR (WSANOTINITIALISED) when no start-up is in force.
int WSACleanup();
// The current start-up count.
int wsaStartupCount();
int WSAGetLastError();

// A TCP stream socket over IPv4.
SOCKET socketTcp();
// The IPv4 address (network order) of a host name through the resolver;
// false when it does not resolve (the error is WSAHOST_NOT_FOUND).
bool gethostbynameIPv4(const char* host, uint32_t* address);
// Dotted decimal text to an address in network order, INADDR_NONE_VALUE
// when the text is not one.
uint32_t inet_addr(const char* text);
// address and the results of the two calls above are in network order;
// port in host order.
int connect(SOCKET s, uint32_t address, uint16_t port);
int bind(SOCKET s, uint32_t address, uint16_t port);
int listen(SOCKET s, int backlog);
// The accepted socket, or INVALID_SOCKET.
SOCKET accept(SOCKET s);
// At most length bytes; the count sent (possibly fewer) or SOCKET_ERROR.
int send(SOCKET s, const void* data, int length, int flags);
// At most size bytes; the count received, 0 once the peer has closed, or
// SOCKET_ERROR (also when a receive timeout ran out).
int recv(SOCKET s, void* buffer, int size, int flags);
int shutdown(SOCKET s, int how);
int closesocket(SOCKET s);

// The local port of a bound socket (host order), 0 when unknown: a socket
// bound to port 0 gets a free port from the system.
uint16_t localPort(SOCKET s);
// Receive (and accept) waits give up after ms milliseconds; 0 waits
// forever.
int setReceiveTimeout(SOCKET s, uint32_t ms);
// 127.0.0.1 in network order.
uint32_t loopbackAddress();

}  // namespace plat
