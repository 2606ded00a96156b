// Feeds arbitrary bytes to the sprite loader as sprite data (palettes and
// module pixels included). A sprite that loads must hold together: every
// frame module names a module, every frame its frame modules and collision
// rectangles, every animation frame a frame, every animation its animation
// frames. Then every accessor runs over every record, every module is
// decoded under every palette, images are built, the palette operations
// run and the sprite is unloaded. Nothing may stay pending except the
// index exceptions of deliberately out-of-range accessor calls.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/fuzz_runtime.h"
#include "gamelib/sprite.h"
#include "runtime/application.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"

namespace {

Application* g_app = nullptr;

void checkNothingPending() {
  if (getPendingException()) __builtin_trap();
}

jint len(const Array* a) { return isNullRef(a) ? 0 : a->m_length; }
jint u8(ByteArray* a, jint i) { return (*a)[i] & 0xFF; }

// The cross-references the loader promises.
void checkSprite(Bsprite* s) {
  const jint modules = s->m_moduleCount > 0 ? s->m_moduleCount : 0;
  if (s->m_moduleCount > 0 && (len(s->m_moduleKind) != modules || len(s->m_moduleWidth) != modules))
    __builtin_trap();
  const jint fms = len(s->m_fmoduleId);
  for (jint i = 0; i < fms; ++i)
    if ((u8(s->m_fmoduleId, i) | (u8(s->m_fmoduleFlags, i) >> 6) << 8) >= modules) __builtin_trap();
  const jint frames = s->getFrameCount();
  for (jint f = 0; f < frames; ++f) {
    jint n = u8(s->m_frameModuleCount, f), first = (*s->m_frameFirstModule)[f];
    if (n > 0 && (first < 0 || first + n > fms)) __builtin_trap();
  }
  const jint aframes = len(s->m_aframeFrame);
  for (jint i = 0; i < aframes; ++i)
    if ((u8(s->m_aframeFrame, i) | (u8(s->m_aframeFlags, i) >> 6) << 8) >= frames) __builtin_trap();
  for (jint a = 0; a < len(s->m_animFrameCount); ++a) {
    jint n = u8(s->m_animFrameCount, a), first = (*s->m_animFirstFrame)[a];
    if (n > 0 && (first < 0 || first + n > aframes)) __builtin_trap();
  }
  if (s->m_paletteCount > 16) __builtin_trap();
}

void exercise(Bsprite* s) {
  IntArray* rect = IntArray::create(4);
  const jint frames = s->getFrameCount();
  for (jint f = 0; f < frames && f < 64; ++f) {
    const jint n = u8(s->m_frameModuleCount, f);
    for (jint fm = 0; fm < n; ++fm) {
      s->getFrameModuleId(f, fm);
      s->getFrameModuleX(f, fm);
      s->getFrameModuleY(f, fm);
    }
    if (!isNullRef(s->m_frameRects)) {
      s->getFrameX(f);
      s->getFrameWidth(f);
    }
    for (jint r = -1; r < 3; ++r) s->getFrameCollisionRect(f, r, rect, r & 3);
    checkNothingPending();
  }
  for (jint a = 0; a < len(s->m_animFrameCount) && a < 32; ++a) {
    const jint n = s->getAnimFrameCount(a);
    for (jint i = 0; i < n && i < 16; ++i) s->getAnimFrameCollisionRect(a, i, 0, rect, 1, 1);
    checkNothingPending();
  }
  for (jint m = 0; m < s->m_moduleCount && m < 64; ++m) s->findModuleParams(m);
  // Out of range on purpose: an index exception, nothing worse.
  s->getFrameX(frames);
  s->getModuleWidth(-1);
  clearPendingException();

  const jint palettes = s->m_paletteCount;
  for (jint p = 0; p < palettes; ++p) {
    s->setPalette(p);
    for (jint m = 0; m < s->m_moduleCount && m < 32; ++m) s->decodeModule(m);
    checkNothingPending();
  }
  if (palettes > 0) {
    s->buildModuleImages(0, 0, 15, -1);
    if (palettes > 1) s->buildModuleImages(1, 0, 15, 0);
    s->setPaletteAlpha(0, 0x80, 1, 0);
    s->tintPalette(palettes - 1, 0x123456);
    s->alphaFromPalette(0, palettes - 1);
    s->setRgbCacheMode(1);
    s->buildModuleImages(palettes - 1, 0, 3, -1);
    checkNothingPending();
  }
  s->unload();
  checkNothingPending();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!freopen("/dev/null", "w", stdout)) return 1;
  g_app = fuzz::startRuntime();
  if (!g_app) return 1;
  fuzz::closeRuntimeAtExit();
  // The statics set-up without an archive: the sprite class initialiser
  // runs; the pool stays empty.
  runStaticInitializers(g_app);
  clearPendingException();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  {
    ByteArray* bytes = ByteArray::create(jint(size));
    if (!bytes) return 0;
    if (size) memcpy(bytes->elements(), data, size);
    auto* sprite = newObject<Bsprite>(Bsprite::kClassId);
    if (!sprite) return 0;
    sprite->init();
    const bool ok = sprite->load(bytes, 0);
    checkNothingPending();
    if (ok) {
      checkSprite(sprite);
      exercise(sprite);
    } else if (sprite->m_moduleCount != 0 || sprite->m_moduleKind || sprite->m_frameModuleCount) {
      __builtin_trap();
    }
    // The palette reader on its own, from a position inside the data.
    if (size > 8) {
      auto* other = newObject<Bsprite>(Bsprite::kClassId);
      other->init();
      other->m_flags = Bsprite::kFlagPixelData;
      other->m_moduleCount = data[0] % 8;
      other->readPalettes(jint(data[1] % size), bytes);
      checkNothingPending();
    }
  }
  g_app->m_objectManager->gc(4);
  return 0;
}
