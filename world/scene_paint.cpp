// Scene paint: one frame of the level into the game Graphics (background,
// tile layers, the ring backdrop and centred messages of the real-time
// levels, the actors, the front tile layer), the repaint of the front
// zone's scenery over the hero, and the cell index of tile layer 3.
//
// The background (tile layer 0) of the ordinary levels but level 8 is
// painted once into a 480 x 640 off-screen image when that image is made,
// and the image is drawn every frame after; level 8 and the real-time
// levels paint layer 0 straight into the frame.
//
// The ring backdrop is the template of level sprite 21 with its alpha
// replaced from a ramp indexed by alpha + phase (mod 306), tinted, and
// drawn as four mirrored copies around one screen point. The phase is
// kept reduced mod 306 (every image depends only on it mod 306), and one
// image is made per phase bucket of 31 and kept in cGame::s_ringCache.
//
// Game thread only.
#include <cstdint>

#include "classlib/string.h"
#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "gamelib/sprite.h"
#include "gamelib/tiles.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/translated.h"
#include "world/actor.h"
#include "world/game_world.h"
#include "world/hero.h"

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

Image* cGameWorld::s_backdropImage = nullptr;
Graphics* cGameWorld::s_backdropGraphics = nullptr;
jboolean cGameWorld::s_backdropDirty = 0;
jboolean cGameWorld::s_backdropHidden = 0;
jint cGameWorld::s_ringPhase = 0;
IntArray* cGameWorld::s_ringTemplate = nullptr;
jint cGameWorld::s_ringWidth = 0;
jint cGameWorld::s_ringHeight = 0;
IntArray* cGameWorld::s_ringRamp = nullptr;
Image* cGameWorld::s_ringImage = nullptr;
jint cActor::s_frontZoneLeft = 0;
jint cActor::s_frontZoneRight = 0;
jint cActor::s_frontZoneTop = 0;
jint cActor::s_frontZoneBottom = 0;

namespace {

using T = VXLibPlayerTiles;

constexpr jint kScreenWidth = 480;
constexpr jint kScreenHeight = 640;
constexpr jint kTile = 40;
constexpr jint kLevel0Background = 0x50C040;
constexpr jint kBlack = 0x000000;
constexpr jint kStateGameplay = 14;
// Level sprite slot of the ring template; the fonts' entry of the
// real-time levels' messages and those messages' game texts.
constexpr jint kRingSlot = 21;
constexpr jint kMessageFont = 2;
constexpr jint kTextLost = 134;
constexpr jint kTextWon = 135;
// The real-time player's states without the ring, and those showing a
// message.
constexpr jint kRingHiddenFirst = 196;
constexpr jint kRingHiddenLast = 201;
// Below 1200 px (8.8) the ring is white and turns at the fixed speed.
constexpr jint kRingBlueDepth = 307200;
constexpr jint kRingBlue = 0x0000C0;
constexpr jint kRingWhite = 0xFFFFFF;
constexpr jint kRingFastSpeed = (128 - (-204800)) >> 11;
constexpr jint kRingBucketWidth = 31;
// The centre of the ring's four copies on the screen.
constexpr jint kRingCentreX = 280;
constexpr jint kRingCentreY = 320;

// True when world pixel (x, y) lies in the map of a layer the level has.
bool cellInLayer(jint layer, jint x, jint y) {
  if (!cGameWorld::levelHasLayer(layer) || x < 0 || y < 0) return false;
  return x / kTile < cGameWorld::tileLayerParam(layer, T::kMapWidth) &&
         y / kTile < cGameWorld::tileLayerParam(layer, T::kMapHeight);
}

void fillScreen(Graphics* g, jint colour) {
  g->setColor(colour);
  g->fillRect(0, 0, kScreenWidth, kScreenHeight);
}

// The real-time player's message in its end states, centred on the view.
void paintRealTimeMessage(Graphics* g) {
  cActor* player = cGame::s_altPlayer;
  if (isNullRef(player)) return;
  jint text = -1;
  if (player->m_state == 197 || player->m_state == 200) text = kTextLost;
  if (player->m_state == 198 || player->m_state == 199) text = kTextWon;
  if (text < 0) return;
  ObjectArray* fonts = cGame::s_fonts;
  if (!nullCheck(fonts)) return;
  Object* font = fonts->m_data && kMessageFont < fonts->m_length ? fonts->get(kMessageFont) : nullptr;
  if (!nullCheck(font) || font->classId() != kClass_Bsprite) return;
  static_cast<Bsprite*>(font)->drawText(g, cGame::getString(text), nullptr, 320, 240, kAnchorHCenter | kAnchorVCenter,
                                        1);
}

// The ring image of the current phase: the bucket's cached one, else made
// from the template into the sprite library's work buffer and cached.
// Null (nothing drawn) without a template or ramp, or for a template
// larger than the work buffer.
Image* ringImage(jint colour) {
  const jint phase = cGame::s_ringPhase;
  const jint bucket = phase / kRingBucketWidth;
  ObjectArray* cache = cGame::s_ringCache;
  const bool cacheHolds = !isNullRef(cache) && cache->m_data && bucket < cache->m_length;
  if (cacheHolds) {
    Object* o = cache->get(bucket);
    if (!isNullRef(o) && o->classId() == kClass_javax_microedition_lcdui_Image) return static_cast<Image*>(o);
  }
  IntArray* tmpl = cGame::s_ringTemplate;
  IntArray* ramp = cGame::s_ringRamp;
  const jint w = cGame::s_ringWidth, h = cGame::s_ringHeight;
  if (isNullRef(tmpl) || isNullRef(ramp) || !tmpl->m_data || !ramp->m_data || w < 1 || h < 1) return nullptr;
  const int64_t n = int64_t(w) * h;
  if (n > Bsprite::kWorkBufferSize || n > tmpl->m_length) {
    logPrintf("paintRingBackdrop: template %dx%d does not fit", int(w), int(h));
    return nullptr;
  }
  if (ramp->m_length < cGame::kRingRampSize) {
    logPrintf("paintRingBackdrop: ramp of %d entries", int(ramp->m_length));
    return nullptr;
  }
  IntArray* buffer = Bsprite::workBuffer();
  if (!nullCheck(buffer)) return nullptr;
  for (jint i = 0; i < jint(n); ++i) {
    jint a = jint(uint32_t((*tmpl)[i]) >> 24);
    if (a != 0) a = (*ramp)[(a + phase) % cGame::kRingRampSize];
    (*buffer)[i] = jint(uint32_t(colour) | uint32_t(a) << 24);
  }
  Image* image = Image::createRGBImage(buffer, w, h, 1);
  if (image && cacheHolds) cache->set(bucket, image);
  return image;
}

}  // namespace

