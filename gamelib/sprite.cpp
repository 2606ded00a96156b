/*
 * Turns a packed sprite entry into the parallel tables that the accessors read, and holds the
 * sprite code's shared static state. createFromPack makes the object and calls load, which copies
 * the bytes out of the managed array, parses them into native vectors, checks the cross-references
 * and only then builds the managed arrays. Records refer to each other by index: animations to
 * animation frames, those to frames, frames to frame modules, and those to modules. Painting and
 * frame measuring go through two installable function pointers, so parsing and lookups work
 * without a painter. ASprite::clinit has to run before the transform and PNG tables are used, and
 * Bsprite::init before load.
 */
#include "gamelib/sprite.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "classlib/string.h"
#include "classlib/system.h"
#include "gamelib/draw_log.h"
#include "gamelib/pack.h"
#include "gamelib/sprite_internal.h"
#include "platform/log.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"
#include "runtime/translated.h"

using sprite_detail::Reader;
using sprite_detail::SpriteTables;

// ------------------------------------------------------------- statics

IntArray* ASprite::s_rect = nullptr;
// Nonzero makes load and createFromPack run the collector around their work; clinit turns it on.
jbyte ASprite::s_gcAroundLoads = 0;
IntArray* ASprite::s_transformFlipX = nullptr;
IntArray* ASprite::s_transformFlipY = nullptr;
IntArray* ASprite::s_transformRotate = nullptr;
IntArray* ASprite::s_transformToMidp = nullptr;
jint ASprite::s_measureMode = 0;
jint ASprite::s_measureMinX = 0;
jint ASprite::s_measureMinY = 0;
jint ASprite::s_measureMaxX = 0;
jint ASprite::s_measureMaxY = 0;
IntArray* ASprite::s_workBuffer = nullptr;
IntArray* ASprite::s_workBuffer2 = nullptr;
ObjectArray* ASprite::s_cachePoolKeys = nullptr;
ObjectArray* ASprite::s_cachePoolOwners = nullptr;
IntArray* ASprite::s_cachePoolSize = nullptr;
IntArray* ASprite::s_cachePoolNext = nullptr;
jint ASprite::s_textStart = 0;
jint ASprite::s_textEnd = 0;
jint ASprite::s_textLimit = 0;
jint ASprite::s_savedPalette = 0;
jint ASprite::s_textWidth = 0;
jint ASprite::s_textHeight = 0;
ShortArray* ASprite::s_lineTable = nullptr;
ByteArray* ASprite::s_pngSignature = nullptr;
ByteArray* ASprite::s_pngChunkIHDR = nullptr;
ByteArray* ASprite::s_pngChunkPLTE = nullptr;
ByteArray* ASprite::s_pngChunkTRNS = nullptr;
ByteArray* ASprite::s_pngChunkIDAT = nullptr;
ByteArray* ASprite::s_pngChunkIEND = nullptr;
ByteArray* ASprite::s_pngIhdrTailRgba = nullptr;
ByteArray* ASprite::s_pngIhdrTailIndexed = nullptr;
ByteArray* ASprite::s_pngIendChunk = nullptr;
ByteArray* ASprite::s_pngZlibHeader = nullptr;
IntArray* ASprite::s_pngCrcTable = nullptr;

namespace {

// Hooks installed through the setters below. They are atomic, so one thread may install a hook
// while another is drawing. With null, paintModule paints nothing and measureFrames leaves zero
// boxes.
std::atomic<ASprite::FrameMeasurer> g_frameMeasurer{nullptr};
std::atomic<ASprite::ModulePainter> g_modulePainter{nullptr};

// Copies a native table into a new managed array whose length is deduced from the table. Gives
// null when the allocation fails, which clinit stores as it is. The cast lets unsigned bytes above
// 127 wrap into the signed element type, so 0x89 is held as -119 and has to be masked with 0xFF
// when read.
template <class A, class T, size_t N>
A* arrayOf(const T (&values)[N]) {
  A* a = A::create(jint(N));
  if (!a) return nullptr;
  DataHeapPin pin;
  for (size_t i = 0; i < N; ++i) (*a)[jint(i)] = static_cast<typename A::Element>(values[i]);
  return a;
}

// Copies the characters without the terminating zero, so a four-letter chunk name gives an array
// of exactly 4 bytes.
ByteArray* bytesOf(const char* text) {
  ByteArray* a = ByteArray::create(jint(strlen(text)));
  if (!a) return nullptr;
  DataHeapPin pin;
  memcpy(a->elements(), text, strlen(text));
  return a;
}

void collectIfAsked() {
  if (ASprite::s_gcAroundLoads) java_lang_System::gc();
}

}  // namespace

