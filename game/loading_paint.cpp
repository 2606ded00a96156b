// The paints of the splash screen (state 2) and the loading screen (state
// 4): the two splash pictures centred on the landscape view, and the
// loading picture, the level's name, the progress bar and its runner.
#include <algorithm>

#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "game/cgame_internal.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite.h"
#include "runtime/array.h"

namespace {

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

constexpr jint kSplashLogoMs = 3500;
constexpr jint kNoNameLevel = 10;

// The whole device screen in one colour.
void fillScreen(Graphics* g, jint rgb) {
  g->setClip(0, 0, cGame::kScreenWidth, cGame::kScreenHeight);
  g->setColor(rgb);
  g->fillRect(0, 0, cGame::kScreenWidth, cGame::kScreenHeight);
}

Object* elementOf(ObjectArray* a, jint i) {
  if (!a || !a->m_data || i < 0 || i >= a->m_length) return nullptr;
  return a->get(i);
}

}  // namespace

jint cGame::loadingBarLength() {
  const int64_t count = s_loadingStepCount;
  if (count <= 0) return kLoadingBarLength;
  const int64_t p = int64_t(s_loadingStep) * kLoadingBarLength / count;
  return jint(std::clamp<int64_t>(p, INT32_MIN, kLoadingBarLength));
}

void cGame::paintSplash() {
  Graphics* g = s_graphics;
  if (!g || (!s_repaintRequested && !s_redrawAll.load())) return;
  if (s_stateTime < kSplashLogoMs) {
    fillScreen(g, 0xFFFFFF);
    if (Bsprite* logo = s_splashLogo) {
      const jint x = (640 - logo->getFrameWidth(0)) >> 1;
      const jint y = (480 - logo->getFrameHeight(0)) >> 1;
      logo->paintFrame(g, 0, x, y, 0);
    }
  } else {
    fillScreen(g, 0x000000);
    Object* o = elementOf(s_promoIcon, 1);
    if (o && o->classId() == kClass_javax_microedition_lcdui_Image) {
      auto* picture = static_cast<Image*>(o);
      const jint x = (640 - picture->getWidth()) >> 1;
      const jint y = (480 - picture->getHeight()) >> 1;
      drawImageRotated(picture, x, y, 0);
    }
  }
  s_repaintRequested = 1;
}

void cGame::paintLoading() {
  Graphics* g = s_graphics;
  if (!g) return;
  fillScreen(g, 0x000000);
  const bool level = s_loadingPhase == kPhaseLevel;
  if (level) {
    if (s_loadingSprite) s_loadingSprite->paintFrame(g, 0, 320, 240, 0);
    IntArray* names = s_levelNameTexts;
    if (s_level != kNoNameLevel && names && names->m_data && s_level >= 0 && s_level < names->m_length) {
      String* name = getString((*names)[s_level]);
      // A text pack without the name leaves an index exception: the
      // screen goes on without the name.
      if (gameflow::takeException("cGame::paintLoading")) name = nullptr;
      drawWavyText(name, 2, 320, 45, 26, 20);
    }
  }
  // The bar, in screen (portrait) coordinates.
  const jint p = loadingBarLength();
  g->setClip(0, 0, kScreenWidth, kScreenHeight);
  g->setColor(0xFFFFFF);
  g->drawRect(13, 53, 20, kLoadingBarLength);
  g->setColor(0xF87800);
  g->fillRect(14, 55, 17, p - 3);
  if (level && s_loadingAnim && s_loadingAnim->m_sprite) {
    s_loadingAnim->m_x = p + 53;
    s_loadingAnim->m_y = 457;
    s_loadingAnim->render();
  }
}
