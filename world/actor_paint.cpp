// Actor paint: the paint pass that lists the visible active actors by draw
// key and paints them, the actor's paint in the side view and in the
// perspective view of the real-time levels, the bounds rectangle, and the
// scaled RGB frames that draw far actors in the perspective view.
//
// Scaled frames. A frame is rendered once into an image filled with the
// key colour 0xFF00FF and read back as ARGB pixels (the ASprite work
// buffer); the frames of the two frequent far actors (sprite slot 14 for
// type 19, slot 16 for type 20) are rendered at level loading and kept.
// Each paint scales such a frame in integer steps into the 40,960-entry
// destination buffer, key pixels becoming transparent, and makes an image
// of it; finished images of types 19 and 20 are kept per distance band in
// cActor::s_images.
//
// Output size: W = (scale x width + 128) >> 8 and the same for H; a size of
// 1 is raised to 2 and that raised size is both the size filled and the
// size of the image; a size of 0 draws nothing. A destination row whose
// source row lies beyond the frame is written transparent, so the image
// never shows what an earlier frame left in the buffer.
//
// Game thread only.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "classlib/string.h"
#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite.h"
#include "platform/log.h"
#include "runtime/array.h"
#include "runtime/translated.h"
#include "world/actor.h"
#include "world/hero.h"

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

ObjectArray* cGameWorld::s_frameCache14Pixels = nullptr;
ObjectArray* cGameWorld::s_frameCache14Info = nullptr;
ObjectArray* cGameWorld::s_frameCache16Pixels = nullptr;
ObjectArray* cGameWorld::s_frameCache16Info = nullptr;
IntArray* cGameWorld::s_scaledFrameBuffer = nullptr;
String* cGameWorld::s_wrappedText = nullptr;
ShortArray* cGameWorld::s_textLines = nullptr;
jint cGameWorld::s_loadingStep = 0;
jint cGameWorld::s_layerBobY = 0;

