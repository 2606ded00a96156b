// The one menu model every list screen uses: the working item list with its
// scroll position and selection, the scroll keys, the confirmation blink,
// the 300 ms screen transition with the action it carries out when the
// closing ends, and the menu's paint (rows, scroll arrows, promotion icon).
// The promotion's queries come through a registration point; while it is
// empty the promotion counts as disabled.
#include <algorithm>

#include "classlib/string.h"
#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "game/cgame_internal.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite.h"
#include "runtime/array.h"
#include "runtime/statics.h"

IntArray* cGame::s_menuSource = nullptr;
jint cGame::s_menuItemCount = 0;
jint cGame::s_menuVisibleCount = 0;
jint cGame::s_menuScroll = 0;
jint cGame::s_menuSelection = -1;
jint cGame::s_selectBlink = 0;
jint cGame::s_uiAction = 0;
jint cGame::s_transitionDir = 0;
jlong cGame::s_transitionTime = 0;
jint cGame::s_arrowTouched = 0;
jboolean cGame::s_promoIconToggled = 0;

namespace {

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

cGame::PromotionQueries g_promotion;

// Row layout (landscape): rows 70 apart around the centre, all centred on
// x 320; the arrows 110 above and below the centre, 2 further while the
// stylus is on them.
constexpr jint kRowX = 320;
constexpr jint kRowSpacing = 70;
constexpr jint kArrowOffset = 110;
constexpr jint kArrowTouchedShift = 2;
// Interface frames of a row: plain, disabled, selected.
constexpr jint kFramePlain = 8;
constexpr jint kFrameDisabled = 9;
constexpr jint kFrameSelected = 10;
// Arrow animations: up, up pressed, down, down pressed.
constexpr jint kAnimUp = 2;
constexpr jint kAnimUpPressed = 3;
constexpr jint kAnimDown = 4;
constexpr jint kAnimDownPressed = 5;
// The sound of a scroll key.
constexpr jint kScrollSound = 10;
// The promotion icon: device position x = this - row y, y fixed, anchor
// top | right; transform 5 turns a landscape image into portrait form.
constexpr jint kPromoIconX = 490;
constexpr jint kPromoIconY = 550;
constexpr jint kPromoIconAnchor = 24;
constexpr jint kPortraitTransform = 5;

// The item at i of the working list, 0 outside it.
jint itemAt(jint i) {
  IntArray* items = cGame::s_menuItems;
  if (!items || !items->m_data || i < 0 || i >= items->m_length) return 0;
  return (*items)[i];
}

void setItem(jint i, jint v) {
  IntArray* items = cGame::s_menuItems;
  if (items && items->m_data && i >= 0 && i < items->m_length) (*items)[i] = v;
}

// Highest scroll the list allows: count - rows, never below 0.
jint maxScroll() { return std::max(0, cGame::s_menuItemCount - cGame::s_menuVisibleCount); }

// Plays anim once from frame 0, unless the player already runs it.
void playOnce(VXLibPlayer* p, jint anim) {
  if (p) p->setAnim(anim, 1);
}

// A pressed arrow whose playback has finished returns to its resting
// animation.
void settleArrow(VXLibPlayer* p, jint pressed, jint resting) {
  if (p && p->m_anim == pressed && p->m_loops >= 0 && p->m_done) playOnce(p, resting);
}

void renderArrow(VXLibPlayer* p, jint y) {
  if (!p || !p->m_sprite) return;
  p->m_x = kRowX;
  p->m_y = y;
  p->render();
  gameflow::takeException("cGame::paintMenu");
}

Bsprite* font0() {
  ObjectArray* fonts = cGame::s_fonts;
  if (!fonts || !fonts->m_data || fonts->m_length < 1) return nullptr;
  Object* o = fonts->get(0);
  return o && o->classId() == Bsprite::kClassId ? static_cast<Bsprite*>(o) : nullptr;
}

// The promotion icon (element 0 of s_promoIcon) in portrait form: a
// landscape image is replaced once by its turned copy.
Image* portraitPromoIcon() {
  ObjectArray* icons = cGame::s_promoIcon;
  if (!icons || !icons->m_data || icons->m_length < 1) return nullptr;
  Object* o = icons->get(0);
  if (!o || o->classId() != kClass_javax_microedition_lcdui_Image) return nullptr;
  auto* icon = static_cast<Image*>(o);
  const jint w = icon->getWidth();
  const jint h = icon->getHeight();
  if (h < w) {
    Image* turned = Image::createImageFromImage(icon, 0, 0, w, h, kPortraitTransform);
    if (gameflow::takeException("cGame::paintMenu") || !turned) return icon;
    icons->set(0, turned);
    icon = turned;
  }
  return icon;
}

}  // namespace

