// javax_microedition_lcdui_Graphics (class id 89): the software renderer
// that draws into the 16-bit pixels of one javax_microedition_lcdui_Image.
//
// State: the target image, the colour (0xAARRGGBB; alpha 0xFF after any
// setColor, 0 in a new Graphics, which then draws nothing), the clip
// rectangle in target pixels (x1, y1 inclusive, x2, y2 exclusive, the
// translation already applied) and the translation added to every
// coordinate. Drawing is immediate, integer-only, and clipped once per
// operation; the loops then run without per-pixel tests.
//
// Every operation writes RGB565 whatever the target's pixel type; only
// drawRGB writes ARGB4444 into a target of pixel type 2. Colours with an
// alpha below 0xFF blend by one of two rules:
//   fill rule (fillRect and what is built on it: round-rectangle corners,
//     arcs, triangles): F' = floor(F x (256 - a) / 256) + floor(c8 x a / k)
//     with k = 2048 for red and blue, 1024 for green;
//   line rule (drawLine, drawRect, round-rectangle edges and outlines):
//     D' = D + floor((S - D) x a / 256) per RGB565 field.
//
// Nothing raises: bad arguments are logged with the method-name trace and
// the operation does only what stays inside the source and target.
#pragma once
#include <cstddef>
#include <cstdint>

#include "device/image.h"
#include "runtime/array.h"
#include "runtime/object.h"

// Anchor bits (0 means TOP | LEFT).
constexpr jint kAnchorHCenter = 1;
constexpr jint kAnchorVCenter = 2;
constexpr jint kAnchorLeft = 4;
constexpr jint kAnchorRight = 8;
constexpr jint kAnchorTop = 16;
constexpr jint kAnchorBottom = 32;
constexpr jint kAnchorBaseline = 64;

// drawRegion transforms.
constexpr jint kTransNone = 0;
constexpr jint kTransMirrorRot180 = 1;  // vertical mirror
constexpr jint kTransMirror = 2;        // horizontal mirror
constexpr jint kTransRot180 = 3;
constexpr jint kTransMirrorRot270 = 4;  // transpose
constexpr jint kTransRot90 = 5;         // 90 degrees clockwise
constexpr jint kTransRot270 = 6;        // 270 degrees clockwise
constexpr jint kTransMirrorRot90 = 7;   // anti-transpose

