// SocketConnectionImpl: the TCP connection the connector makes for a
// "socket" name (socket://host:port), with byte streams that receive and
// send through its WinSocketClient. Everything blocks the calling thread.
//
// The client is shared by the connection and the streams made from it, so
// a stream that outlives its connection object stays safe: close() on the
// connection closes the socket at once (later stream operations then fail
// with java_io_IOException); otherwise the socket is closed when the last
// of them is destroyed.
//
// Its header carries class id 81 (SocketConnection), the interface it
// stands for, so that its reference fields are registered for its own
// layout (see HttpConnectionImpl).
#pragma once
#include <cstdint>
#include <memory>

#include "classlib/io_stream.h"
#include "device/connector.h"
#include "device/socket_client.h"

// Class id 15 with its own table: the byte-array fields, then the client.
// read() receives a new block when the buffered bytes are used up;
// readRange does the same before it serves from the buffer; the other
// slots are the byte-array stream's and work on the buffered bytes.
class SocketInputStream : public java_io_ByteArrayInputStream {
 public:
  // Bytes received at most per receive.
  static constexpr jint kBlockSize = 1048576;

  ~SocketInputStream() override;
  // The next byte 0-255; -1 once the peer has closed; a receive error
  // raises java_io_IOException (pending) and gives 0.
  jint read() override;
  // As the byte-array stream's, after receiving when nothing is buffered:
  // -1 once the peer has closed, 0 with java_io_IOException pending on a
  // receive error.
  jint readRange(ByteArray* b, jint off, jint len) override;
  virtual void setClient(std::shared_ptr<WinSocketClient> client);  // slot 15

  std::shared_ptr<WinSocketClient> m_client;
  uint8_t* m_staging;  // native receive buffer of kBlockSize bytes, made on first use

  static SocketInputStream* create(std::shared_ptr<WinSocketClient> client);

 private:
  // Receives the next block into buf: false with the exception pending on
  // an error; count 0 when the peer has closed.
  bool refill();
};

// Class id 16 with its own table: the byte-array fields, then the client.
// Every write sends at once; close only sets the closed flag (the socket
// stays open).
class SocketOutputStream : public java_io_ByteArrayOutputStream {
 public:
  // Sends the low 8 bits of b.
  void write(jint b) override;
  // Sends b[off .. off + len - 1] (a bad range raises
  // java_lang_ArrayIndexOutOfBoundsException, a null b is logged); a
  // partial send is continued until every byte is out; a send error raises
  // java_io_IOException.
  void writeRange(ByteArray* b, jint off, jint len) override;
  void writeArray(ByteArray* b) override;  // writeRange(b, 0, b.length)
  virtual void setClient(std::shared_ptr<WinSocketClient> client);  // slot 13

  std::shared_ptr<WinSocketClient> m_client;

  static SocketOutputStream* create(std::shared_ptr<WinSocketClient> client);

 private:
  bool sendAll(const uint8_t* data, size_t size);
};

class SocketConnectionImpl : public Object,
                             public javax_microedition_io_SocketConnection,
                             public javax_microedition_io_OutputConnection {
 public:
  static constexpr jint kHeaderClassId = kClass_javax_microedition_io_SocketConnection;

  // Releases its share of the client (see above).
  ~SocketConnectionImpl() override;
  // The StreamConnection part for 72, 78, 81 and 82, the OutputConnection
  // part for 79.
  void* getInterface(jint classId) override;

  void close() override;  // client Close
  java_io_InputStream* openInputStream() override;  // a new SocketInputStream
  java_io_DataInputStream* openDataInputStream() override;
  void setSocketOption(jbyte option, jint value) override;  // nothing
  jint getSocketOption(jbyte option) override;              // 0
  String* getLocalAddress() override;                       // null
  jint getLocalPort() override;                             // 0
  String* getAddress() override;                            // null
  jint getPort() override;
  java_io_OutputStream* openOutputStream() override;  // a new SocketOutputStream
  java_io_DataOutputStream* openDataOutputStream() override;

  std::shared_ptr<WinSocketClient> m_client;
  String* m_url;
  jint m_mode;
  uint8_t m_timeouts;
  jint m_reserved[2];
  String* m_scheme;
  String* m_host;
  jint m_port;
  String* m_path;
  String* m_query;
  String* m_ref;
  String* m_unused;  // stays null

  // A new connection: the socket is created and connected to host and
  // port at once (failures show in their message boxes, and the streams
  // fail later); null when the heap is exhausted.
  static SocketConnectionImpl* create(String* url, jint mode, jboolean timeouts);

 private:
  void init(String* url, jint mode, jboolean timeouts);
};