// ------------------------------------------------------------- the list

void cGame::initMenu(jint menu, IntArray* items, jint rows) {
  s_menuSource = items;
  const jint length = items && items->m_data ? items->m_length : 0;
  if (!s_menuItems) s_menuItems = IntArray::create(kMenuMaxItems);
  const jint capacity = s_menuItems && s_menuItems->m_data ? s_menuItems->m_length : 0;
  // The working list holds at most kMenuMaxItems; a longer table is cut.
  s_menuItemCount = std::clamp(length, 0, std::min(capacity, kMenuMaxItems));
  for (jint i = 0; i < s_menuItemCount; ++i) (*s_menuItems)[i] = (*s_menuSource)[i];
  resetMenu(menu, rows);
  s_menuSelection = -1;
}

void cGame::resetMenu(jint menu, jint rows) {
  s_menuScroll = 0;
  s_menuVisibleCount = rows;
  jint p = 0;
  IntArray* saved = s_menuSavedSelection;
  if (menu >= 0 && saved && saved->m_data && menu < saved->m_length) p = (*saved)[menu];
  if (p >= s_menuItemCount) p = 0;
  if (p > rows - 1) s_menuScroll = p - rows + 1;
  playOnce(s_arrowUpAnim, kAnimUp);
  playOnce(s_arrowDownAnim, kAnimDown);
}

void cGame::removeMenuItem(jint value, jboolean remove) {
  jint first = -1;
  for (jint i = 0; i < s_menuItemCount; ++i) {
    const jint v = itemAt(i);
    if (v != value) continue;
    if (first < 0) first = i;
    setItem(i, jint(uint32_t(v) | uint32_t(kMenuDisabledBit)));
  }
  if (!remove || first < 0) return;
  for (jint i = first; i + 1 < s_menuItemCount; ++i) setItem(i, itemAt(i + 1));
  --s_menuItemCount;
  if (s_menuSelection >= s_menuItemCount) s_menuSelection = 0;
  if (s_menuSelection > s_menuScroll + s_menuVisibleCount - 1) s_menuScroll = s_menuSelection - s_menuVisibleCount + 1;
  // The scroll stays inside 0 .. count - rows, so no row shows a place
  // behind the shortened list.
  s_menuScroll = std::clamp(s_menuScroll, 0, maxScroll());
}

void cGame::replaceMenuItem(jint value, jint newValue) {
  for (jint i = 0; i < s_menuItemCount; ++i) {
    if (itemAt(i) == value) {
      setItem(i, newValue);
      return;
    }
  }
}

void cGame::handleMenuKeys() {
  const jint key = getReleasedKey();
  gameflow::takeException("cGame::handleMenuKeys");
  if (key == 1 || key == 8) {
    playSound(kScrollSound);
    s_menuScroll = std::max(0, s_menuScroll - 1);
    playOnce(s_arrowUpAnim, kAnimUpPressed);
  } else if (key == 2 || key == 14) {
    playSound(kScrollSound);
    s_menuScroll = std::max(0, std::min(s_menuScroll + 1, s_menuItemCount - s_menuVisibleCount));
    playOnce(s_arrowDownAnim, kAnimDownPressed);
  } else {
    return;
  }
  s_menuSelection = -1;
  s_repaintRequested = 1;
}

// ------------------------------------------------------- the transition

