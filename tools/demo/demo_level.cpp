// The demo's world data: the ten levels read from their text sources
// (levels/levelN.txt), level 0's tile sets and the level sprites drawn by
// code, and the maths tables.
//
// Pictures are drawn as colour indices into small palettes (index 0
// transparent) with a little deterministic noise for texture, then given
// an outline where an opaque pixel meets a transparent one.
#include "tools/demo/demo_level.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "tools/demo/demo_content.h"
#include "tools/demo/demo_draw.h"
#include "tools/demo/demo_enemies.h"
#include "tools/demo/demo_hero.h"
#include "tools/demo/demo_hud.h"
#include "tools/demo/demo_objects.h"
#include "tools/demo/demo_race.h"
#include "tools/demo/level_source.h"
#include "tools/level_writer.h"
#include "tools/pack_writer.h"
#include "tools/sprite_writer.h"
#include "tools/tilemap_writer.h"

namespace {

constexpr int kTile = 40;
// Level sprite slots the demo fills; the pack has entries 0 to 40.
constexpr int kSpriteSlots = 41;
constexpr uint16_t kPixelFormat = 0x1600;  // 4 bits per pixel
constexpr int kLevels = 10;
// The shapes pack's entry of each level (-1: none), as the game's level
// table has it.
constexpr int kShapeEntries[kLevels] = {0, -1, 1, 2, -1, 3, 4, -1, 5, 6};

// ------------------------------------------------------------ pictures

using demo::noise;
using demo::Picture;

// One of three shades by noise, weighted towards the middle one.
uint8_t shade(int x, int y, uint32_t seed, uint8_t dark, uint8_t mid, uint8_t light) {
  const uint32_t n = noise(x, y, seed) % 16;
  return n < 3 ? dark : n > 12 ? light : mid;
}

// A sprite of one image module per picture, one frame per module (the
// module at (x, y) of the frame's anchor), and the animations given as
// lists of frames (one animation frame each, time 4).
SpriteSource spriteOf(const std::vector<Picture>& pictures, const std::vector<std::pair<int, int>>& anchors,
                      const std::vector<uint32_t>& palette, const std::vector<std::vector<int>>& anims) {
  SpriteSource s;
  s.flags = 0x1000000 | 0x8 | 0x10;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Picture& p = pictures[i];
    s.modules.push_back(SpriteModule::image(uint16_t(p.w), uint16_t(p.h)));
    s.palettes.moduleData.push_back(encodePixels(kPixelFormat, p.px, int(palette.size())));
    s.frameModules.push_back({uint16_t(i), int16_t(anchors[i].first), int16_t(anchors[i].second), 0});
    SpriteFrame f;
    f.moduleCount = 1;
    f.firstModule = int16_t(i);
    f.box = {int16_t(anchors[i].first), int16_t(anchors[i].second), uint16_t(p.w), uint16_t(p.h)};
    s.frames.push_back(f);
  }
  for (const std::vector<int>& frames : anims) {
    s.anims.push_back({uint8_t(frames.size()), int16_t(s.animFrames.size())});
    for (int f : frames) s.animFrames.push_back({uint16_t(f), 4, 0, 0, 0});
  }
  s.palettes.format = 0x8888;
  s.palettes.palettes = {palette};
  s.palettes.pixelFormat = kPixelFormat;
  return s;
}

// ------------------------------------------------- tile set 0: ground

constexpr uint8_t kOutline = 1, kDirtDark = 2, kDirtMid = 3, kDirtLight = 4, kGrassDark = 5, kGrassMid = 6,
                  kGrassLight = 7, kStoneDark = 8, kStoneMid = 9, kStoneLight = 10, kBark = 11, kLeafDark = 12,
                  kLeafMid = 13, kPetal = 14, kPetalCentre = 15;
