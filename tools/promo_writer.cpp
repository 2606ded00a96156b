/*
 * Serialises the parts of a PromoSource into byte vectors and joins them into one container. Each
 * part goes through a PromoEntryWriter, whose calls append in sequence and return the writer, so
 * the order of a chain is the byte order in the file. writePromo builds the entries in index order
 * and writePromoContainer puts the offset table in front of them. makePromoSheet stands apart: it
 * draws a glyph sheet and the matching metrics, which a caller can place in a PromoFont.
 */
#include "tools/promo_writer.h"

#include <stdexcept>

#include "tools/png_writer.h"

// Appends the low 16 bits of v, low byte first, and drops higher bits silently, so callers keep
// values in range or split them.
PromoEntryWriter& PromoEntryWriter::u16(uint32_t v) {
  m_bytes.push_back(uint8_t(v));
  m_bytes.push_back(uint8_t(v >> 8));
  return *this;
}

PromoEntryWriter& PromoEntryWriter::blob(const PromoBytes& bytes) {
  // The length goes into one u16, so a longer blob would get a wrapped length and a reader would
  // lose its place.
  if (bytes.size() > 0xFFFF) throw std::invalid_argument("promo: a blob holds at most 65535 bytes");
  u16(uint32_t(bytes.size()));
  return raw(bytes);
}

PromoEntryWriter& PromoEntryWriter::text(const std::string& s) { return blob(PromoBytes(s.begin(), s.end())); }

PromoEntryWriter& PromoEntryWriter::textList(const std::vector<std::string>& list) {
  u16(uint32_t(list.size()));
  for (const std::string& s : list) text(s);
  return *this;
}

PromoEntryWriter& PromoEntryWriter::raw(const PromoBytes& bytes) {
  m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  return *this;
}

PromoBytes writePromoContainerRaw(const std::vector<uint32_t>& offsets, const PromoBytes& dataArea) {
  if (offsets.size() > 0xFFFF) throw std::invalid_argument("promo: too many entries");
  PromoEntryWriter w;
  w.u16(uint32_t(offsets.size()));
  // Two u16 calls, low half first, form one little-endian u32: 0x00012345 becomes 45 23 01 00.
  for (uint32_t o : offsets) w.u16(o & 0xFFFF).u16(o >> 16);
  w.raw(dataArea);
  return w.bytes();
}

PromoBytes writePromoContainer(const std::vector<PromoBytes>& entries) {
  std::vector<uint32_t> offsets;
  PromoBytes data;
  for (const PromoBytes& e : entries) {
    // The offset is taken before the entry is appended, so it marks the start. Entries of 3 and 5
    // bytes give offsets 0 and 3, and the closing offset 8 ends the last one. An empty entry
    // repeats the offset of its successor.
    offsets.push_back(uint32_t(data.size()));
    data.insert(data.end(), e.begin(), e.end());
  }
  offsets.push_back(uint32_t(data.size()));
  return writePromoContainerRaw(offsets, data);
}

PromoBytes writePromoHeader(const PromoHeader& h) {
  PromoEntryWriter w;
  w.u16(0).text(h.dataName).textList(h.languages).textList(h.items);
  w.textList(h.list0).textList(h.list1).textList(h.list2);
  w.u16(h.altLayout ? 1 : 0).text(h.layoutTag);
  return w.bytes();
}

PromoBytes writePromoTexts(const std::vector<std::vector<std::string>>& languages) {
  PromoEntryWriter w;
  for (const auto& texts : languages) {
    PromoBytes bytes;
    std::vector<uint32_t> ends;
    for (const std::string& t : texts) {
      bytes.insert(bytes.end(), t.begin(), t.end());
      ends.push_back(uint32_t(bytes.size()));
    }
    PromoEntryWriter block;
    block.blob(bytes).u16(0).u16(uint32_t(texts.size()));
    // The last end is left out because it equals the blob's length. Texts of 2, 0 and 3 bytes have
    // ends 2, 2 and 5, and only 2 and 2 are written. Comparing i + 1 keeps an empty list from
    // wrapping below zero.
    for (size_t i = 0; i + 1 < ends.size(); ++i) block.u16(ends[i]);
    // The size word (which the block's reader takes as the block's first
    // field) counts the bytes after it.
    w.u16(uint32_t(block.bytes().size())).raw(block.bytes());
  }
  return w.bytes();
}

PromoBytes writePromoFont(const PromoFont& f) {
  // Records are collected apart from the entry because their total size is written ahead of them.
  PromoEntryWriter records;
  for (const PromoGlyph& g : f.glyphs) {
    records.u16(g.code);
    if (f.wideRows) {
      records.u16(g.x).u16(g.y);
    } else {
      if (g.x > 255 || g.y > 255) throw std::invalid_argument("promo: 4-byte metric rows hold x and y up to 255");
      records.raw({uint8_t(g.x), uint8_t(g.y)});
    }
    records.raw({g.width, g.height});
  }
  PromoEntryWriter w;
  w.blob(f.sheet).u16(uint32_t(records.bytes().size())).u16(f.maxChar).raw(records.bytes());
  return w.bytes();
}

PromoBytes writePromoImages(const std::vector<PromoBytes>& pngs) {
  PromoEntryWriter w;
  for (const PromoBytes& p : pngs) w.blob(p);
  return w.bytes();
}

PromoBytes writePromo(const PromoSource& s) {
  std::vector<PromoBytes> entries = {
      writePromoHeader(s.header),       writePromoTexts(s.texts),          writePromoFont(s.font),
      writePromoImages(s.commonImages), writePromoImages(s.itemImages),    writePromoImages(s.introImages),
      writePromoImages(s.list0Images),  writePromoImages(s.list1Images),   writePromoImages(s.linkImages),
  };
  // The alternate images go last so that entries 0 to 8 keep their indices with or without them.
  if (s.header.altLayout) entries.push_back(writePromoImages(s.altImages));
  return writePromoContainer(entries);
}

PromoSheet makePromoSheet(uint16_t first, uint16_t last, uint8_t cellW, uint8_t cellH, uint16_t perRow,
                          const std::vector<uint32_t>& palette, bool (*draw)(uint16_t code, int x, int y)) {
  if (last < first || cellW == 0 || cellH == 0 || perRow == 0)
    throw std::invalid_argument("promo: an empty glyph sheet");
  const uint32_t count = uint32_t(last - first + 1);
  // Rounds up so a partly filled last row still gets its height: 99 codes at 16 per row need (99 +
  // 15) / 16 = 7 rows.
  const uint32_t rows = (count + perRow - 1) / perRow;
  const uint32_t width = uint32_t(perRow) * cellW;
  const uint32_t height = rows * cellH;
  std::vector<uint8_t> indices(size_t(width) * height, 0);
  PromoSheet sheet;
  // Counting cells instead of codes lets the loop end even when last is 65535. With 16 cells of 8
  // x 10 per row, cell 20 sits in column 4 of row 1, at x 32 and y 10. A null draw leaves the
  // sheet blank but still yields the metrics.
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t code = uint16_t(first + i);
    const uint32_t cx = (i % perRow) * cellW;
    const uint32_t cy = (i / perRow) * cellH;
    for (int y = 0; y < cellH; ++y)
      for (int x = 0; x < cellW; ++x)
        if (draw && draw(code, x, y)) indices[(cy + uint32_t(y)) * width + cx + uint32_t(x)] = 1;
    sheet.glyphs.push_back({code, uint16_t(cx), uint16_t(cy), cellW, cellH});
  }
  sheet.png = writePalettePng(width, height, palette, indices);
  return sheet;
}
