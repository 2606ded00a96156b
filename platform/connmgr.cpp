/*
 * Hands out heap-allocated connection handles without touching any network and keeps each live one
 * in a mutex-guarded set. Establishing inserts a handle, releasing removes and deletes it, and the
 * live count is the size of the set.
 */
#include "platform/connmgr.h"

#include <mutex>
#include <set>

namespace plat {

namespace {

struct ConnMgrConnection {
  GUID network;
};

// A function-local static is built on first use, so a call during another file's static
// initialisation still finds it ready.
std::mutex& lock() {
  static std::mutex m;
  return m;
}

std::set<ConnMgrConnection*>& live() {
  static std::set<ConnMgrConnection*> s;
  return s;
}

// Only the text is folded, and only A to Z, so the prefix must be given in lower case.
bool startsWithIgnoreCase(const std::u16string& text, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (i >= text.size()) return false;
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != char16_t(prefix[i])) return false;
  }
  return true;
}

}  // namespace

HRESULT ConnMgrEstablishConnectionSync(const CONNMGR_CONNECTIONINFO* info, HANDLE* connection,
                                       DWORD, DWORD* status) {
  // Set ahead of the checks so that a refused request leaves a defined status.
  if (status) *status = CONNMGR_STATUS_UNKNOWN;
  if (!info || !connection || !status || info->cbSize != sizeof(CONNMGR_CONNECTIONINFO) ||
      !(info->dwParams & CONNMGR_PARAM_GUIDDESTNET))
    return CONNMGR_E_INVALIDARG;
  auto* c = new ConnMgrConnection{info->guidDestNet};
  {
    std::lock_guard<std::mutex> g(lock());
    live().insert(c);
  }
  *connection = c;
  *status = CONNMGR_STATUS_CONNECTED;
  return CONNMGR_S_OK;
}

HRESULT ConnMgrMapURL(LPCWSTR url, GUID* network, DWORD* index) {
  if (!url || !network) return CONNMGR_E_INVALIDARG;
  std::u16string text(url);
  if (!startsWithIgnoreCase(text, "http://") && !startsWithIgnoreCase(text, "https://")) return CONNMGR_E_INVALIDARG;
  *network = IID_DestNetInternet;
  if (index) *index = 0;
  return CONNMGR_S_OK;
}

HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG) {
  auto* c = static_cast<ConnMgrConnection*>(connection);
  std::lock_guard<std::mutex> g(lock());
  // The set is searched by pointer value before anything is dereferenced, so an unknown or already
  // released handle gets an error instead of a second delete.
  if (!c || !live().erase(c)) return CONNMGR_E_INVALIDARG;
  delete c;
  return CONNMGR_S_OK;
}

int connMgrLiveConnections() {
  std::lock_guard<std::mutex> g(lock());
  return int(live().size());
}

}  // namespace plat
