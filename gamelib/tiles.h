// Tile layers: up to five grids of cells over a tile-set sprite, each with
// its own scroll position, repeating or clamped horizontally and
// vertically, drawn cell by cell every frame or through an off-screen
// buffer one tile larger than the view that is only updated where new
// columns and rows come into view. VXLibPlayer (class 126) derives from
// this struct, so VXLibPlayer::tileLayerPaint names the members below; its
// class initialiser calls clinitDefaults.
//
// Map data of a layer: a header (width and height in cells, little-endian
// signed 16-bit each), the cells (2 bytes each, row by row, little-endian
// unsigned: the frame of the tile set, or its module when it has no frames;
// 0xFFFF empty) and the cell flags (1 byte per cell: 1 flip x, 2 flip y;
// may be null). Cells and flags are checked against their arrays and the
// map: a cell outside the map or the array is not drawn and reads as empty.
//
// The buffered path draws through the sprite painter like the screen path
// and copies the buffer unrotated; the game uses unbuffered layers only.
// Game thread only.
#pragma once
#include "runtime/types.h"

class Bsprite;
class ByteArray;
class IntArray;
class Object;
class ObjectArray;
class javax_microedition_lcdui_Graphics;

struct VXLibPlayerTiles {
  // Layer flags.
  static constexpr jint TILE_WRAP_X = 1;
  static constexpr jint TILE_WRAP_Y = 2;
  static constexpr jint TILE_BUFFERED = 4;
  static constexpr jint TILE_Y_FROM_BOTTOM = 8;
  static constexpr jint TILE_CLAMP_X = 16;
  static constexpr jint TILE_CLAMP_Y = 32;
  // Indices of a layer's params record (int[15]).
  enum Param : jint {
    kActive = 0,
    kVisible = 1,
    kMapWidth = 2,
    kMapHeight = 3,
    kLayerWidth = 4,
    kLayerHeight = 5,
    kBufferWidth = 6,
    kBufferHeight = 7,
    kHeldFirstColumn = 8,
    kHeldFirstRow = 9,
    kHeldLastColumn = 10,
    kHeldLastRow = 11,
    kScrollX = 12,
    kScrollY = 13,
    kFlags = 14,
    kParamCount = 15,
  };
  static constexpr jint kEmptyCell = 0xFFFF;
  // drawTileAt's fixed tile size.
  static constexpr jint kFixedTileSize = 40;

  // ------------------------------------------------------------ statics
  static jboolean s_tileLayersReady;
  static jint s_tileLayerCount;  // 5 from the class initialiser
  // {view width, view height, tile width, 0, 0, tile height, 0, 0}
  static IntArray* s_tileViewport;
  static ObjectArray* s_tileLayerParams;    // int[15] per layer
  static ObjectArray* s_tileLayerMaps;      // Object[2] per layer: cells, flags
  static ObjectArray* s_tileLayerBuffers;   // Image[1] per layer
  static ObjectArray* s_tileLayerGraphics;  // Graphics[1] per layer
  static ObjectArray* s_tileLayerSprites;   // the tile-set Bsprite per layer
  // The overlay option: -1, -1, 0 from the class initialiser (off).
  static jint s_overlayTarget;
  static jint s_overlaySource;
  static jint s_overlayMode;

  // The view and tile sizes, and empty records for every layer; ready.
  static void tileSystemInit(jint viewWidth, jint viewHeight, jint tileWidth, jint tileHeight);
  // A fresh zeroed params record and map slot, no sprite; withBuffer also
  // gives empty buffer and graphics slots.
  static void tileLayerInit(jint layer, jboolean withBuffer);
  static void tileLayerLoad(jint layer, ByteArray* header, ByteArray* cells, ByteArray* cellFlags, Bsprite* tileset,
                            jboolean buffered, jint origin, jint xMode, jint yMode);
  // Sets the layer up from its map: bufferLayer >= 0 draws it through the
  // buffer of that layer (its own when it is the layer itself). Modes: 1
  // repeat, 0 clamp; origin 32 measures y from the bottom.
  static void tileLayerSetUp(jint layer, ByteArray* header, ByteArray* cells, ByteArray* cellFlags, Bsprite* tileset,
                             jint bufferLayer, jint origin, jint xMode, jint yMode);
  static jboolean tileLayerHasFlags(jint layer, jint mask);
  static void tileLayerSetFlags(jint layer, jint mask, jboolean on);
  // y, or with TILE_Y_FROM_BOTTOM: layer height - y - view height.
  static jint tileLayerConvertY(jint layer, jint y);
  static void tileLayerSetPosition(jint layer, jint x, jint y);
  // The cell value at (column, converted row); 0xFFFF outside the map.
  static jint tileLayerGetTile(jint layer, jint column, jint row);
  // The cell's flag byte (unsigned); 0 without flags or outside the map.
  static jint tileLayerGetCell(jint layer, jint column, jint row);
  // Paints the layer at its scroll position with the view's corner at
  // (x, y); layer -1 paints every layer but the overlay source. With a
  // null g a buffered layer only updates its buffer.
  static void tileLayerPaint(javax_microedition_lcdui_Graphics* g, jint x, jint y, jint layer);
  static void tileLayerDrawCells(javax_microedition_lcdui_Graphics* g, jint layer, jint firstColumn, jint firstRow,
                                 jint extraColumns, jint extraRows, jint x, jint y);
  static void tileLayerDrawBuffer(javax_microedition_lcdui_Graphics* g, jint layer, jint srcX, jint srcY, jint w,
                                  jint h, jint x, jint y, jboolean clipToScreen);
  // The tile under layer pixel (x, y) through the game's per-layer tile
  // sets, at (x, y) less the camera, with its flip flags.
  static void drawTileAt(javax_microedition_lcdui_Graphics* g, jint layer, jint x, jint y);
  static void tileLayerPaintTile(javax_microedition_lcdui_Graphics* g, jint layer, jint x, jint y) {
    drawTileAt(g, layer, x, y);
  }

  static void clearStatics();
  // The class initialiser's share: 5 layers, overlay -1, -1, 0, not ready.
  static void clinitDefaults();
  static Object** const* staticRoots(int* count);
};

// Registers the tile statics' group.
void registerTileClasses();
