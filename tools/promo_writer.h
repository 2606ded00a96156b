// Writer of the promotion's data file for the content kit.
//
// Container (little-endian): u16 count (entries + 1), count u32 offsets
// relative to the data area (offset i + 1 ends entry i), then the data
// area. Inside entries: u16 values, blobs (u16 length + bytes), texts
// (latin-1 blobs), text lists (u16 count + texts), images (PNG blobs).
//
// Entries: 0 header (u16, data name, language codes, item names, three
// name lists, the alternate-layout flag, the layout tag); 1 the texts of
// every language (per language: u16 size of what follows, u16 n, n text
// bytes, u16 0, u16 text count, count - 1 u16 end offsets); 2 the
// font (glyph sheet PNG, u16 record bytes, u16 highest code, records of
// u16 code + a 4-byte row x, y, w, h, or with wide rows a 6-byte row u16
// x, u16 y, w, h); 3 the 14 common images; 4 item images; 5 the intro
// image then one per language; 6 and 7 the list images; 8 the link page
// image and the optional text image; 9 the alternate page image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using PromoBytes = std::vector<uint8_t>;

// Cursor-style builder of one entry's bytes.
class PromoEntryWriter {
 public:
  PromoEntryWriter& u16(uint32_t v);
  // Throws std::invalid_argument above 65535 bytes.
  PromoEntryWriter& blob(const PromoBytes& bytes);
  // Latin-1: each character's byte.
  PromoEntryWriter& text(const std::string& s);
  PromoEntryWriter& textList(const std::vector<std::string>& list);
  PromoEntryWriter& raw(const PromoBytes& bytes);
  const PromoBytes& bytes() const { return m_bytes; }

 private:
  PromoBytes m_bytes;
};

// The container over the entries' bytes.
PromoBytes writePromoContainer(const std::vector<PromoBytes>& entries);
// A container with the offsets given as they stand (for damaged files).
PromoBytes writePromoContainerRaw(const std::vector<uint32_t>& offsets, const PromoBytes& dataArea);

struct PromoHeader {
  std::string dataName = "promo";
  std::vector<std::string> languages = {"en"};
  std::vector<std::string> items;
  std::vector<std::string> list0, list1, list2;
  bool altLayout = false;
  std::string layoutTag;
};
PromoBytes writePromoHeader(const PromoHeader& h);

// Per language, its texts in index order; an empty text is an empty range.
PromoBytes writePromoTexts(const std::vector<std::vector<std::string>>& languages);

struct PromoGlyph {
  uint16_t code;
  uint16_t x, y;
  uint8_t width, height;
};
struct PromoFont {
  PromoBytes sheet;  // the PNG (palette-based for the recolouring)
  bool wideRows = false;
  uint16_t maxChar = 130;
  std::vector<PromoGlyph> glyphs;
};
// Throws std::invalid_argument for x or y above 255 in 4-byte rows.
PromoBytes writePromoFont(const PromoFont& f);

// Image blobs one after the other.
PromoBytes writePromoImages(const std::vector<PromoBytes>& pngs);

struct PromoSource {
  PromoHeader header;
  std::vector<std::vector<std::string>> texts;
  PromoFont font;
  std::vector<PromoBytes> commonImages;  // 14
  std::vector<PromoBytes> itemImages;
  std::vector<PromoBytes> introImages;   // the page's, then one per language
  std::vector<PromoBytes> list0Images, list1Images;
  std::vector<PromoBytes> linkImages;    // the page's, then the text image
  std::vector<PromoBytes> altImages;     // written only with the alternate layout
};
// The whole file (entries 0-8, and 9 with the alternate layout).
PromoBytes writePromo(const PromoSource& s);

// A glyph sheet for codes first..last: one cell of cellW x cellH per code in
// rows of perRow cells, glyph pixels palette index 1 on index 0; the glyphs
// come from draw(code, x, y) (true: a glyph pixel). palette[0] and
// palette[1] are the background and glyph colours.
struct PromoSheet {
  PromoBytes png;
  std::vector<PromoGlyph> glyphs;
};
PromoSheet makePromoSheet(uint16_t first, uint16_t last, uint8_t cellW, uint8_t cellH, uint16_t perRow,
                          const std::vector<uint32_t>& palette, bool (*draw)(uint16_t code, int x, int y));
