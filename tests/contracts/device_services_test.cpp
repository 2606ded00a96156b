// What the game relies on of the device APIs, one table per service: a new
// Display per request and setCurrent without notification, fonts cached
// per combination with the system font's height, opaque colours, the clip
// under a translation, the primitives' extents (drawRect one pixel wider
// and taller than fillRect), the anchors and the quarter turn of the
// rotated screen, images made from images (sides swapped for transforms 4
// to 7), RGB images with and without alpha, and record stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/vector.h"
#include "device/canvas.h"
#include "device/display.h"
#include "device/font.h"
#include "device/graphics.h"
#include "device/image.h"
#include "device/rms.h"
#include "host/host_fixture.h"
#include "platform/font.h"
#include "runtime/object_manager.h"

namespace {

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;
using Font = javax_microedition_lcdui_Font;
using Display = javax_microedition_lcdui_Display;
using RecordStore = javax_microedition_rms_RecordStore;

constexpr uint16_t kWhite = 0xFFFF;

// A canvas that counts the notifications it gets.
class CountingCanvas : public javax_microedition_lcdui_Canvas {
 public:
  void showNotify() override { ++m_shown; }
  void hideNotify() override { ++m_hidden; }
  int m_shown;
  int m_hidden;
};

class DeviceServicesTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    installPool();
  }
  // data.bar with the pool texts the record stores name their files by,
  // and the statics set-up.
  void installPool() {
    std::vector<std::string> pool(280);
    for (size_t i = 0; i < pool.size(); ++i) {
      pool[i] = std::to_string(i);
      pool[i].insert(pool[i].begin(), '#');
    }
    pool[1] = "";
    pool[118] = "Record store full";
    pool[119] = "\\";
    pool[120] = "rms_";
    pool[121] = ".dat";
    pool[122] = "Cannot write record store index";
    pool[123] = "_";
    writeArchive({poolEntry(pool)});
    start();
    log.clear();
  }

  // A w x h image, every pixel 0; painted with white through g.
  static Image* blank(jint w, jint h) { return Image::createImageWithSize(w, h); }
  static Graphics* white(Image* img) {
    Graphics* g = img->getGraphics();
    g->setColor(0xFFFFFF);
    return g;
  }
  static std::string art(Image* img) {
    std::string s;
    PixelView16 v = img->pixels16();
    for (jint y = 0; y < v.height; ++y) {
      for (jint x = 0; x < v.width; ++x) s += v.row(y)[x] == 0 ? '.' : v.row(y)[x] == kWhite ? '#' : '+';
      s += '/';
    }
    return s;
  }
  static IntArray* ints(std::initializer_list<uint32_t> values) {
    IntArray* a = IntArray::create(jint(values.size()));
    jint i = 0;
    for (uint32_t v : values) a->elements()[i++] = jint(v);
    return a;
  }
  static std::vector<uint32_t> argb(Image* img) {
    jint n = img->getWidth() * img->getHeight();
    IntArray* out = IntArray::create(n);
    img->getRGB(out, 0, img->getWidth(), 0, 0, img->getWidth(), img->getHeight());
    std::vector<uint32_t> v;
    for (jint i = 0; i < n; ++i) v.push_back(uint32_t(out->elements()[i]));
    return v;
  }
};

TEST_F(DeviceServicesTest, DisplayIsNewPerRequestAndSetCurrentNotifiesNothing) {
  Display* a = Display::getDisplay(nullptr);
  Display* b = Display::getDisplay(nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b) << "a new Display object on every call";
  EXPECT_EQ(a->classId(), kClass_javax_microedition_lcdui_Display);

  auto* canvas = newObject<CountingCanvas>(kClass_javax_microedition_lcdui_Canvas);
  ASSERT_NE(canvas, nullptr);
  a->setCurrent(canvas);
  EXPECT_EQ(app->m_currentDisplayable, canvas);
  // Any Display object reaches the same current displayable.
  b->setCurrent(canvas);
  EXPECT_EQ(app->m_currentDisplayable, canvas);
  EXPECT_EQ(canvas->m_shown, 0);
  EXPECT_EQ(canvas->m_hidden, 0);
  app->m_currentDisplayable = nullptr;
}

