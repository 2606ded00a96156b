/*
 * Keeps a set of scrolling tile layers and paints them, either cell by cell onto the target or
 * through an off-screen image used as a ring in both directions. tileSystemInit sizes the shared
 * tables from the layer count and must run first; then tileLayerSetUp gives a layer its map, tile
 * set and edge rules, tileLayerSetPosition scrolls it and tileLayerPaint shows it. Each layer's
 * state is an int record indexed by the k constants, reached through paramsOf. For a buffered
 * layer the record also holds the block of cells already drawn, so a small scroll costs the newly
 * exposed columns and rows plus at most four image copies.
 */
#include "gamelib/tiles.h"

#include <algorithm>

#include "device/graphics.h"
#include "device/image.h"
#include "gamelib/cgame_shared.h"
#include "gamelib/draw_log.h"
#include "gamelib/sprite.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/statics.h"
#include "runtime/translated.h"

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;
using T = VXLibPlayerTiles;

// Raised by tileSystemInit once all the tables exist; while it is 0, tileLayerInit, tileLayerSetUp
// and tileLayerPaint return without doing anything.
jboolean T::s_tileLayersReady = 0;
// Read by tileSystemInit as the length of the per-layer tables, so it has to be set before that
// call. A later increase adds no usable layers, because validLayer also checks the table length.
jint T::s_tileLayerCount = 0;
// int[8] of which view() reads four: 0 and 1 are the view size, 2 the tile width, 5 the tile
// height.
IntArray* T::s_tileViewport = nullptr;
ObjectArray* T::s_tileLayerParams = nullptr;
// Per layer an Object[2]: the cell bytes in slot 0, the flag bytes in slot 1.
ObjectArray* T::s_tileLayerMaps = nullptr;
// Per layer a one-element holder around the image, and likewise for its Graphics below. The
// holders outlive a new set-up of the layer, which lets the image be used again.
ObjectArray* T::s_tileLayerBuffers = nullptr;
ObjectArray* T::s_tileLayerGraphics = nullptr;
ObjectArray* T::s_tileLayerSprites = nullptr;
jint T::s_overlayTarget = 0;
jint T::s_overlaySource = 0;
jint T::s_overlayMode = 0;

