// The display back-ends. Everything the program draws goes into one
// 480 x 640 RGB565 back buffer (rows top to bottom); a back-end owns that
// buffer and copies it, stretched, to the physical screen.
//
// DisplayDeviceGDI keeps the buffer in a DIB section and presents with
// StretchBlt (COLORONCOLOR, or HALFTONE with smoothing). DisplayDeviceDDraw
// keeps it in a DirectDraw off-screen surface in the primary surface's
// pixel format and presents with a stretching blit; the screen image needs
// RGB565, so it only fits a primary surface of that format.
//
// Life: constructed -> Open (1: usable; 0: half open, only Close and the
// destructor are safe) -> GetBuffer, Present per frame -> Close. The buffer
// stays valid from Open to Close. Open, Close and the destructor run on the
// UI thread; Present and the getters on the thread that paints.
#pragma once
#include "platform/ddraw.h"
#include "platform/gdi.h"
#include "platform/window.h"

constexpr int kVirtualScreenWidth = 480;
constexpr int kVirtualScreenHeight = 640;

class DisplayDevice {
 public:
  DisplayDevice(int screenWidth, int screenHeight, int bufferWidth, int bufferHeight);
  virtual ~DisplayDevice();
  DisplayDevice(const DisplayDevice&) = delete;
  DisplayDevice& operator=(const DisplayDevice&) = delete;

  // Prepares the back buffer and the output to the window; 1 on success.
  virtual int Open(plat::HWND window) = 0;
  // Releases everything Open acquired.
  virtual void Close() = 0;
  virtual int SetNormalMode() = 0;
  virtual int SetFullScreenMode() = 0;
  virtual void DisableSmoothing() = 0;
  virtual void EnableSmoothing() = 0;
  // The physical screen.
  virtual int GetScreenWidth() = 0;
  virtual int GetScreenHeight() = 0;
  virtual int GetBitsPerPixel() = 0;
  virtual int GetPixelPitch() = 0;   // bytes from one screen pixel to the next
  virtual int GetScreenPitch() = 0;  // bytes per screen row
  virtual int GetBufferPitch() = 0;  // bytes per back-buffer row
  virtual int LockBuffer() = 0;
  virtual int UnlockBuffer() = 0;
  virtual int GetBufferWidth() = 0;
  virtual int GetBufferHeight() = 0;
  virtual void* GetBuffer() = 0;
  // Copies the back buffer to the screen; 1 when it was copied.
  virtual int Present() = 0;

 protected:
  plat::HWND m_window;
  int m_bitsPerPixel;
  int m_screenWidth;
  int m_screenHeight;
  int m_pixelPitch;
  int m_screenPitch;
  int m_bufferPitch;
  int m_bufferWidth;
  int m_bufferHeight;
};

class DisplayDeviceGDI : public DisplayDevice {
 public:
  DisplayDeviceGDI(int screenWidth, int screenHeight, int bufferWidth, int bufferHeight);
  ~DisplayDeviceGDI() override;

  int Open(plat::HWND window) override;
  void Close() override;
  int SetNormalMode() override { return 1; }
  int SetFullScreenMode() override { return 1; }
  void DisableSmoothing() override { m_stretchMode = plat::COLORONCOLOR; }
  void EnableSmoothing() override { m_stretchMode = plat::HALFTONE; }
  int GetScreenWidth() override { return m_screenWidth; }
  int GetScreenHeight() override { return m_screenHeight; }
  int GetBitsPerPixel() override { return m_bitsPerPixel; }
  int GetPixelPitch() override { return m_pixelPitch; }
  int GetScreenPitch() override { return m_screenPitch; }
  int GetBufferPitch() override { return m_bufferPitch; }
  int LockBuffer() override { return 1; }
  int UnlockBuffer() override { return 1; }
  int GetBufferWidth() override { return m_bufferWidth; }
  int GetBufferHeight() override { return m_bufferHeight; }
  void* GetBuffer() override { return m_bitmap.bmBits; }
  int Present() override;

  int stretchMode() const { return m_stretchMode; }

 private:
  int m_stretchMode;
  plat::HBITMAP m_dibSection;
  plat::BITMAP m_bitmap;
  plat::HDC m_windowDc;
  plat::HDC m_memoryDc;
};

class DisplayDeviceDDraw : public DisplayDevice {
 public:
  DisplayDeviceDDraw(int screenWidth, int screenHeight, int bufferWidth, int bufferHeight);
  ~DisplayDeviceDDraw() override;

  int Open(plat::HWND window) override;
  void Close() override;
  int SetNormalMode() override;
  int SetFullScreenMode() override;
  // DirectDraw stretches without smoothing either way.
  void DisableSmoothing() override { m_rop = plat::DD_SRCCOPY; }
  void EnableSmoothing() override { m_rop = plat::DD_SRCCOPY; }
  int GetScreenWidth() override;
  int GetScreenHeight() override;
  int GetBitsPerPixel() override;
  int GetPixelPitch() override;
  int GetScreenPitch() override;
  int GetBufferPitch() override;
  int LockBuffer() override;
  int UnlockBuffer() override;
  int GetBufferWidth() override { return m_bufferWidth; }
  int GetBufferHeight() override { return m_bufferHeight; }
  void* GetBuffer() override;
  int Present() override;

 private:
  void releaseAll();
  // A lost surface is restored and locked once to refresh what its
  // description says.
  void refreshPrimary();
  void refreshBack();
  void readPrimary(const plat::DDSURFACEDESC& desc);

  plat::DWORD m_rop;
  plat::HMODULE m_library;
  plat::DirectDrawCreateFn m_directDrawCreate;
  plat::DirectDraw* m_ddraw;
  plat::DDSURFACEDESC m_primaryDesc;
  plat::DirectDrawSurface* m_primary;
  plat::DDSURFACEDESC m_backDesc;
  plat::DirectDrawSurface* m_back;
  plat::DDBLTFX m_bltFx;
  plat::DWORD m_bltFlags;
};
