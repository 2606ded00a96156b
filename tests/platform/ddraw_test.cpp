/*
 * Drives the DirectDraw layer the way a display back-end does, from loading the library to reading
 * the screen back. Tests get the creation function from entry(), create an object, then surfaces
 * from filled-in descriptions, and touch pixels through Lock or Blt. What reaches the display is
 * judged by screenSnapshot() and presentedFrameCount(). Error cases compare exact result codes,
 * and fault hooks make single steps fail on demand. The fixture's teardown counts live objects and
 * library references, so a test must release all it creates.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ddraw.h"
#include "video_fixture.h"

using namespace plat;

namespace {

// Adds an active window and the DirectDraw leak checks to the video fixture. The window is what
// SetCooperativeLevel needs, as it refuses a null one.
class DDrawTest : public testsupport::VideoFixture {
 protected:
  void SetUp() override {
    VideoFixture::SetUp();
    m_window = createActiveWindow();
  }
  void TearDown() override {
    // The fault and the library's availability are set through free functions and are not part of
    // the fixture, so both are put back here in case a test stopped early.
    setDDrawFault(DDrawFault::None);
    setLibraryAvailable(u"ddraw.dll", true);
    // The counts are checked before the base fixture is torn down. A failed ASSERT that skips the
    // Release calls at the end of a test also shows up here as leftover objects.
    EXPECT_EQ(ddrawLiveObjects(), 0);
    EXPECT_EQ(loadedLibraryReferences(), 0);
    VideoFixture::TearDown();
  }

  // Returns the creation function and gives its own library reference back at once, which keeps
  // the reference count at 0 for the teardown check. Callers use the pointer after that
  // FreeLibrary, so it has to stay callable with no reference held.
  DirectDrawCreateFn entry() {
    HMODULE lib = LoadLibraryW(u"ddraw.dll");
    EXPECT_NE(lib, nullptr);
    auto fn = reinterpret_cast<DirectDrawCreateFn>(GetProcAddressW(lib, u"DirectDrawCreate"));
    FreeLibrary(lib);
    return fn;
  }

  DDSURFACEDESC primaryDesc() {
    DDSURFACEDESC d{};
    // The size must match the structure; CreateSurface refuses a description with another value.
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    return d;
  }

  // Leaves the pixel format out. A test that wants a certain format sets DDSD_PIXELFORMAT and
  // fills in ddpfPixelFormat itself.
  DDSURFACEDESC offscreenDesc(int w, int h) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = DWORD(w);
    d.dwHeight = DWORD(h);
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    return d;
  }

  HWND m_window = nullptr;
};

TEST_F(DDrawTest, EntryPointComesFromTheLibrary) {
  HMODULE lib = LoadLibraryW(u"DDRAW.DLL");  // names compare without case
  ASSERT_NE(lib, nullptr);
  // A second load returns the same handle and adds a reference. That is why two FreeLibrary calls
  // succeed below and the third fails.
  EXPECT_EQ(LoadLibraryW(u"ddraw.dll"), lib);
  EXPECT_EQ(loadedLibraryReferences(), 2);
  EXPECT_NE(GetProcAddressW(lib, u"DirectDrawCreate"), nullptr);
  EXPECT_EQ(GetProcAddressW(lib, u"directdrawcreate"), nullptr);  // exact export names
  EXPECT_EQ(GetProcAddressW(lib, u"DirectDrawCreateEx"), nullptr);
  EXPECT_EQ(LoadLibraryW(u"gx.dll"), nullptr);
  EXPECT_TRUE(FreeLibrary(lib));
  EXPECT_TRUE(FreeLibrary(lib));
  EXPECT_FALSE(FreeLibrary(lib));
  EXPECT_EQ(GetProcAddressW(lib, u"DirectDrawCreate"), nullptr);  // not loaded

  setLibraryAvailable(u"ddraw.dll", false);
  EXPECT_EQ(LoadLibraryW(u"ddraw.dll"), nullptr);
  setLibraryAvailable(u"ddraw.dll", true);
  lib = LoadLibraryW(u"ddraw.dll");
  EXPECT_NE(lib, nullptr);
  FreeLibrary(lib);
}

// The steps of a display back-end's Open, then a presented frame.
TEST_F(DDrawTest, PrimaryAndBackSurfacesPresentAFrame) {
  DirectDrawCreateFn create = entry();
  ASSERT_NE(create, nullptr);
  DirectDraw* dd = nullptr;
  ASSERT_EQ(create(nullptr, &dd, nullptr), DD_OK);
  ASSERT_EQ(dd->SetCooperativeLevel(m_window, DDSCL_NORMAL), DD_OK);

  DDSURFACEDESC pd = primaryDesc();
  DirectDrawSurface* primary = nullptr;
  ASSERT_EQ(dd->CreateSurface(&pd, &primary, nullptr), DD_OK);
  DDSURFACEDESC locked{};
  locked.dwSize = sizeof locked;
  ASSERT_EQ(primary->Lock(nullptr, &locked, DDLOCK_WAITNOTBUSY, nullptr), DD_OK);
  EXPECT_EQ(locked.dwWidth, 480u);
  EXPECT_EQ(locked.dwHeight, 640u);
  EXPECT_EQ(locked.ddpfPixelFormat.dwRGBBitCount, 16u);
  EXPECT_EQ(locked.lXPitch, 2);
  // 480 pixels of 2 bytes make 960 bytes, so the screen's rows have no padding.
  EXPECT_EQ(locked.lPitch, 960);
  // Copied out while the description is at hand, so that the back surface can be made in the
  // screen's own format and the Blt needs no conversion.
  const DDPIXELFORMAT format = locked.ddpfPixelFormat;
  ASSERT_EQ(primary->Unlock(nullptr), DD_OK);

  DDSURFACEDESC bd = offscreenDesc(480, 640);
  bd.dwFlags |= DDSD_PIXELFORMAT;
  bd.ddpfPixelFormat = format;
  DirectDrawSurface* back = nullptr;
  ASSERT_EQ(dd->CreateSurface(&bd, &back, nullptr), DD_OK);
  DDSURFACEDESC bl{};
  bl.dwSize = sizeof bl;
  ASSERT_EQ(back->Lock(nullptr, &bl, DDLOCK_WAITNOTBUSY, nullptr), DD_OK);
  // The back surface may have wider rows than 480 pixels need, so the loop below steps by lPitch
  // and not by 960.
  ASSERT_GE(bl.lPitch, 960);
  auto* px = static_cast<uint8_t*>(bl.lpSurface);
  // The value depends on both coordinates, so a wrong pitch or a shifted copy shows. For x = 17
  // and y = 31 it is 17 ^ 992 = 1009. The largest row part, 639 << 5 = 20448, still fits 16 bits.
  for (int y = 0; y < 640; ++y)
    for (int x = 0; x < 480; ++x)
      reinterpret_cast<uint16_t*>(px + size_t(y) * bl.lPitch)[x] = uint16_t(x ^ (y << 5));
  ASSERT_EQ(back->Unlock(nullptr), DD_OK);

  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwROP = DD_SRCCOPY;
  // Frames are counted from here, so any presented earlier do not matter.
  const uint64_t before = presentedFrameCount();
  ASSERT_EQ(primary->Blt(nullptr, back, nullptr, DDBLT_ROP, &fx), DD_OK);
  EXPECT_EQ(presentedFrameCount(), before + 1);
  std::vector<uint16_t> s = screenSnapshot();
  // Steps of 31 and 17 sample 21 rows and 29 columns, 609 pixels, spread over the screen.
  for (int y = 0; y < 640; y += 31)
    for (int x = 0; x < 480; x += 17) ASSERT_EQ(s[y * 480 + x], uint16_t(x ^ (y << 5)));

  // Writing through the primary's lock presents on unlock.
  ASSERT_EQ(primary->Lock(nullptr, &locked, 0, nullptr), DD_OK);
  static_cast<uint16_t*>(locked.lpSurface)[5] = 0xABCD;
  ASSERT_EQ(primary->Unlock(nullptr), DD_OK);
  EXPECT_EQ(presentedFrameCount(), before + 2);
  EXPECT_EQ(screenSnapshot()[5], 0xABCD);

  // The DirectDraw object and its two surfaces.
  EXPECT_EQ(ddrawLiveObjects(), 3);
  dd->Release();  // the surfaces keep it alive
  EXPECT_EQ(ddrawLiveObjects(), 3);
  back->Release();
  primary->Release();
}

TEST_F(DDrawTest, SurfaceRulesAndErrors) {
  DirectDraw* dd = nullptr;
  ASSERT_EQ(entry()(nullptr, &dd, nullptr), DD_OK);
  DirectDrawSurface* s = nullptr;
  DDSURFACEDESC pd = primaryDesc();
  // A primary surface needs the cooperative level set first. Off-screen surfaces do not: the
  // lost-surface test creates them without it.
  EXPECT_EQ(dd->CreateSurface(&pd, &s, nullptr), DDERR_NOCOOPERATIVELEVELSET);
  EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dd->SetCooperativeLevel(m_window, 7), DDERR_INVALIDPARAMS);
  ASSERT_EQ(dd->SetCooperativeLevel(m_window, DDSCL_FULLSCREEN), DD_OK);
  DirectDrawSurface* primary = nullptr;
  ASSERT_EQ(dd->CreateSurface(&pd, &primary, nullptr), DD_OK);
  EXPECT_EQ(dd->CreateSurface(&pd, &s, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);

  DDSURFACEDESC bad = offscreenDesc(16, 16);
  bad.dwSize = 108;
  EXPECT_EQ(dd->CreateSurface(&bad, &s, nullptr), DDERR_INVALIDPARAMS);
  bad = offscreenDesc(16, 16);
  bad.dwFlags |= DDSD_PIXELFORMAT;
  bad.ddpfPixelFormat.dwFlags = DDPF_RGB;
  bad.ddpfPixelFormat.dwRGBBitCount = 32;
  EXPECT_EQ(dd->CreateSurface(&bad, &s, nullptr), DDERR_INVALIDPIXELFORMAT);
  bad = offscreenDesc(16, 16);
  // dwHeight still holds 16; it is the missing flag that makes the description incomplete.
  bad.dwFlags &= ~DDSD_HEIGHT;
  EXPECT_EQ(dd->CreateSurface(&bad, &s, nullptr), DDERR_INVALIDPARAMS);

  DDSURFACEDESC od = offscreenDesc(16, 8);
  DirectDrawSurface* off = nullptr;
  ASSERT_EQ(dd->CreateSurface(&od, &off, nullptr), DD_OK);
  DDSURFACEDESC l{};
  l.dwSize = sizeof l;
  EXPECT_EQ(off->Unlock(nullptr), DDERR_NOTLOCKED);
  // Left 2, top 1, right 4, bottom 3, with right and bottom exclusive: two by two pixels.
  RECT r{2, 1, 4, 3};
  ASSERT_EQ(off->Lock(&r, &l, 0, nullptr), DD_OK);
  // A surface takes one lock at a time, whatever the rectangle, and refuses a Blt while it is
  // held.
  ASSERT_EQ(off->Lock(nullptr, &l, 0, nullptr), DDERR_SURFACEBUSY);
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0x07E0;
  EXPECT_EQ(off->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACEBUSY);
  ASSERT_EQ(off->Unlock(nullptr), DD_OK);
  // One column too wide for the 16 pixel surface. Such a rectangle is refused, not clipped.
  RECT outside{0, 0, 17, 8};
  EXPECT_EQ(off->Lock(&outside, &l, 0, nullptr), DDERR_INVALIDRECT);
  // Left equals right, so it holds no pixels; that is an error and not a fill of nothing.
  RECT empty{3, 3, 3, 5};
  EXPECT_EQ(off->Blt(&empty, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
  // Of the raster operations tried here, DD_SRCCOPY is the one that works. With no source at all
  // the result is DDERR_INVALIDPARAMS instead, although the operation is still the unsupported
  // one.
  fx.dwROP = 0x00EE0086;
  EXPECT_EQ(primary->Blt(nullptr, off, nullptr, DDBLT_ROP, &fx), DDERR_NORASTEROPHW);
  EXPECT_EQ(primary->Blt(nullptr, nullptr, nullptr, DDBLT_ROP, &fx), DDERR_INVALIDPARAMS);
  DDBLTFX smallFx{};
  smallFx.dwSize = 28;
  EXPECT_EQ(off->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &smallFx), DDERR_INVALIDPARAMS);

  // A lock of a rectangle points at its first pixel.
  ASSERT_EQ(off->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  // The fill just done succeeded with the refused dwROP still in fx, because that field does not
  // count without DDBLT_ROP.
  ASSERT_EQ(off->Lock(&r, &l, 0, nullptr), DD_OK);
  static_cast<uint16_t*>(l.lpSurface)[0] = 0x1111;
  ASSERT_EQ(off->Unlock(nullptr), DD_OK);
  ASSERT_EQ(off->Lock(nullptr, &l, 0, nullptr), DD_OK);
  const auto* base = static_cast<const uint8_t*>(l.lpSurface);
  // The locked rectangle started at column 2 of row 1, so its first pixel is found one pitch down
  // and two pixels in. Pixel 0 of row 0 keeps the fill colour.
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(base + 1 * l.lPitch)[2], 0x1111);
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(base)[0], 0x07E0);
  ASSERT_EQ(off->Unlock(nullptr), DD_OK);

  off->Release();
  primary->Release();
  dd->Release();
}

TEST_F(DDrawTest, LostSurfacesFailUntilRestoredAndKeepTheirPixels) {
  DirectDraw* dd = nullptr;
  ASSERT_EQ(entry()(nullptr, &dd, nullptr), DD_OK);
  DDSURFACEDESC od = offscreenDesc(4, 4);
  DirectDrawSurface* a = nullptr;
  DirectDrawSurface* b = nullptr;
  ASSERT_EQ(dd->CreateSurface(&od, &a, nullptr), DD_OK);
  ASSERT_EQ(dd->CreateSurface(&od, &b, nullptr), DD_OK);
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0x1234;
  ASSERT_EQ(a->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  // Both surfaces are lost by this one call, so each needs its own Restore.
  ddrawLoseSurfaces();
  EXPECT_EQ(a->IsLost(), DDERR_SURFACELOST);
  DDSURFACEDESC l{};
  l.dwSize = sizeof l;
  EXPECT_EQ(a->Lock(nullptr, &l, 0, nullptr), DDERR_SURFACELOST);
  // The destination is restored first, so the failure of the next Blt can come only from the
  // source.
  EXPECT_EQ(b->Restore(), DD_OK);
  EXPECT_EQ(b->Blt(nullptr, a, nullptr, 0, nullptr), DDERR_SURFACELOST);  // the source is lost
  EXPECT_EQ(a->Restore(), DD_OK);
  EXPECT_EQ(a->IsLost(), DD_OK);
  ASSERT_EQ(b->Blt(nullptr, a, nullptr, 0, nullptr), DD_OK);
  ASSERT_EQ(b->Lock(nullptr, &l, 0, nullptr), DD_OK);
  // The last pixel of the first row still has the colour filled in before the loss.
  EXPECT_EQ(static_cast<uint16_t*>(l.lpSurface)[3], 0x1234);
  b->Unlock(nullptr);
  a->Release();
  b->Release();
  dd->Release();
}

TEST_F(DDrawTest, BltStretchesToTheDestinationRectangle) {
  DirectDraw* dd = nullptr;
  ASSERT_EQ(entry()(nullptr, &dd, nullptr), DD_OK);
  ASSERT_EQ(dd->SetCooperativeLevel(m_window, DDSCL_NORMAL), DD_OK);
  DDSURFACEDESC pd = primaryDesc();
  // Exactly half the screen in both directions, so each source pixel should cover a block of two
  // by two.
  DDSURFACEDESC hd = offscreenDesc(240, 320);
  DirectDrawSurface* primary = nullptr;
  DirectDrawSurface* half = nullptr;
  ASSERT_EQ(dd->CreateSurface(&pd, &primary, nullptr), DD_OK);
  ASSERT_EQ(dd->CreateSurface(&hd, &half, nullptr), DD_OK);
  DDSURFACEDESC l{};
  l.dwSize = sizeof l;
  ASSERT_EQ(half->Lock(nullptr, &l, 0, nullptr), DD_OK);
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 240; ++x)
      reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(l.lpSurface) + y * l.lPitch)[x] =
          uint16_t(x + y * 240);
  half->Unlock(nullptr);
  ASSERT_EQ(primary->Blt(nullptr, half, nullptr, DDBLT_WAITNOTBUSY, nullptr), DD_OK);
  std::vector<uint16_t> s = screenSnapshot();
  // Screen pixel (x, y) comes from source pixel (x / 2, y / 2). For (19, 23) that is 9 + 11 * 240
  // = 2649. Values past 65535 wrap the same way in the source and in the expectation.
  for (int y = 0; y < 640; y += 23)
    for (int x = 0; x < 480; x += 19) ASSERT_EQ(s[y * 480 + x], uint16_t(x / 2 + (y / 2) * 240));
  half->Release();
  primary->Release();
  dd->Release();
}

TEST_F(DDrawTest, FaultHooksFailEachStep) {
  DirectDrawCreateFn create = entry();
  // A pointer that is not null, so the check after the failed call proves that the function
  // cleared it.
  DirectDraw* dd = reinterpret_cast<DirectDraw*>(1);
  setDDrawFault(DDrawFault::Create);
  EXPECT_TRUE(FAILED(create(nullptr, &dd, nullptr)));
  EXPECT_EQ(dd, nullptr);
  setDDrawFault(DDrawFault::None);
  int guid;
  // A device identifier is not accepted; only null creates an object.
  EXPECT_EQ(create(&guid, &dd, nullptr), DDERR_INVALIDPARAMS);
  ASSERT_EQ(create(nullptr, &dd, nullptr), DD_OK);

  setDDrawFault(DDrawFault::CooperativeLevel);
  EXPECT_TRUE(FAILED(dd->SetCooperativeLevel(m_window, DDSCL_NORMAL)));
  setDDrawFault(DDrawFault::None);
  ASSERT_EQ(dd->SetCooperativeLevel(m_window, DDSCL_NORMAL), DD_OK);

  DDSURFACEDESC pd = primaryDesc();
  // Starts as a non-null pointer for the same reason as dd above.
  DirectDrawSurface* s = reinterpret_cast<DirectDrawSurface*>(1);
  setDDrawFault(DDrawFault::PrimarySurface);
  EXPECT_TRUE(FAILED(dd->CreateSurface(&pd, &s, nullptr)));
  EXPECT_EQ(s, nullptr);
  setDDrawFault(DDrawFault::None);
  DirectDrawSurface* primary = nullptr;
  ASSERT_EQ(dd->CreateSurface(&pd, &primary, nullptr), DD_OK);

  DDSURFACEDESC od = offscreenDesc(8, 8);
  setDDrawFault(DDrawFault::OffscreenSurface);
  EXPECT_TRUE(FAILED(dd->CreateSurface(&od, &s, nullptr)));
  setDDrawFault(DDrawFault::Lock);
  DDSURFACEDESC l{};
  l.dwSize = sizeof l;
  EXPECT_TRUE(FAILED(primary->Lock(nullptr, &l, 0, nullptr)));
  setDDrawFault(DDrawFault::None);
  // The failed Lock must leave the surface unlocked, or this one would return DDERR_SURFACEBUSY.
  EXPECT_EQ(primary->Lock(nullptr, &l, 0, nullptr), DD_OK);
  primary->Unlock(nullptr);
  primary->Release();
  dd->Release();
}

}  // namespace