// ---------------------------------------------------------------- paint

void cGameWorld::paintLevel() {
  Graphics* g = cGame::s_graphics;
  if (!nullCheck(g)) return;
  g->setClip(0, 0, kScreenWidth, kScreenHeight);
  const bool buffered = !(cGame::s_realTimeLevel || cGame::s_level == 8);
  cGame::s_backdropBuffered = buffered;
  if (buffered && isNullRef(s_backdropImage)) {
    s_backdropImage = Image::createImageWithSize(kScreenWidth, kScreenHeight);
    s_backdropGraphics = s_backdropImage ? s_backdropImage->getGraphics() : nullptr;
    s_backdropDirty = 1;
  }
  // A buffered background whose image or Graphics could not be made is
  // painted straight into the frame this time.
  const bool intoImage = buffered && !isNullRef(s_backdropImage) && !isNullRef(s_backdropGraphics);
  Graphics* backdrop = intoImage ? s_backdropGraphics : g;
  if (s_backdropDirty) {
    if (cGame::s_level == 0) fillScreen(backdrop, kLevel0Background);
    if (cGame::s_level == 8 || cGame::s_level == 9) fillScreen(backdrop, kBlack);
  }
  if (s_backdropHidden) {
    fillScreen(g, kBlack);
  } else {
    if (cGameWorld::levelHasLayer(0) && (!intoImage || s_backdropDirty)) T::tileLayerPaint(backdrop, 0, 0, 0);
    if (intoImage) {
      s_backdropDirty = 0;
      g->drawImage(s_backdropImage, 0, 0, kAnchorTop | kAnchorLeft);
    }
  }
  if (cGameWorld::levelHasLayer(2)) T::tileLayerPaint(g, 0, 0, 2);
  if (cGameWorld::levelHasLayer(3)) T::tileLayerPaint(g, 0, 0, 3);
  if (cGame::s_realTimeLevel) {
    paintRingBackdrop();
    paintRealTimeMessage(g);
  }
  cActor::paintPass();
  if (cGameWorld::levelHasLayer(4)) T::tileLayerPaint(g, 0, 0, 4);
  // The HUD, except on level 10 and on the text pages (state 26).
  if (cGame::s_level != 10 && cGame::s_state != 26) cGame::paintHud();
}

