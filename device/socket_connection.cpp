/*
 * Carries managed byte streams over a TCP client that a connection and its streams hold jointly
 * through a shared_ptr. Making the connection parses the name, creates the socket and connects at
 * once; a failed connect is not raised there but appears later as java_io_IOException from a
 * stream. Input goes from the socket to a native staging buffer, then into the managed block that
 * the inherited byte-array reads consume. Output goes from the managed array to a native copy,
 * then through sendAll until all of it is sent.
 */
#include "device/socket_connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "classlib/io_data.h"
#include "classlib/string.h"
#include "classlib/throwable.h"
#include "runtime/translated.h"

namespace {

// Bytes copied out of a managed array per send: the copy is made under the
// data heap's lock, the send (which may block) after it.
constexpr size_t kSendChunk = 64 * 1024;

}  // namespace

// ------------------------------------------------------ SocketInputStream

SocketInputStream* SocketInputStream::create(std::shared_ptr<WinSocketClient> client) {
  // Gives null when the object cannot be made. The buffer field is registered before the client is
  // attached.
  auto* s = newObject<SocketInputStream>(kClassId);
  if (!s) return nullptr;
  // No block yet: the first read receives one.
  registerFields(s, &s->m_buf);
  s->setClient(std::move(client));
  return s;
}

SocketInputStream::~SocketInputStream() {
  std::free(m_staging);
  m_staging = nullptr;
}

void SocketInputStream::setClient(std::shared_ptr<WinSocketClient> client) { m_client = std::move(client); }

// Called only when m_pos has reached m_count, since it overwrites the block from its start. On
// failure position and count stay unchanged, so the next read tries to receive again.
bool SocketInputStream::refill() {
  if (!m_staging) m_staging = static_cast<uint8_t*>(std::malloc(size_t(kBlockSize)));
  // The block lives in native memory while the receive waits (a
  // collection may move data-heap buffers meanwhile); it is copied into buf
  // afterwards.
  jint n = m_staging && m_client ? m_client->Recv(m_staging, kBlockSize, 0) : plat::SOCKET_ERROR;
  if (n == plat::SOCKET_ERROR) {
    throwNew<java_io_IOException>();
    return false;
  }
  // The managed block is made once, after the first successful receive, and reused from then on.
  // The length test also replaces a buffer of any other size, so the copy below of up to
  // kBlockSize bytes fits.
  if (byteLength(m_buf) != kBlockSize) {
    ByteArray* block = ByteArray::create(kBlockSize);
    if (!block || block->m_length != kBlockSize) {
      throwNew<java_io_IOException>();
      return false;
    }
    m_buf = block;
  }
  if (n > 0) {
    std::memcpy(m_buf->elements(), m_staging, size_t(n));
  }
  // Position and mark refer to the old contents, so both restart with the new block. A count of 0
  // leaves position equal to count, which the callers take as the end of the stream.
  m_pos = 0;
  m_mark = 0;
  m_count = n;
  return true;
}

jint SocketInputStream::read() {
  if (m_pos >= m_count && !refill()) return 0;
  // Still nothing buffered after a successful refill means that 0 bytes came, so the peer has
  // closed.
  if (m_pos >= m_count) return -1;
  return java_io_ByteArrayInputStream::read();
}

jint SocketInputStream::readRange(ByteArray* b, jint off, jint len) {
  // Range and zero length are settled before refill, so a bad or empty request never waits on the
  // socket. For a valid one refill runs at most once, and not at all while bytes are buffered, so
  // a caller should expect fewer than len bytes.
  if (!checkByteRange(b, off, len)) return 0;
  if (len == 0) return 0;
  if (m_pos >= m_count) {
    if (!refill()) return 0;
    if (m_count == 0) return -1;
  }
  return java_io_ByteArrayInputStream::readRange(b, off, len);
}

// ----------------------------------------------------- SocketOutputStream

SocketOutputStream* SocketOutputStream::create(std::shared_ptr<WinSocketClient> client) {
  auto* s = newObject<SocketOutputStream>(kClassId);
  if (!s) return nullptr;
  registerFields(s, &s->m_buf);
  s->setClient(std::move(client));
  return s;
}

void SocketOutputStream::setClient(std::shared_ptr<WinSocketClient> client) { m_client = std::move(client); }

