// The DirectDraw-like display object and the run-time library table that
// hands out its entry point.
#include "platform/ddraw.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_set>

#include "platform/log.h"
#include "platform/region.h"
#include "platform/video.h"
#include "platform/video_internal.h"

namespace plat {

// --- libraries ---

struct Module {
  // An HMODULE is the address of such an entry. The references field counts loads not yet freed,
  // and at 0 the handle is refused.
  const char16_t* name;
  bool available;
  int references;
};

namespace {

HRESULT directDrawCreate(void* guid, DirectDraw** ddraw, void* outer);

struct Export {
  const char16_t* name;
  FARPROC proc;
};

const Export kDDrawExports[] = {
    {u"DirectDrawCreate", reinterpret_cast<FARPROC>(&directDrawCreate)},
};

// Guards the availability flag and the reference count of the module entry.
std::mutex g_moduleMutex;
Module g_ddrawModule{u"ddraw.dll", true, 0};

// Folds A to Z only. The loop stops at the shorter string's end, and the last comparison is true
// only if both ended there, so "ddraw" does not match "ddraw.dll". A null name matches nothing.
bool sameNoCase(const char16_t* a, const char16_t* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b) {
    char16_t x = *a, y = *b;
    if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
    if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
    if (x != y) return false;
  }
  return *a == *b;
}

// Call with g_moduleMutex held, since callers go on to use the entry's mutable fields.
Module* moduleNamed(LPCWSTR name) {
  return sameNoCase(name, g_ddrawModule.name) ? &g_ddrawModule : nullptr;
}

}  // namespace

// Repeated loads return the same pointer and raise the count, so each needs its own FreeLibrary.
HMODULE LoadLibraryW(LPCWSTR name) {
  std::lock_guard<std::mutex> g(g_moduleMutex);
  Module* m = moduleNamed(name);
  if (!m || !m->available) return nullptr;
  ++m->references;
  return m;
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName) {
  std::lock_guard<std::mutex> g(g_moduleMutex);
  // The handle is compared with the one known entry before it is dereferenced, so a foreign
  // pointer is never read. Unlike library names, the export name is matched with case.
  if (module != &g_ddrawModule || module->references == 0 || !procName) return nullptr;
  for (const Export& e : kDDrawExports)
    if (std::u16string_view(e.name) == std::u16string_view(procName)) return e.proc;
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::mutex> g(g_moduleMutex);
  if (module != &g_ddrawModule || module->references == 0) return FALSE;
  --module->references;
  return TRUE;
}

// Affects later loads only: handles already given out keep resolving exports and can still be
// freed.
void setLibraryAvailable(LPCWSTR name, bool available) {
  std::lock_guard<std::mutex> g(g_moduleMutex);
  if (Module* m = moduleNamed(name)) m->available = available;
}

int loadedLibraryReferences() {
  std::lock_guard<std::mutex> g(g_moduleMutex);
  return g_ddrawModule.references;
}

// --- DirectDraw ---

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;
// Bounds the size arithmetic: the largest surface has a pitch of 32768 bytes and takes 32768 *
// 16384 = 536870912 bytes.
constexpr int kMaxSurfaceSide = 16384;

// Atomic because it is set, and in places read, without the screen mutex.
std::atomic<DDrawFault> g_fault{DDrawFault::None};

class DDraw;
class Surface;

// Live objects, under detail::screenMutex.
std::unordered_set<DDraw*>& liveDDraws() {
  static std::unordered_set<DDraw*> s;
  return s;
}
std::unordered_set<Surface*>& liveSurfaces() {
  static std::unordered_set<Surface*> s;
  return s;
}

DDPIXELFORMAT rgb565Format() {
  DDPIXELFORMAT f{};
  f.dwSize = sizeof(DDPIXELFORMAT);
  f.dwFlags = DDPF_RGB;
  f.dwRGBBitCount = 16;
  f.dwRBitMask = 0xF800;
  f.dwGBitMask = 0x07E0;
  f.dwBBitMask = 0x001F;
  return f;
}