void ASprite::clinit() {
  s_rect = IntArray::create(4);
  s_gcAroundLoads = 1;
  // Each table is indexed by a transform 0..7 and gives the transform that results. The two flips
  // undo themselves: flip X takes 4 to 6 and 6 back to 4. Four rotations return to the start: 0,
  // 4, 3, 7, 0. The last table maps to the MIDP Sprite constants, for example 4 to 5
  // (TRANS_ROT90). The numbering is shared by all four, so a change to one means changing the
  // others.
  static const jint kFlipX[] = {1, 0, 3, 2, 6, 7, 4, 5};
  static const jint kFlipY[] = {2, 3, 0, 1, 5, 4, 7, 6};
  static const jint kRotate[] = {4, 5, 6, 7, 3, 2, 1, 0};
  static const jint kToMidp[] = {0, 2, 1, 3, 5, 7, 4, 6};
  s_transformFlipX = arrayOf<IntArray>(kFlipX);
  s_transformFlipY = arrayOf<IntArray>(kFlipY);
  s_transformRotate = arrayOf<IntArray>(kRotate);
  s_transformToMidp = arrayOf<IntArray>(kToMidp);
  s_measureMode = 0;
  // An empty box: with the minimum at the largest int and the maximum at the smallest, the first
  // point compared replaces both.
  s_measureMinX = INT_MAX;
  s_measureMinY = INT_MAX;
  s_measureMaxX = INT_MIN;
  s_measureMaxY = INT_MIN;
  s_textStart = -1;
  s_textEnd = -1;
  s_textLimit = -1;

  static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  static const uint8_t kTailRgba[] = {8, 6, 0, 0, 0};
  static const uint8_t kTailIndexed[] = {8, 3, 0, 0, 0};
  static const uint8_t kIend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  static const uint8_t kZlib[] = {0x78, 0x9C, 1};
  s_pngSignature = arrayOf<ByteArray>(kSignature);
  s_pngChunkIHDR = bytesOf("IHDR");
  s_pngChunkPLTE = bytesOf("PLTE");
  s_pngChunkTRNS = bytesOf("tRNS");
  s_pngChunkIDAT = bytesOf("IDAT");
  s_pngChunkIEND = bytesOf("IEND");
  s_pngIhdrTailRgba = arrayOf<ByteArray>(kTailRgba);
  s_pngIhdrTailIndexed = arrayOf<ByteArray>(kTailIndexed);
  s_pngIendChunk = arrayOf<ByteArray>(kIend);
  s_pngZlibHeader = arrayOf<ByteArray>(kZlib);
  // Only the room for the table is made here; no entry is computed.
  s_pngCrcTable = IntArray::create(256);
}

// Zeroes the fields, which is not the state clinit sets up: the measuring bounds and text
// positions become 0 instead of their start values, so clinit must run again before further use.
// The two installed hooks are left in place.
void ASprite::clearStatics() {
  s_rect = nullptr;
  s_gcAroundLoads = 0;
  s_transformFlipX = s_transformFlipY = s_transformRotate = s_transformToMidp = nullptr;
  s_measureMode = s_measureMinX = s_measureMinY = s_measureMaxX = s_measureMaxY = 0;
  s_workBuffer = s_workBuffer2 = nullptr;
  s_cachePoolKeys = s_cachePoolOwners = nullptr;
  s_cachePoolSize = s_cachePoolNext = nullptr;
  s_textStart = s_textEnd = s_textLimit = 0;
  s_savedPalette = s_textWidth = s_textHeight = 0;
  s_lineTable = nullptr;
  s_pngSignature = s_pngChunkIHDR = s_pngChunkPLTE = s_pngChunkTRNS = s_pngChunkIDAT = s_pngChunkIEND = nullptr;
  s_pngIhdrTailRgba = s_pngIhdrTailIndexed = s_pngIendChunk = s_pngZlibHeader = nullptr;
  s_pngCrcTable = nullptr;
}

// Gives the addresses of the reference fields, not their values, so the list stays right when a
// field is assigned later, as the work buffers are. A new static that holds a managed object must
// be added here, or the collector will not learn of it through this table.
Object** const* ASprite::staticRoots(int* count) {
#define ROOT(f) reinterpret_cast<Object**>(&f)
  static Object** const kRoots[] = {
      ROOT(s_rect),           ROOT(s_transformFlipX),     ROOT(s_transformFlipY),  ROOT(s_transformRotate),
      ROOT(s_transformToMidp), ROOT(s_workBuffer),        ROOT(s_workBuffer2),     ROOT(s_cachePoolKeys),
      ROOT(s_cachePoolOwners), ROOT(s_cachePoolSize),     ROOT(s_cachePoolNext),   ROOT(s_lineTable),
      ROOT(s_pngSignature),   ROOT(s_pngChunkIHDR),       ROOT(s_pngChunkPLTE),    ROOT(s_pngChunkTRNS),
      ROOT(s_pngChunkIDAT),   ROOT(s_pngChunkIEND),       ROOT(s_pngIhdrTailRgba), ROOT(s_pngIhdrTailIndexed),
      ROOT(s_pngIendChunk),   ROOT(s_pngZlibHeader),      ROOT(s_pngCrcTable),
  };
#undef ROOT
  *count = static_cast<int>(sizeof(kRoots) / sizeof(kRoots[0]));
  return kRoots;
}

// Made on first use. When the allocation fails the field stays null, the caller gets null, and the
// next call tries again.
IntArray* ASprite::workBuffer() {
  if (isNullRef(s_workBuffer)) s_workBuffer = IntArray::create(kWorkBufferSize);
  return s_workBuffer;
}

IntArray* ASprite::workBuffer2() {
  if (isNullRef(s_workBuffer2)) s_workBuffer2 = IntArray::create(kWorkBufferSize);
  return s_workBuffer2;
}

void ASprite::setFrameMeasurer(FrameMeasurer measurer) { g_frameMeasurer.store(measurer); }
ASprite::FrameMeasurer ASprite::frameMeasurer() { return g_frameMeasurer.load(); }
void ASprite::setModulePainter(ModulePainter painter) { g_modulePainter.store(painter); }
ASprite::ModulePainter ASprite::modulePainter() { return g_modulePainter.load(); }

// ------------------------------------------------------- construction

Object* Bsprite::initHeader(void* block) { return constructObject<Bsprite>(block, kClassId); }