namespace {

// Element i of an Object[] (null outside it or without the array).
Object* elementAt(ObjectArray* a, jint i) {
  // A negative or too large index is answered with null here, so callers can pass a layer number
  // without checking it first.
  if (isNullRef(a) || i < 0 || i >= a->m_length || !a->m_data) return nullptr;
  return a->get(i);
}

bool validLayer(jint layer) {
  return layer >= 0 && layer < T::s_tileLayerCount && !isNullRef(T::s_tileLayerParams) &&
         layer < T::s_tileLayerParams->m_length;
}

// The layer's params record, or null (logged) for a layer without one.
IntArray* paramsOf(jint layer) {
  Object* p = validLayer(layer) ? elementAt(T::s_tileLayerParams, layer) : nullptr;
  // The length check is what allows the rest of the code to index the record with the k constants
  // without further tests.
  if (!p || p->classId() != kClass_IntArray || static_cast<IntArray*>(p)->m_length < T::kParamCount) {
    logPrintf("VXLibPlayer: tile layer %d is not set up", int(layer));
    return nullptr;
  }
  return static_cast<IntArray*>(p);
}

jint view(jint i) {
  IntArray* v = T::s_tileViewport;
  // Without a viewport every size reads as 0, which is why the painting code tests the tile sizes
  // before dividing by them.
  return (!isNullRef(v) && i < v->m_length) ? (*v)[i] : 0;
}
jint viewWidth() { return view(0); }
jint viewHeight() { return view(1); }
jint tileWidth() { return view(2); }
jint tileHeight() { return view(5); }

// a mod b into 0 .. b - 1 (0 for b <= 0).
jint floorMod(jint a, jint b) {
  if (b <= 0) return 0;
  // The C++ remainder takes the sign of a: -1 % 256 is -1, and adding b gives 255, the last pixel
  // of a 256-pixel ring.
  jint r = a % b;
  return r < 0 ? r + b : r;
}

ByteArray* mapArray(jint layer, jint slot) {
  Object* maps = elementAt(T::s_tileLayerMaps, layer);
  if (!maps || maps->classId() != kClass_ObjectArray) return nullptr;
  Object* a = elementAt(static_cast<ObjectArray*>(maps), slot);
  return (a && a->classId() == kClass_ByteArray) ? static_cast<ByteArray*>(a) : nullptr;
}

// The cell index of (column, row), or -1 outside the map.
int64_t cellIndex(IntArray* p, jint column, jint row) {
  // Both axes are checked separately: a column past the right edge would otherwise give a valid
  // index in the next row. The product is taken in 64 bits so that a large map cannot overflow it.
  const jint w = (*p)[T::kMapWidth], h = (*p)[T::kMapHeight];
  if (column < 0 || row < 0 || column >= w || row >= h) return -1;
  return int64_t(row) * w + column;
}

jint cellValue(ByteArray* cells, int64_t index) {
  // Cells are two bytes each, so the second byte of the pair must lie inside the array too. A
  // missing or short array therefore reads as empty cells.
  if (isNullRef(cells) || index < 0 || 2 * index + 1 >= cells->m_length) return T::kEmptyCell;
  const auto* b = reinterpret_cast<const uint8_t*>(cells->elements());
  // Low byte first, both unsigned: bytes 5 and 1 give 5 + 256 = 261.
  return b[2 * index] | b[2 * index + 1] << 8;
}

jint flagValue(ByteArray* flags, int64_t index) {
  // Missing flags mean 0, so a layer may be set up without a flag array.
  if (isNullRef(flags) || index < 0 || index >= flags->m_length) return 0;
  return reinterpret_cast<const uint8_t*>(flags->elements())[index];
}

Image* bufferOf(jint layer) {
  // Null both for a layer without a holder and for a holder still empty; tileLayerSetUp takes
  // either as a reason to create the image.
  Object* slot = elementAt(T::s_tileLayerBuffers, layer);
  if (!slot || slot->classId() != kClass_ObjectArray) return nullptr;
  return static_cast<Image*>(elementAt(static_cast<ObjectArray*>(slot), 0));
}
Graphics* bufferGraphicsOf(jint layer) {
  Object* slot = elementAt(T::s_tileLayerGraphics, layer);
  if (!slot || slot->classId() != kClass_ObjectArray) return nullptr;
  return static_cast<Graphics*>(elementAt(static_cast<ObjectArray*>(slot), 0));
}

// Slot i of layer's one-element holder in table, made when missing.
ObjectArray* holderOf(ObjectArray* table, jint layer) {
  Object* slot = elementAt(table, layer);
  if (slot && slot->classId() == kClass_ObjectArray && static_cast<ObjectArray*>(slot)->m_length >= 1)
    return static_cast<ObjectArray*>(slot);
  // Storing the holder in the table is what makes bufferOf and bufferGraphicsOf find what the
  // caller puts into it.
  ObjectArray* holder = ObjectArray::create(0, 1);
  if (holder && !isNullRef(table) && layer < table->m_length) table->set(layer, holder);
  return holder;
}

// One cell with its flag byte at (x, y) through the layer's tile set.
void drawCell(Graphics* g, Bsprite* sprite, jint value, jint flags, jint x, jint y) {
  // A tile set with frames is drawn by frame, otherwise the value is a module number. Values past
  // the end of either draw nothing. For frames, flag bits 1 and 2 move the anchor by one tile:
  // with 16 x 16 tiles, flags 3 at (32, 48) paints at (48, 64). Modules get the cell's corner
  // unchanged.
  if (sprite->getFrameCount() > 0) {
    if (value >= sprite->getFrameCount()) return;
    sprite->paintFrame(g, value, wrapAdd(x, (flags & 1) ? tileWidth() : 0), wrapAdd(y, (flags & 2) ? tileHeight() : 0),
                       flags);
  } else if (value < sprite->m_moduleCount) {
    sprite->paintModule(g, value, x, y, flags);
  }
}

// The overlay option: the source layer's cell at the same index drawn over
// the target's (never on in the game: its statics stay -1, -1, 0).
void drawOverlay(Graphics* g, jint layer, int64_t index, jint flags, jint x, jint y) {
  if (layer != T::s_overlayTarget || T::s_overlaySource <= 0) return;
  const jint source = T::s_overlaySource;
  // The index was computed with the target map's width, so the two maps must be equally wide for
  // their cells to line up. The flags passed in are also those of the target's cell, not the
  // source's.
  jint value = cellValue(mapArray(source, 0), index);
  auto* sprite = static_cast<Bsprite*>(elementAt(T::s_tileLayerSprites, source));
  if (value == T::kEmptyCell || !sprite) return;
  if (sprite->getFrameCount() > 0) {
    // The overlay paints modules, so a frame value is exchanged for the frame's first module; a
    // frame without modules has none to give and is left out. The mask reads the count byte as
    // unsigned.
    if (value >= sprite->getFrameCount() || (Array::get8(sprite->m_frameModuleCount, value) & 0xFF) == 0) return;
    value = sprite->getFrameModuleId(value, 0);
  }
  if (value >= sprite->m_moduleCount) return;
  if (T::s_overlayMode == 1)
    sprite->paintModule(g, value, x, y, flags);
  else if (T::s_overlayMode == 2 || T::s_overlayMode == 3)
    sprite->paintImageRGB(g, value, bufferOf(layer), T::s_overlayMode, x, y, tileWidth(), tileHeight(), flags);
}

}  // namespace