namespace {

constexpr jint kTypeHero = 1;
constexpr jint kTypeText = 5;
constexpr jint kTypeFlyer = 14;
constexpr jint kTypeFarSmall = 19;
constexpr jint kTypeFarLarge = 20;
constexpr jint kTypeNothing = 35;
constexpr jint kTypeEffect = 61;
// Record value 8 of a type 5 actor: its kind; 12 the scrolling text, 14
// the scattered text.
constexpr jint kTextKindValue = 8;
constexpr jint kTextScrolling = 12;
constexpr jint kTextScattered = 14;
// Sprite slots of the cached far actors.
constexpr jint kSlotFarSmall = 14;
constexpr jint kSlotFarLarge = 16;
constexpr jint kFarLargeAnims = 3;
// Perspective: units (8.8) per scale step and per cached distance band.
constexpr jint kUnitsPerScaleStep = 600;
constexpr jint kUnitsPerBand = 15600;
constexpr jint kFullScale = 256;
// Transparent pixel of the scaled frames.
constexpr jint kTransparent = 0x00FF00FF;

template <class A>
bool holds(const A* a, jint i) {
  return !isNullRef(a) && a->m_data && i >= 0 && i < a->m_length;
}

// Element i of an ObjectArray when it is an object of class classId.
Object* elementOf(ObjectArray* a, jint i, jint classId) {
  if (!holds(a, i)) return nullptr;
  Object* o = a->get(i);
  return !isNullRef(o) && o->classId() == classId ? o : nullptr;
}

// Element 1 of the view rectangle (8.8); a missing rectangle is a failed
// null check and reads as 0.
jint viewTop() {
  IntArray* view = cGame::s_viewRect;
  if (!nullCheck(view)) return 0;
  return holds(view, 1) ? (*view)[1] : 0;
}

// The finished image of cActor::s_images[row][column], or null.
Image* cachedImage(jint row, jint column) {
  auto* rowArray = static_cast<ObjectArray*>(elementOf(cActor::s_images, row, kClass_ObjectArray));
  return static_cast<Image*>(elementOf(rowArray, column, kClass_javax_microedition_lcdui_Image));
}

void storeCachedImage(jint row, jint column, Image* image) {
  auto* rowArray = static_cast<ObjectArray*>(elementOf(cActor::s_images, row, kClass_ObjectArray));
  if (holds(rowArray, column)) rowArray->set(column, image);
}

// A cache entry: the pixels and info record of one frame, when both exist
// and the pixels hold the info record's w x h.
bool cacheEntry(ObjectArray* pixels, ObjectArray* infos, jint i, IntArray** rgb, IntArray** info) {
  auto* p = static_cast<IntArray*>(elementOf(pixels, i, kClass_IntArray));
  auto* f = static_cast<IntArray*>(elementOf(infos, i, kClass_IntArray));
  if (!p || !f || f->m_length < 3) return false;
  const int64_t n = int64_t((*f)[1]) * (*f)[2];
  if ((*f)[1] < 1 || (*f)[2] < 1 || n > p->m_length || n > ASprite::kWorkBufferSize) return false;
  *rgb = p;
  *info = f;
  return true;
}

// The perspective paint of one actor (real-time levels).
void paintScaled(cActor* a, jint d, jint scale) {
  VXLibPlayer* p = a->m_anim;
  const jint type = a->m_type;
  const jint anim = p->m_anim, frame = p->m_frame;
  // Rows of cActor::s_images: 0 for type 20 on animation 0, 1 + frame for
  // type 19's frames 0 to 3; other frames are not cached.
  jint row = -1;
  if (type == kTypeFarLarge && anim == 0)
    row = 0;
  else if (type == kTypeFarSmall && frame >= 0 && frame <= 3)
    row = 1 + frame;
  const jint column = d / kUnitsPerBand;
  Image* image = row >= 0 ? cachedImage(row, column) : nullptr;
  const bool made = image == nullptr;
  if (made) {
    if (!cGame::paintScaledFrame(type, p->m_sprite, anim, frame, p->m_x, p->m_y, p->m_flags, scale)) return;
    IntArray* size = cGame::s_scaledFrameSize;
    if (!holds(size, 1)) return;
    const jint w = (*size)[0], h = (*size)[1];
    if (w <= 0 || h <= 0) return;
    // The image's pixel type is chosen from every element it is given: only
    // the frame's own w x h count.
    IntArray* pixels = Bsprite::ownModulePixels(cGame::s_scaledFrameBuffer, int64_t(w) * h);
    if (!pixels) return;
    image = Image::createRGBImage(pixels, w, h, 1);
    if (!image) return;
  }
  const jint w = image->getWidth(), h = image->getHeight();
  if (p->m_flags & 1)
    cGame::drawRegionClipped(image, 0, 0, w, h, kTransRot180, wrapSub(480, p->m_y), wrapSub(p->m_x, h),
                             kAnchorHCenter | kAnchorVCenter);
  else
    cGame::drawRegionClipped(image, 0, 0, w, h, kTransNone, wrapSub(480, p->m_y), p->m_x,
                             kAnchorHCenter | kAnchorVCenter);
  if (made && row >= 0) storeCachedImage(row, column, image);
}

void paintRealTime(cActor* a) {
  VXLibPlayer* p = a->m_anim;
  if (isNullRef(p) || !a->hasAnimFrame()) return;
  switch (a->m_type) {
    case kTypeFlyer:
      if (a->m_state >= 197 && a->m_state <= 200)
        a->placeAnimPlayer();
      else
        a->projectPerspective();
      p->render();
      return;
    case kTypeEffect:
      a->projectPerspective();
      p->render();
      return;
    default: break;
  }
  a->projectPerspective();
  const jint d = wrapSub(a->m_y, viewTop());
  const jint scale = d / kUnitsPerScaleStep;
  if (scale < 1) return;
  if (scale < kFullScale)
    paintScaled(a, d, scale);
  else
    p->render();
}

// Type 5: the text objects.
void paintText(cActor* a) {
  const jint kind = a->recordValue(kTextKindValue);
  if (kind == kTextScrolling && a->m_state == 1) {
    auto* font = static_cast<Bsprite*>(elementOf(cGame::s_fonts, 1, kClass_Bsprite));
    if (!nullCheck(font)) return;
    font->drawWrappedText(cGame::s_graphics, cGame::s_wrappedText, cGame::s_textLines, 320, cGame::s_loadingStep,
                          0, 999, kAnchorTop | kAnchorHCenter, -1);
  }
  if (kind == kTextScattered) a->paintScatteredText();
}

}  // namespace

