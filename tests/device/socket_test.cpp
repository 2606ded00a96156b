/*
 * Runs socket connections against a peer on the loopback address, first through the connector and
 * its streams, then through WinSocketClient directly. Where a test needs a live peer, a
 * LoopbackServer callback plays it, and server.finish() comes before checks that depend on the
 * peer being done, such as end of stream or the bytes it collected. Stream failures do not come
 * back as C++ exceptions: they stay pending until takePending() fetches them, and it gives -1 when
 * nothing was raised.
 */
#include "device/socket_connection.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "classlib/io_fixture.h"
#include "device/connector.h"
#include "device/net_fixture.h"
#include "platform/socket.h"

namespace {

class SocketTest : public IoTest {
 protected:
  SocketConnectionImpl* open(uint16_t port) {
    Object* c = javax_microedition_io_Connector::open(str(("socket://127.0.0.1:" + std::to_string(port)).c_str()));
    // EXPECT is used because ASSERT cannot return from a function with a result. A null connection
    // is therefore reported here and still handed to the caller.
    EXPECT_NE(c, nullptr);
    return static_cast<SocketConnectionImpl*>(c);
  }
};

// Everything the peer sends until it closes.
std::string readAll(plat::SOCKET s) {
  std::string got;
  char buf[4096];
  // recv gives 0 once the sender has closed and a negative value on an error. Both end the loop,
  // with the text so far kept.
  for (int n; (n = plat::recv(s, buf, sizeof buf, 0)) > 0;) got.append(buf, size_t(n));
  return got;
}

TEST_F(SocketTest, ConnectionAnswersItsInterfacesAndPort) {
  LoopbackServer server([](plat::SOCKET) {});
  SocketConnectionImpl* c = open(server.port());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->classId(), kClass_javax_microedition_io_SocketConnection);
  EXPECT_EQ(c->getPort(), server.port());
  for (jint id : {kClass_javax_microedition_io_Connection, kClass_javax_microedition_io_InputConnection,
                  kClass_javax_microedition_io_SocketConnection, kClass_javax_microedition_io_StreamConnection,
                  kClass_javax_microedition_io_OutputConnection})
    EXPECT_NE(c->getInterface(id), nullptr) << id;
  EXPECT_EQ(c->getInterface(kClass_javax_microedition_io_HttpConnection), nullptr);
  EXPECT_EQ(c->getSocketOption(0), 0);
  EXPECT_EQ(c->getAddress(), nullptr);
  c->close();
}

TEST_F(SocketTest, ReadsABigEndianIntThenEndOfStream) {
  LoopbackServer server([](plat::SOCKET s) { LoopbackServer::sendText(s, std::string("\x12\x34\x56\x78", 4)); });
  SocketConnectionImpl* c = open(server.port());
  java_io_DataInputStream* in = c->openDataInputStream();
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->readInt(), 0x12345678);
  server.finish();
  // The peer has closed.
  EXPECT_EQ(in->read(), -1);
  // End of stream is lasting and is no exception: a second read gives -1 again and nothing is
  // pending.
  EXPECT_EQ(in->read(), -1);
  EXPECT_EQ(takePending(), -1);
}