const std::vector<uint32_t> kGroundPalette = {
    0x00000000, 0xFF1E140C, 0xFF5A3A1E, 0xFF7A5030, 0xFF9A6A40, 0xFF2E7A22, 0xFF44A030, 0xFF6CC848,
    0xFF505860, 0xFF7A848C, 0xFFA8B0B8, 0xFF6A4424, 0xFF1E5A28, 0xFF2E8038, 0xFFE85070, 0xFFF8E040,
};

void dirt(Picture& p, int x, int y) {
  uint8_t c = shade(x, y, 1, kDirtDark, kDirtMid, kDirtLight);
  // Pebbles: a few 2 x 2 stones per tile.
  if (noise(x / 2, y / 2, 2) % 61 == 0) c = (x + y) % 2 ? kStoneMid : kStoneLight;
  p.set(x, y, c);
}

// Grass from the surface row s down to s + 9, blades above it.
void grassColumn(Picture& p, int x, int s) {
  const int blades = 1 + int(noise(x, 0, 3) % 4);
  for (int y = s - blades; y < s + 10 + int(noise(x / 3, 1, 4) % 3); ++y) {
    const int depth = y - s;
    p.set(x, y, depth < 1 ? kGrassLight : depth < 6 ? shade(x, y, 5, kGrassMid, kGrassMid, kGrassLight) : kGrassDark);
  }
}

// The drawn surface lies 3 px below the cell's top edge, where the level's
// collision line runs; the blades reach up to that edge.
constexpr int kSurface = 3;

Picture grassTop() {
  Picture p(kTile, kTile);
  for (int y = kSurface + 6; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) dirt(p, x, y);
  for (int x = 0; x < kTile; ++x) grassColumn(p, x, kSurface);
  return p;
}

Picture dirtTile() {
  Picture p(kTile, kTile);
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) dirt(p, x, y);
  return p;
}

// The surface rises from the bottom-left to the top-right corner, meeting
// the grass tiles' surface on both sides.
Picture slope() {
  Picture p(kTile, kTile);
  for (int x = 0; x < kTile; ++x) {
    const int s = kTile - 1 - x + kSurface;
    for (int y = s; y < kTile; ++y) dirt(p, x, y);
    grassColumn(p, x, s);
  }
  return p;
}

Picture stone() {
  Picture p(kTile, kTile);
  p.ellipse(20, 28, 17, 12, kStoneMid);
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      if (!p.at(x, y)) continue;
      if (x + y < 36) p.set(x, y, kStoneLight);
      else if (x + y > 62) p.set(x, y, kStoneDark);
      else p.set(x, y, shade(x, y, 6, kStoneMid, kStoneMid, kStoneLight));
    }
  p.outline(kOutline);
  return p;
}

void leaves(Picture& p, uint32_t seed) {
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      if (!p.at(x, y)) continue;
      const bool lit = x + y < p.w * 2 / 3;
      p.set(x, y, noise(x / 2, y / 2, seed) % 5 == 0 ? (lit ? kGrassLight : kLeafDark)
                                                   : (lit ? kLeafMid : shade(x, y, seed + 1, kLeafDark, kLeafMid, kLeafMid)));
    }
}

Picture bush() {
  Picture p(kTile, kTile);
  p.ellipse(13, 26, 12, 13, kLeafMid);
  p.ellipse(27, 24, 12, 15, kLeafMid);
  p.ellipse(20, 18, 11, 11, kLeafMid);
  leaves(p, 7);
  p.outline(kOutline);
  return p;
}

Picture trunk() {
  Picture p(kTile, kTile);
  for (int y = 0; y < kTile; ++y)
    for (int x = 12; x < 28; ++x) p.set(x, y, x < 15 ? kDirtLight : x > 24 ? kDirtDark : ((x + y / 7) % 5 ? kBark : kDirtDark));
  for (int y = 0; y < kTile; ++y) {
    p.set(11, y, kOutline);
    p.set(28, y, kOutline);
  }
  return p;
}

