// The renderer: state, clip and translation, fills and both blend rules,
// lines with their clipping, rectangles, round rectangles, arcs, triangles,
// drawRegion with every transform, anchor and clip trim, the per-type copy
// loops, drawRGB, and the checks that keep bad arguments inside the source
// and the target. Targets have odd widths so that the stride's spare pixel
// is always there (and must stay untouched).
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics_fixture.h"
#include "platform/png.h"

namespace {

constexpr uint16_t kBack = 0x0001;
constexpr uint16_t kWhite = 0xFFFF;

// The placement table of drawRegion: where source offset (sx, sy) of a w x h
// region lands in the destination box.
void mapOffset(int t, int w, int h, int sx, int sy, int* ox, int* oy) {
  switch (t) {
    case 0: *ox = sx, *oy = sy; break;
    case 1: *ox = sx, *oy = h - 1 - sy; break;
    case 2: *ox = w - 1 - sx, *oy = sy; break;
    case 3: *ox = w - 1 - sx, *oy = h - 1 - sy; break;
    case 4: *ox = sy, *oy = sx; break;
    case 5: *ox = h - 1 - sy, *oy = sx; break;
    case 6: *ox = sy, *oy = w - 1 - sx; break;
    default: *ox = h - 1 - sy, *oy = w - 1 - sx; break;
  }
}

uint16_t sourceValue(int x, int y) { return uint16_t(0x1000 + x + y * 32); }

}  // namespace

// ------------------------------------------------------------------ state

TEST_F(GraphicsTest, NewGraphicsHasFullClipAndDrawsNothingUntilAColourIsSet) {
  Image* img = image(7, 5, kBack);
  Graphics* g = img->getGraphics();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->getColor(), 0);
  EXPECT_EQ(g->getClipX(), 0);
  EXPECT_EQ(g->getClipY(), 0);
  EXPECT_EQ(g->getClipWidth(), 7);
  EXPECT_EQ(g->getClipHeight(), 5);
  g->fillRect(0, 0, 7, 5);
  g->drawLine(0, 0, 6, 4);
  g->drawRect(1, 1, 3, 2);
  g->fillTriangle(0, 0, 6, 0, 3, 4);
  g->fillArc(0, 0, 6, 4, 0, 360);
  g->fillRoundRect(0, 0, 7, 5, 4, 4);
  EXPECT_EQ(art(img, kBack), join({".......", ".......", ".......", ".......", "......."}));
  g->setColor(0);
  EXPECT_EQ(uint32_t(g->getColor()), 0xFF000000u);
  g->fillRect(0, 0, 2, 1);
  EXPECT_EQ(px(img, 0, 0), 0);
  EXPECT_EQ(px(img, 1, 0), 0);
  EXPECT_EQ(px(img, 2, 0), kBack);
}

TEST_F(GraphicsTest, ColourWordsAndComponents) {
  Image* img = image(3, 3);
  Graphics* g = img->getGraphics();
  g->setColor(0x123456);
  EXPECT_EQ(uint32_t(g->getColor()), 0xFF123456u);
  EXPECT_EQ(g->getRedComponent(), 0x12);
  EXPECT_EQ(g->getGreenComponent(), 0x34);
  EXPECT_EQ(g->getBlueComponent(), 0x56);
  EXPECT_EQ(g->getDisplayColor(0x00ABCDEF), 0x00ABCDEF);
  g->setColor(int(0x80123456));  // the alpha byte is always forced
  EXPECT_EQ(uint32_t(g->getColor()), 0xFF123456u);
  g->setColorRGB(1, 2, 3);
  EXPECT_EQ(uint32_t(g->getColor()), 0xFF010203u);
  EXPECT_TRUE(log.lines().empty());
  struct Case {
    jint r, g, b;
    uint32_t colour;
    const char* message;
  } cases[] = {
      {256, 0, 0, 0xFF000000u, "setColor r"},  // red is masked
      {0, 256, 0, 0xFF010000u, "setColor g"},  // green is not: it reaches red
      {0, 0, -1, 0xFFFFFFFFu, "setColor b"},
  };
  for (const Case& c : cases) {
    log.clear();
    g->setColorRGB(c.r, c.g, c.b);
    EXPECT_EQ(uint32_t(g->getColor()), c.colour);
    EXPECT_TRUE(log.contains(c.message)) << c.message;
  }
}