// Brings a fresh object to the empty state. Stamps, character map and text metrics are reset only
// here, not in clearTables, so they survive a later load into the same sprite.
void Bsprite::init() {
  // Lists the members that hold managed objects. A new reference member belongs in this list as
  // well as in the resets below.
  registerFields(this, &m_moduleStamps, &m_charMap, &m_moduleKind, &m_moduleColor, &m_moduleWidth, &m_moduleHeight,
                 &m_moduleX, &m_moduleY, &m_moduleParams, &m_moduleParamIndex, &m_fmoduleId, &m_fmoduleX,
                 &m_fmoduleY, &m_fmoduleFlags, &m_frameModuleCount, &m_frameFirstModule, &m_frameRects,
                 &m_collisionRects, &m_frameFirstCollision, &m_aframeFrame, &m_aframeTime, &m_aframeX,
                 &m_aframeY, &m_aframeFlags, &m_animFrameCount, &m_animFirstFrame, &m_remapTables, &m_palettes,
                 &m_moduleData, &m_moduleDataOffset, &m_rgbCache, &m_imageCache);
  m_moduleStamps = nullptr;
  m_charMap = nullptr;
  m_lineHeight = m_lineSpacing = m_charSpacing = m_spaceWidth = m_baseline = 0;
  m_charMapBuckets = 0;
  m_underline = m_bold = 0;
  m_cacheFlags = 0;
  m_rgbCache = m_imageCache = nullptr;
  clearTables();
  m_cachePool = -1;
  m_stampPalette = -1;
  m_stamp = -1;
  m_textScale = -1;
}

// Drops what a load fills in, together with both image caches, since cached images belong to the
// old tables. load calls this before parsing, so a failed load leaves an empty sprite and not the
// previous one.
void Bsprite::clearTables() {
  m_moduleCount = 0;
  m_moduleKind = nullptr;
  m_moduleColor = nullptr;
  m_moduleWidth = m_moduleHeight = m_moduleX = m_moduleY = nullptr;
  m_moduleParams = m_moduleParamIndex = nullptr;
  m_fmoduleId = m_fmoduleFlags = nullptr;
  m_fmoduleX = m_fmoduleY = nullptr;
  m_frameModuleCount = nullptr;
  m_frameFirstModule = m_frameFirstCollision = nullptr;
  m_frameRects = m_collisionRects = nullptr;
  m_aframeFrame = m_aframeTime = m_aframeFlags = nullptr;
  m_aframeX = m_aframeY = nullptr;
  m_animFrameCount = nullptr;
  m_animFirstFrame = nullptr;
  m_remapTables = nullptr;
  // -1 is "no remap table"; nothing selects one.
  m_currentRemap = -1;
  m_flags = 0;
  m_palettes = nullptr;
  m_paletteCount = m_paletteColors = m_currentPalette = 0;
  m_hasTransparency = m_hasAlpha = 0;
  m_pixelFormat = 0;
  m_indexMask = m_indexBits = 0;
  m_moduleData = nullptr;
  m_moduleDataOffset = nullptr;
  m_rgbCache = m_imageCache = nullptr;
}

void Bsprite::paintModule(javax_microedition_lcdui_Graphics* g, jint module, jint x, jint y, jint transform) {
  // The scope object lives until the function returns, so it spans the painter call. It is made
  // even when no painter is installed.
  const DrawLogScope logged(DrawLog::kModule, this, g, module, x, y, transform);
  if (ModulePainter painter = g_modulePainter.load()) painter(this, g, module, x, y, transform);
}

// Bit i of paletteMask selects palette i, so a mask of 5 means palettes 0 and 2. Mode 1 applies
// paletteParam as alpha, mode 2 derives alpha from the sprite's last palette, and other modes
// leave the colours alone. Gives null when the object cannot be made, the entry cannot be read or
// the data is refused.
Bsprite* Bsprite::createFromPack(jint entry, jint paletteMask, jint paletteMode, jint paletteParam,
                                 jboolean buildImages, jboolean freeData, jboolean rgbMode) {
  auto* sprite = newObject<Bsprite>(kClassId);
  if (!sprite) return nullptr;
  sprite->init();
  ByteArray* data = cGamePacks::readPackEntry(entry);
  if (isNullRef(data)) {
    logPrintf("Bsprite::createFromPack: entry %d cannot be read", int(entry));
    return nullptr;
  }
  if (!sprite->load(data, 0)) {
    logPrintf("Bsprite::createFromPack: entry %d holds no valid sprite", int(entry));
    return nullptr;
  }
  // Set before the loop so that the mode is already in force when the module images are built.
  if (rgbMode) sprite->setRgbCacheMode(1);
  const uint32_t mask = uint32_t(paletteMask);
  // Stops once no selected bit is left. The mask is unsigned so that bit 31 is not copied
  // downwards by the shift, and testing i first keeps the shift below 32, where it is defined.
  for (int i = 0; i < 32 && (mask >> i) != 0; ++i) {
    if (!(mask & (1u << i))) continue;
    // With no palette change and no images wanted there is nothing to do, so such a palette is
    // passed over before the range test and causes no log line.
    bool changes = paletteMode == 1 || paletteMode == 2 || buildImages;
    if (!changes) continue;
    // A selected palette the sprite lacks is logged and skipped; the remaining ones are still
    // handled and the sprite is returned.
    if (i >= sprite->m_paletteCount) {
      logPrintf("Bsprite::createFromPack: entry %d has no palette %d", int(entry), i);
      continue;
    }
    if (paletteMode == 1)
      sprite->setPaletteAlpha(i, paletteParam, sprite->m_hasTransparency, sprite->m_hasAlpha);
    else if (paletteMode == 2)
      sprite->alphaFromPalette(i, sprite->m_paletteCount - 1);
    // Comes after the alpha step, so the images are built from the changed palette.
    if (buildImages) sprite->buildModuleImages(i, 0, -1, -1);
  }
  // freeData counts only together with buildImages; otherwise the pixel data and palettes stay, as
  // they are the only source for images made later. The collection follows the clearing so that
  // the dropped arrays can be reclaimed.
  if (buildImages && freeData) {
    sprite->m_moduleData = nullptr;
    sprite->m_moduleDataOffset = nullptr;
    sprite->m_palettes = nullptr;
    collectIfAsked();
  }
  return sprite;
}

