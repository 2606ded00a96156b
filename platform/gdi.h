// Device contexts and bitmaps: 16-bit RGB565 DIB sections, stretching blits
// and rectangle fills.
//
// A window DC (GetDC) draws on the device screen (video.h); every StretchBlt
// or FillRect on it presents: the screen keeps the result (for frame
// capture) and the desktop window shows it at the next message pump. A
// memory DC (CreateCompatibleDC) draws on the bitmap selected into it.
// Every function may be called from any thread.
#pragma once
#include "platform/window.h"
#include "platform/wintypes.h"

namespace plat {

struct GdiObject;  // opaque: bitmaps, brushes
struct DeviceContext;  // opaque
using HGDIOBJ = GdiObject*;
using HBITMAP = GdiObject*;
using HBRUSH = GdiObject*;
using HDC = DeviceContext*;

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD SRCCOPY = 0x00CC0020;

// Stretch modes (SetStretchBltMode). COLORONCOLOR (and the two older modes
// 1 and 2) picks the nearest source pixel; HALFTONE averages the source
// pixels that fall on a destination pixel.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 5;

// Background modes (SetBkMode), kept for text drawing.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Stock objects (GetStockObject).
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int SYSTEM_FONT = 13;  // the one font; every DC starts with it

// DrawTextW format flags.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;

struct BITMAPINFOHEADER {
  DWORD biSize;  // sizeof(BITMAPINFOHEADER), 40
  LONG biWidth;
  LONG biHeight;  // negative: rows top to bottom (the only kind supported)
  WORD biPlanes;  // 1
  WORD biBitCount;  // 16
  DWORD biCompression;  // BI_BITFIELDS
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

// The header followed by the three colour masks (red, green, blue).
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  DWORD bmiColors[3];
};

// A description of a bitmap's pixels (filled by the caller).
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};

// hwnd null: the whole screen. Each call makes a DC that ReleaseDC frees.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
// A memory DC; its first bitmap is a 1 x 1 placeholder.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);

// A 16-bit RGB565 top-down bitmap (biHeight < 0, BI_BITFIELDS with the
// masks 0xF800, 0x07E0, 0x001F). Rows are biWidth * 2 bytes rounded up to
// a multiple of 4; the pixels start zeroed, live in the low region
// (region.h) and stay at *bits until DeleteObject. Any other format, a
// section handle or a size beyond 16384 x 16384 gives null.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                         HANDLE section, DWORD offset);
// A bitmap into a memory DC (returns the previous bitmap), or a brush or
// the font into any DC (returns the previous brush or font). Null on a
// mismatch.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// FALSE for a stock object or for a bitmap still selected into a DC.
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int which);

// Returns the previous mode, 0 for an unknown mode.
int SetStretchBltMode(HDC hdc, int mode);
// SRCCOPY only. The destination is clipped to its surface; the source
// rectangle must lie inside the source surface. Widths and heights must be
// positive (no mirroring). Uses the destination DC's stretch mode.
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy,
                int sw, int sh, DWORD rop);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
// Text attributes of the DC; return the previous value.
COLORREF SetTextColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);
COLORREF SetBkColor(HDC hdc, COLORREF color);

// Text. The glyphs come from the text rasteriser that the font code
// installs; DrawTextW hands it the DC's surface, colours and background
// mode with the text (count -1: up to the terminator) and the rectangle in
// the surface's coordinates. It answers the height of the text drawn (0
// when nothing was drawn) and, for DT_CALCRECT, sets the rectangle and
// draws nothing. Without a rasteriser DrawTextW draws nothing and answers
// 0. Drawing on a window DC presents, like FillRect.
struct TextTarget {
  uint16_t* pixels;  // RGB565, rows pitch bytes apart
  int width;
  int height;
  int pitch;
  COLORREF textColor;
  COLORREF bkColor;
  int bkMode;  // TRANSPARENT or OPAQUE
};
using TextRasterizer = int (*)(const TextTarget& target, const char16_t* text, int count,
                               RECT* rect, UINT format, void* context);
// Null removes it. Called with the GDI lock held; it must not call GDI.
void setTextRasterizer(TextRasterizer rasterizer, void* context);
int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format);

// RGB565 of a colour (top 5, 6 and 5 bits) and back (bits repeated into the
// low bits, so 0x1F becomes 0xFF).
constexpr uint16_t rgb565(COLORREF c) {
  return uint16_t(((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) | (GetBValue(c) >> 3));
}
constexpr uint8_t red565(uint16_t p) { return uint8_t(((p >> 11) << 3) | (p >> 13)); }
constexpr uint8_t green565(uint16_t p) {
  return uint8_t((((p >> 5) & 0x3F) << 2) | (((p >> 5) & 0x3F) >> 4));
}
constexpr uint8_t blue565(uint16_t p) { return uint8_t(((p & 0x1F) << 3) | ((p & 0x1F) >> 2)); }

// Live DCs and non-stock objects (for leak checks in tests).
int gdiLiveObjects();

}  // namespace plat