// ------------------------------------------------------------ set-up

void T::tileSystemInit(jint viewWidth, jint viewHeight, jint tileWidth, jint tileHeight) {
  // Tile sizes of 0 or less are refused because tileLayerSetUp divides by them when it works out
  // the buffer size.
  if (tileWidth <= 0 || tileHeight <= 0 || viewWidth < 0 || viewHeight < 0) {
    logPrintf("VXLibPlayer::tileSystemInit: view %d x %d with tiles %d x %d refused", int(viewWidth),
              int(viewHeight), int(tileWidth), int(tileHeight));
    return;
  }
  const jint n = std::max<jint>(s_tileLayerCount, 0);
  IntArray* viewport = IntArray::create(8);
  ObjectArray* params = ObjectArray::create(0, n);
  ObjectArray* maps = ObjectArray::create(0, n);
  ObjectArray* buffers = ObjectArray::create(0, n);
  ObjectArray* graphics = ObjectArray::create(0, n);
  ObjectArray* sprites = ObjectArray::create(0, n);
  // Everything is allocated before any static is changed, so a failed allocation leaves the
  // previous tables in use as a whole. On success all layers start without a record and each needs
  // its own set-up.
  if (!viewport || !params || !maps || !buffers || !graphics || !sprites) return;
  Array::setElements32(viewport, 8, viewWidth, viewHeight, tileWidth, 0, 0, tileHeight, 0, 0);
  s_tileViewport = viewport;
  s_tileLayerParams = params;
  s_tileLayerMaps = maps;
  s_tileLayerBuffers = buffers;
  s_tileLayerGraphics = graphics;
  s_tileLayerSprites = sprites;
  s_tileLayersReady = 1;
}

// Gives the layer a fresh record and an empty pair of map slots, and drops its tile set. With
// withBuffer it also replaces the buffer holders by empty ones; without it the old holders and
// their image stay.
void T::tileLayerInit(jint layer, jboolean withBuffer) {
  if (!s_tileLayersReady) return;
  if (!validLayer(layer)) {
    logPrintf("VXLibPlayer::tileLayerInit: no layer %d", int(layer));
    return;
  }
  IntArray* params = IntArray::create(kParamCount);
  ObjectArray* maps = ObjectArray::create(0, 2);
  if (!params || !maps) return;
  s_tileLayerParams->set(layer, params);
  s_tileLayerMaps->set(layer, maps);
  s_tileLayerSprites->set(layer, nullptr);
  if (withBuffer) {
    ObjectArray* buffer = ObjectArray::create(0, 1);
    if (buffer) s_tileLayerBuffers->set(layer, buffer);
    ObjectArray* g = ObjectArray::create(0, 1);
    if (g) s_tileLayerGraphics->set(layer, g);
  }
}

void T::tileLayerLoad(jint layer, ByteArray* header, ByteArray* cells, ByteArray* cellFlags, Bsprite* tileset,
                      jboolean buffered, jint origin, jint xMode, jint yMode) {
  // A buffered layer names itself as the buffer layer and so owns its image; -1 stands for direct
  // painting.
  tileLayerSetUp(layer, header, cells, cellFlags, tileset, buffered ? layer : -1, origin, xMode, yMode);
}

