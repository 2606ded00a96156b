// The content kit's PNG, sound and font writers, each read back through
// the program's own decoders: PNG through Image::createImageFromBytes,
// WAV and MIDI through the media players, fonts through the sprite loader
// and the sprite text.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "classlib/io_stream.h"
#include "device/graphics.h"
#include "device/image.h"
#include "device/media.h"
#include "device/media_wave.h"
#include "gamelib/sprite_fixture.h"
#include "platform/audio.h"
#include "tools/font_builder.h"
#include "tools/png_writer.h"
#include "tools/sound_writer.h"

namespace {

using Image = javax_microedition_lcdui_Image;

class KitWritersTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    startRuntime();
  }
  // Copies the whole image row by row, with a scan length of w. The signed elements are read as
  // uint32_t so that they compare directly with literals such as 0xFFFF0000.
  static std::vector<uint32_t> pixelsOf(Image* image) {
    const jint w = image->getWidth(), h = image->getHeight();
    IntArray* rgb = IntArray::create(w * h);
    image->getRGB(rgb, 0, w, 0, 0, w, h);
    return std::vector<uint32_t>(reinterpret_cast<uint32_t*>(rgb->elements()),
                                 reinterpret_cast<uint32_t*>(rgb->elements()) + w * h);
  }
};

