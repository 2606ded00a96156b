/*
 * Shows the program's fixed-size back buffer on the physical screen, through either GDI or
 * DirectDraw. openDisplay chooses the back-end by name, disposes of the previous one and opens the
 * new one on the shared window g_hwnd. Open acquires resources in the order they depend on each
 * other, and Present then stretches the buffer over the screen for each frame. The DirectDraw
 * back-end also checks for lost surfaces in its getters and before presenting, so the sizes and
 * pitches it reports can change after Open.
 */
#include "runtime/host/display_device.h"

#include <cstring>
#include <string_view>

#include "platform/log.h"
#include "platform/shell.h"
#include "runtime/application.h"
#include "runtime/host/winmain.h"

using namespace plat;

// Depth and pitches stay 0 until Open determines them. The screen size given here is provisional
// for DirectDraw, which replaces it with that of the primary surface.
DisplayDevice::DisplayDevice(int screenWidth, int screenHeight, int bufferWidth, int bufferHeight)
    : m_window(nullptr),
      m_bitsPerPixel(0),
      m_screenWidth(screenWidth),
      m_screenHeight(screenHeight),
      m_pixelPitch(0),
      m_screenPitch(0),
      m_bufferPitch(0),
      m_bufferWidth(bufferWidth),
      m_bufferHeight(bufferHeight) {}

// Releases nothing: each derived destructor calls its own Close, because a virtual call from here
// would no longer reach the derived class.
DisplayDevice::~DisplayDevice() = default;

// ------------------------------------------------------------------ GDI

DisplayDeviceGDI::DisplayDeviceGDI(int screenWidth, int screenHeight, int bufferWidth,
                                   int bufferHeight)
    : DisplayDevice(screenWidth, screenHeight, bufferWidth, bufferHeight),
      m_stretchMode(COLORONCOLOR),
      m_dibSection(nullptr),
      m_bitmap{},
      m_windowDc(nullptr),
      m_memoryDc(nullptr) {}

// Harmless after an earlier Close, which nulls each handle it frees.
DisplayDeviceGDI::~DisplayDeviceGDI() { Close(); }