void T::tileLayerSetUp(jint layer, ByteArray* header, ByteArray* cells, ByteArray* cellFlags, Bsprite* tileset,
                       jint bufferLayer, jint origin, jint xMode, jint yMode) {
  if (!s_tileLayersReady) return;
  if (!validLayer(layer) || (bufferLayer >= 0 && !validLayer(bufferLayer))) {
    logPrintf("VXLibPlayer::tileLayerSetUp: no layer %d (buffer layer %d)", int(layer), int(bufferLayer));
    return;
  }
  // Passing 0 keeps the layer's buffer holders, so an image of the right size can be taken over
  // below. The new record gets kActive and kVisible near the end of this method, after every early
  // return.
  tileLayerInit(layer, 0);
  IntArray* p = paramsOf(layer);
  auto* maps = static_cast<ObjectArray*>(elementAt(s_tileLayerMaps, layer));
  if (!p || !maps) return;
  maps->set(0, cells);
  maps->set(1, cellFlags);
  if (!nullCheck(header)) return;
  if (header->m_length < 4) {
    logPrintf("VXLibPlayer::tileLayerSetUp: a map header of %d bytes; layer %d left empty", int(header->m_length),
              int(layer));
    return;
  }
  const auto* h = reinterpret_cast<const uint8_t*>(header->elements());
  // The sizes are signed 16-bit values, low byte first: bytes 44 and 1 give 300. Negative sizes
  // become 0, and tileLayerDrawCells draws nothing for such a map.
  const jint mapWidth = std::max<jint>(int16_t(h[0] | h[1] << 8), 0);
  const jint mapHeight = std::max<jint>(int16_t(h[2] | h[3] << 8), 0);
  (*p)[kMapWidth] = mapWidth;
  (*p)[kMapHeight] = mapHeight;
  (*p)[kLayerWidth] = mapWidth * tileWidth();
  (*p)[kLayerHeight] = mapHeight * tileHeight();
  s_tileLayerSprites->set(layer, tileset);

  jint flags = 0;
  if (bufferLayer >= 0) {
    const jint tw = tileWidth(), th = tileHeight(), vw = viewWidth(), vh = viewHeight();
    const jint remX = vw % tw, remY = vh % th;
    // The ring must be a whole number of tiles and cover a view that starts in the middle of a
    // tile. With 16-pixel tiles a view of 240 gets 240 + 16 = 256, or 16 columns; a view of 250
    // leaves 10 over and gets 32 + 240 = 272, or 17 columns.
    const jint bw = (1 + (remX != 0 ? 1 : 0)) * tw + vw - remX;
    const jint bh = (1 + (remY != 0 ? 1 : 0)) * th + vh - remY;
    (*p)[kBufferWidth] = bw;
    (*p)[kBufferHeight] = bh;
    ObjectArray* buffers = holderOf(s_tileLayerBuffers, layer);
    ObjectArray* graphics = holderOf(s_tileLayerGraphics, layer);
    if (!buffers || !graphics) return;
    if (bufferLayer == layer) {
      Image* image = bufferOf(layer);
      // An image of exactly the needed size is kept, which avoids a new allocation at each set-up.
      // Its old contents do not matter, since the held block is reset below.
      if (!image || image->getWidth() != bw || image->getHeight() != bh) {
        image = Image::createImageWithSize(bw, bh);
        if (!image) {
          logPrintf("VXLibPlayer::tileLayerSetUp: no buffer of %d x %d for layer %d", int(bw), int(bh), int(layer));
          return;
        }
        buffers->set(0, image);
        graphics->set(0, image->getGraphics());
      }
    } else {
      // The image of another layer is shared rather than copied, so that layer has to be set up
      // with its buffer before this one.
      buffers->set(0, bufferOf(bufferLayer));
      graphics->set(0, bufferGraphicsOf(bufferLayer));
    }
    // Reached once both holders are filled. The -1 values stored next mean that nothing is held,
    // which makes the next paint draw the full block into the image.
    flags |= TILE_BUFFERED;
  }
  (*p)[kHeldFirstColumn] = (*p)[kHeldFirstRow] = (*p)[kHeldLastColumn] = (*p)[kHeldLastRow] = -1;
  (*p)[kActive] = (*p)[kVisible] = 1;
  (*p)[kScrollX] = (*p)[kScrollY] = 0;
  // On each axis 1 wraps and 0 clamps. Any other mode sets neither bit: the layer may scroll past
  // its edges, and the cell range is cut to the map when drawing.
  if (xMode == 1) flags |= TILE_WRAP_X;
  if (xMode == 0) flags |= TILE_CLAMP_X;
  if (yMode == 1) flags |= TILE_WRAP_Y;
  if (yMode == 0) flags |= TILE_CLAMP_Y;
  if (origin == 32) flags |= TILE_Y_FROM_BOTTOM;
  (*p)[kFlags] = flags;
}

// ----------------------------------------------------- flags and place

jboolean T::tileLayerHasFlags(jint layer, jint mask) {
  IntArray* p = paramsOf(layer);
  // True when at least one bit of mask is set, not necessarily all of them.
  return p && ((*p)[kFlags] & mask) != 0;
}

void T::tileLayerSetFlags(jint layer, jint mask, jboolean on) {
  IntArray* p = paramsOf(layer);
  if (!p) return;
  (*p)[kFlags] = on ? ((*p)[kFlags] | mask) : ((*p)[kFlags] & ~mask);
}

jint T::tileLayerConvertY(jint layer, jint y) {
  IntArray* p = paramsOf(layer);
  if (!p || !((*p)[kFlags] & TILE_Y_FROM_BOTTOM)) return y;
  // Turns a distance from the layer's bottom into one from its top: with a layer 640 high and a
  // view of 320, y = 0 gives 320, the lowest view position.
  return wrapSub(wrapSub((*p)[kLayerHeight], y), viewHeight());
}