// --------------------------------------------------------------- paint

void cActor::paintPass() {
  clearList(kListPaint);
  const bool realTime = cGame::s_realTimeLevel;
  for (cActor* a = listHead(kListActive); a; a = a->nextInList(kListActive)) {
    if (a->m_flags & (kFlagHidden | kFlagRemoved | kFlagHeldInactive)) continue;
    if (!isNullRef(a->m_anim) && a->m_anim->m_anim >= 0 && a->hasAnimFrame()) {
      a->getAnimFrameRect(s_scratchBoxA);
      IntArray* box = a->toWorldBox(s_scratchBoxA);
      if (realTime ? cGame::isBoxInViewBand(box) : cGame::isBoxInView(box)) {
        a->insertIntoList(kListPaint);
        continue;
      }
    }
    if (a->m_type == kTypeText) {
      const jint kind = a->recordValue(kTextKindValue);
      if (kind == kTextScrolling || kind == kTextScattered) a->insertIntoList(kListPaint);
    }
  }
  paintList(kListPaint);
}

void cActor::paint() {
  if (cGame::s_realTimeLevel) {
    paintRealTime(this);
    return;
  }
  if (m_type == kTypeText) {
    paintText(this);
    return;
  }
  if (m_type == kTypeNothing || isNullRef(m_anim)) return;
  placeAnimPlayer();
  if (hasAnimFrame()) m_anim->render();
  // The front zone's scenery goes over the hero.
  if (m_type == kTypeHero && cHero::s_inFrontZone) cGame::paintSceneryOverHero(this, cGame::s_graphics);
}

void cActor::placeAnimPlayer() {
  VXLibPlayer* p = m_anim;
  if (!nullCheck(p)) return;
  jint x = wrapSub(wrapAdd(m_x, 128) >> 8, cGame::s_cameraX);
  jint y = wrapSub(wrapAdd(m_y, 128) >> 8, cGame::s_cameraY);
  if (hasFlag(kFlagAnimMotion)) {
    x = wrapSub(x, wrapAdd(m_animOffsetX, 128) >> 8);
    y = wrapSub(y, wrapAdd(m_animOffsetY, 128) >> 8);
  }
  p->m_x = x;
  p->m_y = wrapSub(y, cGame::s_layerBobY);
}

void cActor::projectPerspective() {
  VXLibPlayer* p = m_anim;
  if (!nullCheck(p)) return;
  // The angle in degrees, then in 256ths of a turn.
  const jint degrees = wrapAdd(wrapAdd(wrapMul(m_x, 220) / 1000, 128) >> 8, 160);
  const jint angle = wrapMul(degrees, 256) / 360;
  const jint c = cGame::cos(angle);
  const jint s = cGame::cos(wrapSub(64, angle));
  const jint d = wrapSub(wrapAdd(m_y, 128), viewTop()) >> 8;
  const jint r = wrapMul(wrapMul(d, d), 220) / 360000;
  p->m_x = wrapAdd(wrapAdd(wrapMul(r, c), 128) >> 8, 320);
  p->m_y = wrapSub(200, wrapAdd(wrapMul(r, s), 128) >> 8);
}

