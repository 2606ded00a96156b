// Sprites: modules (rectangles of encoded pixels, or simple shapes), frames
// built of frame modules, timed animations of frames, up to 16 palettes of
// one size, and the caches of decoded module images.
//
// ASprite (class id 115) has no instances: it holds the statics shared by
// every sprite (transform tables, work buffers, cache pools, measuring and
// text state). Bsprite (class id 117) is the sprite itself, a managed class
// whose slots after the six common ones are 6 paintModule and 7 setPalette.
//
// Sprite data, little-endian throughout, at a position pos of a byte array:
// 2 bytes not read, the 32-bit flags, then the module, frame-module, frame,
// animation-frame and animation sections, then (flag 0x1000000, at least one
// module, bytes left) the palettes and every module's pixel data. A 16-bit
// record count of 0 or with its top bit set means an empty section.
//
// Every count, index and size of the data is checked while loading: records
// must lie inside the data, frame modules must name existing modules,
// frames their frame modules and collision rectangles, animation frames
// existing frames and animations their animation frames; palette counts are
// at most 16 and pixel-data sizes must fit the data. Data that break a rule
// make the load fail with a log line, leaving the sprite empty. Module
// pixels are decoded only when needed; there a module larger than the
// 40,960-pixel work buffer, a colour index beyond the palette, or data that
// end before the module is complete make that module's decoding fail
// (logged): it then paints nothing.
//
// The tables are runtime arrays in the data heap: element pointers are
// fetched again after anything that may allocate, and bulk loops hold the
// data heap's lock (DataHeapPin) while they run. Game thread only.
#pragma once
#include "runtime/array.h"
#include "runtime/object.h"
#include "runtime/types.h"

class Bsprite;
class javax_microedition_lcdui_Graphics;
namespace sprite_detail {
struct SpriteTables;
struct PaletteBlock;
}  // namespace sprite_detail
class javax_microedition_lcdui_Image;

class ASprite : public Object {
 public:
  static constexpr jint kClassId = kClass_ASprite;
  // Pixels of each work buffer (for example 160 x 256).
  static constexpr jint kWorkBufferSize = 40960;
  static constexpr jint kMaxPalettes = 16;

  // --------------------------------------------------------- statics
  // int[4] scratch rectangle (frame measuring).
  static IntArray* s_rect;
  // 1 after the class initialiser: loading and image building collect
  // before and after their work.
  static jbyte s_gcAroundLoads;
  // Transform tables, int[8] each: t followed by a horizontal mirror, a
  // vertical mirror, a 90-degree clockwise turn; and the drawRegion code
  // of t.
  static IntArray* s_transformFlipX;
  static IntArray* s_transformFlipY;
  static IntArray* s_transformRotate;
  static IntArray* s_transformToMidp;
  // Measuring state: mode 1 while measuring, the bounds found so far.
  static jint s_measureMode;
  static jint s_measureMinX;
  static jint s_measureMinY;
  static jint s_measureMaxX;
  static jint s_measureMaxY;
  // The shared pixel buffers, int[kWorkBufferSize] each, made on first use
  // and kept for the whole run; decoding writes into s_workBuffer.
  static IntArray* s_workBuffer;
  static IntArray* s_workBuffer2;
  // The image cache pools, one element per pool: keys (short[size], palette
  // << 10 | module, -1 free), owners (Object[size] of sprites), sizes and
  // next slots to fill.
  static ObjectArray* s_cachePoolKeys;
  static ObjectArray* s_cachePoolOwners;
  static IntArray* s_cachePoolSize;
  static IntArray* s_cachePoolNext;
  // Text state of the sprite fonts: the character range of the next text
  // (-1: from the start, to the end), the index where drawing stops (-1:
  // none), the palette saved by the drawers, the last measured size and
  // the shared line table.
  static jint s_textStart;
  static jint s_textEnd;
  static jint s_textLimit;
  static jint s_savedPalette;
  static jint s_textWidth;
  static jint s_textHeight;
  static ShortArray* s_lineTable;
  // PNG building blocks the class initialiser makes (nothing reads them):
  // the signature, the chunk names IHDR, PLTE, tRNS, IDAT and IEND, the
  // IHDR tails for RGBA and indexed images, the whole IEND chunk with its
  // CRC, the zlib header with a stored-block byte, and a CRC table.
  static ByteArray* s_pngSignature;
  static ByteArray* s_pngChunkIHDR;
  static ByteArray* s_pngChunkPLTE;
  static ByteArray* s_pngChunkTRNS;
  static ByteArray* s_pngChunkIDAT;
  static ByteArray* s_pngChunkIEND;
  static ByteArray* s_pngIhdrTailRgba;
  static ByteArray* s_pngIhdrTailIndexed;
  static ByteArray* s_pngIendChunk;
  static ByteArray* s_pngZlibHeader;
  static IntArray* s_pngCrcTable;