TEST_F(GraphicsTest, ClipIsTranslatedBoundedByTheTargetAndIntersected) {
  Image* img = image(9, 7);
  Graphics* g = img->getGraphics();
  g->setClip(-3, 2, 20, 3);
  EXPECT_EQ(g->getClipX(), 0);
  EXPECT_EQ(g->getClipY(), 2);
  EXPECT_EQ(g->getClipWidth(), 9);
  EXPECT_EQ(g->getClipHeight(), 3);
  g->translate(2, 1);
  EXPECT_EQ(g->getTranslateX(), 2);
  EXPECT_EQ(g->getTranslateY(), 1);
  EXPECT_EQ(g->getClipX(), -2);
  EXPECT_EQ(g->getClipY(), 1);
  g->clipRect(1, 0, 3, 10);  // target x 3..5, y 1..10 -> y 2..4
  EXPECT_EQ(g->getClipX(), 1);
  EXPECT_EQ(g->getClipY(), 1);
  EXPECT_EQ(g->getClipWidth(), 3);
  EXPECT_EQ(g->getClipHeight(), 3);
  g->setColor(0xFFFFFF);
  g->fillRect(-10, -10, 100, 100);
  EXPECT_EQ(art(img), join({".........", ".........", "...###...", "...###...", "...###...", ".........",
                            "........."}));
  // A disjoint clipRect leaves an empty clip (negative width) that draws
  // nothing.
  g->clipRect(20, 0, 2, 2);
  EXPECT_LT(g->getClipWidth(), 0);
  fillAll(img, 0);
  g->fillRect(-10, -10, 100, 100);
  g->drawLine(0, 0, 5, 5);
  EXPECT_EQ(art(img).find('#'), std::string::npos);
}

// ------------------------------------------------------------------ fills

TEST_F(GraphicsTest, FillRectClipsAndIgnoresEmptySizes) {
  struct Case {
    jint x, y, w, h;
    const char* rows[3];
  } cases[] = {
      {1, 0, 3, 2, {".###.", ".###.", "....."}},
      {-2, -1, 4, 3, {"##...", "##...", "....."}},
      {3, 2, 10, 10, {".....", ".....", "...##"}},
      {0, 0, 0, 3, {".....", ".....", "....."}},
      {0, 0, 3, -1, {".....", ".....", "....."}},
      {-5, 0, 5, 3, {".....", ".....", "....."}},  // ends exactly at the clip
      {5, 0, 2, 3, {".....", ".....", "....."}},
      {0, 3, 2, 3, {".....", ".....", "....."}},
  };
  for (const Case& c : cases) {
    Image* img = image(5, 3);
    Graphics* g = img->getGraphics();
    g->setColor(0xFFFFFF);
    g->fillRect(c.x, c.y, c.w, c.h);
    EXPECT_EQ(art(img), join({c.rows[0], c.rows[1], c.rows[2]})) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    // The spare pixel of each row stays untouched.
    for (jint y = 0; y < 3; ++y) EXPECT_EQ(img->pixels16().row(y)[5], 0);
  }
}

TEST_F(GraphicsTest, FillRect16WordAndHalfWordPathsWriteTheSamePixels) {
  // 71 pixels wide: pitch 72 elements, so x = 0 is 4-byte aligned and
  // x = 1 is not; rows of 64 and more take the long-row fill.
  for (jint w : {1, 2, 3, 6, 8, 10, 16, 18, 63, 64, 66, 70}) {
    Image* a = image(71, 2, kBack);
    Image* b = image(71, 2, kBack);
    Graphics* ga = a->getGraphics();
    Graphics* gb = b->getGraphics();
    ga->setColor(0x00FF00);
    gb->setColor(0x00FF00);
    ga->fillRect(0, 0, w, 2);
    gb->fillRect(1, 0, w, 2);
    for (jint y = 0; y < 2; ++y) {
      for (jint x = 0; x < 71; ++x) {
        uint16_t expect = x < w ? 0x07E0 : kBack;
        EXPECT_EQ(px(a, x, y), expect) << "w " << w << " x " << x;
        EXPECT_EQ(px(b, x, y), x >= 1 && x <= w ? 0x07E0 : kBack) << "w " << w << " x " << x;
      }
    }
  }
  // Rows without a gap between them are filled as one run.
  Image* c = image(64, 4, kBack);
  Graphics* gc = c->getGraphics();
  gc->setColor(0xFF0000);
  gc->fillRect(0, 1, 64, 2);
  for (jint y = 0; y < 4; ++y)
    for (jint x = 0; x < 64; ++x) ASSERT_EQ(px(c, x, y), y == 1 || y == 2 ? 0xF800 : kBack) << x << "," << y;
  log.clear();
  uint16_t cell = kBack;
  FillRect16(&cell, 1, 0, 2, 0x1234);
  EXPECT_EQ(cell, kBack);
  EXPECT_TRUE(log.contains("FillRect16 h > 0"));
}

TEST_F(GraphicsTest, TranslucentColoursUseTheFillRuleForFillsAndTheLineRuleForLines) {
  Image* img = image(5, 3, kWhite);
  Graphics* g = img->getGraphics();
  // Alpha 0x40 white over white: the fill rule loses a step (its two
  // floors), the line rule keeps the pixel.
  g->m_colour = 0x40FFFFFF;
  g->fillRect(0, 0, 1, 1);
  g->drawLine(1, 0, 1, 0);
  EXPECT_EQ(px(img, 0, 0), rgb(30, 62, 30));
  EXPECT_EQ(px(img, 1, 0), kWhite);
  // Black at alpha 0x40 over white: the line rule floors the negative
  // step (31 - 7.75 -> 23, not 24).
  g->m_colour = 0x40000000;
  g->drawLine(0, 1, 0, 1);
  EXPECT_EQ(px(img, 0, 1), rgb(23, 47, 23));
  // Red at alpha 0x80 over black by the fill rule.
  fillAll(img, 0);
  g->m_colour = 0x80FF0000;
  g->fillRect(0, 2, 1, 1);
  EXPECT_EQ(px(img, 0, 2), rgb(15, 0, 0));
  // Blended rectangle outlines blend their corners twice.
  fillAll(img, kWhite);
  g->m_colour = 0x80000000;
  g->drawRect(0, 0, 2, 2);
  EXPECT_EQ(px(img, 1, 0), rgb(15, 31, 15));
  EXPECT_EQ(px(img, 0, 0), rgb(7, 15, 7));
  EXPECT_EQ(px(img, 1, 1), kWhite);
}