TEST_F(DeviceServicesTest, FontsAreCachedPerCombination) {
  plat::TEXTMETRICW tm{};
  ASSERT_TRUE(plat::GetTextMetricsW(plat::GetSystemFont(), &tm));
  struct Case {
    jint face, style, size;
  } cases[] = {{0, 1, 8}, {0, 0, 0}, {0, 1, 0}, {64, 1, 16}, {32, 2, 8}};
  std::vector<Font*> fonts;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.face) + "," + std::to_string(c.style) + "," + std::to_string(c.size));
    Font* f = Font::getFont(c.face, c.style, c.size);
    ASSERT_NE(f, nullptr);
    // The frame step asks once per frame: the same object every time.
    EXPECT_EQ(Font::getFont(c.face, c.style, c.size), f);
    EXPECT_EQ(f->getHeight(), tm.tmHeight) << "the system font's height";
    for (Font* other : fonts) EXPECT_NE(other, f) << "one font per combination";
    fonts.push_back(f);
  }
  // A collection keeps the cached fonts.
  app->m_objectManager->gc(4);
  EXPECT_EQ(Font::getFont(0, 1, 8), fonts[0]);
}

TEST_F(DeviceServicesTest, ColoursAreAlwaysOpaque) {
  Graphics* g = blank(2, 1)->getGraphics();
  struct Case {
    uint32_t given;
    uint32_t expected;
  } cases[] = {
      {0x123456, 0xFF123456}, {0x00ABCDEF, 0xFFABCDEF}, {0x80FFFFFF, 0xFFFFFFFF}, {0, 0xFF000000}, {0xFF00FF00, 0xFF00FF00},
  };
  for (const Case& c : cases) {
    g->setColor(jint(c.given));
    EXPECT_EQ(uint32_t(g->getColor()), c.expected) << std::hex << c.given;
  }
  g->setColorRGB(0x12, 0x34, 0x56);
  EXPECT_EQ(uint32_t(g->getColor()), 0xFF123456u);
  // A colour word without alpha still paints.
  Image* img = blank(2, 1);
  Graphics* h = img->getGraphics();
  h->setColor(0x00FFFFFF);
  h->fillRect(0, 0, 1, 1);
  EXPECT_EQ(art(img), "#./");
}