  // The class initialiser (a step of the statics set-up).
  static void clinit();
  static void clearStatics();
  static Object** const* staticRoots(int* count);

  // The work buffers, made when absent; null when memory runs out.
  static IntArray* workBuffer();
  static IntArray* workBuffer2();

  // ------------------------------------------------------ cache pools
  // The four pool tables for count pools (each of size 0 until set up).
  static void initImageCachePools(jint count);
  // Pool pool gets size slots, all free; returns its owners array. Null
  // (logged) for a pool outside the tables or a negative size.
  static ObjectArray* initImageCachePool(jint pool, jint size);
  // Drops the pool's keys and owners; next slot and size 0. The images stay
  // in their sprites' caches.
  static void freeImageCachePool(jint pool);

  // ------------------------------------------------ painting seams
  // Frame measuring (the sprite painter's getFrameRect: the box {minX,
  // minY, maxX, maxY} of the frame painted at (0, 0) without flags, on the
  // screen) for sprites whose boxes are not stored (flag 0x1000). Installed
  // by the painter; without one such frames get empty boxes (logged).
  using FrameMeasurer = void (*)(Bsprite* sprite, IntArray* rect, jint frame);
  static void setFrameMeasurer(FrameMeasurer measurer);
  static FrameMeasurer frameMeasurer();
  // Bsprite::paintModule's body, installed by the painter; until then a
  // module paints nothing.
  using ModulePainter = void (*)(Bsprite* sprite, javax_microedition_lcdui_Graphics* g, jint module, jint x, jint y,
                                 jint transform);
  static void setModulePainter(ModulePainter painter);
  // The installed painter (null before one is installed).
  static ModulePainter modulePainter();

  // ---------------------------------- painting (sprite_paint.cpp)
  // src itself for transform t & 7 == 0; otherwise the block turned by t
  // (as drawRegion draws it with s_transformToMidp[t]) in a work buffer
  // (s_workBuffer2 when src is s_workBuffer, else s_workBuffer). w x h is
  // the result's size (for t >= 4 the source is h wide and w high). Null
  // (logged) when the size is not positive or does not fit src or the
  // work buffer.
  static IntArray* transformPixels(IntArray* src, jint w, jint h, jint t);
};

class Bsprite : public ASprite {
 public:
  static constexpr jint kClassId = kClass_Bsprite;

  // ---------------------- painting and measuring (sprite_paint.cpp)
  // Positions of paintFrameModule, paintFrame and paintAnimFrame are game
  // (landscape) pixels; paintModuleOnScreen and the measured boxes are
  // screen pixels. Flags: 1 mirror x, 2 mirror y, 4 then rotate 90
  // degrees clockwise.
  void paintModuleOnScreen(javax_microedition_lcdui_Graphics* g, jint module, jint x, jint y, jint t);
  // The image path of paintModuleOnScreen: w x h the module's size, W x H
  // its extent on the screen, percent the scale effect's (-1 none).
  void paintImageModule(javax_microedition_lcdui_Graphics* g, jint module, jint x, jint y, jint t, jint w, jint h,
                        jint W, jint H, jint percent);
  void paintFrameModule(javax_microedition_lcdui_Graphics* g, jint frame, jint fm, jint x, jint y, jint flags);
  void paintFrame(javax_microedition_lcdui_Graphics* g, jint frame, jint x, jint y, jint flags, jint unused1 = 0,
                  jint unused2 = 0);
  void paintAnimFrame(javax_microedition_lcdui_Graphics* g, jint anim, jint aframe, jint x, jint y, jint flags,
                      jint unused1 = 0, jint unused2 = 0);
  // rect = {minX, minY, maxX, maxY} on the screen of what paintFrame or
  // paintAnimFrame would paint.
  void getFrameRect(IntArray* rect, jint frame, jint x, jint y, jint flags);
  void getAnimFrameRect(IntArray* rect, jint anim, jint aframe, jint x, jint y, jint flags);
  // Blends the module's palette-0 RGB cache entry into pixels (mode 2
  // additive, 3 lighten) and draws the result at (x, y), w x h.
  void paintModuleRGB(javax_microedition_lcdui_Graphics* g, jint module, IntArray* pixels, jint mode, jint x, jint y,
                      jint w, jint h, jint transform);
  // Sprite-font metrics taken from frame 0 and the space character.
  void initFontMetrics();
  jint getCharFrame(jint ch);
  jint getLineHeight();
  jint getLineSpacing();
  jint getCharSpacing();
  jint getSpaceWidth();
  // out = {start - 1, each i in start..end-1 with text[i] == ch, end};
  // returns the number of entries after out[0].
  jint findCharPositions(String* text, jint start, jint end, jint ch, IntArray* out);