// Compares the RGB flag, depth and masks only; dwSize and further flags are not looked at.
bool isRgb565(const DDPIXELFORMAT& f) {
  return (f.dwFlags & DDPF_RGB) && f.dwRGBBitCount == 16 && f.dwRBitMask == 0xF800 &&
         f.dwGBitMask == 0x07E0 && f.dwBBitMask == 0x001F;
}

// Starts with one reference for the creator, and every Surface holds another, so the object
// outlives its surfaces even if the creator releases it first. The destructor is private, which
// leaves Release as the way to destroy it.
class DDraw final : public DirectDraw {
 public:
  // Takes no lock itself; directDrawCreate holds the screen mutex around the construction.
  DDraw() { liveDDraws().insert(this); }
  ULONG AddRef() override {
    Guard g(detail::screenMutex());
    return ++m_refs;
  }
  ULONG Release() override;
  HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override;
  HRESULT CreateSurface(DDSURFACEDESC* desc, DirectDrawSurface** surface, void* outer) override;

  // Set and cleared by the primary Surface's constructor and destructor; CreateSurface reads it to
  // refuse a second primary.
  bool m_hasPrimary = false;

 private:
  ~DDraw() override { liveDDraws().erase(this); }
  ULONG m_refs = 1;
  HWND m_window = nullptr;
};

class Surface final : public DirectDrawSurface {
 public:
  // Runs with the screen mutex held by CreateSurface. AddRef locks it again, which works because
  // the mutex is recursive. A non-primary surface takes ownership of pixels, which must come from
  // the low allocator.
  Surface(DDraw* owner, bool primary, int w, int h, int pitch, uint16_t* pixels)
      : m_owner(owner), m_primary(primary), m_width(w), m_height(h), m_pitch(pitch),
        m_pixels(pixels) {
    m_owner->AddRef();
    if (primary) {
      detail::pinScreen();
      owner->m_hasPrimary = true;
    }
    liveSurfaces().insert(this);
  }
  ULONG AddRef() override {
    Guard g(detail::screenMutex());
    return ++m_refs;
  }
  ULONG Release() override {
    DDraw* owner;
    {
      Guard g(detail::screenMutex());
      if (--m_refs > 0) return m_refs;
      // Copied out because delete this destroys the member. The owner is released only afterwards,
      // since the destructor still writes to its m_hasPrimary.
      owner = m_owner;
      delete this;
    }
    owner->Release();
    return 0;
  }
  HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) override;
  HRESULT Unlock(RECT* rect) override;
  HRESULT Blt(RECT* dstRect, DirectDrawSurface* src, RECT* srcRect, DWORD flags,
              DDBLTFX* fx) override;
  HRESULT IsLost() override {
    Guard g(detail::screenMutex());
    return m_lost ? DDERR_SURFACELOST : DD_OK;
  }
  HRESULT Restore() override {
    Guard g(detail::screenMutex());
    // Clears the mark only; the pixels stay as they are.
    m_lost = false;
    return DD_OK;
  }

  // Call with the screen mutex held. Lock and Blt then fail with DDERR_SURFACELOST until Restore.
  void lose() { m_lost = true; }
  detail::Surface565 view() const { return {m_pixels, m_width, m_height, m_pitch}; }

 private:
  ~Surface() override {
    liveSurfaces().erase(this);
    if (m_primary) {
      detail::unpinScreen();
      m_owner->m_hasPrimary = false;
    } else {
      // Only offscreen pixels were allocated for this surface; a primary one borrows the screen's
      // and just drops its pin.
      lowFree(m_pixels);
    }
  }
  // Whole surface for null; false when rect is empty or sticks out.
  bool resolve(const RECT* rect, RECT* out) const {
    *out = rect ? *rect : RECT{0, 0, m_width, m_height};
    // Right and bottom are exclusive: on a 320 x 240 surface {0, 0, 320, 240} passes, while right
    // = 321 or left == right fails.
    return out->left >= 0 && out->top >= 0 && out->left < out->right &&
           out->top < out->bottom && out->right <= m_width && out->bottom <= m_height;
  }

  ULONG m_refs = 1;
  DDraw* m_owner;
  bool m_primary;
  int m_width, m_height, m_pitch;
  uint16_t* m_pixels;
  bool m_locked = false;
  bool m_lost = false;
};