TEST_F(SocketTest, ReadArrayReceivesBeforeAnythingIsBuffered) {
  LoopbackServer server([](plat::SOCKET s) { LoopbackServer::sendText(s, "hello"); });
  SocketConnectionImpl* c = open(server.port());
  java_io_InputStream* in = c->openInputStream();
  ByteArray* buf = ByteArray::create(10);
  // Five bytes arrive for an array of ten. The read returns the five it got, and the rest of the
  // array stays zero.
  jint n = in->readArray(buf);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(contents(buf), std::vector<uint8_t>({'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0}));
  server.finish();
  EXPECT_EQ(in->readArray(buf), -1);
}

TEST_F(SocketTest, EveryWriteArrives) {
  // Declared before the server because the callback fills it by reference. It is read after
  // finish().
  std::string got;
  LoopbackServer server([&](plat::SOCKET s) { got = readAll(s); });
  SocketConnectionImpl* c = open(server.port());
  java_io_OutputStream* out = c->openOutputStream();
  // Both streams write to the same socket. The int must arrive between 'A' and "cde", so neither
  // stream may hold bytes back.
  java_io_DataOutputStream* data = c->openDataOutputStream();
  out->write(0x41);
  data->writeInt(0x01020304);
  ByteArray* b = bytes({'a', 'b', 'c', 'd', 'e', 'f'});
  // Offset 2 and length 3 of "abcdef" send "cde".
  out->writeRange(b, 2, 3);
  out->writeArray(b);
  // A range outside the array sends nothing.
  out->writeRange(b, 4, 3);
  // Offset 4 plus length 3 is 7, one past the six elements.
  EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
  out->writeArray(nullptr);
  EXPECT_TRUE(log.contains("NullPointer"));
  // Closing the stream keeps the socket open.
  out->close();
  out->write('!');
  EXPECT_EQ(takePending(), -1);
  // readAll on the peer's side runs until this side closes, so close() has to come before
  // finish().
  c->close();
  server.finish();
  // The literal is split after \x04 because c, d and e are hex digits and would be taken into the
  // escape.
  EXPECT_EQ(got, std::string("A\x01\x02\x03\x04") + "cde" + "abcdef" + "!");
}

TEST_F(SocketTest, WritingToAPeerThatLeftRaisesIOException) {
  LoopbackServer server([](plat::SOCKET) {});  // closes at once
  SocketConnectionImpl* c = open(server.port());
  server.finish();
  java_io_OutputStream* out = c->openOutputStream();
  // At most 200 blocks of 65536 bytes are sent, about 13 MB. The limit ends the test with raised
  // still -1 if no write ever fails.
  ByteArray* block = ByteArray::create(65536);
  jint raised = -1;
  // The first sends may still be taken by the system; a later one fails
  // (without a signal ending the process).
  for (int i = 0; i < 200 && raised < 0; ++i) {
    out->writeArray(block);
    raised = takePending();
  }
  EXPECT_EQ(raised, kClass_java_io_IOException);
}

TEST_F(SocketTest, StreamsFailCleanlyAfterClose) {
  LoopbackServer server([](plat::SOCKET s) { LoopbackServer::readSome(s); });
  SocketConnectionImpl* c = open(server.port());
  java_io_InputStream* in = c->openInputStream();
  java_io_OutputStream* out = c->openOutputStream();
  c->close();
  // The result 0 could also be a data byte, so the pending exception is what tells a failure from
  // data.
  EXPECT_EQ(in->read(), 0);
  EXPECT_EQ(takePending(), kClass_java_io_IOException);
  out->write(1);
  EXPECT_EQ(takePending(), kClass_java_io_IOException);
}

TEST_F(SocketTest, StreamOfTheConnectorOutlivesItsConnection) {
  LoopbackServer server([](plat::SOCKET s) {
    LoopbackServer::readSome(s);
    // The length is passed because the text starts with zero bytes; without it the string would be
    // empty.
    LoopbackServer::sendText(s, std::string("\0\0\0\x2A", 4));
  });
  java_io_DataInputStream* in =
      javax_microedition_io_Connector::openDataInputStream(str(("socket://127.0.0.1:" + std::to_string(server.port())).c_str()));
  // A refused connection still gives a stream object, as the check on out expects.
  RefusingPort refusing;
  java_io_DataOutputStream* out =
      javax_microedition_io_Connector::openDataOutputStream(str(("socket://127.0.0.1:" + refusing.text()).c_str()));
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  // The connection objects are garbage now; a collection must not close
  // the socket under the stream.
  app->m_objectManager->gc(4);
  auto* socketIn = static_cast<SocketInputStream*>(in->m_in);
  ASSERT_NE(socketIn->m_client, nullptr);
  // The peer reads before it sends its int, so this byte releases the answer and shows that the
  // socket still works in both directions after the collection.
  EXPECT_EQ(socketIn->m_client->Send("x", 1, 0), 1);
  EXPECT_EQ(in->readInt(), 42);
  EXPECT_EQ(takePending(), -1);
}

TEST_F(SocketTest, InvalidAddressIsShownAndStreamsFail) {
  log.clear();
  SocketConnectionImpl* c =
      static_cast<SocketConnectionImpl*>(javax_microedition_io_Connector::open(str("socket://no such host:1")));
  // A bad address still gives a connection object. The failure is logged at once and raised when a
  // stream is used.
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(log.contains("WinSocketClient::Connect-> Invalid address"));
  java_io_InputStream* in = c->openInputStream();
  EXPECT_EQ(in->read(), 0);
  EXPECT_EQ(takePending(), kClass_java_io_IOException);
}

TEST_F(SocketTest, RefusedConnectionIsShown) {
  log.clear();
  RefusingPort refusing;
  javax_microedition_io_Connector::open(str(("socket://127.0.0.1:" + refusing.text()).c_str()));
  // One error code in two notations: hex 6F is 6 * 16 + 15 = 111.
  EXPECT_TRUE(log.contains("WinSocketClient::Connect: Unable to connect: 6F / 111"));
}

TEST(WinSocketClientTest, LastClientCleansUp) {
  const int before = plat::wsaStartupCount();
  const int clientsBefore = WinSocketClient::instanceCount();
  auto* first = new WinSocketClient;
  auto* second = new WinSocketClient;
  // The first client alive starts the socket library and a second adds nothing. With clients left
  // from elsewhere the count does not move at all.
  EXPECT_EQ(plat::wsaStartupCount(), before + (clientsBefore == 0 ? 1 : 0));
  EXPECT_TRUE(first->Create());
  delete first;
  EXPECT_EQ(plat::wsaStartupCount(), before + (clientsBefore == 0 ? 1 : 0));
  EXPECT_TRUE(second->Create());
  delete second;
  EXPECT_EQ(plat::wsaStartupCount(), before);
  EXPECT_EQ(WinSocketClient::instanceCount(), clientsBefore);
}

TEST(WinSocketClientTest, ListenAcceptAndReadLineWithEcho) {
  WinSocketClient listener;
  ASSERT_TRUE(listener.Create());
  ASSERT_TRUE(listener.Bind(0));
  ASSERT_TRUE(listener.Listen(1));
  // Binding to port 0 lets the system pick a free port, so the number has to be read back for the
  // peer.
  const uint16_t port = plat::localPort(listener.m_socket);
  std::string echoed;
  std::thread peer([&] {
    WinSocketClient c;
    ASSERT_TRUE(c.Create());
    ASSERT_TRUE(c.Connect("127.0.0.1", port));
    c.SendString("ab\r\ncd\nlonger line\n");
    // Ends the peer's sending, which gives the last ReadLine its 0, while the peer can still
    // receive the echo.
    c.Shutdown(plat::SD_SEND);
    char buf[64];
    for (jint n; (n = c.Recv(buf, sizeof buf, 0)) > 0;) echoed.append(buf, size_t(n));
  });
  WinSocketClient conn;
  // Without a client to fill, the call must fail and leave the waiting connection for the next
  // Accept.
  ASSERT_FALSE(listener.Accept(nullptr));
  ASSERT_TRUE(listener.Accept(&conn));
  char line[8];
  // The count leaves out the line end, but the echo sends it back too, as the final comparison
  // shows.
  EXPECT_EQ(conn.ReadLine(line, 7, true), 2);
  EXPECT_STREQ(line, "ab");
  EXPECT_EQ(conn.ReadLine(line, 7, true), 2);
  EXPECT_STREQ(line, "cd");
  EXPECT_EQ(conn.ReadLine(line, 6, true), 6);  // the length ends it
  EXPECT_STREQ(line, "longer");
  EXPECT_EQ(conn.ReadLine(line, 7, true), 5);
  EXPECT_STREQ(line, " line");
  EXPECT_EQ(conn.ReadLine(line, 7, true), 0);  // the peer is done
  EXPECT_STREQ(line, "");
  // Ends the peer's receive loop. Without it join() would wait on a peer that is still reading.
  EXPECT_TRUE(conn.Shutdown(plat::SD_BOTH));
  peer.join();
  EXPECT_EQ(echoed, "ab\r\ncd\nlonger line\n");
  EXPECT_TRUE(conn.Close());
  EXPECT_FALSE(conn.Close());
}

}  // namespace
