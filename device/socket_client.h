// WinSocketClient: the TCP client behind SocketConnectionImpl, over the
// socket calls of platform/socket.h. A native object, not managed by the
// collector. Failures are results (false, SOCKET_ERROR); with show errors
// on (as at construction) Create and Connect also report them in message
// boxes.
//
// The socket layer is started while any client exists: the first client
// starts it (version 1.1) and the last one to go cleans it up. The count
// is locked, so clients may come and go on any thread (the collector
// destroys connections on the thread that collects).
#pragma once
#include <cstdint>

#include "platform/socket.h"
#include "runtime/types.h"

class WinSocketClient {
 public:
  static constexpr int kMessageUnits = 261;

  WinSocketClient();
  virtual ~WinSocketClient();  // 0: closes the socket, instance count as above
  // 1: a TCP socket; on failure (shown) false.
  virtual bool Create();
  // 2: host is a name the resolver knows or a dotted IPv4 address; port
  // 0-65535. false (shown) when the host gives no address ("Invalid
  // address") or the connection cannot be made.
  virtual bool Connect(const char* host, jint port);
  virtual bool Bind(jint port);  // 3: any local address, that port
  // 4: the accepted socket goes into other (whose own socket is closed
  // first); false for a null other or a failed accept.
  virtual bool Accept(WinSocketClient* other);
  virtual bool Listen(jint backlog);  // 5
  virtual jint Send(const void* data, jint length, jint flags);  // 6: count sent or SOCKET_ERROR
  virtual jint SendString(const char* text);  // 7: Send(text, strlen(text), 0)
  // 8: count received, 0 once the peer has closed, or SOCKET_ERROR.
  virtual jint Recv(void* buffer, jint size, jint flags);
  // 9: receives one byte at a time; bytes other than CR and LF are stored,
  // each byte received is sent back when echo is set; LF, or length bytes
  // stored, ends the line. When bytes were stored the text is terminated
  // (buffer holds length + 1 bytes) and their count returned; otherwise
  // the last receive result (0 or SOCKET_ERROR).
  virtual jint ReadLine(char* buffer, jint length, bool echo);
  virtual bool Shutdown(jint how);  // 10
  // 11: closes the socket; false when there is none. The socket is
  // forgotten either way, so it is never closed twice.
  virtual bool Close();

  plat::SOCKET m_socket = plat::INVALID_SOCKET;
  uint8_t m_showErrors = 1;
  char16_t m_message[kMessageUnits] = {};

  // Clients alive (tests).
  static int instanceCount();

 private:
  void showError(const char16_t* caption);
};