  // Flag bits of the data.
  static constexpr jint kFlagImages = 0x8;
  static constexpr jint kFlagWideModules = 0x10;
  static constexpr jint kFlagModuleOffsets = 0x20;
  static constexpr jint kFlagWideDataSizes = 0x80;
  static constexpr jint kFlagWideFrames = 0x400;
  static constexpr jint kFlagMeasureFrames = 0x1000;
  static constexpr jint kFlagCollision = 0x8000;
  static constexpr jint kFlagWideAnimOffsets = 0x40000;
  static constexpr jint kFlagPixelData = 0x1000000;
  // Module kinds.
  enum ModuleKind : jint {
    kImage = 0,
    kRect = 1,
    kFillRect = 2,
    kArc = 3,
    kFillArc = 4,
    kEmptyBox = 5,
    kTriangle = 6,
    kFillTriangle = 7,
  };
  // Palette formats and pixel formats (16-bit values).
  static constexpr jint kPalette8888 = 0x8888;
  static constexpr jint kPalette4444 = 0x4444;
  static constexpr jint kPalette5515 = 0x5515;
  static constexpr jint kPalette6505 = 0x6505;
  static constexpr jint kPixels1Bit = 0x0200;
  static constexpr jint kPixels2Bit = 0x0400;
  static constexpr jint kPixels4Bit = 0x1600;
  static constexpr jint kPixelsRunsA = 0x27F1;
  static constexpr jint kPixelsRunsB = 0x56F2;
  static constexpr jint kPixelsPacked = 0x64F0;
  static constexpr jint kPixelsAlpha = 0xA256;
  static constexpr jint kPixelsNoDecoder = 0xA640;
  // Fully transparent magenta.
  static constexpr jint kTransparent = 0x00FF00FF;

  // Slot 6: paints one module at a game position with a transform (the
  // sprite painter's; see ASprite::setModulePainter).
  virtual void paintModule(javax_microedition_lcdui_Graphics* g, jint module, jint x, jint y, jint transform);
  // Slot 7: makes index the current palette when 0 <= index < palette
  // count; otherwise nothing changes.
  virtual void setPalette(jint index);

  // --------------------------------------------------------- fields
  // Caching.
  jint m_cachePool;
  jint m_stampPalette;
  jbyte m_stamp;
  ByteArray* m_moduleStamps;
  // Font metrics and character map.
  jint m_lineHeight;
  jint m_lineSpacing;
  jint m_charSpacing;
  jint m_spaceWidth;
  jint m_baseline;
  ObjectArray* m_charMap;
  jshort m_charMapBuckets;
  jint m_textScale;
  jbyte m_underline;
  jbyte m_bold;
  // Modules.
  jint m_moduleCount;
  ByteArray* m_moduleKind;
  IntArray* m_moduleColor;
  ShortArray* m_moduleWidth;   // unsigned
  ShortArray* m_moduleHeight;  // unsigned
  ShortArray* m_moduleX;
  ShortArray* m_moduleY;
  ShortArray* m_moduleParams;
  ShortArray* m_moduleParamIndex;
  // Frame modules.
  ByteArray* m_fmoduleId;
  ShortArray* m_fmoduleX;
  ShortArray* m_fmoduleY;
  ByteArray* m_fmoduleFlags;
  // Frames.
  ByteArray* m_frameModuleCount;  // unsigned
  ShortArray* m_frameFirstModule;
  Array* m_frameRects;      // ByteArray, or ShortArray with flag 0x400
  Array* m_collisionRects;  // ByteArray, or ShortArray with flag 0x400
  ShortArray* m_frameFirstCollision;
  // Animation frames.
  ByteArray* m_aframeFrame;
  ByteArray* m_aframeTime;  // unsigned
  ShortArray* m_aframeX;
  ShortArray* m_aframeY;
  ByteArray* m_aframeFlags;
  // Animations.
  ByteArray* m_animFrameCount;  // unsigned
  ShortArray* m_animFirstFrame;
  // Remapping.
  ObjectArray* m_remapTables;
  jint m_currentRemap;
  // Pixels.
  jint m_flags;
  ObjectArray* m_palettes;
  jint m_paletteCount;
  jint m_paletteColors;
  jint m_currentPalette;
  jbyte m_hasTransparency;
  jbyte m_hasAlpha;
  jshort m_pixelFormat;
  jint m_indexMask;
  jint m_indexBits;
  ByteArray* m_moduleData;
  IntArray* m_moduleDataOffset;
  // Caches: bit 0 of m_cacheFlags selects RGB mode (int[] pixels in
  // m_rgbCache) over image mode (Images in m_imageCache); each cache is
  // Object[palette count] of Object[module count].
  jint m_cacheFlags;
  ObjectArray* m_rgbCache;
  ObjectArray* m_imageCache;

