// A runtime whose data.bar holds small packs of the start-up resources made
// with the content kit: the maths tables, the screen sprites (each a
// single block of one colour), the two pictures, the level sprites of the
// permanent slots and an app.jad; the record stores live in a folder of the
// test's own. The state machine ticks on the test's thread into a 480 x 640
// screen.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "game/vanto_skpi.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite_fixture.h"
#include "platform/paths.h"
#include "tools/jad_writer.h"
#include "tools/png_writer.h"

namespace loadingtest {

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

constexpr uint32_t kLogoColour = 0xFFFF0000;
constexpr uint32_t kPictureColour = 0xFF00FF00;
constexpr uint32_t kLoadingColour = 0xFF0000FF;

class LoadingTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    plat::setUserDataFolder((root / "user").string());
  }
  void TearDown() override {
    cGame::s_graphics = nullptr;
    screen = nullptr;
    SpriteTest::TearDown();
    plat::setUserDataFolder("");
  }

  static std::vector<std::string> pool() {
    std::vector<std::string> p = poolStrings();
    const std::pair<int, const char*> names[] = {
        {13, "0"},         {44, "\n"},           {46, "zh"},         {132, "/text_"},   {134, "/fonts"},
        {138, "/sprites"}, {139, "/screens"},    {141, "/pictures"}, {142, "/tables"},  {144, "/tilesets"},
        {152, "/shapes"},  {153, "/soundtypes"}, {154, "/sounds"},   {162, "savegame"}, {167, "en"},
        {168, "de"},       {169, "es"},          {170, "fr"},        {171, "br"},       {172, "it"},
        {173, "pl"},       {174, "ja"},          {175, "ko"},        {176, "ru"},       {177, "tr"},
        {178, "cs"},       {179, "hu"},          {180, "nl"},        {188, "/maths"},   {192, "Sound-Prompt"},
        {198, "pt"},       {199, "/level0"},     {200, "/level1"},
    };
    for (const auto& [i, s] : names) p[size_t(i)] = s;
    return p;
  }

  // A sprite of one w x h block (image module 0, frame 0, animation 0),
  // one palette per colour given.
  static SpriteSource block(uint16_t w, uint16_t h, std::vector<uint32_t> colours) {
    SpriteSource s;
    s.flags = 0x1000000 | 0x8 | 0x10;
    s.modules = {SpriteModule::image(w, h)};
    s.frameModules = {{0, 0, 0, 0}};
    s.frames = {{1, 0, 0, {0, 0, uint16_t(w > 255 ? 255 : w), uint16_t(h > 255 ? 255 : h)}}};
    s.animFrames = {{0, 1, 0, 0, 0}};
    s.anims = {{1, 0}};
    s.palettes.format = 0x8888;
    for (uint32_t c : colours) s.palettes.palettes.push_back({c});
    s.palettes.pixelFormat = 0x1600;
    s.palettes.moduleData = {encodePixels(0x1600, std::vector<uint8_t>(size_t(w) * h, 0), 1)};
    return s;
  }
  static PackEntrySource spriteEntry(const SpriteSource& s) { return PackEntrySource::plain(writeSprite(s)); }

  static std::vector<uint8_t> picture(uint32_t w, uint32_t h, uint32_t colour) {
    return writePng(w, h, std::vector<uint32_t>(size_t(w) * h, colour));
  }

  // The quarter-wave cosine table and a table beside it.
  static std::vector<PackEntrySource> mathsEntries() {
    std::vector<int32_t> cosine, other;
    for (int i = 0; i <= 64; ++i) {
      cosine.push_back(int32_t(std::lround(256.0 * std::cos(2 * M_PI * i / 256))));
      other.push_back(i);
    }
    return {PackEntrySource::plain(writeSerialArray(SerialArray::ints(cosine))),
            PackEntrySource::plain(writeSerialArray(SerialArray::ints(other)))};
  }

  // The level sprite pack: the permanent slots and slots 2 and 21 (a 6 x 4
  // block), every other entry empty.
  static std::vector<PackEntrySource> levelSpriteEntries() {
    std::vector<PackEntrySource> e(41, PackEntrySource::empty());
    for (int slot : {2, 7, 16, 18, 21, 25, 33, 40})
      e[size_t(slot)] = spriteEntry(block(6, 4, {0xFF000000u + uint32_t(slot)}));
    return e;
  }

  // The start-up archive; more files may be added.
  void installStartup(std::vector<ArchiveEntry> more = {}, const std::string& soundPrompt = "0") {
    std::vector<ArchiveEntry> files = writePack("/maths", mathsEntries());
    auto add = [&](std::vector<ArchiveEntry> f) { files.insert(files.end(), f.begin(), f.end()); };
    add(writePack(
        "/screens",
        {spriteEntry(block(100, 60, {kLogoColour})), spriteEntry(block(20, 20, {0xFF111111, 0xFF222222})),
         spriteEntry(block(20, 20, {0xFF333333})), spriteEntry(block(200, 100, {kLoadingColour, 0xFF444444}))}));
    add(writePack("/pictures", {PackEntrySource::plain(picture(8, 4, 0xFFFFFF00)),
                                PackEntrySource::plain(picture(60, 40, kPictureColour))}));
    add(writePack("/sprites", levelSpriteEntries()));
    files.push_back({"app.jad", writeAppDescriptor({{"Sound-Prompt", soundPrompt}})});
    files.insert(files.end(), more.begin(), more.end());
    files.push_back(poolEntry(pool()));
    writeArchive(files);
    startGame();
  }

  // The statics set-up over the installed data.bar, the MIDlet (with the
  // archive's app.jad), the screen and the state machine at state 1.
  void startGame() {
    start();
    cGame::s_midlet = newObject<VantoSKPI>(VantoSKPI::kClassId);
    cGame::s_midlet->init();
    screen = Image::createImageWithSize(480, 640);
    cGame::s_graphics = screen->getGraphics();
    cGame::s_frameMs = cGame::kFixedFrameMs;
    cGame::resetStateMachine();
  }

  // An 0xRRGGBB colour as the RGB565 screen gives it back.
  static uint32_t onScreen(uint32_t rgb) {
    const uint32_t r = (rgb >> 19) & 31, g = (rgb >> 10) & 63, b = (rgb >> 3) & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
  }
  // The device pixel (x, y) as 0xRRGGBB.
  uint32_t pixel(jint x, jint y) {
    IntArray* rgb = IntArray::create(1);
    screen->getRGB(rgb, 0, 1, x, y, 1, 1);
    return uint32_t((*rgb)[0]) & 0xFFFFFF;
  }

  static Bsprite* levelSlot(jint slot) {
    ObjectArray* t = cGame::s_levelSprites;
    return t && slot >= 0 && slot < t->m_length ? static_cast<Bsprite*>(t->get(slot)) : nullptr;
  }

  Rooted<Image> screen;
};

}  // namespace loadingtest