// ------------------------------------------------------------ parsing

namespace sprite_detail {

namespace {

// Maps a record's first byte to a module kind; -1 marks a byte that readModules must refuse,
// because the length of the record depends on the kind.
jint moduleKindOf(jint marker) {
  switch (marker) {
    case 0x00: return Bsprite::kImage;
    case 0xFF: return Bsprite::kRect;
    case 0xFE: return Bsprite::kFillRect;
    case 0xFD: return Bsprite::kEmptyBox;
    case 0xFC: return Bsprite::kArc;
    case 0xFB: return Bsprite::kFillArc;
    case 0xFA: return Bsprite::kTriangle;
    case 0xF9: return Bsprite::kFillTriangle;
    default: return -1;
  }
}

// Reads records of varying length into tables indexed by module number. A count of zero or less is
// a valid empty section; a negative count stays in moduleCount, which is why later code tests for
// greater than 0.
bool readModules(Reader& r, SpriteTables& t) {
  jint count = r.s16();
  t.moduleCount = count;
  if (r.failed() || count <= 0) return !r.failed();
  const bool wide = t.flags & Bsprite::kFlagWideModules;
  const bool offsets = t.flags & Bsprite::kFlagModuleOffsets;
  // Sized up front and zero-filled, so a kind that carries no colour, size or position still has
  // an entry and the module number indexes each table directly.
  t.moduleKind.resize(size_t(count));
  t.moduleColor.resize(size_t(count));
  t.moduleWidth.resize(size_t(count));
  t.moduleHeight.resize(size_t(count));
  if (offsets) {
    t.moduleX.resize(size_t(count));
    t.moduleY.resize(size_t(count));
  }
  for (jint i = 0; i < count; ++i) {
    jint marker = r.u8();
    jint kind = moduleKindOf(marker);
    // Tested before the kind, so data that ends early is reported as such and not as an unknown
    // marker.
    if (r.failed()) return false;
    if (kind < 0) return r.fail("module " + std::to_string(i) + " has the unknown marker " + std::to_string(marker));
    t.moduleKind[size_t(i)] = int8_t(kind);
    bool coloured = kind == Bsprite::kRect || kind == Bsprite::kFillRect || kind == Bsprite::kArc ||
                    kind == Bsprite::kFillArc || kind == Bsprite::kTriangle || kind == Bsprite::kFillTriangle;
    if (coloured) t.moduleColor[size_t(i)] = r.i32();
    if (kind == Bsprite::kImage && offsets) {
      t.moduleX[size_t(i)] = int16_t(r.s16());
      t.moduleY[size_t(i)] = int16_t(r.s16());
    }
    if (kind != Bsprite::kTriangle && kind != Bsprite::kFillTriangle) {
      // Sizes are unsigned but kept in signed shorts: 40000 is held as -25536, and getModuleWidth
      // masks it back to 40000.
      t.moduleWidth[size_t(i)] = int16_t(wide ? r.u16() : r.u8());
      t.moduleHeight[size_t(i)] = int16_t(wide ? r.u16() : r.u8());
    }
    int params = kind == Bsprite::kArc || kind == Bsprite::kFillArc ? 2
                 : kind == Bsprite::kTriangle || kind == Bsprite::kFillTriangle ? 4
                                                                                : 0;
    // Few modules have shape parameters, so they are found through pairs of module and offset. An
    // arc as module 3 followed by a triangle as module 5 gives the pairs 3,0 and 5,2 and six
    // parameters in all.
    if (params) {
      t.moduleParamIndex.push_back(int16_t(i));
      t.moduleParamIndex.push_back(int16_t(t.moduleParams.size()));
      for (int p = 0; p < params; ++p) t.moduleParams.push_back(int16_t(r.s16()));
    }
    if (r.failed()) return false;
  }
  // Offsets into the parameters are stored as signed shorts, so a longer list could not be
  // addressed.
  if (t.moduleParams.size() > 0x7FFF) return r.fail("too many shape parameters");
  return true;
}

// A record takes 4 bytes, or 6 with wide frames. The four vectors grow together, so one index
// serves them all.
bool readFrameModules(Reader& r, SpriteTables& t) {
  jint count = r.s16();
  if (r.failed() || count <= 0) return !r.failed();
  const bool wide = t.flags & Bsprite::kFlagWideFrames;
  for (jint i = 0; i < count && !r.failed(); ++i) {
    t.fmoduleId.push_back(uint8_t(r.u8()));
    t.fmoduleX.push_back(int16_t(wide ? r.s16() : r.s8()));
    t.fmoduleY.push_back(int16_t(wide ? r.s16() : r.s8()));
    t.fmoduleFlags.push_back(uint8_t(r.u8()));
  }
  return !r.failed();
}

// Reads up to three runs in fixed order: the collision rectangles, the frame records and the frame
// boxes. The first and last depend on the flags, so a flag read wrongly would shift everything
// behind it.
bool readFrames(Reader& r, SpriteTables& t) {
  const bool wide = t.flags & Bsprite::kFlagWideFrames;
  const bool collision = t.flags & Bsprite::kFlagCollision;
  if (collision) {
    jint n = r.s16();
    if (n > 0) {
      t.collisionCount = n;
      for (jint i = 0; i < n && !r.failed(); ++i) {
        if (wide) {
          t.collision16.push_back(int16_t(r.s16()));
          t.collision16.push_back(int16_t(r.s16()));
          t.collision16.push_back(int16_t(r.u16()));
          t.collision16.push_back(int16_t(r.u16()));
        } else {
          // Kept as raw bytes, signed and unsigned alike; rectValue restores the sign of x and y
          // when reading.
          for (int k = 0; k < 4; ++k) t.collision8.push_back(uint8_t(r.u8()));
        }
      }
    }
  }
  jint count = r.s16();
  if (r.failed() || count <= 0) return !r.failed();
  jint running = 0;
  for (jint f = 0; f < count && !r.failed(); ++f) {
    t.frameModuleCount.push_back(uint8_t(r.u8()));
    r.skip(1);
    t.frameFirstModule.push_back(int16_t(r.s16()));
    if (collision) {
      // The data holds only a count per frame; the start is the running sum. Counts 2, 0, 3 give
      // starts 0, 2, 2 and the closing entry 5, so frame f owns the rectangles from its start up
      // to the next one.
      t.frameFirstCollision.push_back(int16_t(running));
      running += r.u8();
      if (running > 0x7FFF) return r.fail("too many collision rectangles");
    }
  }
  // The closing entry gives the last frame an end as well. getFrameCollisionRect relies on it when
  // it reads entry frame + 1.
  if (collision) t.frameFirstCollision.push_back(int16_t(running));
  // With this flag the data carries no boxes, and load has them worked out by measureFrames.
  if (!(t.flags & Bsprite::kFlagMeasureFrames)) {
    for (jint f = 0; f < count && !r.failed(); ++f) {
      for (int k = 0; k < 4; ++k) {
        if (wide)
          t.frameRects16.push_back(int16_t(r.s16()));
        else
          t.frameRects8.push_back(uint8_t(r.u8()));
      }
    }
  }
  return !r.failed();
}

bool readAnimFrames(Reader& r, SpriteTables& t) {
  jint count = r.s16();
  if (r.failed() || count <= 0) return !r.failed();
  const bool wide = t.flags & Bsprite::kFlagWideAnimOffsets;
  for (jint i = 0; i < count && !r.failed(); ++i) {
    t.aframeFrame.push_back(uint8_t(r.u8()));
    t.aframeTime.push_back(uint8_t(r.u8()));
    t.aframeX.push_back(int16_t(wide ? r.s16() : r.s8()));
    t.aframeY.push_back(int16_t(wide ? r.s16() : r.s8()));
    t.aframeFlags.push_back(uint8_t(r.u8()));
  }
  return !r.failed();
}

bool readAnims(Reader& r, SpriteTables& t) {
  jint count = r.s16();
  if (r.failed() || count <= 0) return !r.failed();
  for (jint i = 0; i < count && !r.failed(); ++i) {
    t.animFrameCount.push_back(uint8_t(r.u8()));
    r.skip(1);
    t.animFirstFrame.push_back(int16_t(r.s16()));
  }
  return !r.failed();
}

// Every index one section holds into another must name a record of it,
// so that painting and the accessors never leave the tables.
bool checkReferences(Reader& r, const SpriteTables& t) {
  // A negative count would become a huge unsigned number and let any id pass.
  const size_t modules = t.moduleCount > 0 ? size_t(t.moduleCount) : 0;
  for (size_t i = 0; i < t.fmoduleId.size(); ++i) {
    // The top two flag bits extend the 8-bit id to 10 bits: id 5 with flags 0x40 names module 261.
    // getFrameModuleId must put the number together in the same way.
    size_t id = t.fmoduleId[i] | size_t(t.fmoduleFlags[i] >> 6) << 8;
    if (id >= modules)
      return r.fail("frame module " + std::to_string(i) + " names module " + std::to_string(id) + " of " +
                    std::to_string(modules));
  }
  for (size_t f = 0; f < t.frameCount(); ++f) {
    jint n = t.frameModuleCount[f];
    jint first = t.frameFirstModule[f];
    // A frame without modules may hold any start. The sum is taken in size_t, so it cannot
    // overflow.
    if (n > 0 && (first < 0 || size_t(first) + size_t(n) > t.fmoduleId.size()))
      return r.fail("frame " + std::to_string(f) + " names frame modules outside the table");
  }
  // The starts never decrease, so checking the closing entry covers all the frames.
  if (!t.frameFirstCollision.empty() && t.frameFirstCollision.back() > t.collisionCount)
    return r.fail("the frames name more collision rectangles than the block holds");
  for (size_t i = 0; i < t.aframeFrame.size(); ++i) {
    // Frame numbers are widened like module ids, with the top two bits of the animation frame's
    // flags.
    size_t frame = t.aframeFrame[i] | size_t(t.aframeFlags[i] >> 6) << 8;
    if (frame >= t.frameCount())
      return r.fail("animation frame " + std::to_string(i) + " names frame " + std::to_string(frame) + " of " +
                    std::to_string(t.frameCount()));
  }
  for (size_t a = 0; a < t.animFrameCount.size(); ++a) {
    jint n = t.animFrameCount[a];
    jint first = t.animFirstFrame[a];
    if (n > 0 && (first < 0 || size_t(first) + size_t(n) > t.aframeFrame.size()))
      return r.fail("animation " + std::to_string(a) + " names animation frames outside the table");
  }
  return true;
}

}  // namespace

// The sections follow each other without a directory, so they must be read in this order.
// References are checked once all the tables are there, because frames and animations point into
// sections read separately.
bool parseSpriteTables(Reader& r, SpriteTables& t) {
  r.skip(2);
  t.flags = r.i32();
  if (r.failed()) return false;
  if (!readModules(r, t) || !readFrameModules(r, t) || !readFrames(r, t) || !readAnimFrames(r, t) ||
      !readAnims(r, t) || !checkReferences(r, t))
    return false;
  // The palette and pixel block is optional even when the flag is set: data that ends here is
  // accepted as a sprite without it.
  if (t.moduleCount > 0 && (t.flags & Bsprite::kFlagPixelData) && r.pos < r.size)
    return parsePaletteBlock(r, t.moduleCount, t.flags, t.palettes);
  return true;
}

}  // namespace sprite_detail