jboolean cGame::updateTransition(jboolean perform) {
  // A pending action closes the screen; an action chosen while the screen
  // is still opening closes from where the opening has got to, so the
  // delay before the action is shorter than a full transition.
  if (s_uiAction != 0 && s_transitionDir != -1) s_transitionDir = -1;
  if (s_transitionDir == 1) {
    s_transitionTime += s_frameMs;
    s_repaintRequested = 1;
    if (s_transitionTime > kTransitionMs) {
      s_transitionTime = kTransitionMs;
      s_transitionDir = 0;
      return 1;
    }
    return 0;
  }
  if (s_transitionDir == -1) {
    s_transitionTime -= s_frameMs;
    s_repaintRequested = 1;
    if (s_transitionTime > 0) return 0;
    s_transitionTime = 0;
    s_transitionDir = 0;
    s_selectAction = -1;
    if (perform) {
      switch (s_uiAction) {
        case kUiLoad:
          setState(4);
          break;
        case kUiOpenDialog:
          s_dialogOpen = 1;
          s_transitionDir = 1;
          break;
        case kUiCloseDialog:
          s_dialogOpen = 0;
          s_transitionDir = 1;
          break;
        case kUiEnterTarget:
          setState(s_targetState);
          break;
        case kUiReopen:
          s_transitionDir = 1;
          break;
        default:
          break;
      }
    }
    s_uiAction = 0;
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- paint

void cGame::paintMenu(jint centreY) {
  Graphics* g = s_graphics;
  if (!g) return;
  const jint count = s_menuItemCount;
  const jint rows = std::max(0, std::min(count, s_menuVisibleCount));
  const jint firstY = jint(int64_t(centreY) - int64_t(rows - 1) * (kRowSpacing / 2));

  if (count > rows) {
    VXLibPlayer* up = s_arrowUpAnim;
    VXLibPlayer* down = s_arrowDownAnim;
    if (up) up->update(s_frameMs);
    if (down) down->update(s_frameMs);
    gameflow::takeException("cGame::paintMenu");
    settleArrow(up, kAnimUpPressed, kAnimUp);
    settleArrow(down, kAnimDownPressed, kAnimDown);
    if (s_menuScroll > 0)
      renderArrow(up, centreY - kArrowOffset - (s_arrowTouched == 1 ? kArrowTouchedShift : 0));
    if (s_menuScroll < count - rows)
      renderArrow(down, centreY + kArrowOffset + (s_arrowTouched == 2 ? kArrowTouchedShift : 0));
  }

  // The blink's state for this frame; the countdown drops once per painted
  // frame while an action is pending.
  const bool blinking = s_selectAction != -1 && s_selectBlink >= 1;
  const jint blinkCount = s_selectBlink;
  if (blinking) --s_selectBlink;

  Bsprite* font = font0();
  for (jint r = 0; r < rows; ++r) {
    const jint i = s_menuScroll + r;
    if (i < 0 || i >= count) continue;
    const jint v = itemAt(i);
    const jint y = firstY + r * kRowSpacing;

    jint frame = kFramePlain;
    if (v < 0) {
      frame = kFrameDisabled;
    } else if (i == s_menuSelection) {
      frame = blinking ? ((blinkCount & 1) ? kFrameSelected : kFramePlain) : kFrameSelected;
    }

    if (v & kMenuPromoBit) {
      Image* icon = portraitPromoIcon();
      s_promoIconToggled = 0;
      if (g_promotion.drawNewIcon)
        s_promoIconToggled = g_promotion.drawNewIcon(g, icon, kPromoIconX - y, kPromoIconY, kPromoIconAnchor);
      gameflow::takeException("cGame::paintMenu");
    }

    if (Bsprite* ui = s_interfaceSprite) {
      ui->paintFrame(g, frame, kRowX, y, 0);
      gameflow::takeException("cGame::paintMenu");
    }

    String* text = getString(v & kMenuTextMask);
    if (gameflow::takeException("cGame::paintMenu")) text = nullptr;
    if (text) text = text->toUpperCase();
    if (font && text) {
      font->setPalette(v >= 0 && (v & kMenuPromoBit) ? 1 : 0);
      drawWavyText(text, 0, kRowX, y, 3, i == s_menuSelection ? 10 : 0);
      gameflow::takeException("cGame::paintMenu");
    }
  }
}

// ------------------------------------------------------------ promotion

void cGame::setPromotionQueries(const PromotionQueries& queries) { g_promotion = queries; }

const cGame::PromotionQueries& cGame::promotionQueries() { return g_promotion; }

jboolean cGame::isPromotionOffered() {
  if (!g_promotion.isEnabled || !g_promotion.getAvailableCount) return 0;
  return g_promotion.isEnabled() && g_promotion.getAvailableCount() > 0;
}

// -------------------------------------------------------------- statics

void cGame::clearMenuStatics() {
  s_menuSource = nullptr;
  s_menuItemCount = 0;
  s_menuVisibleCount = 0;
  s_menuScroll = 0;
  s_menuSelection = -1;
  s_selectBlink = 0;
  s_uiAction = 0;
  s_transitionDir = 0;
  s_transitionTime = 0;
  s_arrowTouched = 0;
  s_promoIconToggled = 0;
}

Object** const* cGame::menuStaticRoots(jint* count) {
  static Object** const kRoots[] = {reinterpret_cast<Object**>(&s_menuSource)};
  *count = jint(sizeof kRoots / sizeof kRoots[0]);
  return kRoots;
}

void registerMenuClasses() {
  registerStaticFieldGroup({"cGame menus", cGame::menuStaticRoots, cGame::clearMenuStatics});
}