void T::tileLayerSetPosition(jint layer, jint x, jint y) {
  IntArray* p = paramsOf(layer);
  if (!p) return;
  // Converted before clamping, because the limits below and the stored scroll are measured from
  // the top.
  jint sx = x, sy = tileLayerConvertY(layer, y);
  const jint flags = (*p)[kFlags];
  if (flags & TILE_CLAMP_X) {
    // The sum is taken in 64 bits so that a huge position is still seen as too far. With a layer
    // 640 wide and a view of 240, x = 500 is brought back to 400. Layers that wrap or have no edge
    // rule keep the position as given.
    if (sx < 0)
      sx = 0;
    else if (int64_t(sx) + viewWidth() > (*p)[kLayerWidth])
      sx = (*p)[kLayerWidth] - viewWidth();
  }
  if (flags & TILE_CLAMP_Y) {
    if (sy < 0)
      sy = 0;
    else if (int64_t(sy) + viewHeight() > (*p)[kLayerHeight])
      sy = (*p)[kLayerHeight] - viewHeight();
  }
  (*p)[kScrollX] = sx;
  (*p)[kScrollY] = sy;
}

jint T::tileLayerGetTile(jint layer, jint column, jint row) {
  IntArray* p = paramsOf(layer);
  if (!p) return kEmptyCell;
  // Columns outside the map give kEmptyCell even on a layer that wraps, since wrapping is applied
  // when drawing and not here.
  return cellValue(mapArray(layer, 0), cellIndex(p, column, tileLayerConvertY(layer, row)));
}

jint T::tileLayerGetCell(jint layer, jint column, jint row) {
  IntArray* p = paramsOf(layer);
  if (!p) return 0;
  // 0 can mean a cell without flags, a cell outside the map or a missing layer; tileLayerGetTile
  // tells an empty place apart.
  return flagValue(mapArray(layer, 1), cellIndex(p, column, tileLayerConvertY(layer, row)));
}

// ----------------------------------------------------------- painting

void T::tileLayerDrawCells(Graphics* g, jint layer, jint col0, jint row0, jint nc, jint nr, jint x, jint y) {
  // nc and nr count the cells after the first one, so 0 draws a single column or row. On a
  // buffered layer x and y are offsets added to the ring position of the first cell; otherwise
  // they are its position on the target.
  IntArray* p = paramsOf(layer);
  if (!p) return;
  auto* sprite = static_cast<Bsprite*>(elementAt(s_tileLayerSprites, layer));
  if (!nullCheck(sprite)) return;
  ByteArray* cells = mapArray(layer, 0);
  ByteArray* cellFlags = mapArray(layer, 1);
  const jint tw = tileWidth(), th = tileHeight();
  const jint mapW = (*p)[kMapWidth], mapH = (*p)[kMapHeight];
  const jint flags = (*p)[kFlags];
  const bool buffered = flags & TILE_BUFFERED;
  const jint bw = (*p)[kBufferWidth], bh = (*p)[kBufferHeight];
  if (mapW <= 0 || mapH <= 0 || tw <= 0 || th <= 0) return;
  if (buffered && (bw <= 0 || bh <= 0)) return;
  // The ring position comes from the column before fit() wraps it into the map, because the map's
  // width need not be a multiple of the ring's. In a 256-pixel ring with 16-pixel tiles, column 18
  // lands at 288 - 256 = 32.
  if (buffered) {
    x = wrapAdd(x, floorMod(wrapMul(col0, tw), bw));
    y = wrapAdd(y, floorMod(wrapMul(row0, th), bh));
  }
  // Brings the first cell of one axis into the map (wrap) or cuts the
  // range to it (neither wrap nor clamp); false when nothing is left.
  auto fit = [&](jint& first, jint& extra, jint& pos, jint size, jint tile, jint bufferSize, jint wrapFlag,
                 jint clampFlag) {
    if (flags & wrapFlag) {
      first = floorMod(first, size);
      return true;
    }
    if (flags & clampFlag) return true;
    // Drops the cells before the map and moves the position on by as much: first = -2 with extra =
    // 5 and 16-pixel tiles becomes first = 0, extra = 3, 32 pixels further along.
    if (first < 0) {
      extra += first;
      pos = wrapAdd(pos, wrapMul(-first, tile));
      if (buffered) pos = floorMod(pos, bufferSize);
      first = 0;
    }
    // Ends the range at the last cell of the map. A range wholly outside leaves extra negative,
    // and the caller then draws nothing.
    if (int64_t(first) + extra > size - 1) extra = size - 1 - first;
    return extra >= 0;
  };
  if (!fit(col0, nc, x, mapW, tw, bw, TILE_WRAP_X, TILE_CLAMP_X)) return;
  if (!fit(row0, nr, y, mapH, th, bh, TILE_WRAP_Y, TILE_CLAMP_Y)) return;

  jint row = row0, cy = y;
  for (jint ri = 0; ri <= nr; ++ri) {
    jint column = col0, cx = x;
    for (jint ci = 0; ci <= nc; ++ci) {
      // Clamped layers may name cells outside the map (a layer narrower
      // than the view): those are not drawn.
      const int64_t index = cellIndex(p, column, row);
      const jint value = cellValue(cells, index);
      if (value != kEmptyCell) {
        const jint f = flagValue(cellFlags, index);
        drawCell(g, sprite, value, f, cx, cy);
        drawOverlay(g, layer, index, f, cx, cy);
        // Stops at once when painting has raised an exception, so no further drawing runs with it
        // pending.
        if (getPendingException()) return;
      }
      // Past the last column a wrapping layer goes on with column 0; for the others the rest of
      // the row lies outside the map.
      if (++column >= mapW) {
        if (!(flags & TILE_WRAP_X)) break;
        column = 0;
      }
      cx = wrapAdd(cx, tw);
      // The ring is a whole number of tiles, so a cell ends exactly at its edge and never has to
      // be split: with 16-pixel tiles in 256 pixels, 240 + 16 becomes 0.
      if (buffered && cx >= bw) cx -= bw;
    }
    if (++row >= mapH) {
      if (!(flags & TILE_WRAP_Y)) break;
      row = 0;
    }
    cy = wrapAdd(cy, th);
    if (buffered && cy >= bh) cy -= bh;
  }
}

