// The Connection Manager: brings up a data connection to a destination
// network before network traffic. Here the desktop's network is always up,
// so a request connects at once; the handles are counted so that a missing
// release shows.
#pragma once
#include "platform/window.h"
#include "platform/wintypes.h"

namespace plat {

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

// The Internet destination network {436EF144-B4FB-4863-A041-8F905A62C572}.
inline constexpr GUID IID_DestNetInternet = {0x436EF144, 0xB4FB, 0x4863,
                                             {0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72}};

inline constexpr DWORD CONNMGR_PARAM_GUIDDESTNET = 0x1;
inline constexpr DWORD CONNMGR_PRIORITY_USERINTERACTIVE = 0x8000;
inline constexpr DWORD CONNMGR_STATUS_UNKNOWN = 0x00;
inline constexpr DWORD CONNMGR_STATUS_CONNECTED = 0x10;

// Results (named apart from the media graph's HRESULTs, which share the namespace).
inline constexpr HRESULT CONNMGR_S_OK = 0;
inline constexpr HRESULT CONNMGR_E_INVALIDARG = HRESULT(0x80070057u);

// cbSize is sizeof(CONNMGR_CONNECTIONINFO).
struct CONNMGR_CONNECTIONINFO {
  DWORD cbSize;
  DWORD dwParams;
  DWORD dwFlags;
  DWORD dwPriority;
  BOOL bExclusive;
  BOOL bDisabled;
  GUID guidDestNet;
  HWND hWnd;
  UINT uMsg;
  LPARAM lParam;
  ULONG ulMaxCost;
  ULONG ulMinRcvBw;
  ULONG ulMaxConnLatency;
};

// Connects at once: CONNMGR_S_OK, a new handle in *connection and
// CONNMGR_STATUS_CONNECTED in *status. CONNMGR_E_INVALIDARG (status unknown, no
// handle) for a null argument, a wrong cbSize, or a destination network
// asked for without CONNMGR_PARAM_GUIDDESTNET.
HRESULT ConnMgrEstablishConnectionSync(const CONNMGR_CONNECTIONINFO* info, HANDLE* connection,
                                       DWORD timeoutMs, DWORD* status);
// Every http or https address maps to the Internet network (index 0);
// CONNMGR_E_INVALIDARG for anything else.
HRESULT ConnMgrMapURL(LPCWSTR url, GUID* network, DWORD* index);
// Releases a handle (the cache time is accepted and ignored: the desktop's
// link stays up anyway). CONNMGR_E_INVALIDARG for a handle that is not live.
HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG cacheSeconds);
// Handles established and not yet released.
int connMgrLiveConnections();

}  // namespace plat
