// Feeds arbitrary bytes to the tile layers: byte 0 picks the modes (bits
// 0-1 x mode, 2-3 y mode, bit 4 y from the bottom, bit 5 buffered), bytes
// 1-4 the scroll position (two little-endian int16), bytes 5-6 the length
// of the cells; then the 4 header bytes, the cells and, as the rest, the
// cell flags. The layer is set up, positioned, painted at a few scroll
// positions, queried and drawn tile by tile. Nothing may stay pending.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "device/graphics.h"
#include "device/image.h"
#include "fuzz/fuzz_runtime.h"
#include "gamelib/cgame_shared.h"
#include "gamelib/sprite.h"
#include "gamelib/tiles.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"
#include "tools/archive_writer.h"
#include "tools/pool_writer.h"
#include "tools/sprite_writer.h"

namespace {

Application* g_app = nullptr;
std::vector<uint8_t> g_tiles;  // a tile set of 8 filled 40 x 40 modules

void checkNothingPending() {
  if (getPendingException()) __builtin_trap();
}

ByteArray* bytesOf(const uint8_t* p, size_t n) {
  ByteArray* a = ByteArray::create(jint(n));
  if (a && n) memcpy(a->elements(), p, n);
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string folder = fuzz::quietInstallFolder("tilemap");
  if (folder.empty()) return 1;
  std::vector<std::string> strings(279, "#");
  strings[1] = "";
  strings[45] = "UTF-8";
  fuzz::writePoolArchive(folder, strings);
  SpriteSource tiles;
  for (uint32_t i = 0; i < 8; ++i) tiles.modules.push_back(SpriteModule::rect(0xFF000000u | i * 0x1F1F1F, 40, 40, true));
  g_tiles = writeSprite(tiles);
  g_app = fuzz::startRuntime();
  return g_app ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 11 || size > 100000) return 0;
  runStaticInitializers(g_app);
  checkNothingPending();
  using T = VXLibPlayerTiles;
  T::clinitDefaults();
  cGameShared::s_screenWidth = 480;
  cGameShared::s_screenHeight = 640;
  T::tileSystemInit(640, 480, 40, 40);

  const uint8_t mode = data[0];
  const jint sx = int16_t(data[1] | data[2] << 8), sy = int16_t(data[3] | data[4] << 8);
  size_t cellLength = std::min<size_t>(size_t(data[5] | data[6] << 8), size - 11);
  ByteArray* header = bytesOf(data + 7, 4);
  ByteArray* cells = bytesOf(data + 11, cellLength);
  ByteArray* flags = bytesOf(data + 11 + cellLength, size - 11 - cellLength);

  auto* tiles = newObject<Bsprite>(Bsprite::kClassId);
  tiles->init();
  ByteArray* tileData = bytesOf(g_tiles.data(), g_tiles.size());
  tiles->load(tileData, 0);
  const bool buffered = mode & 32;
  T::tileLayerInit(2, buffered);
  T::tileLayerLoad(2, header, cells, flags, tiles, buffered, (mode & 16) ? 32 : 16, mode & 3, (mode >> 2) & 3);
  checkNothingPending();

  auto* screen = javax_microedition_lcdui_Image::createImageWithSize(480, 640);
  auto* g = screen->getGraphics();
  const jint positions[][2] = {{sx, sy}, {sx + 10, sy}, {sx + 45, sy + 41}, {-sx, -sy}, {sx - 700, sy + 530}};
  for (const auto& p : positions) {
    T::tileLayerSetPosition(2, p[0], p[1]);
    T::tileLayerPaint(g, 0, 0, 2);
    checkNothingPending();
  }
  T::tileLayerPaint(nullptr, 0, 0, 2);
  T::tileLayerPaint(g, 0, 0, -1);
  checkNothingPending();

  ObjectArray* tilesets = ObjectArray::create(0, 5);
  tilesets->set(2, tiles);
  cGameShared::s_tileSets = tilesets;
  for (jint r = -1; r < 14; ++r)
    for (jint c = -1; c < 18; ++c) {
      T::tileLayerGetTile(2, c, r);
      T::tileLayerGetCell(2, c, r);
      T::drawTileAt(g, 2, c * 40 + sx, r * 40 + sy);
      checkNothingPending();
    }
  cGameShared::s_tileSets = nullptr;

  if (StaticClass* block = g_app->m_staticClass) fuzz::handBackPoolStrings(block->constantPool());
  releaseStatics(g_app);
  g_app->m_objectManager->gc(4);
  return 0;
}