void T::tileLayerDrawBuffer(Graphics* g, jint layer, jint srcX, jint srcY, jint w, jint h, jint x, jint y,
                            jboolean clipToScreen) {
  if (!nullCheck(g)) return;
  Image* buffer = bufferOf(layer);
  if (!nullCheck(buffer)) return;
  // setClip replaces the clip and clipRect narrows it, so the order matters: the result is the
  // part of the rectangle on the screen. The changed clip is left in place, and tileLayerPaint
  // restores the caller's.
  if (clipToScreen) {
    if (x > cGameShared::s_screenWidth || y > cGameShared::s_screenHeight || int64_t(x) + w < 0 ||
        int64_t(y) + h < 0)
      return;
    g->setClip(x, y, w, h);
    g->clipRect(0, 0, cGameShared::s_screenWidth, cGameShared::s_screenHeight);
  } else {
    g->setClip(x, y, w, h);
  }
  // The whole image is placed so that its pixel (srcX, srcY) falls on (x, y); the clip then leaves
  // just the w x h piece.
  g->drawImage(buffer, wrapSub(x, srcX), wrapSub(y, srcY), 0);
}

void T::tileLayerPaint(Graphics* g, jint x, jint y, jint layer) {
  if (!s_tileLayersReady) return;
  // Layers are painted in index order, later ones over earlier ones. The overlay's source is left
  // out, as its cells are drawn together with the target layer.
  if (layer == -1) {
    for (jint l = 0; l < s_tileLayerCount; ++l)
      if (l != s_overlaySource) tileLayerPaint(g, x, y, l);
    return;
  }
  const DrawLogScope logged(DrawLog::kTileLayer, nullptr, g, x, y, layer, 0);
  IntArray* p = paramsOf(layer);
  if (!p || (*p)[kActive] != 1 || (*p)[kVisible] != 1) return;
  const jint tw = tileWidth(), th = tileHeight(), vw = viewWidth(), vh = viewHeight();
  if (tw <= 0 || th <= 0) return;
  // A buffered layer accepts a null g: its ring is brought up to date and nothing is copied out.
  // Direct painting needs g.
  const bool hasG = !isNullRef(g);
  jint clipX = 0, clipY = 0, clipW = 0, clipH = 0;
  if (hasG) {
    clipX = g->getClipX();
    clipY = g->getClipY();
    clipW = g->getClipWidth();
    clipH = g->getClipHeight();
  }
  jint m = (*p)[kScrollX], o = (*p)[kScrollY];
  // Division rounds toward zero, so negative scrolls are first moved back one tile: with 16-pixel
  // tiles, -1 gives -17 / 16 = -1 instead of 0. An exact -16 gives -2, one column early, and the
  // block still reaches the view's right edge.
  const jint c0 = (m < 0 ? m - tw : m) / tw;
  const jint r0 = (o < 0 ? o - th : o) / th;
  const jint flags = (*p)[kFlags];

  if (!(flags & TILE_BUFFERED)) {
    if (!nullCheck(g)) return;
    const jint cols = vw / tw + (vw % tw ? 1 : 0);
    const jint rows = vh / th + (vh % th ? 1 : 0);
    // The first cell starts before the view by the part of a tile scrolled off: at scroll 37 with
    // 16-pixel tiles, c0 is 2 and the cell is placed at x + 32 - 37 = x - 5. The extra cell
    // included by cols and rows fills the far edge.
    tileLayerDrawCells(g, layer, c0, r0, cols, rows, wrapSub(wrapAdd(c0 * tw, x), m), wrapSub(wrapAdd(r0 * th, y), o));
  } else {
    const jint bw = (*p)[kBufferWidth], bh = (*p)[kBufferHeight];
    if (bw <= 0 || bh <= 0) return;
    // Both divisions are exact, since the ring was sized in whole tiles. The wanted block fills
    // the ring, so no two of its cells share a place.
    const jint B = bw / tw, R = bh / th;
    const jint lastCol = c0 + B - 1, lastRow = r0 + R - 1;
    // The strip of one axis that the held block lacks: [*from, *to], or
    // empty (from > to). Nothing held yet (last <= first) means all.
    auto newStrip = [](jint first, jint last, jint heldFirst, jint heldLast, jint* from, jint* to) {
      // With 0..15 held, wanting 2..17 yields 16..17, and going back from 2..17 to 0..15 yields
      // 0..1. A jump to 40..55 shares nothing with 0..15 and yields the whole range, since max(40,
      // 16) is 40.
      if (heldLast <= heldFirst) {
        *from = first;
        *to = last;
      } else if (heldFirst == first && heldLast == last) {
        *from = 1;
        *to = 0;
      } else if (heldFirst < first || heldLast < last) {
        *from = std::max(first, heldLast + 1);
        *to = last;
      } else {
        *from = first;
        *to = std::min(last, heldFirst - 1);
      }
    };
    jint rowFrom, rowTo, colFrom, colTo;
    newStrip(r0, lastRow, (*p)[kHeldFirstRow], (*p)[kHeldLastRow], &rowFrom, &rowTo);
    newStrip(c0, lastCol, (*p)[kHeldFirstColumn], (*p)[kHeldLastColumn], &colFrom, &colTo);
    Graphics* bg = bufferGraphicsOf(layer);
    if (!nullCheck(bg)) return;
    // A diagonal scroll exposes an L shape. The new columns are drawn for the rows that stay, then
    // the new rows over the full width, so the corner is drawn once. If every row is new, the kept
    // range is empty and the row pass does all the work.
    if (colFrom <= colTo) {
      // The rows that stay held: the wanted block less the new rows.
      jint keepFrom = r0, keepTo = lastRow;
      if (rowFrom <= rowTo) {
        if (rowFrom == r0)
          keepFrom = rowTo + 1;
        else
          keepTo = rowFrom - 1;
      }
      // The offset is 0, 0 because tileLayerDrawCells works out the ring position from the column
      // and row.
      if (keepFrom <= keepTo) tileLayerDrawCells(bg, layer, colFrom, keepFrom, colTo - colFrom, keepTo - keepFrom, 0, 0);
    }
    (*p)[kHeldFirstColumn] = c0;
    (*p)[kHeldLastColumn] = lastCol;
    if (rowFrom <= rowTo) tileLayerDrawCells(bg, layer, c0, rowFrom, B - 1, rowTo - rowFrom, 0, 0);
    (*p)[kHeldFirstRow] = r0;
    (*p)[kHeldLastRow] = lastRow;

    if (hasG) {
      bool clip = false;
      const jint lw = (*p)[kLayerWidth], lh = (*p)[kLayerHeight];
      // The scroll is reduced to a position in the ring, which also brings negative scrolls into
      // range. The layer stays at x.
      if (flags & (TILE_WRAP_X | TILE_CLAMP_X)) {
        m = floorMod(m, bw);
      } else if (m < 0) {
        x = wrapSub(x, m);
        m = 0;
        clip = true;
      } else if (m > lw - vw) {
        x = wrapSub(x, m - (lw - vw));
        m = std::max(lw - vw, 0);
        clip = true;
      }
      if (flags & (TILE_WRAP_Y | TILE_CLAMP_Y)) {
        o = floorMod(o, bh);
      } else if (o < 0) {
        y = wrapSub(y, o);
        o = 0;
        clip = true;
      } else if (o > lh - vh) {
        y = wrapSub(y, o - (lh - vh));
        o = std::max(lh - vh, 0);
        clip = true;
      }
      const jint sx = m % bw, sy = o % bh;
      // The view's end in the ring; an end not after the start means the view runs over the ring's
      // edge. With a ring of 256 and a view of 240, scroll 10 spans 10..250 in one piece. Scroll
      // 40 ends at 24: 216 pixels are copied from 40, then 24 from 0, placed at x + 216.
      const jint ex = (vw + m) % bw, ey = (vh + o) % bh;
      if (ex > sx && ey > sy) {
        tileLayerDrawBuffer(g, layer, sx, sy, vw, vh, x, y, clip);
      } else if (ex > sx) {
        tileLayerDrawBuffer(g, layer, sx, sy, vw, vh - ey, x, y, clip);
        tileLayerDrawBuffer(g, layer, sx, 0, vw, ey, x, y + vh - ey, clip);
      } else if (ey > sy) {
        tileLayerDrawBuffer(g, layer, sx, sy, vw - ex, vh, x, y, clip);
        tileLayerDrawBuffer(g, layer, 0, sy, ex, vh, x + vw - ex, y, clip);
      } else {
        // Both axes cross the edge: the four corners of the ring are put together in the order top
        // left, top right, bottom left, bottom right.
        tileLayerDrawBuffer(g, layer, sx, sy, vw - ex, vh - ey, x, y, clip);
        tileLayerDrawBuffer(g, layer, 0, sy, ex, vh - ey, x + vw - ex, y, clip);
        tileLayerDrawBuffer(g, layer, sx, 0, vw - ex, ey, x, y + vh - ey, clip);
        tileLayerDrawBuffer(g, layer, 0, 0, ex, ey, x + vw - ex, y + vh - ey, clip);
      }
    }
  }
  // Undoes the clips set by tileLayerDrawBuffer, so the caller and the next layer in the -1 loop
  // find the clip as it was.
  if (hasG) g->setClip(clipX, clipY, clipW, clipH);
}