IntArray* cActor::getBounds() {
  if (isNullRef(s_scratchRect)) s_scratchRect = IntArray::create(4);
  IntArray* r = s_scratchRect;
  if (!nullCheck(r) || r->m_length < 4) return r;
  switch (m_type) {
    case 9:
    case 37:
    case 38: {
      IntArray* box = toWorldBox(m_collisionBox);
      if (holds(box, 3))
        for (jint i = 0; i < 4; ++i) (*r)[i] = (*box)[i];
      break;
    }
    case 36:
      if (getAnimFrameBox(0, 0, 1, r)) offsetBox(r);
      break;
    case 51:
      if (getCurrentFrameBox(0, r)) offsetBox(r);
      break;
    default:
      // Types 61 and the rest: the animation frame's rectangle, when the
      // player shows a frame of its sprite's animations.
      if (!hasAnimFrame()) break;
      getAnimFrameRect(r);
      offsetBox(r);
      if (m_type == kTypeEffect && this == cHero::s_shotEffect) {
        const jint half = wrapSub((*r)[3], (*r)[1]) / 2;
        (*r)[1] = wrapSub((*r)[1], half);
        (*r)[3] = wrapAdd((*r)[3], half);
      }
      break;
  }
  return r;
}

// ------------------------------------------------------- scaled frames

void cGameWorld::getImageRGB(Image* image, IntArray* rgb, jint offset, jint scanlength, jint x, jint y, jint w,
                             jint h) {
  if (!nullCheck(image)) return;
  image->getRGB(rgb, offset, scanlength, x, y, w, h);
}

IntArray* cGameWorld::renderFrameToRGB(Bsprite* sprite, jint anim, jint aframe) {
  if (!cActor::findAnimFrame(sprite, anim, aframe, nullptr, nullptr)) return nullptr;
  IntArray* rect = ASprite::s_rect;
  if (isNullRef(rect) || rect->m_length < 4) rect = ASprite::s_rect = IntArray::create(4);
  if (!rect) return nullptr;
  sprite->getAnimFrameRect(rect, anim, aframe, 0, 0, 0);
  CHECK_PENDING(1, nullptr);
  const jint left = (*rect)[0], top = (*rect)[1];
  const jint w = std::max<jint>(1, wrapSub((*rect)[2], left));
  const jint h = std::max<jint>(1, wrapSub((*rect)[3], top));
  if (int64_t(w) * h > ASprite::kWorkBufferSize) {
    logPrintf("cGame::renderFrameToRGB: frame %d of animation %d is %d x %d, larger than the work buffer",
              int(aframe), int(anim), int(w), int(h));
    return nullptr;
  }
  IntArray* work = ASprite::workBuffer();
  IntArray* info = cGame::s_scaledFrameInfo;
  if (isNullRef(info) || info->m_length < 3) info = cGame::s_scaledFrameInfo = IntArray::create(3);
  if (!nullCheck(work) || !nullCheck(info)) return nullptr;
  Image* image = Image::createImageWithSize(w, h);
  if (!image) return nullptr;
  Graphics* g = Graphics::create(image);
  if (!g) return nullptr;
  g->setColor(kFrameKeyColour);
  g->fillRect(0, 0, w, h);
  // The image is the frame as it lies on the portrait screen: game x = -top
  // and game y = left put the measured box's corner at the image's origin.
  sprite->paintAnimFrame(g, anim, aframe, wrapNeg(top), left, 0);
  CHECK_PENDING(2, nullptr);
  getImageRGB(image, work, 0, w, 0, 0, w, h);
  (*info)[0] = kFrameKeyColour;
  (*info)[1] = w;
  (*info)[2] = h;
  return info;
}