// RGB565 of a colour word: the top 5, 6 and 5 bits of red, green, blue.
constexpr uint16_t toRGB565(uint32_t c) {
  return uint16_t(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
}

// One transformed copy: width source pixels per row, height rows, the
// source's pitch, and where and how the destination moves (in elements;
// steps may be negative). The pixel copies of drawRegion and drawRGB are
// all driven by one such record.
template <class SourcePixel>
struct BlitDescription {
  jint width;
  jint height;
  const SourcePixel* source;  // first source pixel
  ptrdiff_t sourcePitch;      // source elements per row
  uint16_t* destination;      // destination of the first source pixel
  ptrdiff_t pixelStep;        // destination elements per source pixel
  ptrdiff_t rowStep;          // destination elements per source row
};

// Fills width x height pixels at destination with colour; rows are
// strideBytes apart. Logs "FillRect16 h > 0" (with the trace) for a height
// below 1 and writes nothing then. A 4-byte aligned destination with an
// even width is written as 32-bit words holding the colour twice (eight
// pixels per group; rows of 64 pixels and more through the C library's
// 32-bit fill); any other rectangle pixel by pixel.
void FillRect16(uint16_t* destination, jint width, jint height, jint strideBytes, uint16_t colour);

class javax_microedition_lcdui_Graphics : public Object {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_lcdui_Graphics;

  // Slot 6: colour = 0xFF000000 | (red & 0xFF) << 16 | green << 8 | blue
  // (green and blue unmasked); components outside 0..255 log "setColor r",
  // "setColor g" or "setColor b".
  virtual void setColorRGB(jint red, jint green, jint blue);

  javax_microedition_lcdui_Image* m_target;
  uint32_t m_colour;
  jint m_clipX1;
  jint m_clipY1;
  jint m_clipX2;
  jint m_clipY2;
  jint m_translateX;
  jint m_translateY;

  static Object* initHeader(void* block);
  // The constructor body: fields zero, the target stored (the class's one
  // reference field), the clip the target's full size.
  void initWithImage(javax_microedition_lcdui_Image* image);
  // A new registered Graphics over image; null when the object heap is
  // exhausted.
  static javax_microedition_lcdui_Graphics* create(javax_microedition_lcdui_Image* image);

  // ------------------------------------------------------------ colour
  void setColor(jint rgb) { m_colour = uint32_t(rgb) | 0xFF000000u; }
  jint getColor() const { return jint(m_colour); }
  jint getRedComponent() const { return jint((m_colour >> 16) & 0xFF); }
  jint getGreenComponent() const { return jint((m_colour >> 8) & 0xFF); }
  jint getBlueComponent() const { return jint(m_colour & 0xFF); }
  jint getDisplayColor(jint color) const { return color; }

  // ---------------------------------------------- clip and translation
  void setClip(jint x, jint y, jint width, jint height);
  void clipRect(jint x, jint y, jint width, jint height);
  jint getClipX() const { return wrapSub(m_clipX1, m_translateX); }
  jint getClipY() const { return wrapSub(m_clipY1, m_translateY); }
  jint getClipWidth() const { return wrapSub(m_clipX2, m_clipX1); }
  jint getClipHeight() const { return wrapSub(m_clipY2, m_clipY1); }
  void translate(jint dx, jint dy) {
    m_translateX = wrapAdd(m_translateX, dx);
    m_translateY = wrapAdd(m_translateY, dy);
  }
  jint getTranslateX() const { return m_translateX; }
  jint getTranslateY() const { return m_translateY; }

  // -------------------------------------------------------- primitives
  void fillRect(jint x, jint y, jint width, jint height);
  // Both end points included.
  void drawLine(jint x1, jint y1, jint x2, jint y2);
  // Outline covering width + 1 by height + 1 pixels.
  void drawRect(jint x, jint y, jint width, jint height);
  // Rounded rectangles covering width by height pixels; the corner radius
  // comes from arcWidth, arcHeight is not used.
  void drawRoundRect(jint x, jint y, jint width, jint height, jint arcWidth, jint arcHeight);
  void fillRoundRect(jint x, jint y, jint width, jint height, jint arcWidth, jint arcHeight);
  // The ellipse inscribed from (x, y) with radii width/2 and height/2,
  // drawn in whole quadrants only (those the arc covers completely).
  void drawArc(jint x, jint y, jint width, jint height, jint startAngle, jint arcAngle);
  void fillArc(jint x, jint y, jint width, jint height, jint startAngle, jint arcAngle);
  void fillTriangle(jint x1, jint y1, jint x2, jint y2, jint x3, jint y3);

  // ------------------------------------------------------------ images
  // A transformed, clipped copy of a source region, placed by the anchor
  // (HCENTER, RIGHT, VCENTER, BOTTOM; other bits ignored). Source checks
  // ("drawRegion pSrc", "drawRegion x_src", "drawRegion y_src",
  // "drawRegion transform", "m_pixelType") are logged; a region reaching
  // outside the source is cut to the source, a bad transform or pixel type
  // draws nothing.
  void drawRegion(javax_microedition_lcdui_Image* src, jint xSrc, jint ySrc, jint width, jint height, jint transform,
                  jint xDest, jint yDest, jint anchor);
  // drawRegion of the whole image, untransformed; a null image logs
  // "drawRegion pSrc" and draws nothing.
  void drawImage(javax_microedition_lcdui_Image* img, jint x, jint y, jint anchor);
  // Copies 0xAARRGGBB pixels rgbData[offset + row x scanlength + column].
  // Null logs "drawRGB rgbData"; indices outside the array for the pixels
  // that would be drawn log "drawRGB length"; nothing is drawn then.
  void drawRGB(IntArray* rgbData, jint offset, jint scanlength, jint x, jint y, jint width, jint height,
               jboolean processAlpha);

  // -------------------------------------------------------------- text
  // Text in the system font (graphics_text.cpp), whatever font was asked
  // elsewhere: its w x h box (w its width, h the font height, a the
  // baseline position) is placed by the anchor, left = x (LEFT or no
  // horizontal bit), x - w (RIGHT), x - (w >> 1) (HCENTER, which wins);
  // top = y (TOP or no vertical bit), y - h (BOTTOM), y - a (BASELINE,
  // which wins); VCENTER counts as no vertical bit. The translation is
  // added. Glyph pixels become the RGB565 of the colour (its alpha is
  // ignored); text in the colour 0x00F81F draws nothing (its pixels equal
  // the text key). What is drawn stays inside the box, the clip and the
  // target. Nothing is drawn for a null or empty text or a range outside
  // it (drawChars logs "drawChars range" for that).
  void drawString(String* str, jint x, jint y, jint anchor);
  void drawSubstring(String* str, jint offset, jint len, jint x, jint y, jint anchor);
  void drawChar(jchar ch, jint x, jint y, jint anchor);
  void drawChars(CharArray* data, jint offset, jint length, jint x, jint y, jint anchor);

  // ---------------------------------------------------- drawing observer
  // When an observer is set, each primitive above reports its call to it
  // before drawing: the game library's drawing log (a test and benchmark
  // aid) records frames through it. Null in the program, where it costs
  // each call one test. source is the call's image, pixel array, String or
  // char array (null for the shapes); args are its int arguments in the
  // order of the declaration (drawImage reports as the drawRegion of the
  // whole image, drawString as its drawSubstring, a jboolean as 0 or 1).
  enum DrawOp : jint {
    kOpFillRect,
    kOpDrawLine,
    kOpDrawRect,
    kOpDrawRoundRect,
    kOpFillRoundRect,
    kOpDrawArc,
    kOpFillArc,
    kOpFillTriangle,
    kOpDrawRegion,
    kOpDrawRGB,
    kOpDrawSubstring,
    kOpDrawChar,
    kOpDrawChars,
  };
  using DrawObserver = void (*)(javax_microedition_lcdui_Graphics* g, jint op, Object* source, const jint* args,
                                jint count);
  static DrawObserver s_drawObserver;

 private:
  template <class... Args>
  void reportDraw(jint op, Object* source, Args... args) {
    const jint values[] = {jint(args)...};
    s_drawObserver(this, op, source, values, jint(sizeof...(Args)));
  }

  struct Rect {
    jint x, y, w, h;
  };
  // The clip rectangle limited to the target's checked pixel view.
  bool effectiveClip(const PixelView16& view, int64_t* x1, int64_t* y1, int64_t* x2, int64_t* y2) const;
  // fillRect's clipping of a translated rectangle; false when empty.
  bool clipSpan(const PixelView16& view, int64_t x, int64_t y, int64_t w, int64_t h, Rect* out) const;
  // The target's checked pixels (empty without a target).
  PixelView16 targetPixels() const;
  // fillRect and drawLine on coordinates before the translation, with the
  // target's pixels fetched by the caller (under its pin).
  void fillRectOn(const PixelView16& view, int64_t x, int64_t y, int64_t w, int64_t h);
  void drawLineOn(const PixelView16& view, int64_t x1, int64_t y1, int64_t x2, int64_t y2);
  void outline(const PixelView16& view, int64_t left, int64_t top, int64_t right, int64_t bottom);
  void arc(jint x, jint y, jint width, jint height, jint startAngle, jint arcAngle, bool fill);
};