void T::drawTileAt(Graphics* g, jint layer, jint x, jint y) {
  // x and y are pixels in the layer. This path uses kFixedTileSize, the camera and the tile sets
  // of cGameShared instead of the viewport, the layer's scroll and its own sprite.
  const jint value = tileLayerGetTile(layer, x / kFixedTileSize, y / kFixedTileSize);
  if (value == kEmptyCell) return;
  const jint flags = tileLayerGetCell(layer, x / kFixedTileSize, y / kFixedTileSize);
  auto* sprite = static_cast<Bsprite*>(elementAt(cGameShared::s_tileSets, layer));
  if (!nullCheck(sprite)) return;
  // The position is not rounded to the cell's corner: x and y that are not multiples of
  // kFixedTileSize draw the tile shifted by the remainder.
  const jint px = wrapSub(x, cGameShared::s_cameraX), py = wrapSub(y, cGameShared::s_cameraY);
  if (sprite->getFrameCount() > 0) {
    if (value >= sprite->getFrameCount()) return;
    sprite->paintFrame(g, value, wrapAdd(px, (flags & 1) ? kFixedTileSize : 0),
                       wrapAdd(py, (flags & 2) ? kFixedTileSize : 0), flags);
  } else if (value < sprite->m_moduleCount) {
    sprite->paintModule(g, value, px, py, flags);
  }
}