void cGameWorld::paintRingBackdrop() {
  if (!levelSprite(kRingSlot)) return;
  // Colour and speed come from the real-time player: no player, no ring.
  cActor* player = cGame::s_altPlayer;
  if (isNullRef(player)) return;
  if (player->m_state >= kRingHiddenFirst && player->m_state <= kRingHiddenLast) return;
  jint colour = kRingBlue;
  if (player->m_y <= kRingBlueDepth) {
    colour = kRingWhite;
    cGame::s_ringSpeed = kRingFastSpeed;
  }
  if (cGame::s_state == kStateGameplay) {
    const jint sum = jint((int64_t(s_ringPhase) + cGame::s_ringSpeed) % kRingRampSize);
    s_ringPhase = sum < 0 ? sum + kRingRampSize : sum;
  } else if (s_ringPhase < 0 || s_ringPhase >= kRingRampSize) {
    s_ringPhase = ((s_ringPhase % kRingRampSize) + kRingRampSize) % kRingRampSize;
  }
  Image* image = ringImage(colour);
  s_ringImage = image;
  if (!image) return;
  Graphics* g = cGame::s_graphics;
  if (!nullCheck(g)) return;
  const jint w = s_ringWidth, h = s_ringHeight;
  g->drawImage(image, kRingCentreX - w, kRingCentreY - h, kAnchorTop | kAnchorLeft);
  cGame::drawRegionClipped(image, 0, 0, w, h, kTransMirror, kRingCentreX, kRingCentreY, kAnchorBottom | kAnchorLeft);
  cGame::drawRegionClipped(image, 0, 0, w, h, kTransRot180, kRingCentreX, kRingCentreY, kAnchorTop | kAnchorLeft);
  cGame::drawRegionClipped(image, 0, 0, w, h, kTransMirrorRot180, kRingCentreX, kRingCentreY,
                           kAnchorTop | kAnchorRight);
}

void cGameWorld::paintSceneryOverHero(cActor* hero, Graphics* g) {
  (void)hero;
  if (!nullCheck(g)) return;
  const jint l = cActor::s_frontZoneLeft, r = cActor::s_frontZoneRight;
  const jint t = cActor::s_frontZoneTop, b = cActor::s_frontZoneBottom;
  // 64-bit bounds: a zone at the edge of the int range ends the loop.
  const int64_t endX = (int64_t(r) + kTile) / kTile * kTile;
  const int64_t endY = (int64_t(b) + kTile) / kTile * kTile;
  for (int64_t x = int64_t(l) / kTile * kTile; x < endX; x += kTile) {
    for (int64_t y = int64_t(t) / kTile * kTile; y < endY; y += kTile) {
      const jint px = jint(x), py = jint(y);
      if (getTileIndexAt(px, py) <= 0) continue;
      if (cellInLayer(2, px, py)) T::tileLayerPaintTile(g, 2, px, py);
      if (cellInLayer(3, px, py)) T::tileLayerPaintTile(g, 3, px, py);
    }
  }
}

jint cGameWorld::getTileIndexAt(jint x, jint y) {
  if (!cGameWorld::levelHasLayer(3) || x < 0 || y < 0) return -1;
  const jint columns = cGameWorld::tileLayerParam(3, T::kMapWidth);
  const jint rows = cGameWorld::tileLayerParam(3, T::kMapHeight);
  if (x / kTile >= columns || y / kTile >= rows) return -1;
  return jint(int64_t(y / kTile) * columns + x / kTile);
}

// -------------------------------------------------------------- statics

void cGameWorld::clearSceneStatics() {
  s_backdropImage = nullptr;
  s_backdropGraphics = nullptr;
  s_backdropDirty = 0;
  s_backdropHidden = 0;
  s_ringPhase = 0;
  s_ringTemplate = nullptr;
  s_ringWidth = 0;
  s_ringHeight = 0;
  s_ringRamp = nullptr;
  s_ringImage = nullptr;
  cActor::s_frontZoneLeft = cActor::s_frontZoneRight = 0;
  cActor::s_frontZoneTop = cActor::s_frontZoneBottom = 0;
}

Object** const* cGameWorld::sceneStaticRoots(jint* count) {
  static Object** const roots[] = {
      reinterpret_cast<Object**>(&s_backdropImage), reinterpret_cast<Object**>(&s_backdropGraphics),
      reinterpret_cast<Object**>(&s_ringTemplate),  reinterpret_cast<Object**>(&s_ringRamp),
      reinterpret_cast<Object**>(&s_ringImage),
  };
  *count = jint(sizeof(roots) / sizeof(roots[0]));
  return roots;
}