// ------------------------------------------------------------- loading

bool Bsprite::load(ByteArray* data, jint pos, jint, jint) {
  // Null data counts as success and leaves the sprite as it was; createFromPack refuses null
  // itself before it gets here.
  if (isNullRef(data)) return true;
  collectIfAsked();
  clearTables();
  // Parsing works on a native copy, so the pin is held only for the copying and not while the
  // managed arrays are allocated later.
  std::vector<uint8_t> bytes;
  {
    DataHeapPin pin;
    if (data->m_data && data->m_length > 0) {
      const auto* p = reinterpret_cast<const uint8_t*>(data->elements());
      bytes.assign(p, p + data->m_length);
    }
  }
  Reader r{bytes.data(), bytes.size(), 0, {}};
  if (pos < 0 || size_t(pos) > bytes.size()) {
    r.fail("the start lies outside the data");
  } else {
    r.pos = size_t(pos);
  }
  SpriteTables tables;
  // The result is read from the reader's error state below, which also holds the message and
  // position for the log.
  if (!r.failed()) sprite_detail::parseSpriteTables(r, tables);
  if (r.failed()) {
    logPrintf("Bsprite::load: bad sprite data: %s (byte %d of %d)", r.error.c_str(), int(r.pos), int(bytes.size()));
    return false;
  }
  // Some arrays may already be stored when an allocation fails, so they are cleared again rather
  // than leaving a sprite with half its tables.
  if (!storeTables(tables)) {
    clearTables();
    logPrintf("Bsprite::load: no memory for the sprite's tables");
    return false;
  }
  // Has to follow storeTables, because the measurer is handed this sprite and the frame count
  // comes from its stored tables.
  if (m_moduleCount > 0 && (m_flags & kFlagMeasureFrames) && getFrameCount() > 0) measureFrames();
  collectIfAsked();
  return true;
}

