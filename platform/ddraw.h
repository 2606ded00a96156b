// A DirectDraw-like display object with a primary surface (the device
// screen) and off-screen RGB565 surfaces, reached the way the device
// reaches it: LoadLibraryW(u"ddraw.dll"), GetProcAddressW(module,
// u"DirectDrawCreate"), then the returned entry point.
//
// Objects are reference counted (AddRef / Release); a surface keeps its
// DirectDraw object alive. Writing to the primary surface presents: each
// Unlock of it and each Blt onto it counts a frame (video.h). Surfaces can
// be lost (ddrawLoseSurfaces, as after a display change): Lock and Blt then
// fail with DDERR_SURFACELOST until Restore; the pixels survive.
//
// Test hooks make each step of a display back-end's Open fail on demand.
#pragma once
#include "platform/window.h"
#include "platform/wintypes.h"

namespace plat {

// --- Run-time libraries. The layer provides one: "ddraw.dll". ---
struct Module;  // opaque
using HMODULE = Module*;
using FARPROC = void (*)();
// Names compare without case. Each successful call takes a reference.
HMODULE LoadLibraryW(LPCWSTR name);
FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName);
BOOL FreeLibrary(HMODULE module);
// Test hooks: make a library missing (LoadLibraryW gives null) or present
// again; the references held on all libraries.
void setLibraryAvailable(LPCWSTR name, bool available);
int loadedLibraryReferences();

// --- Results ---
constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = HRESULT(0x80004005u);
constexpr HRESULT DDERR_INVALIDPARAMS = HRESULT(0x80070057u);
constexpr HRESULT DDERR_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT DDERR_UNSUPPORTED = HRESULT(0x80004001u);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = HRESULT(0x88760091u);
constexpr HRESULT DDERR_INVALIDRECT = HRESULT(0x88760096u);
constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = HRESULT(0x887600D4u);
constexpr HRESULT DDERR_NORASTEROPHW = HRESULT(0x88760118u);
constexpr HRESULT DDERR_NOTLOCKED = HRESULT(0x88760248u);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = HRESULT(0x88760234u);
constexpr HRESULT DDERR_SURFACEBUSY = HRESULT(0x887601AEu);
constexpr HRESULT DDERR_SURFACELOST = HRESULT(0x887601C2u);
inline bool FAILED(HRESULT r) { return r < 0; }
inline bool SUCCEEDED(HRESULT r) { return r >= 0; }

// --- Flags ---
// Cooperative levels.
constexpr DWORD DDSCL_NORMAL = 0x0;
constexpr DWORD DDSCL_FULLSCREEN = 0x1;
// DDSURFACEDESC::dwFlags: which members are valid.
constexpr DWORD DDSD_CAPS = 0x1;
constexpr DWORD DDSD_HEIGHT = 0x2;
constexpr DWORD DDSD_WIDTH = 0x4;
constexpr DWORD DDSD_PITCH = 0x8;
constexpr DWORD DDSD_XPITCH = 0x10;
constexpr DWORD DDSD_LPSURFACE = 0x800;
constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
// DDSCAPS::dwCaps
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;
// DDPIXELFORMAT::dwFlags
constexpr DWORD DDPF_RGB = 0x40;
// Lock flags (all accepted; locks never wait here).
constexpr DWORD DDLOCK_WAITNOTBUSY = 0x8;
constexpr DWORD DDLOCK_READONLY = 0x10;
constexpr DWORD DDLOCK_WRITEONLY = 0x20;
// Blt flags.
constexpr DWORD DDBLT_COLORFILL = 0x400;
constexpr DWORD DDBLT_ROP = 0x20000;
constexpr DWORD DDBLT_WAITNOTBUSY = 0x1000000;
// Raster operation of a DDBLT_ROP blit (the only one supported).
constexpr DWORD DD_SRCCOPY = 0x00CC0020;

struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};

struct DDSCAPS {
  DWORD dwCaps;
};

struct DDSURFACEDESC {
  DWORD dwSize;  // sizeof(DDSURFACEDESC), checked
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;   // bytes per row
  LONG lXPitch;  // bytes per pixel
  void* lpSurface;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};

struct DDBLTFX {
  DWORD dwSize;  // sizeof(DDBLTFX), checked
  DWORD dwROP;
  DWORD dwFillColor;  // RGB565 in the low 16 bits (DDBLT_COLORFILL)
};

class DirectDrawSurface {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // rect null: the whole surface. Fills desc (size checked) with the
  // surface's size, pitch, pixel format and the address of rect's first
  // pixel. One lock at a time (DDERR_SURFACEBUSY).
  virtual HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) = 0;
  virtual HRESULT Unlock(RECT* rect) = 0;
  // DDBLT_COLORFILL fills dst (fx->dwFillColor); otherwise copies src,
  // stretching to the nearest pixel, with fx->dwROP DD_SRCCOPY when
  // DDBLT_ROP is set. Null rectangles mean whole surfaces; rectangles must
  // lie inside their surfaces.
  virtual HRESULT Blt(RECT* dstRect, DirectDrawSurface* src, RECT* srcRect, DWORD flags,
                      DDBLTFX* fx) = 0;
  virtual HRESULT IsLost() = 0;  // DD_OK or DDERR_SURFACELOST
  virtual HRESULT Restore() = 0;

 protected:
  virtual ~DirectDrawSurface() = default;
};

class DirectDraw {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // hwnd must be a window; flags DDSCL_NORMAL or DDSCL_FULLSCREEN.
  virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
  // The primary surface (DDSD_CAPS with DDSCAPS_PRIMARYSURFACE; no size;
  // needs a cooperative level; one at a time) or an off-screen surface
  // (DDSD_WIDTH and DDSD_HEIGHT; DDSD_PIXELFORMAT, when given, must be
  // 16-bit RGB565). outer must be null.
  virtual HRESULT CreateSurface(DDSURFACEDESC* desc, DirectDrawSurface** surface,
                                void* outer) = 0;

 protected:
  virtual ~DirectDraw() = default;
};

// The entry point "DirectDrawCreate" of "ddraw.dll". guid and outer must be
// null (the one display driver).
using DirectDrawCreateFn = HRESULT (*)(void* guid, DirectDraw** ddraw, void* outer);

// --- Test hooks ---
enum class DDrawFault {
  None,
  Create,            // DirectDrawCreate fails
  CooperativeLevel,  // SetCooperativeLevel fails
  PrimarySurface,    // creating the primary surface fails
  OffscreenSurface,  // creating an off-screen surface fails
  Lock,              // every Lock fails
};
void setDDrawFault(DDrawFault fault);
// Marks every live surface lost.
void ddrawLoseSurfaces();
// DirectDraw objects and surfaces not yet released.
int ddrawLiveObjects();

}  // namespace plat