ULONG DDraw::Release() {
  Guard g(detail::screenMutex());
  if (--m_refs > 0) return m_refs;
  // The guard may outlive the object because the mutex is not a member of it.
  delete this;
  return 0;
}

HRESULT DDraw::SetCooperativeLevel(HWND hwnd, DWORD flags) {
  if (g_fault == DDrawFault::CooperativeLevel) return DDERR_GENERIC;
  if (!detail::isWindow(hwnd) || (flags != DDSCL_NORMAL && flags != DDSCL_FULLSCREEN))
    return DDERR_INVALIDPARAMS;
  Guard g(detail::screenMutex());
  // Within this class the window serves only as proof that a level was set: CreateSurface refuses
  // a primary surface while it is null.
  m_window = hwnd;
  return DD_OK;
}

HRESULT DDraw::CreateSurface(DDSURFACEDESC* desc, DirectDrawSurface** surface, void* outer) {
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC) || !surface || outer)
    return DDERR_INVALIDPARAMS;
  *surface = nullptr;
  Guard g(detail::screenMutex());
  const bool primary =
      (desc->dwFlags & DDSD_CAPS) && (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
  if (primary) {
    if (g_fault == DDrawFault::PrimarySurface) return DDERR_GENERIC;
    // A primary surface takes its size from the screen, so a caller's size is refused rather than
    // ignored.
    if (desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
    if (!m_window) return DDERR_NOCOOPERATIVELEVELSET;
    if (m_hasPrimary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    *surface = new Surface(this, true, screenWidth(), screenHeight(), screenWidth() * 2,
                           detail::screenPixels());
    return DD_OK;
  }
  if (g_fault == DDrawFault::OffscreenSurface) return DDERR_GENERIC;
  if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT))
    return DDERR_INVALIDPARAMS;
  if (desc->dwWidth < 1 || desc->dwHeight < 1 || desc->dwWidth > kMaxSurfaceSide ||
      desc->dwHeight > kMaxSurfaceSide)
    return DDERR_INVALIDPARAMS;
  if ((desc->dwFlags & DDSD_PIXELFORMAT) && !isRgb565(desc->ddpfPixelFormat))
    return DDERR_INVALIDPIXELFORMAT;
  const int w = int(desc->dwWidth), h = int(desc->dwHeight);
  // Rounds each row up to a multiple of 4 bytes: width 3 gives (6 + 3) & ~3 = 8, and width 4 also
  // gives 8. Rows must therefore be stepped by pitch, not by width.
  const int pitch = (w * 2 + 3) & ~3;
  auto* px = static_cast<uint16_t*>(lowCalloc(size_t(pitch) * size_t(h), 1));
  if (!px) return DDERR_OUTOFMEMORY;
  *surface = new Surface(this, false, w, h, pitch, px);
  return DD_OK;
}

// Gives direct access to the pixels and marks the surface busy until Unlock. The screen mutex is
// not kept in between; m_locked alone makes a second Lock or a Blt fail.
HRESULT Surface::Lock(RECT* rect, DDSURFACEDESC* desc, DWORD, HANDLE) {
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  Guard g(detail::screenMutex());
  if (g_fault == DDrawFault::Lock) return DDERR_GENERIC;
  if (m_lost) return DDERR_SURFACELOST;
  if (m_locked) return DDERR_SURFACEBUSY;
  RECT r;
  if (!resolve(rect, &r)) return DDERR_INVALIDRECT;
  // Reached only after every check, so a failed Lock leaves the caller's descriptor untouched.
  std::memset(desc, 0, sizeof *desc);
  desc->dwSize = sizeof(DDSURFACEDESC);
  desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_XPITCH |
                  DDSD_LPSURFACE | DDSD_PIXELFORMAT;
  // The size is that of the whole surface even when a rectangle was given; only lpSurface moves.
  desc->dwWidth = DWORD(m_width);
  desc->dwHeight = DWORD(m_height);
  desc->lPitch = m_pitch;
  desc->lXPitch = 2;
  // Two bytes per pixel: with a pitch of 640, top 2 and left 10 give an offset of 2 * 640 + 20 =
  // 1300 bytes.
  desc->lpSurface = reinterpret_cast<uint8_t*>(m_pixels) + size_t(r.top) * m_pitch + r.left * 2;
  desc->ddpfPixelFormat = rgb565Format();
  desc->ddsCaps.dwCaps = m_primary ? DDSCAPS_PRIMARYSURFACE : DDSCAPS_OFFSCREENPLAIN;
  m_locked = true;
  return DD_OK;
}