// Copies the parsed vectors into managed arrays. An empty optional section leaves its member null,
// as clearTables set it, and that is how the accessors recognise it.
bool Bsprite::storeTables(const SpriteTables& t) {
  using namespace sprite_detail;
  bool ok = true;
  // Notes a failed allocation and lets the copying go on, so one result at the end covers all the
  // arrays.
  auto keep = [&ok](auto* array) {
    if (!array) ok = false;
    return array;
  };
  m_flags = t.flags;
  m_moduleCount = t.moduleCount;
  if (t.moduleCount > 0) {
    m_moduleKind = keep(makeBytes(t.moduleKind));
    m_moduleColor = keep(makeInts(t.moduleColor));
    m_moduleWidth = keep(makeShorts(t.moduleWidth));
    m_moduleHeight = keep(makeShorts(t.moduleHeight));
    if (!t.moduleX.empty()) {
      m_moduleX = keep(makeShorts(t.moduleX));
      m_moduleY = keep(makeShorts(t.moduleY));
    }
    if (!t.moduleParams.empty()) {
      m_moduleParams = keep(makeShorts(t.moduleParams));
      m_moduleParamIndex = keep(makeShorts(t.moduleParamIndex));
    }
  }
  if (!t.fmoduleId.empty()) {
    m_fmoduleId = keep(makeBytes(t.fmoduleId));
    m_fmoduleX = keep(makeShorts(t.fmoduleX));
    m_fmoduleY = keep(makeShorts(t.fmoduleY));
    m_fmoduleFlags = keep(makeBytes(t.fmoduleFlags));
  }
  // The wide flag fills only one of the two vectors, so at most one of these lines stores. The
  // class of the stored array later tells rectValue which width to read.
  if (!t.collision16.empty()) m_collisionRects = keep(makeShorts(t.collision16));
  if (!t.collision8.empty()) m_collisionRects = keep(makeBytes(t.collision8));
  if (t.frameCount() > 0) {
    m_frameModuleCount = keep(makeBytes(t.frameModuleCount));
    m_frameFirstModule = keep(makeShorts(t.frameFirstModule));
    if (!t.frameFirstCollision.empty()) m_frameFirstCollision = keep(makeShorts(t.frameFirstCollision));
    if (!t.frameRects16.empty()) m_frameRects = keep(makeShorts(t.frameRects16));
    if (!t.frameRects8.empty()) m_frameRects = keep(makeBytes(t.frameRects8));
  }
  if (!t.aframeFrame.empty()) {
    m_aframeFrame = keep(makeBytes(t.aframeFrame));
    m_aframeTime = keep(makeBytes(t.aframeTime));
    m_aframeX = keep(makeShorts(t.aframeX));
    m_aframeY = keep(makeShorts(t.aframeY));
    m_aframeFlags = keep(makeBytes(t.aframeFlags));
  }
  if (!t.animFrameCount.empty()) {
    m_animFrameCount = keep(makeBytes(t.animFrameCount));
    m_animFirstFrame = keep(makeShorts(t.animFirstFrame));
  }
  if (t.moduleCount > 0) {
    if (t.palettes.present && !storePaletteBlock(t.palettes)) ok = false;
    m_remapTables = keep(ObjectArray::create(0, kMaxPalettes));
    m_currentRemap = -1;
  }
  return ok;
}