  static Object* initHeader(void* block);
  // The constructor body: registers the reference fields, zeroes the
  // fields, and sets the cache pool, stamp palette, stamp and text scale to
  // -1.
  void init();

  // ---------------------------------------------------- loading (sprite.cpp)
  // A new sprite from entry entry of the open pack: read, loaded, the
  // palette operation (mode 1 setPaletteAlpha with paletteParam, mode 2
  // alpha from the last palette) and, with buildImages, the images built
  // for every palette in paletteMask (bits at or above the palette count
  // are skipped, logged); with buildImages and freeData the pixel data and
  // palettes are dropped afterwards. Null (logged) when the entry cannot be
  // read or its data do not load.
  static Bsprite* createFromPack(jint entry, jint paletteMask, jint paletteMode, jint paletteParam,
                                 jboolean buildImages, jboolean freeData, jboolean rgbMode);
  // Parses sprite data at pos. A null array does nothing (true); false
  // (logged, the sprite left empty) when the data break a rule. The two
  // further arguments every caller passes are not used.
  bool load(ByteArray* data, jint pos, jint unusedColor = 0xFFFFFF, jint unusedFlag = 1);
  // Releases the large tables (see the .cpp); frame-module, animation-frame,
  // module kind, colour and parameter tables stay.
  void unload();

  // ------------------------------------------------------- accessors
  // Checked array accesses: an index outside a table raises
  // java_lang_ArrayIndexOutOfBoundsException (pending) and gives 0; a
  // missing table is logged as a failed null check and gives 0.
  jint getAnimFrameCount(jint anim);
  jint getFrameCount();
  jint getFrameModuleId(jint frame, jint fm);
  jint getFrameModuleX(jint frame, jint fm);
  jint getFrameModuleY(jint frame, jint fm);
  jint getModuleWidth(jint module);
  jint getModuleHeight(jint module);
  jint getModuleDataOffset(jint module);
  jint getFrameX(jint frame);
  jint getFrameY(jint frame);
  jint getFrameWidth(jint frame);
  jint getFrameHeight(jint frame);
  // First index of the module's parameters, -1 when it has none.
  jint findModuleParams(jint module);
  // Collision rectangle index of frame as x, y, w, h into rect (all 0 when
  // the frame has no such rectangle), mirrored by flags bit 0 (x = -x - w)
  // and bit 1 (y = -y - h). Nothing without collision data or rect.
  void getFrameCollisionRect(jint frame, jint index, IntArray* rect, jint flags);
  // The same for the frame an animation frame shows, with flags XOR the
  // animation frame's own transform bits; addOffsets adds its offsets.
  void getAnimFrameCollisionRect(jint anim, jint aframe, jint index, IntArray* rect, jint flags,
                                 jboolean addOffsets);

  // ------------------------------------------- palettes (sprite_palette.cpp)
  // Reads the palette and module-data block at pos when flag 0x1000000 is
  // set and pos lies inside the data; the position after it (pos when
  // nothing was read), or -1 (logged) when the block breaks a rule. data
  // is the whole sprite data.
  jint readPalettes(jint pos, ByteArray* data);
  // Over every colour of the palette: hasAlpha scales each alpha by alpha
  // (>> 8); else hasTransparency gives alpha to the colours that are
  // neither magenta nor fully transparent; else to every colour.
  void setPaletteAlpha(jint palette, jint alpha, jboolean hasTransparency, jboolean hasAlpha);
  // Colours that are neither magenta nor transparent become rgb with their
  // former blue byte as alpha.
  void tintPalette(jint palette, jint rgb);
  // Colours that are neither magenta nor transparent take the red byte of
  // palette source's colour as alpha.
  void alphaFromPalette(jint palette, jint source);
  // Decodes one module of w x h through the current palette into the work
  // buffer from data[offset ..] (to the end of data). False, writing
  // nothing, without a current palette; false (logged) for a module too
  // large for the work buffer, a colour index beyond the palette or data
  // that end early.
  bool decodeModulePixels(ByteArray* data, jint offset, jint w, jint h);
  // The same reading at most length bytes.
  bool decodeModulePixelsBounded(ByteArray* data, jint offset, jint length, jint w, jint h);
  // The work buffer holding the module's w x h pixels row by row, or null
  // when the module has no data or decoding failed.
  IntArray* decodeModule(jint module);
  // pixels when it holds exactly count elements, else a new array of its
  // first count: an image's pixel type is chosen from every element it is
  // given, so what earlier modules left in the work buffer must not count.
  // Null when the copy cannot be had.
  static IntArray* ownModulePixels(IntArray* pixels, int64_t count);