// A clump of leaves; clumps side by side make a crown.
Picture crown() {
  Picture p(kTile, kTile);
  p.ellipse(20, 20, 21, 21, kLeafMid);
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 4;
    p.ellipse(20 + 17 * std::cos(a), 20 + 17 * std::sin(a), 6, 6, kLeafMid);
  }
  leaves(p, 9);
  p.outline(kLeafDark);
  return p;
}

Picture flowers() {
  Picture p(kTile, kTile);
  const int stems[4][2] = {{6, 24}, {15, 18}, {24, 26}, {33, 20}};
  for (const auto& s : stems) {
    for (int y = s[1]; y < kTile; ++y) p.set(s[0], y, kGrassDark);
    p.ellipse(s[0] + 0.5, s[1] - 2.5, 3.5, 3.5, kPetal);
    p.set(s[0], s[1] - 3, kPetalCentre);
  }
  for (int x = 0; x < kTile; ++x)
    for (int y = kTile - 1 - int(noise(x, 7, 8) % 5); y < kTile; ++y) p.set(x, y, kGrassMid);
  p.outline(kOutline);
  return p;
}

// ------------------------------------------ tile set 1: distant forest

constexpr uint8_t kFarDark = 1, kFarMid = 2, kFarLight = 3, kFarTrunk = 4, kVine = 5, kVineLeaf = 6, kFarRim = 7;
const std::vector<uint32_t> kFarPalette = {0x00000000, 0xFF1A4A2A, 0xFF28603A, 0xFF3A7A4A,
                                           0xFF16301E, 0xFF2E6A20, 0xFF48902E, 0xFF5A9A5A};

Picture pineTop() {
  Picture p(kTile, kTile);
  for (int y = 2; y < kTile; ++y) {
    const int half = (y - 2) / 2 + 1;
    for (int x = 20 - half; x < 20 + half; ++x) p.set(x, y, x < 20 ? kFarMid : kFarDark);
  }
  return p;
}

Picture treeLine() {
  Picture p(kTile, kTile);
  for (int i = 0; i < 4; ++i) p.ellipse(5 + 10 * i, 9 + double(noise(i, 0, 11) % 5), 9, 9, kFarMid);
  p.rect(0, 14, kTile - 1, kTile - 1, kFarMid);
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x)
      if (p.at(x, y)) p.set(x, y, y > 28 ? kFarDark : shade(x, y, 12, kFarDark, kFarMid, kFarLight));
  // A lighter rim where the crowns meet the sky.
  for (int x = 0; x < kTile; ++x)
    for (int y = 0; y < kTile; ++y)
      if (p.at(x, y)) {
        p.set(x, y, kFarRim);
        break;
      }
  return p;
}

Picture vines() {
  Picture p(kTile, kTile);
  for (int v = 0; v < 3; ++v) {
    const int x = 7 + 12 * v, len = 14 + int(noise(v, 0, 13) % 24);
    for (int y = 0; y < len; ++y) {
      p.set(x + (y / 6) % 2, y, kVine);
      if (y % 6 == 3) {
        p.set(x - 1, y, kVineLeaf);
        p.set(x + 2, y, kVineLeaf);
      }
    }
  }
  return p;
}

Picture forestWall() {
  Picture p(kTile, kTile);
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      const bool trunkColumn = (x + 3) % 13 < 3;
      p.set(x, y, trunkColumn ? kFarTrunk : shade(x, y, 14, kFarTrunk, kFarDark, kFarDark));
    }
  return p;
}

// ------------------------------------------------------ level sprites

// Tile set 0's frames: the ground and its plants, then the special ground
// of demo_hero.h (plank, bar, thorns, mushroom cap, stone block).
std::vector<Picture> groundTiles() {
  std::vector<Picture> tiles = {grassTop(), dirtTile(), slope(), stone(), bush(), trunk(), crown(), flowers()};
  const DemoGroundInks inks = {kOutline,   kDirtDark,   kDirtMid,  kDirtLight, kGrassLight, kStoneDark, kStoneMid,
                               kStoneLight, kBark,      kLeafDark, kPetal,     kPetalCentre};
  for (DemoTilePicture& t : demoFeatureTiles(inks)) {
    tiles.emplace_back(kTile, kTile);
    tiles.back().px = std::move(t.px);
  }
  return tiles;
}