// Fills the frame boxes by asking the installed measurer for each frame's corners, using the
// shared s_rect as scratch space. Its previous contents are lost.
void Bsprite::measureFrames() {
  const jint frames = getFrameCount();
  const bool wide = m_flags & kFlagWideFrames;
  Array* boxes = wide ? static_cast<Array*>(ShortArray::create(4 * frames))
                      : static_cast<Array*>(ByteArray::create(4 * frames));
  if (!boxes) return;
  // Stored before any measuring, so a return further down leaves readable boxes of zeros for the
  // frames not reached.
  m_frameRects = boxes;
  FrameMeasurer measure = frameMeasurer();
  if (!measure) {
    logPrintf("Bsprite::load: frames to be measured, but no sprite painter is installed: boxes left empty");
    return;
  }
  if (isNullRef(s_rect)) s_rect = IntArray::create(4);
  if (isNullRef(s_rect) || s_rect->m_length < 4) return;
  for (jint f = 0; f < frames; ++f) {
    measure(this, s_rect, f);
    // The exception stays pending for the caller; frames measured so far keep their boxes, and
    // load still reports success.
    if (getPendingException()) return;
    const jint x1 = (*s_rect)[0], y1 = (*s_rect)[1], x2 = (*s_rect)[2], y2 = (*s_rect)[3];
    // The measurer gives two corners, the table wants position and size: -5,-10 to 20,30 becomes
    // -5,-10,25,40.
    const jint box[4] = {x1, y1, wrapSub(x2, x1), wrapSub(y2, y1)};
    for (int k = 0; k < 4; ++k) {
      // Only the low bits are stored, in the layout a loaded table has: in a byte table a width of
      // 200 is held as -56 and read back as 200.
      if (wide)
        (*static_cast<ShortArray*>(m_frameRects))[4 * f + k] = jshort(uint16_t(box[k]));
      else
        (*static_cast<ByteArray*>(m_frameRects))[4 * f + k] = jbyte(uint8_t(box[k]));
    }
  }
}

// Lets go of the frame, animation, pixel and palette data. Clearing m_frameModuleCount makes
// getFrameCount return 0 from here on.
void Bsprite::unload() {
  m_moduleX = m_moduleY = m_moduleWidth = m_moduleHeight = nullptr;
  m_frameModuleCount = nullptr;
  m_frameFirstModule = nullptr;
  m_frameRects = m_collisionRects = nullptr;
  m_frameFirstCollision = nullptr;
  m_animFrameCount = nullptr;
  m_animFirstFrame = nullptr;
  // The outer arrays stay in their members and only their entries are dropped.
  for (ObjectArray* table : {m_remapTables, m_palettes}) {
    if (isNullRef(table) || !table->m_data) continue;
    for (jint i = 0; i < table->m_length; ++i) table->set(i, nullptr);
  }
  m_moduleData = nullptr;
  m_moduleDataOffset = nullptr;
  clearImageCaches();
}

// ----------------------------------------------------------- accessors

namespace {

// Unsigned reads of byte and short tables (the checked accesses give 0).
jint u8At(Array* a, jint i) { return Array::get8(a, i) & 0xFF; }
jint u16At(Array* a, jint i) { return Array::get16(a, i) & 0xFFFF; }

// The width is judged by the array itself and not by m_flags. A null table counts as bytes and
// goes through the checked byte reads.
bool isShorts(const Array* a) { return !isNullRef(a) && a->classId() == kClass_ShortArray; }

// Value k (0 x, 1 y, 2 w, 3 h) of rectangle r of a rectangle table: x and
// y signed, w and h unsigned, in the table's own width.
jint rectValue(Array* table, jint r, int k) {
  // In a byte table the stored byte 0xF6 means -10 as x or y, but 246 as width or height.
  jint i = 4 * r + k;
  if (isShorts(table)) return k < 2 ? Array::get16(table, i) : u16At(table, i);
  return k < 2 ? Array::get8(table, i) : u8At(table, i);
}

}  // namespace

jint Bsprite::getAnimFrameCount(jint anim) { return u8At(m_animFrameCount, anim); }

// The table's length is the only record of the frame count; there is no separate counter.
jint Bsprite::getFrameCount() { return isNullRef(m_frameModuleCount) ? 0 : m_frameModuleCount->m_length; }

// fm is relative to the frame's first entry and is not compared with the frame's module count, so
// callers must stay below that count or they get another frame's entry. The pending check stands
// between the lookups so that a bad frame number is not followed by a second access.
jint Bsprite::getFrameModuleId(jint frame, jint fm) {
  jint i = Array::get16(m_frameFirstModule, frame) + fm;
  CHECK_PENDING(1, 0);
  return u8At(m_fmoduleId, i) | (u8At(m_fmoduleFlags, i) >> 6) << 8;
}