namespace {

// The frames of one animation rendered and copied: pixels and info records
// per frame, null for a frame that could not be rendered.
void cacheAnimation(Bsprite* sprite, jint anim, ObjectArray** pixelsOut, ObjectArray** infosOut) {
  *pixelsOut = *infosOut = nullptr;
  ByteArray* counts = sprite->m_animFrameCount;
  if (!holds(counts, anim) || !holds(sprite->m_animFirstFrame, anim)) return;
  const jint count = jint((*counts)[anim]) & 0xFF;
  ObjectArray* pixels = ObjectArray::create(0, count);
  ObjectArray* infos = ObjectArray::create(0, count);
  if (!pixels || !infos) return;
  *pixelsOut = pixels;
  *infosOut = infos;
  for (jint f = 0; f < count; ++f) {
    IntArray* info = cGame::renderFrameToRGB(sprite, anim, f);
    if (!info) continue;
    const jint w = (*info)[1], h = (*info)[2];
    IntArray* copy = IntArray::create(w * h);
    IntArray* record = IntArray::create(3);
    if (!copy || !record) continue;
    info = cGame::s_scaledFrameInfo;
    IntArray* work = ASprite::s_workBuffer;
    if (!holds(info, 2) || !holds(work, w * h - 1)) continue;
    {
      DataHeapPin pin;
      std::memcpy(copy->elements(), work->elements(), size_t(w) * size_t(h) * sizeof(jint));
      for (jint i = 0; i < 3; ++i) (*record)[i] = (*info)[i];
    }
    pixels->set(f, copy);
    infos->set(f, record);
  }
}

}  // namespace

void cGameWorld::buildScaledFrameCaches() {
  s_frameCache14Pixels = s_frameCache14Info = nullptr;
  s_frameCache16Pixels = s_frameCache16Info = nullptr;
  if (Bsprite* small = cGame::levelSprite(kSlotFarSmall))
    cacheAnimation(small, 0, &s_frameCache14Pixels, &s_frameCache14Info);
  if (Bsprite* large = cGame::levelSprite(kSlotFarLarge)) {
    ObjectArray* pixels = ObjectArray::create(0, kFarLargeAnims);
    if (!pixels) return;
    s_frameCache16Pixels = pixels;
    ObjectArray* infos = ObjectArray::create(0, kFarLargeAnims);
    if (!infos) return;
    s_frameCache16Info = infos;
    for (jint anim = 0; anim < kFarLargeAnims; ++anim) {
      ObjectArray* animPixels = nullptr;
      ObjectArray* animInfos = nullptr;
      cacheAnimation(large, anim, &animPixels, &animInfos);
      s_frameCache16Pixels->set(anim, animPixels);
      s_frameCache16Info->set(anim, animInfos);
    }
  }
}

