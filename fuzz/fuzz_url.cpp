// Feeds arbitrary text (two bytes per unit, little-endian) to both address
// parsers: the connector's split and the internet layer's InternetCrackUrlW.
// Every part must lie inside the address, in order, the port colon and the
// query's '?' where the split says they are, and no part of a cracked
// address may be copied past its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "device/connector.h"
#include "platform/http.h"

namespace {

void check(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string url;
  for (size_t i = 0; i + 1 < size; i += 2) url.push_back(char16_t(data[i] | (data[i + 1] << 8)));

  ConnectionUrlParts p;
  if (splitConnectionUrl(url, &p)) {
    const size_t n = url.size();
    check(url.compare(p.schemeLength, 3, u"://") == 0);
    check(p.hostStart + p.hostLength <= n);
    if (p.hasPort) {
      check(url[p.portStart - 1] == u':');
      check(p.portStart + p.portLength == p.pathStart);
    }
    check(p.pathStart + p.pathLength <= n);
    for (size_t i = p.hostStart; i < p.hostStart + p.hostLength; ++i)
      check(url[i] != u'/' && url[i] != u'?' && url[i] != u'#');
    if (p.hasQuery) {
      check(url[p.queryStart] == u'?');
      check(p.queryStart == p.pathStart + p.pathLength && p.queryStart + p.queryLength == n);
    } else {
      check(p.pathStart + p.pathLength == n);
    }
  }

  // Buffers of a few sizes, each followed by a guard unit that must stay.
  for (plat::DWORD room : {1u, 4u, 64u}) {
    std::u16string host(room + 1, u'#'), path(room + 1, u'#'), extra(room + 1, u'#');
    plat::URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host.data();
    parts.dwHostNameLength = room;
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = room;
    parts.lpszExtraInfo = extra.data();
    parts.dwExtraInfoLength = room;
    parts.dwSchemeLength = 1;  // asked for as a pointer into the address
    bool ok = plat::InternetCrackUrlW(url.c_str(), plat::DWORD(url.size()), 0, &parts) != 0;
    check(host[room] == u'#' && path[room] == u'#' && extra[room] == u'#');
    if (ok) {
      check(parts.nPort != 0);
      check(parts.dwHostNameLength < room && parts.dwHostNameLength > 0);
      check(parts.lpszScheme == url.c_str() && parts.dwSchemeLength < url.size());
    }
  }
  return 0;
}