  // ------------------------------------------------- caches (sprite_cache.cpp)
  // The active cache (RGB or image mode), created when absent.
  ObjectArray* ensureCache();
  // The active cache's Object[palette count] and its element palette.
  void ensurePaletteCache(jint palette);
  // Builds (copyFrom < 0) or shares (copyFrom's entries) the images of
  // modules first .. last (-1: the last module) for palette.
  void buildModuleImages(jint palette, jint first, jint last, jint copyFrom);
  // Stores a module's pixels in the active cache: a copy (RGB mode) or an
  // Image (image mode, processing alpha when any pixel is not opaque).
  void storeModuleImage(IntArray* pixels, jint w, jint h, jint palette, jint module);
  // Every palette element of the active cache to null.
  void clearImageCaches();
  void setRgbCacheMode(jboolean on);
  // Attaches the sprite to a cache pool; in image mode the image cache is
  // made when absent.
  void setImageCachePool(jint pool);
  // Puts a lazily built image into the sprite's pool, evicting the pool's
  // oldest entry from its owner's cache, and into the image cache.
  void cacheModuleImage(jint module, javax_microedition_lcdui_Image* image);

  // ------------------------------------------------- effects (effects.cpp)
  // The image region (x, y, w, h) read into the work buffer, then
  // paintModuleRGB of module with that block (mode 2 additive, 3 lighten).
  // Nothing (logged) for a null image or a region that is empty or larger
  // than the work buffer.
  void paintImageRGB(javax_microedition_lcdui_Graphics* g, jint module, javax_microedition_lcdui_Image* img, jint mode,
                     jint x, jint y, jint w, jint h, jint flags);

  // ---------------------------------------- sprite text (sprite_text.cpp)
  // The sprite as a bitmap font; see gamelib/sprite_text.h for the inline
  // codes, the line table and the anchors.
  void setCharMap(ShortArray* map);
  void measureText(String* text, CharArray* chars);
  void drawText(javax_microedition_lcdui_Graphics* g, String* text, CharArray* chars, jint x, jint y, jint anchor,
                jboolean keepPalette);
  void drawString(javax_microedition_lcdui_Graphics* g, String* text, jint x, jint y, jint anchor,
                  jboolean keepPalette);
  void drawPage(javax_microedition_lcdui_Graphics* g, String* text, jint x, jint y, jint anchor, jint start, jint end);
  void drawPageAll(javax_microedition_lcdui_Graphics* g, String* text, jint x, jint y, jint anchor);
  ShortArray* wrapText(String* text, jint width);
  String* wrapTextToString(String* text, jint width);
  void drawWrappedText(javax_microedition_lcdui_Graphics* g, String* text, ShortArray* lines, jint x, jint y,
                       jint firstLine, jint lineCount, jint anchor, jint charLimit);

 private:
  // Stores parsed section tables and the palette block as the sprite's
  // arrays; false when memory runs out.
  bool storeTables(const sprite_detail::SpriteTables& tables);
  bool storePaletteBlock(const sprite_detail::PaletteBlock& block);
  // The boxes of flag 0x1000 through the painter's measuring.
  void measureFrames();
  // Every table the data fill back to the constructor's state.
  void clearTables();
  // Palette p's colours when p names one; null otherwise (logged).
  IntArray* paletteAt(jint p, const char* what);
  // The field of the active cache (RGB or image mode).
  ObjectArray** activeCacheField() { return (m_cacheFlags & 1) ? &m_rgbCache : &m_imageCache; }
  // The cache element of palette (an Object[module count]), or null.
  ObjectArray* paletteCache(ObjectArray* cache, jint palette);
};

// Registers Bsprite's header initialiser, the statics of ASprite and of the
// pack reader, and ASprite's class initialiser step.
void registerSpriteClasses();