jint Bsprite::getFrameModuleX(jint frame, jint fm) {
  jint i = Array::get16(m_frameFirstModule, frame) + fm;
  CHECK_PENDING(1, 0);
  return Array::get16(m_fmoduleX, i);
}

jint Bsprite::getFrameModuleY(jint frame, jint fm) {
  jint i = Array::get16(m_frameFirstModule, frame) + fm;
  CHECK_PENDING(1, 0);
  return Array::get16(m_fmoduleY, i);
}

jint Bsprite::getModuleWidth(jint module) { return u16At(m_moduleWidth, module); }
jint Bsprite::getModuleHeight(jint module) { return u16At(m_moduleHeight, module); }
jint Bsprite::getModuleDataOffset(jint module) { return Array::get32(m_moduleDataOffset, module); }
jint Bsprite::getFrameX(jint frame) { return rectValue(m_frameRects, frame, 0); }
jint Bsprite::getFrameY(jint frame) { return rectValue(m_frameRects, frame, 1); }
jint Bsprite::getFrameWidth(jint frame) { return rectValue(m_frameRects, frame, 2); }
jint Bsprite::getFrameHeight(jint frame) { return rectValue(m_frameRects, frame, 3); }

// Searches the pairs built by readModules and gives the offset of the module's first parameter, or
// -1 when it has none. With the pairs 3,0 and 5,2, module 5 gives 2.
jint Bsprite::findModuleParams(jint module) {
  ShortArray* index = m_moduleParamIndex;
  if (isNullRef(index) || isNullRef(m_moduleParams) || !index->m_data) return -1;
  for (jint i = 0; i + 1 < index->m_length; i += 2)
    if ((*index)[i] == module) return (*index)[i + 1];
  return -1;
}

// Writes x, y, width and height of one of the frame's collision rectangles, mirrored as flags ask.
// A sprite without collision data leaves rect untouched, while an index outside the frame's range
// writes zeros.
void Bsprite::getFrameCollisionRect(jint frame, jint index, IntArray* rect, jint flags) {
  ShortArray* firsts = m_frameFirstCollision;
  if (isNullRef(firsts) || isNullRef(rect)) return;
  // Checking the last index once, before anything is read, covers the four writes at the end.
  if (!Array::checkIndex(rect, 3)) return;
  jint first = Array::get16(firsts, frame);
  jint next = Array::get16(firsts, frame + 1);
  CHECK_PENDING(1);
  jint box[4] = {0, 0, 0, 0};
  if (index >= 0 && index < next - first) {
    // Without a rectangle table the caller's own values are taken, and the flips below still apply
    // to them.
    if (isNullRef(m_collisionRects)) {
      for (int k = 0; k < 4; ++k) box[k] = (*rect)[k];
    } else {
      for (int k = 0; k < 4; ++k) box[k] = rectValue(m_collisionRects, first + index, k);
      CHECK_PENDING(2);
    }
  }
  // Mirrors about the origin: x 10 with width 20 spans 10 to 30, so it becomes -30 and spans -30
  // to -10. Negating x alone would give the wrong edge.
  if (flags & 1) box[0] = wrapSub(wrapNeg(box[0]), box[2]);
  if (flags & 2) box[1] = wrapSub(wrapNeg(box[1]), box[3]);
  for (int k = 0; k < 4; ++k) (*rect)[k] = box[k];
}

void Bsprite::getAnimFrameCollisionRect(jint anim, jint aframe, jint index, IntArray* rect, jint flags,
                                        jboolean addOffsets) {
  jint i = Array::get16(m_animFirstFrame, anim) + aframe;
  CHECK_PENDING(1);
  jint own = u8At(m_aframeFlags, i);
  // Shifting the top two bits left by 2 puts them at bits 8 and 9: frame byte 3 with flags 0x81
  // names frame 515.
  jint frame = u8At(m_aframeFrame, i) | (own & 0xC0) << 2;
  CHECK_PENDING(2);
  // Exclusive or lets two flips on the same axis cancel: a frame flipped in X, asked for with flip
  // X, comes out unflipped.
  getFrameCollisionRect(frame, index, rect, flags ^ (own & 0x0F));
  CHECK_PENDING(3);
  // Offsets are added after the flip and are not mirrored themselves. rect is tested again because
  // the call above returns quietly on null.
  if (addOffsets && !isNullRef(rect) && Array::checkIndex(rect, 1)) {
    (*rect)[0] = wrapAdd((*rect)[0], Array::get16(m_aframeX, i));
    (*rect)[1] = wrapAdd((*rect)[1], Array::get16(m_aframeY, i));
  }
}

// --------------------------------------------------------- registration

void registerSpriteClasses() {
  // Makes the sprite code known to the runtime: the header initialiser for new objects, the static
  // groups with their roots and reset functions, and the step at which clinit runs. The statics of
  // cGamePacks are registered here too.
  registerHeaderInitializer(kClass_Bsprite, sizeof(Bsprite), Bsprite::initHeader);
  registerStaticFieldGroup({"ASprite", ASprite::staticRoots, ASprite::clearStatics});
  registerStaticFieldGroup({"cGamePacks", cGamePacks::staticRoots, cGamePacks::clearStatics});
  setClassInitializer(InitStep::kSprite, ASprite::clinit);
}