jboolean cGameWorld::paintScaledFrame(jint kind, Bsprite* sprite, jint anim, jint aframe, jint /*x*/, jint /*y*/,
                                      jint flags, jint scale) {
  IntArray* size = cGame::s_scaledFrameSize;
  if (!nullCheck(size) || size->m_length < 2) return 0;
  (*size)[0] = (*size)[1] = 0;
  // Source: a cached frame copied into the work buffer, or the frame
  // rendered there.
  IntArray* cachedPixels = nullptr;
  IntArray* cachedInfo = nullptr;
  bool cached = false;
  if (kind == kTypeFarSmall) {
    cached = cacheEntry(s_frameCache14Pixels, s_frameCache14Info, aframe, &cachedPixels, &cachedInfo);
  } else if (kind == kTypeFarLarge) {
    auto* pixels = static_cast<ObjectArray*>(elementOf(s_frameCache16Pixels, anim, kClass_ObjectArray));
    auto* infos = static_cast<ObjectArray*>(elementOf(s_frameCache16Info, anim, kClass_ObjectArray));
    cached = cacheEntry(pixels, infos, aframe, &cachedPixels, &cachedInfo);
  }
  IntArray* work = ASprite::workBuffer();
  if (!nullCheck(work)) return 0;
  IntArray* info = nullptr;
  if (cached) {
    info = cGame::s_scaledFrameInfo;
    if (isNullRef(info) || info->m_length < 3) info = cGame::s_scaledFrameInfo = IntArray::create(3);
    if (!info) return 0;
    work = ASprite::s_workBuffer;
    DataHeapPin pin;
    const jint n = (*cachedInfo)[1] * (*cachedInfo)[2];
    std::memcpy(work->elements(), cachedPixels->elements(), size_t(n) * sizeof(jint));
    for (jint i = 0; i < 3; ++i) (*info)[i] = (*cachedInfo)[i];
  } else {
    info = renderFrameToRGB(sprite, anim, aframe);
    if (!info) return 0;
  }
  const jint key = (*info)[0] & 0xFFFFFF;
  const jint sw = (*info)[1], sh = (*info)[2];
  jint W = wrapAdd(wrapMul(scale, sw), 128) >> 8;
  jint H = wrapAdd(wrapMul(scale, sh), 128) >> 8;
  if (W == 1) W = 2;
  if (H == 1) H = 2;
  (*size)[0] = W;
  (*size)[1] = H;
  if (W <= 0 || H <= 0) return 0;
  if (int64_t(W) * H >= kScaledFrameBufferSize) return 0;
  IntArray* dest = s_scaledFrameBuffer;
  if (!nullCheck(dest)) return 0;
  work = ASprite::s_workBuffer;
  if (int64_t(W) * H > dest->m_length || !dest->m_data || isNullRef(work) || !work->m_data ||
      int64_t(sw) * sh > work->m_length)
    return 0;
  const jint stepX = jint((int64_t(sw) << 8) / W);
  const jint stepY = jint((int64_t(sh) << 8) / H);
  DataHeapPin pin;
  const jint* src = work->elements();
  jint* out = dest->elements();
  // Destination rows and columns in the order the flags choose: flag 1
  // from the last column leftwards, flag 2 from the last row upwards.
  const ptrdiff_t colStep = (flags & 1) ? -1 : 1;
  const ptrdiff_t rowStep = (flags & 2) ? -ptrdiff_t(W) : ptrdiff_t(W);
  jint* rowStart = out + ((flags & 2) ? ptrdiff_t(H - 1) * W : 0) + ((flags & 1) ? W - 1 : 0);
  for (jint i = 0; i < H; ++i, rowStart += rowStep) {
    const int64_t sourceRow = (int64_t(i) * stepY + 128) >> 8;
    jint* o = rowStart;
    if (sourceRow >= sh) {
      for (jint j = 0; j < W; ++j, o += colStep) *o = kTransparent;
      continue;
    }
    const jint* s = src + sourceRow * sw;
    for (jint j = 0; j < W; ++j, o += colStep) {
      const int64_t c = std::clamp<int64_t>((int64_t(j) * stepX + 128) >> 8, 0, sw - 1);
      const jint pixel = s[c];
      *o = (pixel & 0xFFFFFF) == key ? kTransparent : pixel;
    }
  }
  return 1;
}

// ------------------------------------------------------------- statics

void cGameWorld::clearPaintStatics() {
  s_frameCache14Pixels = s_frameCache14Info = nullptr;
  s_frameCache16Pixels = s_frameCache16Info = nullptr;
  s_scaledFrameBuffer = nullptr;
  s_wrappedText = nullptr;
  s_textLines = nullptr;
  s_loadingStep = 0;
  s_layerBobY = 0;
}

Object** const* cGameWorld::paintStaticRoots(jint* count) {
  static Object** const roots[] = {
      reinterpret_cast<Object**>(&s_frameCache14Pixels), reinterpret_cast<Object**>(&s_frameCache14Info),
      reinterpret_cast<Object**>(&s_frameCache16Pixels), reinterpret_cast<Object**>(&s_frameCache16Info),
      reinterpret_cast<Object**>(&s_scaledFrameBuffer),  reinterpret_cast<Object**>(&s_wrappedText),
      reinterpret_cast<Object**>(&s_textLines),
  };
  *count = jint(sizeof roots / sizeof roots[0]);
  return roots;
}