// Send may take only part of the data: if 40000 of 65536 bytes go out, the pointer moves on by
// 40000 and the loop sends the other 25536.
bool SocketOutputStream::sendAll(const uint8_t* data, size_t size) {
  while (size > 0) {
    jint n = m_client ? m_client->Send(data, jint(std::min<size_t>(size, kSendChunk)), 0) : plat::SOCKET_ERROR;
    // A result of 0 counts as an error too, because size would not shrink and the loop would never
    // end.
    if (n == plat::SOCKET_ERROR || n <= 0) {
      throwNew<java_io_IOException>();
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

void SocketOutputStream::write(jint b) {
  const uint8_t byte = uint8_t(b);
  sendAll(&byte, 1);
}

// Works in pieces of kSendChunk: 150000 bytes go out as 65536, 65536 and 18928. A failure stops at
// the current piece with the exception pending; pieces already sent are not taken back.
void SocketOutputStream::writeRange(ByteArray* b, jint off, jint len) {
  if (!checkByteRange(b, off, len)) return;
  std::vector<uint8_t> chunk;
  for (jint done = 0; done < len;) {
    const jint n = jint(std::min<size_t>(size_t(len - done), kSendChunk));
    chunk.resize(size_t(n));
    {
      // The element address is fetched anew for each piece, as the array's buffer may have moved
      // during the previous send.
      std::memcpy(chunk.data(), b->elements() + off + done, size_t(n));
    }
    if (!sendAll(chunk.data(), chunk.size())) return;
    done += n;
  }
}

void SocketOutputStream::writeArray(ByteArray* b) {
  // Has to precede the call, whose arguments read b->m_length.
  if (!nullCheck(b)) return;
  writeRange(b, 0, b->m_length);
}

// --------------------------------------------------- SocketConnectionImpl

SocketConnectionImpl* SocketConnectionImpl::create(String* url, jint mode, jboolean timeouts) {
  auto* c = newObject<SocketConnectionImpl>(kHeaderClassId);
  if (c) c->init(url, mode, timeouts);
  return c;
}

void SocketConnectionImpl::init(String* url, jint mode, jboolean timeouts) {
  // The reference fields are registered before initConnectionName parses the name into this
  // object.
  registerFields(this, &m_url, &m_scheme, &m_host, &m_path, &m_query, &m_ref, &m_unused);
  m_unused = nullptr;
  bool parsed = initConnectionName(this, url, mode, timeouts);
  // Made even when the name did not parse, so that streams opened from this connection have a
  // client; their calls then fail on the unconnected socket.
  m_client = std::make_shared<WinSocketClient>();
  m_client->Create();
  if (!parsed) return;
  // A host that does not narrow to 8-bit text unchanged is not looked up
  // as some other name: it counts as an invalid address.
  std::string host;
  if (!String::toCStringStrict(m_host, &host)) host.clear();
  // The result is dropped here: the object is kept either way.
  m_client->Connect(host.c_str(), m_port);
}

SocketConnectionImpl::~SocketConnectionImpl() = default;

// The result is a void pointer, so each case must first cast to the exact base asked for; with
// several bases these can lie at different addresses. Connection is reached by way of
// InputConnection, which settles which base part is given.
void* SocketConnectionImpl::getInterface(jint classId) {
  auto* socket = static_cast<javax_microedition_io_SocketConnection*>(this);
  switch (classId) {
    case kClass_javax_microedition_io_Connection:
      return static_cast<javax_microedition_io_Connection*>(static_cast<javax_microedition_io_InputConnection*>(socket));
    case kClass_javax_microedition_io_InputConnection:
      return static_cast<javax_microedition_io_InputConnection*>(socket);
    case kClass_javax_microedition_io_StreamConnection:
      return static_cast<javax_microedition_io_StreamConnection*>(socket);
    case kClass_javax_microedition_io_SocketConnection:
      return socket;
    case kClass_javax_microedition_io_OutputConnection:
      return static_cast<javax_microedition_io_OutputConnection*>(this);
    default:
      return nullptr;
  }
}

void SocketConnectionImpl::close() {
  // The client itself is kept, so streams sharing it find INVALID_SOCKET in it and their next
  // receive or send fails. Bytes an input stream has already buffered can still be read.
  if (m_client) m_client->Close();
}

java_io_InputStream* SocketConnectionImpl::openInputStream() { return SocketInputStream::create(m_client); }

java_io_DataInputStream* SocketConnectionImpl::openDataInputStream() {
  java_io_InputStream* in = openInputStream();
  // Leaves with null when openInputStream raised an exception, so no data stream is wrapped around
  // a missing one.
  CHECK_PENDING(1, nullptr);
  return newDataInputStream(in);
}

void SocketConnectionImpl::setSocketOption(jbyte, jint) {}
jint SocketConnectionImpl::getSocketOption(jbyte) { return 0; }
String* SocketConnectionImpl::getLocalAddress() { return nullptr; }
jint SocketConnectionImpl::getLocalPort() { return 0; }
String* SocketConnectionImpl::getAddress() { return nullptr; }
// The port init passed to Connect, not one asked of the socket.
jint SocketConnectionImpl::getPort() { return m_port; }

java_io_OutputStream* SocketConnectionImpl::openOutputStream() { return SocketOutputStream::create(m_client); }

java_io_DataOutputStream* SocketConnectionImpl::openDataOutputStream() {
  java_io_OutputStream* out = openOutputStream();
  CHECK_PENDING(1, nullptr);
  return newDataOutputStream(out);
}