TEST_F(KitWritersTest, PngPixelsComeBackThroughTheImageDecoder) {
  // Opaque pictures are stored as RGB; any alpha below 255 makes RGBA.
  // Images hold RGB565, so the colours are full or empty channels.
  const std::vector<uint32_t> opaque = {0xFFFFFF00, 0xFFFF0000, 0xFF00FF00, 0xFFFFFFFF, 0xFF000000, 0xFF0000FF};
  for (bool withAlpha : {false, true}) {
    SCOPED_TRACE(withAlpha ? "RGBA" : "RGB");
    std::vector<uint32_t> pixels = opaque;
    // Only the black pixel becomes transparent; one such pixel is enough to make the writer choose
    // RGBA for the whole picture.
    if (withAlpha) pixels[4] = 0x00000000;
    const std::vector<uint8_t> png = writePng(3, 2, pixels);
    ASSERT_GT(png.size(), 8u);
    // The 8-byte signature, the chunk's length and type (4 each), and the width and height (4
    // each) fill bytes 0 to 23. Byte 24 is the bit depth and byte 25 the colour type: 2 for RGB, 6
    // for RGBA.
    EXPECT_EQ(png[25], withAlpha ? 6 : 2) << "IHDR colour type";
    Image* image = Image::createImageFromBytes(byteArray(png), 0, jint(png.size()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 3);
    EXPECT_EQ(image->getHeight(), 2);
    std::vector<uint32_t> back = pixelsOf(image);
    if (withAlpha) {
      EXPECT_EQ(back[4] >> 24, 0u) << "the transparent pixel stays transparent";
      // Only the alpha of the transparent pixel matters, so its colour is replaced before the
      // whole picture is compared.
      back[4] = pixels[4];
    }
    EXPECT_EQ(back, pixels);
  }
  // A zero width is refused, and so are three pixels for a 2 x 2 picture.
  EXPECT_THROW(writePng(0, 1, {}), std::invalid_argument);
  EXPECT_THROW(writePng(2, 2, {1, 2, 3}), std::invalid_argument);
}

class SoundWritersTest : public KitWritersTest {
 protected:
  void SetUp() override {
    KitWritersTest::SetUp();
    plat::AudioConfig c;
    c.sink = plat::AudioSink::Manual;
    ASSERT_TRUE(plat::audioInit(c));
  }
  static java_io_InputStream* stream(const std::vector<uint8_t>& b) {
    auto* s = newObject<java_io_ByteArrayInputStream>(java_io_ByteArrayInputStream::kClassId);
    s->init(byteArray(b));
    return s;
  }
  // Creates the player from the file's bytes and asks the object for its Player interface. A null
  // from createPlayer is passed on, so callers assert on the result.
  static javax_microedition_media_Player* player(const std::vector<uint8_t>& file, const char* type) {
    Object* o = javax_microedition_media_Manager::createPlayer(stream(file), str(type));
    return o ? static_cast<javax_microedition_media_Player*>(o->getInterface(kClass_javax_microedition_media_Player))
             : nullptr;
  }
};

TEST_F(SoundWritersTest, WavFormatAndSamplesReachThePlayer) {
  struct Case {
    uint32_t rate;
    uint16_t channels, bits;
    std::vector<int16_t> samples;
    std::vector<uint8_t> pcm;  // as stored
    int64_t durationUs;
  };
  // 16-bit samples are stored low byte first: 1000 is 0x03E8, stored as E8 03. 8-bit samples keep
  // the high byte plus 128, so -0x8000 becomes 0 and 0x100 becomes 129. Four mono samples at 8000
  // Hz last 500 us; four stereo samples are two frames, and 2 / 22050 s is 90.7 us, cut to 90.
  const Case cases[] = {
      {8000, 1, 16, {1000, -2, 0x7FFF, -0x8000}, {0xE8, 0x03, 0xFE, 0xFF, 0xFF, 0x7F, 0x00, 0x80}, 500},
      {22050, 2, 8, {0, -0x8000, 0x7F00, 0x100}, {128, 0, 255, 129}, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    const std::vector<uint8_t> file = writeWav({c.rate, c.channels, c.bits, c.samples});
    // The cast checks that the type string led to the wave player, and gives access to the fields
    // compared below.
    auto* p = dynamic_cast<SoundPlayerWAVE*>(player(file, "audio/x-wav"));
    ASSERT_NE(p, nullptr);
    p->realize();
    EXPECT_EQ(p->getState(), kPlayerRealized);
    EXPECT_EQ(p->m_format.channels, c.channels);
    EXPECT_EQ(p->m_format.samplesPerSec, c.rate);
    EXPECT_EQ(p->m_format.bitsPerSample, c.bits);
    // This has to be an ASSERT, because the next check reads that many bytes from the player's own
    // buffer.
    ASSERT_EQ(p->m_pcmDataLength, jint(c.pcm.size()));
    EXPECT_EQ(std::vector<uint8_t>(p->m_header.data, p->m_header.data + c.pcm.size()), c.pcm);
    EXPECT_EQ(p->getDuration(), c.durationUs);
    p->close();
  }
  // Three samples can't be split into stereo frames; the lines after it try an unsupported sample
  // size and a zero rate.
  EXPECT_THROW(writeWav({44100, 2, 16, {1, 2, 3}}), std::invalid_argument);
  EXPECT_THROW(writeWav({44100, 1, 12, {}}), std::invalid_argument);
  EXPECT_THROW(writeWav({0, 1, 16, {}}), std::invalid_argument);
}

TEST_F(SoundWritersTest, MidiTunesLastAsTheirTempoSays) {
  // 96 ticks a quarter at 500000 us: 1 tick = 5208.33 us.
  MidiTune tune;
  // Each note starts with its start tick and its length. The last two begin together at 96, and
  // the longer one ends the tune at 96 + 192 = 288 ticks, three quarters.
  tune.notes = {{0, 96, 60, 100}, {96, 96, 64, 100}, {96, 192, 67, 90}};
  struct Case {
    const char* name;
    uint32_t tempo, endTick;
    int64_t durationUs;
  };
  // An end tick of 0 lets the last note decide: 288 ticks are three quarters, 1500000 us. 384
  // ticks are four quarters, 2000000 us. Halving the time of a quarter halves the first result to
  // 750000 us.
  const Case cases[] = {
      {"to the last note's end", 500000, 0, 1500000},
      {"to a later end tick", 500000, 384, 2000000},
      {"at double speed", 250000, 0, 750000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tune.tempo = c.tempo;
    tune.endTick = c.endTick;
    javax_microedition_media_Player* p = player(writeMidiTune(tune), "audio/midi");
    ASSERT_NE(p, nullptr);
    p->realize();
    EXPECT_EQ(p->getDuration(), c.durationUs);
    p->close();
  }
  // The raw writer adds the end of the track once, and keeps one given.
  const std::vector<uint8_t> plain = writeMidi(96, {{0, {0x90, 60, 100}}, {48, {0x80, 60, 0}}});
  const std::vector<uint8_t> ended =
      writeMidi(96, {{0, {0x90, 60, 100}}, {48, {0x80, 60, 0}}, {0, {0xFF, 0x2F, 0x00}}});
  EXPECT_EQ(plain, ended);
  // FF 2F 00 is the MIDI end-of-track event, which must close the track.
  EXPECT_EQ(std::vector<uint8_t>(plain.end() - 3, plain.end()), (std::vector<uint8_t>{0xFF, 0x2F, 0x00}));
  EXPECT_THROW(writeMidi(0, {}), std::invalid_argument);
  EXPECT_THROW(writeMidi(96, {{0, {}}}), std::invalid_argument);
  // MIDI channels run from 0 to 15, as the status byte has four bits for them, so 16 is the first
  // value out of range.
  tune.channel = 16;
  EXPECT_THROW(writeMidiTune(tune), std::invalid_argument);
}

// Two glyphs, two palettes: 'A' a 3 x 4 block with a second-ink stripe, 'i'
// one column.
constexpr const char* kFont =
    "; test font\n"
    "height 4\n"
    "baseline 3\n"
    "linespacing 1\n"
    "space 2\n"
    "gap 1\n"
    "palette FF0000 00FF00\n"
    "palette 0000FF FFFFFF\n"
    "char A\n"
    "###\n"
    "#+#\n"
    "###\n"
    "#.#\n"
    "char i\n"
    "#\n"
    ".\n"
    "#\n"
    "#\n";

TEST_F(KitWritersTest, FontsLoadAndDrawThroughTheSpriteText) {
  // The builder returns two parts, the sprite data and the character map. Loading the sprite
  // doesn't connect them; the map is copied into a runtime array and set below, before any
  // character is looked up.
  const BuiltFont built = buildFont(parseFontSource(kFont));
  Bsprite* font = loadSprite(built.sprite);
  ShortArray* map = ShortArray::create(jint(built.charMap.size()));
  for (size_t i = 0; i < built.charMap.size(); ++i) (*map)[jint(i)] = built.charMap[i];
  font->setCharMap(map);
  EXPECT_EQ(font->m_lineHeight, 4);
  EXPECT_EQ(font->m_lineSpacing, 1);
  EXPECT_EQ(font->m_baseline, 3);
  EXPECT_EQ(font->m_spaceWidth, 2);
  EXPECT_EQ(font->m_paletteCount, 2);
  const jint a = font->getCharFrame('A'), i = font->getCharFrame('i');
  EXPECT_NE(a, i);
  EXPECT_EQ(font->getCharFrame('z'), 1) << "an unknown character takes frame 1";
  // Advances: glyph width + gap; the space its own width.
  font->measureText(str("Ai i"), nullptr);
  EXPECT_EQ(ASprite::s_textWidth, 4 + 2 + 2 + 2);
  EXPECT_EQ(ASprite::s_textHeight, 4);

  // Drawn at game (10, 20) top-left: game pixel (x, y) is screen (479 - y, x).
  Image* screen = Image::createImageWithSize(480, 640);
  auto* g = screen->getGraphics();
  // Takes game coordinates and turns them into screen ones: game (10, 20) is read at screen (459,
  // 10). The alpha byte is masked off.
  auto pixel = [&](int gx, int gy) {
    IntArray* rgb = IntArray::create(1);
    screen->getRGB(rgb, 0, 1, 479 - gy, gx, 1, 1);
    return uint32_t((*rgb)[0]) & 0xFFFFFF;
  };
  for (jint palette : {0, 1}) {
    SCOPED_TRACE(palette);
    g->setColor(0);
    // Clears the screen to black for each palette; otherwise pixels of the first drawing could
    // pass for the second, and the transparent spots couldn't be told apart.
    g->fillRect(0, 0, 480, 640);
    font->setPalette(palette);
    font->drawString(g, str("Ai"), 10, 20, 0, 0);
    // In the font source '#' takes the palette's first colour and '+' its second, so both inks
    // change with the palette while the shape stays the same.
    const uint32_t ink1 = palette == 0 ? 0xFF0000 : 0x0000FF, ink2 = palette == 0 ? 0x00FF00 : 0xFFFFFF;
    EXPECT_EQ(pixel(10, 20), ink1) << "A's top-left corner at the anchor";
    EXPECT_EQ(pixel(11, 21), ink2) << "A's stripe in the second ink";
    EXPECT_EQ(pixel(11, 23), 0u) << "A's gap is transparent";
    EXPECT_EQ(pixel(13, 20), 0u) << "the gap after A";
    EXPECT_EQ(pixel(14, 20), ink1) << "i starts at A's advance";
    EXPECT_EQ(pixel(14, 21), 0u);
    EXPECT_EQ(pixel(15, 22), 0u) << "nothing past i";
  }
}

TEST(FontSource, RefusesMalformedSources) {
  const char* bad[] = {
      "palette FF0000\nchar A\n#\n",                           // glyph before the height
      "height 2\nchar A\n#\n#\n",                              // no palette
      "height 2\npalette FF0000\nchar A\n#\n",                 // too few rows
      "height 1\npalette FF0000\nchar A\n##\nchar B\n#\n#\n",  // too many rows
      "height 2\npalette FF0000\nchar A\n##\n#\n",             // rows differ
      "height 1\npalette FF0000\nchar A\n#\nchar A\n#\n",      // twice
      "height 1\npalette FF0000\npalette FF0000 00FF00\n",     // palette sizes
      "height 1\npalette GG0000\n",                            // colour
      "height x\n",                                            // number
      "height 1\npalette FF0000\nwidth 3\n",                   // statement
      "height 1\nbaseline 2\npalette FF0000\nchar A\n#\n",     // baseline below
  };
  for (const char* text : bad) EXPECT_THROW(parseFontSource(text), std::invalid_argument) << text;
  // The character can also be given by its code. The source parses although '+' asks for a second
  // colour that the palette lacks; that mismatch is refused only when the font is built.
  FontSource f = parseFontSource("height 1\npalette FF0000\nchar U+00E9\n+\n");
  ASSERT_EQ(f.glyphs.size(), 1u);
  EXPECT_EQ(f.glyphs[0].ch, u'\u00e9');
  EXPECT_THROW(buildFont(f), std::invalid_argument) << "ink 2 with a one-colour palette";
}

}  // namespace
