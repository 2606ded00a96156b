// Text conversions between the device's 16-bit wide text and UTF-8.
#include "platform/wintypes.h"

namespace plat {
namespace {

// Expects a code point up to 0x10FFFF that is not a surrogate; utf8Of filters those before
// calling. U+20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

std::string utf8Of(const char16_t* s, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t u = s[i];
    // The bound is tested before s[i + 1] is read, so a high surrogate in the last unit falls
    // through to U+FFFD.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      uint32_t lo = s[++i];
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

}  // namespace

size_t wideLength(const char16_t* text) {
  size_t n = 0;
  if (text) {
    while (text[n]) ++n;
  }
  return n;
}

size_t copyWide(char16_t* out, size_t capacity, const char16_t* text) {
  if (!out || capacity == 0) return 0;
  size_t n = 0;
  if (text) {
    // Keeps one unit free for the terminator: capacity 4 copies at most 3 units.
    while (text[n] && n + 1 < capacity) {
      out[n] = text[n];
      ++n;
    }
  }
  out[n] = 0;
  return n;
}

std::string toUtf8(const char16_t* text) { return utf8Of(text, wideLength(text)); }
// Goes by size(), so zero units inside the string are converted too.
std::string toUtf8(const std::u16string& text) { return utf8Of(text.data(), text.size()); }

std::u16string fromUtf8(const char* text) {
  std::u16string out;
  if (!text) return out;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s) {
    uint32_t cp;
    int extra;
    unsigned char c = *s;
    if (c < 0x80) {
      cp = c;
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      out += u'\uFFFD';
      ++s;
      continue;
    }
    ++s;
    bool ok = true;
    for (int i = 0; i < extra; ++i) {
      // The terminating zero fails this test as well, so a cut-off sequence never reads past the
      // end. The failing byte is not consumed; the outer loop decodes it afresh.
      if ((*s & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (*s & 0x3F);
      ++s;
    }
    // Smallest code point for each count of extra bytes, which rejects overlong forms: C0 80
    // decodes to 0, below 0x80.
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += u'\uFFFD';
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

}  // namespace plat