HRESULT Surface::Unlock(RECT*) {
  Guard g(detail::screenMutex());
  if (!m_locked) return DDERR_NOTLOCKED;
  m_locked = false;
  // Direct writes to the screen count as a presented frame here, at the end of the lock; offscreen
  // surfaces present nothing.
  if (m_primary) detail::screenPresented();
  return DD_OK;
}

HRESULT Surface::Blt(RECT* dstRect, DirectDrawSurface* srcIn, RECT* srcRect, DWORD flags,
                     DDBLTFX* fx) {
  Guard g(detail::screenMutex());
  auto* src = static_cast<Surface*>(srcIn);
  // Looked up by address before any member is read, so a source that is no longer live is refused.
  if (src && !liveSurfaces().count(src)) return DDERR_INVALIDPARAMS;
  if (fx && fx->dwSize != sizeof(DDBLTFX)) return DDERR_INVALIDPARAMS;
  if (m_lost || (src && src->m_lost)) return DDERR_SURFACELOST;
  // Either surface being locked blocks the copy, because a lock holder may be using the pixels
  // directly.
  if (m_locked || (src && src->m_locked)) return DDERR_SURFACEBUSY;
  RECT d;
  if (!resolve(dstRect, &d)) return DDERR_INVALIDRECT;
  // A fill uses no source pixels, yet a source that is passed must still have passed the checks
  // above. Only the low 16 bits of the fill colour are used.
  if (flags & DDBLT_COLORFILL) {
    if (!fx) return DDERR_INVALIDPARAMS;
    const uint16_t c = uint16_t(fx->dwFillColor);
    for (int y = d.top; y < d.bottom; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(m_pixels) +
                                              size_t(y) * m_pitch);
      std::fill(row + d.left, row + d.right, c);
    }
  } else {
    if (!src) return DDERR_INVALIDPARAMS;
    if (flags & DDBLT_ROP) {
      if (!fx) return DDERR_INVALIDPARAMS;
      // Plain copying is the one raster operation accepted; without DDBLT_ROP, the dwROP field is
      // not examined.
      if (fx->dwROP != DD_SRCCOPY) return DDERR_NORASTEROPHW;
    }
    RECT s;
    if (!src->resolve(srcRect, &s)) return DDERR_INVALIDRECT;
    // Source and destination sizes are passed separately and need not match. Both rectangles were
    // checked to lie inside their surfaces, so nothing is clipped here.
    detail::stretch565(view(), d.left, d.top, d.right - d.left, d.bottom - d.top, src->view(),
                       s.left, s.top, s.right - s.left, s.bottom - s.top, false);
  }
  // Every successful fill or copy onto the primary surface presents once, so several small ones
  // count as several frames.
  if (m_primary) detail::screenPresented();
  return DD_OK;
}

HRESULT directDrawCreate(void* guid, DirectDraw** ddraw, void* outer) {
  if (!ddraw) return DDERR_INVALIDPARAMS;
  *ddraw = nullptr;
  if (guid || outer) return DDERR_INVALIDPARAMS;
  if (g_fault == DDrawFault::Create) return DDERR_GENERIC;
  Guard g(detail::screenMutex());
  *ddraw = new DDraw();
  return DD_OK;
}

}  // namespace

// Stays in force until replaced; DDrawFault::None ends it.
void setDDrawFault(DDrawFault fault) { g_fault = fault; }

void ddrawLoseSurfaces() {
  Guard g(detail::screenMutex());
  // Marks primary and offscreen surfaces alike, whichever DDraw object owns them.
  for (Surface* s : liveSurfaces()) s->lose();
}

int ddrawLiveObjects() {
  Guard g(detail::screenMutex());
  // A DDraw kept alive only by its surfaces still counts, so one leaked surface shows up as 2.
  return int(liveDDraws().size() + liveSurfaces().size());
}

}  // namespace plat
