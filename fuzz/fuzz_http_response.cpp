// Feeds arbitrary bytes to the HTTP client's response handling: the bytes
// up to the first empty line are the raw header block (one unit per byte,
// as the internet layer delivers it), the rest is the body, read in chunks
// whose sizes the body's own bytes choose. The parser, the client's bounded
// copies and the content buffer must never read or write out of bounds,
// and the body must come back whole and unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "device/http_client.h"

namespace {

void check(bool ok) {
  if (!ok) abort();
}

// The client's copies into buffers of every small size and one large one.
void copies(WinInetHttpClient& client) {
  char16_t buffer[300];
  for (jint size : {0, 1, 2, 3, 8, 64, 300}) {
    for (const char16_t* name : {u"Content-Type", u"content-length", u"X", u""}) {
      if (client.GetHeaderField(name, buffer, size)) {
        check(size > 0);
        check(std::u16string_view(buffer).size() < size_t(size));
      }
    }
    if (client.GetStatusText(buffer, size)) check(std::u16string_view(buffer).size() < size_t(size));
    if (client.GetRawHeaders(buffer, size)) check(std::u16string_view(buffer).size() < size_t(size));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  size_t end = all.find("\r\n\r\n");
  size_t bodyStart = end == std::string_view::npos ? size : end + 4;
  if (end != std::string_view::npos) end += 4;
  std::u16string raw;
  for (size_t i = 0; i < std::min(size, bodyStart); ++i) raw.push_back(char16_t(data[i]));

  WinInetHttpClient client;
  client.m_rawHeaders = raw;
  client.m_hasRawHeaders = true;
  client.ParseResponseHeaders();
  check(client.GetStatusCode() >= -1);
  copies(client);

  bool present = false;
  uint32_t announced = 0;
  if (!contentLengthOf(client.m_responseHeaders, &present, &announced)) return 0;
  check(announced <= kMaxContentLength);
  // A huge announced length is kept small here; the growth rule is the
  // same from any start.
  HttpContentBuffer content;
  check(content.start(announced > (1u << 20) ? 1u << 20 : announced));
  const uint8_t* body = data + bodyStart;
  const size_t bodySize = size - bodyStart;
  size_t done = 0;
  while (done < bodySize) {
    size_t chunk = 1 + body[done] % 251;
    if (chunk > bodySize - done) chunk = bodySize - done;
    check(content.append(body + done, uint32_t(chunk), nullptr));
    check(content.size() <= content.capacity());
    done += chunk;
  }
  content.terminate();
  check(content.size() == bodySize);
  check(bodySize == 0 || std::memcmp(content.data(), body, bodySize) == 0);
  check(content.data()[bodySize] == 0);
  return 0;
}