std::vector<uint8_t> tileSet(const std::vector<Picture>& tiles, const std::vector<uint32_t>& palette) {
  std::vector<std::pair<int, int>> anchors(tiles.size(), {0, 0});
  return writeSprite(spriteOf(tiles, anchors, palette, {}));
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> intArray(const std::vector<int32_t>& values) {
  return writeSerialArray(SerialArray::ints(values, 2));
}

void append(std::vector<ArchiveEntry>& out, std::vector<ArchiveEntry> files) {
  for (ArchiveEntry& f : files) out.push_back(std::move(f));
}

}  // namespace

std::vector<ArchiveEntry> demoWorldFiles(const std::string& source) {
  std::vector<DemoLevelSource> levels;
  for (int n = 0; n < kLevels; ++n) {
    const std::string name = "levels/level" + std::to_string(n) + ".txt";
    levels.push_back(parseDemoLevel(readText(source + "/" + name), name, demoLayerTileSets(n)));
  }
  std::vector<ArchiveEntry> files;

  // Tile sets: entry 0 the ground (layers 2 and 3), entry 1 the distant
  // forest (layer 0); frames in the order of the level's "tiles" lines.
  append(files, writePack("/tilesets",
                          {PackEntrySource::compressed(tileSet(
                               groundTiles(), kGroundPalette)),
                           PackEntrySource::compressed(
                               tileSet({pineTop(), treeLine(), vines(), forestWall()}, kFarPalette)),
                           // Tile sets 2 to 7 of the other levels (demo_content.h).
                           PackEntrySource::compressed(demoTileSet(2)), PackEntrySource::compressed(demoTileSet(3)),
                           PackEntrySource::compressed(demoTileSet(4)), PackEntrySource::compressed(demoTileSet(5)),
                           PackEntrySource::compressed(demoTileSet(6)), PackEntrySource::compressed(demoTileSet(7))}));

  // Level sprites by slot: the hero (0), its effects (13, 15) and level 0's
  // hook (11) from demo_hero.h, the HUD (2) and the help pages' pictures
  // (7, 16, 25, 33) from demo_hud.h.
  std::vector<PackEntrySource> sprites(kSpriteSlots, PackEntrySource::empty());
  sprites[0] = PackEntrySource::compressed(demoHeroSprite());
  sprites[2] = PackEntrySource::compressed(demoHudSprite());
  sprites[7] = PackEntrySource::compressed(demoPickupSprite());
  sprites[16] = PackEntrySource::compressed(demoRacePickupSprite());
  sprites[25] = PackEntrySource::compressed(demoPlatformSprite());
  sprites[33] = PackEntrySource::compressed(demoBeetleSprite());
  // The races (demo_race.h): the craft (10), the mines (14), the rival (17)
  // and the tunnel's ring template (21).
  sprites[10] = PackEntrySource::compressed(demoCraftSprite());
  sprites[14] = PackEntrySource::compressed(demoMineSprite());
  sprites[17] = PackEntrySource::compressed(demoRivalSprite());
  sprites[21] = PackEntrySource::compressed(demoRingTemplateSprite());
  // The level objects (demo_objects.h).
  sprites[3] = PackEntrySource::compressed(demoWaterSprite());
  sprites[4] = PackEntrySource::compressed(demoRaftSprite());
  sprites[8] = PackEntrySource::compressed(demoThrownSprite());
  sprites[12] = PackEntrySource::compressed(demoDoorSprite());
  sprites[18] = PackEntrySource::compressed(demoOwlSprite());
  sprites[19] = PackEntrySource::compressed(demoCrateSprite());
  sprites[22] = PackEntrySource::compressed(demoDropSprite());
  sprites[26] = PackEntrySource::compressed(demoGateSprite());
  sprites[28] = PackEntrySource::compressed(demoRockfallSprite());
  sprites[29] = PackEntrySource::compressed(demoSubmarineSprite());
  sprites[32] = PackEntrySource::compressed(demoStationSprite());
  sprites[34] = PackEntrySource::compressed(demoCartSprite());
  // The enemies (demo_enemies.h), by their types' sprite slots.
  sprites[1] = PackEntrySource::compressed(demoSwooperSprite());
  sprites[5] = PackEntrySource::compressed(demoCrawlerSprite());
  sprites[6] = PackEntrySource::compressed(demoBruteSprite());
  sprites[20] = PackEntrySource::compressed(demoWeakPointSprite());
  sprites[23] = PackEntrySource::compressed(demoChaserSprite());
  sprites[24] = PackEntrySource::compressed(demoGrabberSprite());
  sprites[27] = PackEntrySource::compressed(demoSporePodSprite());
  sprites[30] = PackEntrySource::compressed(demoCirclerSprite());
  sprites[31] = PackEntrySource::compressed(demoGuardSprite());
  sprites[35] = PackEntrySource::compressed(demoLauncherSprite());
  sprites[36] = PackEntrySource::compressed(demoAmbusherSprite());
  sprites[37] = PackEntrySource::compressed(demoTrapSprite());
  sprites[38] = PackEntrySource::compressed(demoWarlockSprite());
  sprites[39] = PackEntrySource::compressed(demoSprayerSprite());
  sprites[11] = PackEntrySource::compressed(demoHookSprite());
  sprites[13] = PackEntrySource::compressed(demoImpactSprite());
  sprites[15] = PackEntrySource::compressed(demoShotSprite());
  // Every other slot a placeholder, slot 40 the touch pad (demo_content.h).
  for (int slot = 0; slot < kSpriteSlots; ++slot)
    if (sprites[size_t(slot)].kind == PackEntrySource::Kind::kEmpty)
      sprites[size_t(slot)] = PackEntrySource::compressed(slot == 40 ? demoTouchSprite() : demoPlaceholderSprite(slot));
  append(files, writePack("/sprites", sprites));

  // The shapes pack: entry k holds the shapes of the k-th level that has
  // any, as the game's level table gives them (levels 0, 2, 3, 5, 6, 8 and
  // 9; the races have none).
  std::vector<PackEntrySource> shapes;
  for (int n = 0; n < kLevels; ++n) {
    if (kShapeEntries[n] < 0) {
      if (!levels[size_t(n)].shapes.shapes.empty())
        throw std::runtime_error("level " + std::to_string(n) + " has no shape entry: no shapes");
      continue;
    }
    if (kShapeEntries[n] != int(shapes.size())) throw std::logic_error("shape entries out of order");
    shapes.push_back(PackEntrySource::plain(writeShapeEntry(levels[size_t(n)].shapes)));
  }
  append(files, writePack("/shapes", shapes));

  // The quarter-wave cosine table, element i = 256 cos(2 pi i / 256) for i
  // = 0 .. 64, and the matching sine quarter wave beside it.
  std::vector<int32_t> cosines, sines;
  for (int i = 0; i <= 64; ++i) {
    cosines.push_back(int32_t(std::lround(256.0 * std::cos(2.0 * M_PI * i / 256.0))));
    sines.push_back(int32_t(std::lround(256.0 * std::sin(2.0 * M_PI * i / 256.0))));
  }
  append(files, writePack("/maths", {PackEntrySource::plain(intArray(cosines)), PackEntrySource::plain(intArray(sines))}));

  for (int n = 0; n < kLevels; ++n) {
    const DemoLevelSource& level = levels[size_t(n)];
    append(files, writePack("/level" + std::to_string(n),
                            levelPackEntries(writeLevelActors(level.actors), writeCinematics(level.cinematics),
                                             level.layers, true)));
  }
  return files;
}