// ------------------------------------------------------------ statics

void T::clearStatics() {
  // With the count at 0 validLayer refuses every layer, so the accessors fall back to their
  // defaults until the layers are set up again.
  s_tileLayersReady = 0;
  s_tileLayerCount = 0;
  s_tileViewport = nullptr;
  s_tileLayerParams = nullptr;
  s_tileLayerMaps = nullptr;
  s_tileLayerBuffers = nullptr;
  s_tileLayerGraphics = nullptr;
  s_tileLayerSprites = nullptr;
  s_overlayTarget = 0;
  s_overlaySource = 0;
  s_overlayMode = 0;
}

void T::clinitDefaults() {
  s_tileLayersReady = 0;
  // Has to run before tileSystemInit, which makes its tables this long.
  s_tileLayerCount = 5;
  s_overlayTarget = -1;
  // -1 matches no layer. A 0 here would make tileLayerPaint leave out layer 0 when asked to paint
  // them all.
  s_overlaySource = -1;
  s_overlayMode = 0;
}

Object** const* T::staticRoots(int* count) {
  // Holds the addresses of the statics, not their values, so it stays right when tileSystemInit
  // replaces the tables. A new reference static has to be added here and in clearStatics.
  static Object** const kRoots[] = {
      reinterpret_cast<Object**>(&s_tileViewport),      reinterpret_cast<Object**>(&s_tileLayerParams),
      reinterpret_cast<Object**>(&s_tileLayerMaps),     reinterpret_cast<Object**>(&s_tileLayerBuffers),
      reinterpret_cast<Object**>(&s_tileLayerGraphics), reinterpret_cast<Object**>(&s_tileLayerSprites),
  };
  *count = static_cast<int>(sizeof(kRoots) / sizeof(kRoots[0]));
  return kRoots;
}

void registerTileClasses() {
  // Hands over the root table and the reset together, so that the collector sees the tables and
  // they can be cleared as one group.
  registerStaticFieldGroup({"VXLibPlayer tiles", T::staticRoots, T::clearStatics});
}
