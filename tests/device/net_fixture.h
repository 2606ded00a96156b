// A TCP server on 127.0.0.1 for the connection tests, made through the
// layer's socket calls: it listens on a port the system picks, serves a
// fixed number of connections with a handler on a thread of its own and
// stops by itself (every wait gives up after a few seconds).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"

class LoopbackServer {
 public:
  static constexpr uint32_t kWaitMs = 5000;
  using Handler = std::function<void(plat::SOCKET)>;

  explicit LoopbackServer(Handler handler, int connections = 1) : m_handler(std::move(handler)) {
    plat::WSAStartup(0x0101);
    m_listen = plat::socketTcp();
    EXPECT_NE(m_listen, plat::INVALID_SOCKET);
    EXPECT_EQ(plat::bind(m_listen, plat::loopbackAddress(), 0), 0);
    EXPECT_EQ(plat::listen(m_listen, 8), 0);
    plat::setReceiveTimeout(m_listen, kWaitMs);
    m_port = plat::localPort(m_listen);
    m_thread = std::thread([this, connections] {
      for (int i = 0; i < connections; ++i) {
        plat::SOCKET s = plat::accept(m_listen);
        if (s == plat::INVALID_SOCKET) break;
        plat::setReceiveTimeout(s, kWaitMs);
        m_handler(s);
        plat::closesocket(s);
      }
    });
  }
  ~LoopbackServer() {
    if (m_thread.joinable()) m_thread.join();
    plat::closesocket(m_listen);
    plat::WSACleanup();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t port() const { return m_port; }
  // Waits until every connection was served.
  void finish() {
    if (m_thread.joinable()) m_thread.join();
  }

  // ----------------------------------------------------------- helpers
  // Everything until the empty line that ends a request's headers (or
  // until the peer stops sending).
  static std::string readRequest(plat::SOCKET s) {
    std::string got;
    char buf[4096];
    while (got.find("\r\n\r\n") == std::string::npos) {
      int n = plat::recv(s, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, size_t(n));
    }
    return got;
  }
  // Whatever arrives first.
  static std::string readSome(plat::SOCKET s) {
    char buf[4096];
    int n = plat::recv(s, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
  }
  static void sendText(plat::SOCKET s, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      int n = plat::send(s, text.data() + done, int(text.size() - done), 0);
      if (n <= 0) return;
      done += size_t(n);
    }
  }

 private:
  Handler m_handler;
  plat::SOCKET m_listen = plat::INVALID_SOCKET;
  uint16_t m_port = 0;
  std::thread m_thread;
};

// A loopback port that refuses connections: bound, never listening, for
// as long as the object lives.
class RefusingPort {
 public:
  RefusingPort() {
    plat::WSAStartup(0x0101);
    m_socket = plat::socketTcp();
    EXPECT_EQ(plat::bind(m_socket, plat::loopbackAddress(), 0), 0);
    m_port = plat::localPort(m_socket);
  }
  ~RefusingPort() {
    plat::closesocket(m_socket);
    plat::WSACleanup();
  }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  uint16_t port() const { return m_port; }
  std::string text() const { return std::to_string(m_port); }

 private:
  plat::SOCKET m_socket = plat::INVALID_SOCKET;
  uint16_t m_port = 0;
};

// A server that answers each request with a fixed reply and keeps what it
// was sent.
class ReplyServer {
 public:
  explicit ReplyServer(std::string reply, int connections = 1)
      : m_reply(std::move(reply)),
        m_server(
            [this](plat::SOCKET s) {
              std::string request = LoopbackServer::readRequest(s);
              {
                std::lock_guard<std::mutex> g(m_lock);
                m_requests.push_back(request);
              }
              LoopbackServer::sendText(s, m_reply);
            },
            connections) {}

  uint16_t port() const { return m_server.port(); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port()); }
  std::vector<std::string> requests() {
    m_server.finish();
    std::lock_guard<std::mutex> g(m_lock);
    return m_requests;
  }

 private:
  std::string m_reply;
  std::mutex m_lock;
  std::vector<std::string> m_requests;
  LoopbackServer m_server;
};