// A step that fails calls Close, which skips the handles that are still null, so one clean-up path
// serves every stage.
int DisplayDeviceGDI::Open(HWND window) {
  m_window = window;
  m_windowDc = GetDC(window);
  if (!m_windowDc) {
    // Without the window's DC nothing could ever be presented.
    Close();
    return 0;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kVirtualScreenWidth;
  info.bmiHeader.biHeight = -kVirtualScreenHeight;  // rows top to bottom
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 16;
  info.bmiHeader.biCompression = BI_BITFIELDS;
  info.bmiHeader.biSizeImage = kVirtualScreenWidth * kVirtualScreenHeight * 2;
  // The channel masks that BI_BITFIELDS requires: five bits of red, six of green, five of blue.
  // Pure green is 0x07E0 and white is 0xFFFF.
  info.bmiColors[0] = 0xF800;
  info.bmiColors[1] = 0x07E0;
  info.bmiColors[2] = 0x001F;
  m_bitsPerPixel = 16;
  m_pixelPitch = 2;
  m_screenPitch = m_screenWidth * 2;
  // 480 pixels of 2 bytes make 960 bytes, already a multiple of the 4 bytes to which DIB rows are
  // aligned, so rows carry no padding.
  m_bufferPitch = kVirtualScreenWidth * 2;
  void* bits = nullptr;
  m_dibSection = CreateDIBSection(m_windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!m_dibSection) {
    Close();
    return 0;
  }
  m_bitmap = BITMAP{};
  m_bitmap.bmWidth = kVirtualScreenWidth;
  m_bitmap.bmHeight = kVirtualScreenHeight;
  m_bitmap.bmPlanes = 1;
  m_bitmap.bmBitsPixel = 16;
  // GetBuffer hands out this pointer. The memory belongs to the DIB section, so the pointer must
  // not be used once Close has deleted it.
  m_bitmap.bmBits = bits;
  m_memoryDc = CreateCompatibleDC(m_windowDc);
  if (!m_memoryDc) {
    Close();
    return 0;
  }
  return 1;
}

void DisplayDeviceGDI::Close() {
  if (m_windowDc) {
    // ReleaseDC needs the window the DC came from, so m_window is cleared only afterwards.
    ReleaseDC(m_window, m_windowDc);
    m_windowDc = nullptr;
  }
  m_window = nullptr;
  // The memory DC goes before the DIB section: Present leaves the bitmap selected in it, and GDI
  // does not delete a bitmap that is still selected into a DC.
  if (m_memoryDc) {
    DeleteDC(m_memoryDc);
    m_memoryDc = nullptr;
  }
  if (m_dibSection) {
    DeleteObject(m_dibSection);
    m_dibSection = nullptr;
  }
  m_bitmap.bmBits = nullptr;
}

int DisplayDeviceGDI::Present() {
  if (!m_window || !m_windowDc) return 0;
  SelectObject(m_memoryDc, m_dibSection);
  SetStretchBltMode(m_windowDc, m_stretchMode);
  // Width and height scale independently, so the aspect ratio is not kept: on a 960 x 960 screen
  // the width grows 2 times and the height 1.5 times.
  return StretchBlt(m_windowDc, 0, 0, m_screenWidth, m_screenHeight, m_memoryDc, 0, 0,
                    kVirtualScreenWidth, kVirtualScreenHeight, SRCCOPY)
             ? 1
             : 0;
}

// ------------------------------------------------------------ DirectDraw

DisplayDeviceDDraw::DisplayDeviceDDraw(int screenWidth, int screenHeight, int bufferWidth,
                                       int bufferHeight)
    : DisplayDevice(screenWidth, screenHeight, bufferWidth, bufferHeight),
      m_rop(DD_SRCCOPY),
      m_library(nullptr),
      m_directDrawCreate(nullptr),
      m_ddraw(nullptr),
      m_primaryDesc{},
      m_primary(nullptr),
      m_backDesc{},
      m_back(nullptr),
      m_bltFx{},
      m_bltFlags(DDBLT_ROP) {}

DisplayDeviceDDraw::~DisplayDeviceDDraw() { Close(); }

// Works from any stage of Open, since each pointer is tested and then nulled. The surfaces go
// before the DirectDraw object that made them, and the library goes last because the code behind
// Release lives in it.
void DisplayDeviceDDraw::releaseAll() {
  if (m_back) {
    m_back->Release();
    m_back = nullptr;
  }
  if (m_primary) {
    m_primary->Release();
    m_primary = nullptr;
  }
  if (m_ddraw) {
    m_ddraw->Release();
    m_ddraw = nullptr;
  }
  if (m_library) {
    FreeLibrary(m_library);
    m_library = nullptr;
  }
  m_directDrawCreate = nullptr;
  m_backDesc.lpSurface = nullptr;
}

// Expects a description filled in by a successful Lock, which is what supplies the row pitch.
void DisplayDeviceDDraw::readPrimary(const DDSURFACEDESC& desc) {
  m_screenWidth = int(desc.dwWidth);
  m_screenHeight = int(desc.dwHeight);
  m_bitsPerPixel = int(desc.ddpfPixelFormat.dwRGBBitCount);
  m_pixelPitch = int(desc.lXPitch);
  m_screenPitch = int(desc.lPitch);
}

int DisplayDeviceDDraw::Open(HWND window) {
  m_window = window;
  // Loading the library at run time turns a missing ddraw.dll into an ordinary failure, which lets
  // AUTO fall back to GDI. Nothing has been acquired yet, so there is nothing to release.
  m_library = LoadLibraryW(u"ddraw.dll");
  if (!m_library) return 0;
  m_directDrawCreate =
      reinterpret_cast<DirectDrawCreateFn>(GetProcAddressW(m_library, u"DirectDrawCreate"));
  if (!m_directDrawCreate || FAILED(m_directDrawCreate(nullptr, &m_ddraw, nullptr)) || !m_ddraw) {
    releaseAll();
    return 0;
  }
  // DirectDraw demands a cooperative level before it creates surfaces, so this precedes both
  // CreateSurface calls.
  if (!SetNormalMode()) {
    releaseAll();
    return 0;
  }
  m_primaryDesc = DDSURFACEDESC{};
  m_primaryDesc.dwSize = sizeof(DDSURFACEDESC);
  m_primaryDesc.dwFlags = DDSD_CAPS;
  m_primaryDesc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  if (FAILED(m_ddraw->CreateSurface(&m_primaryDesc, &m_primary, nullptr)) || !m_primary) {
    m_primary = nullptr;
    releaseAll();
    return 0;
  }
  // This lock is only there to read the screen's real size, format and pitch; no pixel is touched.
  if (FAILED(m_primary->Lock(nullptr, &m_primaryDesc, DDLOCK_WAITNOTBUSY, nullptr))) {
    releaseAll();
    return 0;
  }
  readPrimary(m_primaryDesc);
  m_primary->Unlock(nullptr);

  m_backDesc = DDSURFACEDESC{};
  m_backDesc.dwSize = sizeof(DDSURFACEDESC);
  m_backDesc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  m_backDesc.dwHeight = DWORD(kVirtualScreenHeight);
  m_backDesc.dwWidth = DWORD(kVirtualScreenWidth);
  // Sharing the primary's pixel format lets Present blit without a colour conversion. It is known
  // only after the lock above.
  m_backDesc.ddpfPixelFormat = m_primaryDesc.ddpfPixelFormat;
  if (FAILED(m_ddraw->CreateSurface(&m_backDesc, &m_back, nullptr)) || !m_back) {
    m_back = nullptr;
    releaseAll();
    return 0;
  }
  // The driver chooses the row pitch, which may exceed width times pixel size, so it is read from
  // a lock and not calculated.
  if (FAILED(m_back->Lock(nullptr, &m_backDesc, DDLOCK_WAITNOTBUSY, nullptr))) {
    releaseAll();
    return 0;
  }
  m_bufferPitch = int(m_backDesc.lPitch);
  m_back->Unlock(nullptr);

  m_bltFx = DDBLTFX{};
  m_bltFx.dwSize = sizeof(DDBLTFX);
  m_bltFx.dwROP = m_rop;
  m_bltFlags = DDBLT_ROP;
  return 1;
}

void DisplayDeviceDDraw::Close() {
  m_window = nullptr;
  releaseAll();
}

int DisplayDeviceDDraw::SetNormalMode() {
  return m_ddraw && SUCCEEDED(m_ddraw->SetCooperativeLevel(m_window, DDSCL_NORMAL)) ? 1 : 0;
}

int DisplayDeviceDDraw::SetFullScreenMode() {
  return m_ddraw && SUCCEEDED(m_ddraw->SetCooperativeLevel(m_window, DDSCL_FULLSCREEN)) ? 1 : 0;
}

// Does nothing unless the surface is reported lost. If it cannot be locked after Restore, the
// previous description and sizes stay in place.
void DisplayDeviceDDraw::refreshPrimary() {
  if (!m_primary || m_primary->IsLost() != DDERR_SURFACELOST) return;
  m_primary->Restore();
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (SUCCEEDED(m_primary->Lock(nullptr, &desc, DDLOCK_WAITNOTBUSY, nullptr))) {
    m_primaryDesc = desc;
    readPrimary(desc);
    m_primary->Unlock(nullptr);
  }
}

// The back-buffer counterpart of refreshPrimary. Restoring brings back the surface's memory but
// not its pixels, so the picture has to be drawn again.
void DisplayDeviceDDraw::refreshBack() {
  if (!m_back || m_back->IsLost() != DDERR_SURFACELOST) return;
  m_back->Restore();
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (SUCCEEDED(m_back->Lock(nullptr, &desc, DDLOCK_WAITNOTBUSY, nullptr))) {
    m_backDesc = desc;
    m_bufferPitch = int(desc.lPitch);
    m_back->Unlock(nullptr);
  }
}

int DisplayDeviceDDraw::GetScreenWidth() {
  refreshPrimary();
  return m_screenWidth;
}

int DisplayDeviceDDraw::GetScreenHeight() {
  refreshPrimary();
  return m_screenHeight;
}

int DisplayDeviceDDraw::GetBitsPerPixel() {
  refreshPrimary();
  return m_bitsPerPixel;
}

int DisplayDeviceDDraw::GetPixelPitch() {
  refreshPrimary();
  return m_pixelPitch;
}

int DisplayDeviceDDraw::GetScreenPitch() {
  refreshPrimary();
  return m_screenPitch;
}

int DisplayDeviceDDraw::GetBufferPitch() {
  refreshBack();
  return m_bufferPitch;
}

// The new description is stored only on success, so a failed lock leaves the pointer GetBuffer
// returns unchanged.
int DisplayDeviceDDraw::LockBuffer() {
  if (!m_back) return 0;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (FAILED(m_back->Lock(nullptr, &desc, DDLOCK_WAITNOTBUSY, nullptr))) return 0;
  m_backDesc = desc;
  return 1;
}

int DisplayDeviceDDraw::UnlockBuffer() {
  return m_back && SUCCEEDED(m_back->Unlock(nullptr)) ? 1 : 0;
}

// The address comes from the description saved by the latest successful lock, not from a lock
// taken here.
void* DisplayDeviceDDraw::GetBuffer() {
  refreshBack();
  return m_back ? m_backDesc.lpSurface : nullptr;
}

int DisplayDeviceDDraw::Present() {
  if (!m_primary || !m_back) return 0;
  refreshPrimary();
  refreshBack();
  // Copied for each frame because the smoothing switches change m_rop, not the blit parameters.
  m_bltFx.dwROP = m_rop;
  // The blit stretches the whole back surface onto the whole screen.
  return SUCCEEDED(m_primary->Blt(nullptr, m_back, nullptr, m_bltFlags, &m_bltFx)) ? 1 : 0;
}

// ------------------------------------------------------------ the choice

int ApplicationImpl::openDisplay(const char16_t* name) {
  // A null name becomes an empty view, which matches no type and ends in the "invalid" branch.
  const std::u16string_view type = name ? name : u"";
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  // The old display is disposed of only for a known type; an unknown name leaves the current one
  // open and in use.
  if ((type == u"DDRAW" || type == u"GDI" || type == u"AUTO") && m_display) {
    m_display->Close();
    delete m_display;
    m_display = nullptr;
  }
  if (type == u"DDRAW") {
    m_display = new DisplayDeviceDDraw(width, height, kVirtualScreenWidth, kVirtualScreenHeight);
    // On failure m_display still holds the unopened device, so callers must go by the return value
    // and not by the pointer being set.
    const int r = m_display->Open(g_hwnd);
    logPrintf(r == 1 ? "openDisplay(DDRAW): Using DDRAW display type."
                     : "openDisplay(DDRAW): Could not create a DDRAW display type.");
    return r;
  }
  if (type == u"GDI") {
    m_display = new DisplayDeviceGDI(width, height, kVirtualScreenWidth, kVirtualScreenHeight);
    const int r = m_display->Open(g_hwnd);
    logPrintf(r == 1 ? "\nApplicationImpl::openDisplay(GDI): Using GDI display type.\n"
                     : "\nApplicationImpl::openDisplay(GDI): Could not create a GDI display type.\n");
    return r;
  }
  if (type == u"AUTO") {
    // Kept in a local until it opens, so m_display never points to a DirectDraw device that AUTO
    // rejected.
    DisplayDevice* ddraw = new DisplayDeviceDDraw(width, height, kVirtualScreenWidth, kVirtualScreenHeight);
    if (ddraw->Open(g_hwnd) == 1) {
      m_display = ddraw;
      logPrintf("\nApplicationImpl::openDisplay(AUTO): Using DDRAW display type.\n");
      return 1;
    }
    logPrintf("\nApplicationImpl::openDisplay(AUTO): Could not create a DDRAW display type.\n");
    // The destructor runs Close, so whatever the attempt still holds is given back before GDI is
    // tried on the same window.
    delete ddraw;
    m_display = new DisplayDeviceGDI(width, height, kVirtualScreenWidth, kVirtualScreenHeight);
    const int r = m_display->Open(g_hwnd);
    if (r == 1) {
      logPrintf("\nApplicationImpl::openDisplay(AUTO): Using GDI display type.\n");
      return 1;
    }
    logPrintf("\nApplicationImpl::openDisplay(AUTO): Could not create a GDI display type.\n");
    return r;
  }
  logPrintf("\nApplicationImpl::openDisplay(): Display type invalid.\n");
  return 0;
}