TEST_F(DeviceServicesTest, PrimitiveExtentsClipAndTranslation) {
  struct Case {
    const char* name;
    void (*paint)(Graphics*);
    const char* expected;  // 6 x 5 image, rows separated by '/'
  } cases[] = {
      {"fillRect covers w by h", [](Graphics* g) { g->fillRect(1, 1, 3, 2); },
       "....../.###../.###../....../....../"},
      {"drawRect covers w + 1 by h + 1", [](Graphics* g) { g->drawRect(1, 1, 3, 2); },
       "....../.####./.#..#./.####./....../"},
      {"drawRect of size 0 is one pixel", [](Graphics* g) { g->drawRect(2, 2, 0, 0); },
       "....../....../..#.../....../....../"},
      {"drawLine includes both ends", [](Graphics* g) { g->drawLine(0, 4, 5, 4); },
       "....../....../....../....../######/"},
      {"translate moves the origin", [](Graphics* g) { g->translate(2, 1), g->fillRect(0, 0, 2, 2); },
       "....../..##../..##../....../....../"},
      {"the clip is translated", [](Graphics* g) { g->translate(2, 1), g->setClip(1, 1, 2, 2), g->fillRect(-9, -9, 99, 99); },
       "....../....../...##./...##./....../"},
      {"the clip is limited to the image",
       [](Graphics* g) { g->translate(1, 0), g->setClip(3, 2, 50, 50), g->fillRect(-9, -9, 99, 99); },
       "....../....../....##/....##/....##/"},
      // Round rectangles cover w by h, unlike drawRect; an arc of 2 has no
      // rounding.
      {"drawRoundRect covers w by h", [](Graphics* g) { g->drawRoundRect(1, 1, 4, 3, 2, 50); },
       "....../.####./.#..#./.####./....../"},
      // Spans exclude their right end; the last row is empty.
      {"fillTriangle", [](Graphics* g) { g->fillTriangle(0, 0, 4, 0, 0, 4); },
       "####../###.../##..../#...../....../"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image* img = blank(6, 5);
    c.paint(white(img));
    EXPECT_EQ(art(img), c.expected);
  }
}

TEST_F(DeviceServicesTest, RoundRectanglesUseTheArcWidthOnly) {
  struct Case {
    const char* name;
    void (*paint)(Graphics*, jint arcHeight);
  } cases[] = {
      {"fillRoundRect", [](Graphics* g, jint ah) { g->fillRoundRect(1, 1, 14, 10, 6, ah); }},
      {"drawRoundRect", [](Graphics* g, jint ah) { g->drawRoundRect(1, 1, 14, 10, 6, ah); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image* same = blank(16, 12);
    c.paint(white(same), 6);
    // The corners are rounded: the corner pixel stays, the edge middle is set.
    EXPECT_EQ(same->pixels16().row(1)[1], 0);
    EXPECT_EQ(same->pixels16().row(1)[8], kWhite);
    for (jint ah : {0, 2, 40}) {
      Image* img = blank(16, 12);
      c.paint(white(img), ah);
      EXPECT_EQ(art(img), art(same)) << "arcHeight " << ah;
    }
  }
}

TEST_F(DeviceServicesTest, ImageAnchorsAndTheQuarterTurn) {
  // A 2 x 1 source: white, then grey.
  Image* src = blank(2, 1);
  src->pixels16().row(0)[0] = kWhite;
  src->pixels16().row(0)[1] = 0x1234;
  struct Case {
    const char* name;
    void (*paint)(Graphics*, Image*);
    const char* expected;  // 4 x 3
  } cases[] = {
      {"anchor 0 is the top left", [](Graphics* g, Image* s) { g->drawImage(s, 1, 1, 0); }, "..../.#+./..../"},
      {"anchor 20 is the top left", [](Graphics* g, Image* s) { g->drawImage(s, 1, 1, 20); }, "..../.#+./..../"},
      {"anchor 24 is the top right", [](Graphics* g, Image* s) { g->drawImage(s, 3, 0, 24); }, ".#+./..../..../"},
      {"transform 5 turns a quarter clockwise",
       [](Graphics* g, Image* s) { g->drawRegion(s, 0, 0, 2, 1, 5, 2, 0, 0); }, "..#./..+./..../"},
      {"transform 0 copies", [](Graphics* g, Image* s) { g->drawRegion(s, 0, 0, 2, 1, 0, 0, 2, 0); }, "..../..../#+../"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image* img = blank(4, 3);
    c.paint(img->getGraphics(), src);
    EXPECT_EQ(art(img), c.expected);
  }
}

TEST_F(DeviceServicesTest, ImagesFromImagesSwapSidesForTransforms4To7) {
  Image* src = blank(5, 4);
  white(src)->fillRect(0, 0, 1, 1);  // one marked corner
  for (jint t = 0; t < 8; ++t) {
    SCOPED_TRACE(t);
    Image* img = Image::createImageFromImage(src, 1, 0, 3, 2, t);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->getWidth(), t >= 4 ? 2 : 3);
    EXPECT_EQ(img->getHeight(), t >= 4 ? 3 : 2);
  }
  // The region drawn with the transform: the corner pixel of (0, 0, 2, 1)
  // turned a quarter ends at the top right... of a 1 x 2 image: the top.
  Image* turned = Image::createImageFromImage(src, 0, 0, 2, 1, 5);
  EXPECT_EQ(art(turned), "#/./");
  Image* copy = Image::createImageFromImage(src, 0, 0, 2, 1, 0);
  EXPECT_EQ(art(copy), "#./");
  // The new image is mutable: it has a Graphics that draws.
  white(copy)->fillRect(1, 0, 1, 1);
  EXPECT_EQ(art(copy), "##/");
  // From an image with transparency: an opaque image, the transparent
  // pixel black.
  Image* keyed = Image::createRGBImage(ints({0x00FF0000, 0xFFFFFFFF}), 2, 1, 1);
  Image* flat = Image::createImageFromImage(keyed, 0, 0, 2, 1, 0);
  EXPECT_EQ(argb(flat), (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF}));
}

TEST_F(DeviceServicesTest, RgbImagesWithAndWithoutAlpha) {
  // Transparent red, half green, opaque blue, opaque white.
  auto pixels = [] { return ints({0x00FF0000, 0x8000FF00, 0xFF0000FF, 0xFFFFFFFF}); };
  struct Case {
    const char* name;
    bool processAlpha;
    std::vector<uint32_t> alphas;  // getRGB's alpha bytes per pixel
    const char* painted;           // over a black image
  } cases[] = {
      // A partial alpha makes a 4-bit-per-channel image: its opaque white
      // widens to just below full white.
      {"processAlpha: alpha 0 transparent, partial kept", true, {0x00, 0x88, 0xFF, 0xFF}, ".+++/"},
      {"without processAlpha every pixel is opaque", false, {0xFF, 0xFF, 0xFF, 0xFF}, "+++#/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image* img = Image::createRGBImage(pixels(), 4, 1, jboolean(c.processAlpha));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->getWidth(), 4);
    EXPECT_EQ(img->getHeight(), 1);
    std::vector<uint32_t> got = argb(img);
    ASSERT_EQ(got.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      uint32_t a = got[i] >> 24;
      if (c.alphas[i] == 0x00 || c.alphas[i] == 0xFF) {
        EXPECT_EQ(a, c.alphas[i]) << i;
      } else {
        EXPECT_GT(a, 0u) << i;
        EXPECT_LT(a, 0xFFu) << i;
      }
    }
    EXPECT_EQ(got[3] & 0xFFFFFF, 0xFFFFFFu);
    Image* dst = blank(4, 1);
    dst->getGraphics()->drawImage(img, 0, 0, 0);
    EXPECT_EQ(art(dst), c.painted);
    if (c.processAlpha) {
      // Half green over black: some green, not all of it.
      uint16_t g = dst->pixels16().row(0)[1];
      EXPECT_GT(g & 0x07E0, 0);
      EXPECT_LT(g & 0x07E0, 0x07E0);
    }
  }
  // A new image with no drawing is all 0 (black, opaque when read).
  EXPECT_EQ(argb(blank(2, 1)), (std::vector<uint32_t>{0xFF000000, 0xFF000000}));
}

TEST_F(DeviceServicesTest, RecordStoresTheSaveAndMarkerRecordsUse) {
  auto bytes = [](const std::string& s) {
    ByteArray* b = ByteArray::create(jint(s.size()));
    for (size_t i = 0; i < s.size(); ++i) b->elements()[i] = jbyte(s[i]);
    return b;
  };
  auto textOf = [](ByteArray* b) {
    std::string s;
    for (jint i = 0; b && i < b->m_length; ++i) s += char(b->elements()[i]);
    return s;
  };
  // Opening a store that does not exist without creation raises.
  RecordStore* none = RecordStore::openRecordStore(str("save"), 0);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(takePending(), kClass_javax_microedition_rms_RecordStoreNotFoundException);

  RecordStore* s = RecordStore::openRecordStore(str("save"), 1);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(takePending(), -1);
  EXPECT_EQ(s->m_ids->size(), 0) << "an empty store lists no ids";
  struct Add {
    const char* data;
    jint offset, length;
    jint id;
    const char* stored;
  } adds[] = {{"progress-11", 0, 11, 1, "progress-11"}, {"xxmarker", 2, 6, 2, "marker"}};
  for (const Add& a : adds) {
    EXPECT_EQ(s->addRecord(bytes(a.data), a.offset, a.length), a.id) << a.data;
    EXPECT_EQ(takePending(), -1);
    EXPECT_EQ(textOf(s->getRecord(a.id)), a.stored);
  }
  EXPECT_EQ(s->m_ids->size(), 2);
  s->setRecord(1, bytes("..saved"), 2, 5);
  EXPECT_EQ(takePending(), -1);
  EXPECT_EQ(textOf(s->getRecord(1)), "saved");

  struct Bad {
    jint id;
  } bads[] = {{0}, {3}, {-1}};
  for (const Bad& b : bads) {
    EXPECT_EQ(s->getRecord(b.id), nullptr) << b.id;
    EXPECT_EQ(takePending(), kClass_javax_microedition_rms_InvalidRecordIDException) << "unknown id " << b.id;
  }
  s->closeRecordStore();
  EXPECT_EQ(takePending(), -1);

  // The index was written: a new runtime finds the store and its records.
  releaseStatics(app);
  clearPendingException();
  ApplicationImpl::getInstance()->destroyApplication();
  app = ApplicationImpl::getInstance()->createApplication();
  ASSERT_NE(app, nullptr);
  installPool();
  RecordStore* again = RecordStore::openRecordStore(str("save"), 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(takePending(), -1);
  EXPECT_EQ(again->m_ids->size(), 2);
  EXPECT_EQ(textOf(again->getRecord(1)), "saved");
  EXPECT_EQ(textOf(again->getRecord(2)), "marker");
  again->closeRecordStore();
  clearPendingException();
}

}  // namespace
