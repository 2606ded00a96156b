// Basic types shared by the window, graphics and shell services of the
// layer: integers of fixed size, the message parameter pair, rectangles,
// colours and 16-bit wide text (UTF-16 code units, as the device uses).
#pragma once
#include <cstdint>
#include <string>

namespace plat {

using BOOL = int;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using ATOM = uint16_t;
using LANGID = uint16_t;
using HRESULT = int32_t;
using COLORREF = uint32_t;  // 0x00BBGGRR

// Message parameters: wide enough for a pointer, as on the device.
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

using WCHAR = char16_t;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;

// Opaque handle of a kernel-like object (message queues, power requests).
using HANDLE = void*;
using HINSTANCE = void*;

constexpr int MAX_PATH = 260;

struct POINT {
  LONG x;
  LONG y;
};

// Right and bottom are exclusive.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) { return uint8_t(c); }
constexpr uint8_t GetGValue(COLORREF c) { return uint8_t(c >> 8); }
constexpr uint8_t GetBValue(COLORREF c) { return uint8_t(c >> 16); }

constexpr WORD LOWORD(uintptr_t v) { return WORD(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return WORD((v >> 16) & 0xFFFF); }
// Packs two 16-bit values (x low, y high) as the stylus messages carry them.
constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return LPARAM(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16));
}
// The signed coordinates of a stylus message.
constexpr int GET_X_LPARAM(LPARAM lp) { return int(int16_t(LOWORD(uintptr_t(lp)))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return int(int16_t(HIWORD(uintptr_t(lp)))); }

// UTF-16 <-> UTF-8. Unpaired surrogates become U+FFFD; invalid UTF-8
// sequences become U+FFFD. A null pointer gives an empty string.
std::string toUtf8(const char16_t* text);
std::string toUtf8(const std::u16string& text);
std::u16string fromUtf8(const char* text);
// Units of a zero-terminated UTF-16 text (0 for null).
size_t wideLength(const char16_t* text);
// Copies text into out (capacity units, terminator included), cut to fit.
// Returns the number of units copied without the terminator.
size_t copyWide(char16_t* out, size_t capacity, const char16_t* text);

}  // namespace plat