// ------------------------------------------------------------------ lines

TEST_F(GraphicsTest, LinesFollowBresenhamFromTheirFirstPoint) {
  struct Case {
    jint x1, y1, x2, y2;
    const char* rows[3];
  } cases[] = {
      {0, 0, 5, 2, {"##.....", "..##...", "....##."}},
      {5, 2, 0, 0, {"##.....", "..##...", "....##."}},
      {6, 0, 0, 0, {"#######", ".......", "......."}},
      {1, 0, 2, 2, {".#.....", "..#....", "..#...."}},
      {3, 1, 3, 1, {".......", "...#...", "......."}},
  };
  for (const Case& c : cases) {
    Image* img = image(7, 3);
    Graphics* g = img->getGraphics();
    g->setColor(0xFFFFFF);
    g->drawLine(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(art(img), join({c.rows[0], c.rows[1], c.rows[2]})) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
  }
}

TEST_F(GraphicsTest, LinesAreClippedOntoTheLastRowAndColumnInside) {
  Image* img = image(21, 21);
  Graphics* g = img->getGraphics();
  g->setColor(0xFFFFFF);
  g->setClip(0, 0, 10, 10);
  // From inside to far below: the crossing with row 10 is placed on row 9.
  g->drawLine(2, 2, 5, 1000000);
  for (jint y = 0; y < 21; ++y)
    for (jint x = 0; x < 21; ++x) EXPECT_EQ(px(img, x, y) != 0, x == 2 && y >= 2 && y <= 9) << x << "," << y;
  // From inside to far right ends on column 9.
  fillAll(img, 0);
  g->drawLine(3, 4, 2000000, 5);
  EXPECT_EQ(px(img, 9, 4), kWhite);
  EXPECT_EQ(px(img, 3, 4), kWhite);
  for (jint y = 0; y < 21; ++y) EXPECT_EQ(px(img, 10, y), 0);
  // Wholly above, and through extreme coordinates: nothing outside.
  fillAll(img, 0);
  g->drawLine(-5, -1, 30, -1);
  EXPECT_EQ(art(img).find('#'), std::string::npos);
  g->drawLine(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  g->translate(INT32_MAX, INT32_MAX);
  g->drawLine(INT32_MIN, 0, 0, INT32_MIN);
  for (jint y = 0; y < 21; ++y)
    for (jint x = 0; x < 21; ++x)
      if (x >= 10 || y >= 10) {
        EXPECT_EQ(px(img, x, y), 0) << x << "," << y;
      }
}

TEST_F(GraphicsTest, RectanglesCoverOneMorePixelEachWay) {
  Image* img = image(7, 5);
  Graphics* g = img->getGraphics();
  g->setColor(0xFFFFFF);
  g->drawRect(1, 1, 3, 2);
  g->drawRect(6, 4, 0, 0);
  EXPECT_EQ(art(img), join({".......", ".####..", ".#..#..", ".####..", "......#"}));
}

// ------------------------------------------------------ rounded rectangles

TEST_F(GraphicsTest, RoundRectanglesUseArcWidthOnly) {
  struct Case {
    jint x, y, w, h, arcW, arcH;
    std::vector<const char*> rows;
  } cases[] = {
      // arcWidth 2 gives radius 0: a w x h outline, one less than drawRect.
      {1, 1, 5, 4, 2, 50, {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."}},
      {0, 0, 9, 9, 6, 0,
       {".#######.", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#",
        ".#######."}},
  };
  for (const Case& c : cases) {
    Image* img = image(jint(std::string(c.rows[0]).size()), jint(c.rows.size()));
    Graphics* g = img->getGraphics();
    g->setColor(0xFFFFFF);
    g->drawRoundRect(c.x, c.y, c.w, c.h, c.arcW, c.arcH);
    std::string want;
    for (const char* r : c.rows) (want += r) += '\n';
    EXPECT_EQ(art(img), want) << c.arcW;
  }
}

TEST_F(GraphicsTest, FilledRoundRectanglesFillExactlyTheOutlinesRows) {
  // Radii up to half the shorter side (larger ones fold the corners over).
  for (jint arc : {0, 2, 5, 6, 10, 17}) {
    for (auto [w, h] : {std::pair{19, 15}, std::pair{15, 19}, std::pair{8, 8}}) {
      if ((std::max(arc - 2, 0) >> 1) * 2 > std::min(w, h)) continue;
      Image* outline = image(21, 21);
      Image* filled = image(21, 21);
      Graphics* go = outline->getGraphics();
      Graphics* gf = filled->getGraphics();
      go->setColor(0xFFFFFF);
      gf->setColor(0xFFFFFF);
      go->drawRoundRect(1, 1, w, h, arc, arc);
      gf->fillRoundRect(1, 1, w, h, arc, arc);
      for (jint y = 0; y < 21; ++y) {
        jint lo = 99, hi = -1;
        for (jint x = 0; x < 21; ++x)
          if (px(outline, x, y)) lo = std::min(lo, x), hi = std::max(hi, x);
        for (jint x = 0; x < 21; ++x)
          EXPECT_EQ(px(filled, x, y) != 0, x >= lo && x <= hi) << "arc " << arc << " " << w << "x" << h << " at " << x
                                                               << "," << y;
      }
    }
  }
}

// ------------------------------------------------------------------ arcs

TEST_F(GraphicsTest, ArcsDrawWholeQuadrantsOnly) {
  // rx = ry = 3: the midpoint steps give (0,3) (1,3) (2,2) (3,1) (3,0).
  const std::string ellipse = join({"..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.", "..###.."});
  const std::string upperLeft = join({"..##...", ".#.....", "#......", "#......", ".......", ".......", "......."});
  const std::string upperRight = join({"...##..", ".....#.", "......#", "......#", ".......", ".......", "......."});
  struct Case {
    jint start, arc;
    std::string want;
  } cases[] = {
      {0, 360, ellipse},  {45, 90, ""}, {90, 90, upperLeft}, {0, 90, upperRight},
      {0, 450, upperRight},  // the end 450 becomes 90
      {180, 270, ""},        // wraps past 360: none of its quadrants
      {721, 89, ""},         // the start 721 becomes 1
  };
  for (const Case& c : cases) {
    Image* img = image(7, 7);
    Graphics* g = img->getGraphics();
    g->setColor(0xFFFFFF);
    g->drawArc(0, 0, 6, 6, c.start, c.arc);
    std::string want = c.want.empty() ? join({".......", ".......", ".......", ".......", ".......", ".......",
                                              "......."})
                                      : c.want;
    EXPECT_EQ(art(img), want) << c.start << "+" << c.arc;
  }
  Image* img = image(7, 7);
  Graphics* g = img->getGraphics();
  g->setColor(0xFFFFFF);
  g->fillArc(0, 0, 6, 6, 0, 360);
  EXPECT_EQ(art(img), join({"..###..", ".#####.", "#######", "#######", "#######", ".#####.", "..###.."}));
}

TEST_F(GraphicsTest, LargeEllipsesStayOnTheirCurve) {
  // Radii of 182 and more overflowed 32-bit decisions.
  struct Case {
    jint w, h;
  } cases[] = {{400, 400}, {600, 380}, {366, 1000}};
  for (const Case& c : cases) {
    Image* img = image(1001, 1001);
    Graphics* g = img->getGraphics();
    g->setColor(0xFFFFFF);
    g->drawArc(0, 0, c.w, c.h, 0, 360);
    const double rx = c.w >> 1, ry = c.h >> 1;
    int count = 0;
    PixelView16 v = img->pixels16();
    for (jint y = 0; y < v.height; ++y) {
      for (jint x = 0; x < v.width; ++x) {
        if (!v.row(y)[x]) continue;
        ++count;
        const double dx = (x - rx) / rx, dy = (y - ry) / ry;
        // Within about a pixel of the ellipse.
        const double off = std::fabs(std::sqrt(dx * dx + dy * dy) - 1.0) * std::min(rx, ry);
        EXPECT_LT(off, 1.5) << c.w << "x" << c.h << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(px(img, jint(rx), 0), kWhite);
    EXPECT_EQ(px(img, 0, jint(ry)), kWhite);
    EXPECT_EQ(px(img, jint(2 * rx), jint(ry)), kWhite);
    EXPECT_EQ(px(img, jint(rx), jint(2 * ry)), kWhite);
    EXPECT_GT(count, int(2 * (rx + ry)));
  }
}

// -------------------------------------------------------------- triangles

TEST_F(GraphicsTest, TrianglesFillScanLinesWithoutTheirRightEnd) {
  struct Case {
    jint x1, y1, x2, y2, x3, y3;
    const char* rows[6];
  } cases[] = {
      {0, 0, 0, 4, 4, 4, {"......", "#.....", "##....", "###...", "####..", "......"}},
      // All on one row: from the first to the second sorted vertex.
      {1, 2, 5, 2, 3, 2, {"......", "......", ".####.", "......", "......", "......"}},
      {5, 2, 1, 2, 3, 2, {"......", "......", ".####.", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    Image* img = image(6, 6);
    Graphics* g = img->getGraphics();
    g->setColor(0xFFFFFF);
    g->fillTriangle(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
    std::string want;
    for (const char* r : c.rows) (want += r) += '\n';
    EXPECT_EQ(art(img), want);
  }
  // Rows far outside the clip are skipped, not walked.
  Image* img = image(9, 9);
  Graphics* g = img->getGraphics();
  g->setColor(0xFFFFFF);
  g->fillTriangle(4, -2000000000, -2000000000, 2000000000, 2000000000, 2000000000);
  EXPECT_EQ(px(img, 4, 4), kWhite);
}

// ------------------------------------------------------------- drawRegion

TEST_F(GraphicsTest, DrawRegionMapsEveryTransformUnderEveryClipTrim) {
  // A 17 x 25 source of distinct values; the region is 10 x 20 at (3, 2),
  // for each source pixel type (keyed sources with a key pixel in every
  // third place, ARGB4444 ones with alphas 0 to 15).
  auto value = [](jint type, int x, int y) -> uint16_t {
    if (type == Image::kKeyedRGB565 && (x + y) % 3 == 0) return Image::kColourKey;
    if (type == Image::kARGB4444) return uint16_t((x + 2 * y) % 16 << 12 | (x & 15) << 8 | (y & 15) << 4 | ((x + y) & 15));
    return sourceValue(x, y);
  };
  // What a source pixel leaves on the background.
  auto onBackground = [](jint type, uint16_t s) -> uint16_t {
    if (type == Image::kKeyedRGB565 && s == Image::kColourKey) return kBack;
    if (type != Image::kARGB4444) return s;
    const int w = (s >> 12) * 17;
    auto field = [w](int d, int v) { return d + (int((v - d) * w) >> 8); };
    return uint16_t(field(kBack >> 11, (s >> 8 & 15) << 1) << 11 | field(kBack >> 5 & 63, (s >> 4 & 15) << 2) << 5 |
                    field(kBack & 31, (s & 15) << 1));
  };
  const jint xs = 3, ys = 2, w = 10, h = 20;
  struct Trim {
    const char* name;
    jint cx, cy, cw, ch, tx, ty;
  } trims[] = {
      {"none", 0, 0, 41, 33, 0, 0},   {"left", 9, 0, 41, 33, 0, 0},   {"top", 0, 9, 41, 33, 0, 0},
      {"right", 0, 0, 12, 33, 0, 0},  {"bottom", 0, 0, 41, 11, 0, 0}, {"all", 7, 8, 6, 5, 0, 0},
      {"translated", 4, 4, 9, 9, 3, -2},
  };
  for (jint type : {Image::kRGB565, Image::kKeyedRGB565, Image::kARGB4444}) {
    Image* src = Image::allocate(17, 25, type);
    for (jint y = 0; y < 25; ++y)
      for (jint x = 0; x < 17; ++x) setPx(src, x, y, value(type, x, y));
    for (jint t = 0; t < 8; ++t) {
      for (const Trim& trim : trims) {
        Image* dst = image(41, 33, kBack);
        Graphics* g = dst->getGraphics();
        g->translate(trim.tx, trim.ty);
        g->setClip(trim.cx - trim.tx, trim.cy - trim.ty, trim.cw, trim.ch);
        const jint xd = 5, yd = 4;
        g->drawRegion(src, xs, ys, w, h, t, xd, yd, 0);
        std::vector<uint16_t> want(41 * 33, kBack);
        for (int sy = 0; sy < h; ++sy) {
          for (int sx = 0; sx < w; ++sx) {
            int ox, oy;
            mapOffset(t, w, h, sx, sy, &ox, &oy);
            int X = xd + trim.tx + ox, Y = yd + trim.ty + oy;
            if (X >= trim.cx && X < trim.cx + trim.cw && Y >= trim.cy && Y < trim.cy + trim.ch && X < 41 && Y < 33)
              want[size_t(Y) * 41 + X] = onBackground(type, value(type, xs + sx, ys + sy));
          }
        }
        int wrong = 0;
        for (jint y = 0; y < 33; ++y)
          for (jint x = 0; x < 41; ++x)
            if (px(dst, x, y) != want[size_t(y) * 41 + x] && wrong++ < 3)
              ADD_FAILURE() << "type " << type << " transform " << t << " trim " << trim.name << " at " << x << ","
                            << y;
        for (jint y = 0; y < 33; ++y) EXPECT_EQ(dst->pixels16().row(y)[41], kBack);
      }
    }
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(GraphicsTest, AnchorsPlaceTheTransformedBox) {
  Image* src = image(10, 20, 0x1234);
  struct Case {
    jint transform, anchor;
    jint left, top, boxW, boxH;
  } cases[] = {
      {5, kAnchorRight | kAnchorBottom, 30 - 20, 25 - 10, 20, 10},
      {0, kAnchorRight | kAnchorBottom, 30 - 10, 25 - 20, 10, 20},
      {0, 0, 30, 25, 10, 20},
      {0, kAnchorTop | kAnchorLeft | kAnchorBaseline, 30, 25, 10, 20},
      {4, kAnchorHCenter | kAnchorVCenter, 30 - 10, 25 - 5, 20, 10},
      {0, kAnchorHCenter | kAnchorRight, 30 - 5, 25, 10, 20},  // HCENTER wins
  };
  for (const Case& c : cases) {
    Image* dst = image(61, 51);
    Graphics* g = dst->getGraphics();
    g->drawRegion(src, 0, 0, 10, 20, c.transform, 30, 25, c.anchor);
    for (jint y = 0; y < 51; ++y)
      for (jint x = 0; x < 61; ++x) {
        bool inside = x >= c.left && x < c.left + c.boxW && y >= c.top && y < c.top + c.boxH;
        ASSERT_EQ(px(dst, x, y) != 0, inside) << "transform " << c.transform << " anchor " << c.anchor << " at " << x
                                              << "," << y;
      }
  }
  // HCENTER of an odd width uses an arithmetic shift.
  Image* odd = image(5, 1, 0x1234);
  Image* dst = image(11, 1);
  dst->getGraphics()->drawImage(odd, 5, 0, kAnchorHCenter);
  EXPECT_EQ(art(dst), "...#####...\n");
}

TEST_F(GraphicsTest, KeyedAndTranslucentSourcesAndOpaqueOnes) {
  Image* src = image(3, 1);
  setPx(src, 0, 0, 0xF81F);
  setPx(src, 1, 0, 0x1234);
  setPx(src, 2, 0, 0xF81F);
  src->m_pixelType = Image::kKeyedRGB565;
  Image* dst = image(5, 1, kBack);
  Graphics* g = dst->getGraphics();
  g->drawImage(src, 1, 0, 0);
  EXPECT_EQ(px(dst, 1, 0), kBack);
  EXPECT_EQ(px(dst, 2, 0), 0x1234);
  EXPECT_EQ(px(dst, 3, 0), kBack);
  // Type 0 copies the key colour like any other value.
  src->m_pixelType = Image::kRGB565;
  g->drawImage(src, 1, 0, 0);
  EXPECT_EQ(px(dst, 1, 0), 0xF81F);

  // ARGB4444: weight = alpha x 17, then the line rule, so an opaque
  // pixel can end a step short.
  Image* argb = Image::allocate(3, 1, Image::kARGB4444);
  setPx(argb, 0, 0, 0xF0F0);
  setPx(argb, 1, 0, 0x8F00);
  setPx(argb, 2, 0, 0x0FFF);
  Image* black = image(3, 1, 0);
  black->getGraphics()->drawImage(argb, 0, 0, 0);
  EXPECT_EQ(px(black, 0, 0), rgb(0, 59, 0));
  Image* white = image(3, 1, kWhite);
  white->getGraphics()->drawImage(argb, 0, 0, 0);
  EXPECT_EQ(px(white, 1, 0), rgb(30, 29, 14));
  EXPECT_EQ(px(white, 2, 0), kWhite);
}

TEST_F(GraphicsTest, DrawRegionSourceChecksLogAndStayInsideTheSource) {
  Image* src = image(6, 4);
  for (jint y = 0; y < 4; ++y)
    for (jint x = 0; x < 6; ++x) setPx(src, x, y, sourceValue(x, y));
  struct Case {
    jint xSrc, ySrc, w, h;
    const char* message;
  } cases[] = {
      {-2, 0, 5, 3, "drawRegion x_src"}, {3, 1, 5, 2, "drawRegion x_src"},
      {1, -3, 4, 5, "drawRegion y_src"}, {0, 2, 3, 9, "drawRegion y_src"},
      {-4, -4, 20, 20, "drawRegion x_src"},
  };
  for (const Case& c : cases) {
    log.clear();
    Image* dst = image(31, 31, kBack);
    dst->getGraphics()->drawRegion(src, c.xSrc, c.ySrc, c.w, c.h, 0, 10, 10, 0);
    EXPECT_TRUE(log.contains(c.message)) << c.message;
    // Exactly the region's pixels that exist in the source are drawn.
    for (jint y = 0; y < 31; ++y) {
      for (jint x = 0; x < 31; ++x) {
        jint sx = c.xSrc + x - 10, sy = c.ySrc + y - 10;
        bool inRegion = x >= 10 && x < 10 + c.w && y >= 10 && y < 10 + c.h;
        bool inSource = sx >= 0 && sx < 6 && sy >= 0 && sy < 4;
        ASSERT_EQ(px(dst, x, y), inRegion && inSource ? sourceValue(sx, sy) : kBack) << x << "," << y;
      }
    }
  }
  // A region beyond the source that the clip trims away is not checked.
  log.clear();
  Image* dst = image(9, 9, kBack);
  Graphics* g = dst->getGraphics();
  g->drawRegion(src, 4, 0, 5, 2, 0, 6, 0, 0);  // only source columns 4..6 land inside
  EXPECT_TRUE(log.contains("drawRegion x_src"));
  log.clear();
  g->drawRegion(src, 4, 0, 5, 2, 0, 7, 0, 0);  // columns 4, 5 only: inside the source
  EXPECT_TRUE(log.lines().empty());

  struct Refused {
    jint transform;
    Image* image;
    const char* message;
  } refused[] = {
      {8, src, "drawRegion transform"},
      {-1, src, "drawRegion transform"},
      {0, nullptr, "drawRegion pSrc"},
      {0, Image::allocate(4, 4, Image::kIndexed8), "m_pixelType"},
  };
  for (const Refused& r : refused) {
    log.clear();
    Image* d = image(9, 9, kBack);
    d->getGraphics()->drawRegion(r.image, 0, 0, 4, 4, r.transform, 0, 0, 0);
    EXPECT_TRUE(log.contains(r.message)) << r.message;
    EXPECT_EQ(art(d, kBack).find('#'), std::string::npos) << r.message;
  }
  // drawImage of null checks before it reads the image's size.
  log.clear();
  dst->getGraphics()->drawImage(nullptr, 0, 0, 0);
  EXPECT_TRUE(log.contains("drawRegion pSrc"));
}

TEST_F(GraphicsTest, DrawingAnImageOntoItselfStaysInside) {
  Image* img = image(5, 2);
  for (jint x = 0; x < 5; ++x) setPx(img, x, 0, uint16_t(x + 1));
  Graphics* g = img->getGraphics();
  g->drawRegion(img, 0, 0, 4, 1, 0, 1, 0, 0);  // an overlapping copy moves like memmove
  EXPECT_EQ(px(img, 0, 0), 1);
  EXPECT_EQ(px(img, 1, 0), 1);
  EXPECT_EQ(px(img, 2, 0), 2);
  EXPECT_EQ(px(img, 4, 0), 4);
  img->m_pixelType = Image::kKeyedRGB565;
  g->drawImage(img, -1, 1, 0);
  g->drawRegion(img, 0, 0, 5, 2, 3, 0, 0, 0);
  SUCCEED();  // the sanitizers watch the reads and writes
}

// ---------------------------------------------------------------- drawRGB

TEST_F(GraphicsTest, DrawRgbConvertsBlendsAndStoresArgb4444InArgbTargets) {
  IntArray* data = ints({0x00FF0000, 0x00123456, 0xFF00FF00, 0x80FFFFFF});
  Image* img = image(5, 2, kBack);
  Graphics* g = img->getGraphics();
  g->drawRGB(data, 0, 4, 0, 0, 4, 1, 0);
  EXPECT_EQ(px(img, 0, 0), 0xF800);  // alpha ignored: opaque red
  EXPECT_EQ(px(img, 1, 0), toRGB565(0x123456));
  fillAll(img, 0);
  g->drawRGB(data, 0, 4, 0, 0, 4, 1, 1);
  EXPECT_EQ(px(img, 0, 0), 0);       // alpha 0 leaves the pixel
  EXPECT_EQ(px(img, 2, 0), 0x07E0);  // alpha 0xFF copies
  EXPECT_EQ(px(img, 3, 0), rgb(15, 31, 15));  // 0x80 blends by the line rule

  Image* argb = Image::allocate(3, 1, Image::kARGB4444);
  Graphics* ga = Graphics::create(argb);
  IntArray* four = ints({0x12345678, 0xFFFFFFFF, 0x00000000});
  ga->drawRGB(four, 0, 3, 0, 0, 3, 1, 0);
  EXPECT_EQ(px(argb, 0, 0), 0x1357);
  EXPECT_EQ(px(argb, 1, 0), 0xFFFF);
  EXPECT_EQ(px(argb, 2, 0), 0x0000);
}

TEST_F(GraphicsTest, DrawRgbAddressesRowsByOffsetAndScanlength) {
  // 0 1 2 / 3 4 5 / 6 7 8 as blue levels.
  IntArray* grid = ints({0xFF000000, 0xFF000008, 0xFF000010, 0xFF000018, 0xFF000020, 0xFF000028, 0xFF000030,
                         0xFF000038, 0xFF000040});
  struct Case {
    jint offset, scan, x, y, w, h;
    std::vector<int> want;  // blue levels of the 3 x 3 target, -1 untouched
  } cases[] = {
      {1, 3, 0, 0, 2, 2, {1, 2, -1, 4, 5, -1, -1, -1, -1}},
      {6, -3, 0, 0, 3, 2, {6, 7, 8, 3, 4, 5, -1, -1, -1}},  // negative scanlength
      {0, 3, -1, 1, 3, 3, {-1, -1, -1, 1, 2, -1, 4, 5, -1}},  // clipped on the left
  };
  for (const Case& c : cases) {
    Image* img = image(3, 3, kBack);
    img->getGraphics()->drawRGB(grid, c.offset, c.scan, c.x, c.y, c.w, c.h, 0);
    for (jint i = 0; i < 9; ++i) {
      uint16_t want = c.want[size_t(i)] < 0 ? kBack : uint16_t(c.want[size_t(i)]);
      EXPECT_EQ(px(img, i % 3, i / 3), want) << "offset " << c.offset << " pixel " << i;
    }
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(GraphicsTest, DrawRgbRefusesIndicesOutsideItsArray) {
  IntArray* two = ints({0xFFFFFFFF, 0xFFFFFFFF});
  struct Case {
    jint offset, scan, x, y, w, h;
    bool drawn;
  } cases[] = {
      {0, 2, 0, 0, 2, 1, true},
      {-1, 3, -1, 0, 3, 1, true},  // the clipped column would be index -1, never read
      {0, 2, 0, 0, 2, 2, false},   // the second row is past the end
      {-1, 2, 0, 0, 2, 1, false},
      {1, 2, 0, 0, 2, 1, false},
      {0, 0x40000000, 0, 0, 1, 3, false},
  };
  for (const Case& c : cases) {
    log.clear();
    Image* img = image(3, 3, kBack);
    img->getGraphics()->drawRGB(two, c.offset, c.scan, c.x, c.y, c.w, c.h, 1);
    EXPECT_EQ(px(img, c.x < 0 ? 0 : 1, 0) == kWhite, c.drawn) << c.offset << " " << c.scan;
    EXPECT_EQ(log.contains("drawRGB length"), !c.drawn);
  }
  log.clear();
  Image* img = image(3, 3, kBack);
  img->getGraphics()->drawRGB(nullptr, 0, 1, 0, 0, 1, 1, 0);
  EXPECT_TRUE(log.contains("drawRGB rgbData"));
  EXPECT_EQ(px(img, 0, 0), kBack);
}

// ------------------------------------------------------------ the picture

// One frame with every primitive, written as a PNG when GFX_FRAME_PNG names
// a file (for looking at); its landmarks are checked in any case.
TEST_F(GraphicsTest, SceneOfEveryPrimitive) {
  Image* frame = image(161, 121, 0);
  Graphics* g = frame->getGraphics();
  g->setColor(0x202040);
  g->fillRect(0, 0, 161, 121);
  g->setColor(0xFF0000);
  g->drawRect(4, 4, 30, 20);
  g->setColor(0x00FF00);
  g->fillRoundRect(40, 4, 30, 21, 12, 12);
  g->setColor(0xFFFF00);
  g->drawRoundRect(76, 4, 30, 21, 12, 12);
  g->setColor(0x00FFFF);
  g->drawArc(112, 4, 40, 24, 0, 360);
  g->setColor(0xFF00FF);
  g->fillArc(4, 34, 30, 30, 90, 90);
  g->setColor(0xFFFFFF);
  g->fillTriangle(40, 64, 55, 34, 70, 64);
  for (int i = 0; i < 8; ++i) {
    g->setColor(0x808080 + i * 0x0F0F0F);
    g->drawLine(76 + i * 4, 34, 106, 64 - i * 4);
  }
  // The letter F (its top-left corner marked blue) under all eight
  // transforms, in boxes one pixel wider than the result.
  Image* glyph = image(6, 10, 0xF81F);
  Graphics* gg = glyph->getGraphics();
  gg->setColor(0xFF8000);
  gg->fillRect(0, 0, 2, 10);
  gg->fillRect(0, 0, 6, 2);
  gg->fillRect(0, 4, 4, 2);
  gg->setColor(0x0000FF);
  gg->fillRect(0, 0, 1, 1);
  glyph->detectColourKey();
  EXPECT_EQ(glyph->m_pixelType, Image::kKeyedRGB565);
  g->setColor(0xFFFFFF);
  for (jint t = 0; t < 8; ++t) {
    const jint bw = t < 4 ? 6 : 10, bh = t < 4 ? 10 : 6;
    g->drawRegion(glyph, 0, 0, 6, 10, t, 8 + t * 19, 80, 0);
    g->drawRect(8 + t * 19 - 1, 79, bw + 1, bh + 1);
  }
  // Transform 5 anchored RIGHT | BOTTOM at (150, 115): the 10 x 6 box
  // ends at (149, 114).
  g->drawRegion(glyph, 0, 0, 6, 10, 5, 150, 115, kAnchorRight | kAnchorBottom);

  EXPECT_EQ(px(frame, 4, 4), toRGB565(0xFF0000));
  EXPECT_EQ(px(frame, 55, 14), toRGB565(0x00FF00));
  EXPECT_EQ(px(frame, 8, 80), toRGB565(0x0000FF));       // transform 0: the mark stays top-left
  EXPECT_EQ(px(frame, 27, 89), toRGB565(0x0000FF));      // transform 1: bottom-left of 6 x 10
  EXPECT_EQ(px(frame, 8 + 5 * 19 + 9, 80), toRGB565(0x0000FF));  // transform 5: top-right of 10 x 6
  EXPECT_EQ(px(frame, 149, 109), toRGB565(0x0000FF));    // the anchored copy's top-right
  EXPECT_EQ(px(frame, 149, 114), toRGB565(0xFF8000));
  EXPECT_EQ(px(frame, 150, 114), toRGB565(0x202040));
  EXPECT_EQ(px(frame, 149, 115), toRGB565(0x202040));

  if (const char* path = std::getenv("GFX_FRAME_PNG")) {
    // Four times enlarged, so that single pixels can be seen.
    constexpr jint kScale = 4;
    PixelView16 v = frame->pixels16();
    std::vector<uint8_t> rgbBytes;
    for (jint y = 0; y < v.height * kScale; ++y)
      for (jint x = 0; x < v.width * kScale; ++x) {
        uint16_t p = v.row(y / kScale)[x / kScale];
        rgbBytes.push_back(uint8_t((p >> 11) << 3));
        rgbBytes.push_back(uint8_t(((p >> 5) & 0x3F) << 2));
        rgbBytes.push_back(uint8_t((p & 0x1F) << 3));
      }
    EXPECT_TRUE(plat::writeRgbPng(path, uint32_t(v.width * kScale), uint32_t(v.height * kScale), rgbBytes.data()));
  }
}
