// The touch input: once per tick the stylus state left by the canvas's
// pointer slots becomes keys injected into the canvas, menu and dialog
// selections, soft-key touches in the screen corners and the gameplay
// touch pad.
//
// Touch points and rectangles are device coordinates (portrait 480 x 640);
// a frame's rectangle is measured at a landscape position. A point is
// inside a rectangle only strictly.
#include "game/cgame.h"
#include "game/cgame_internal.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite.h"
#include "platform/sync.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/statics.h"
#include "world/actor.h"
#include "world/game_world.h"
#include "world/hero.h"
#include "world/submarine.h"

// Set once something has dealt with the stylus in this tick. handleTouch clears it at the start
// and skips the later stages when it is set.
jboolean cGame::s_touchConsumed = 0;
// The layout whose buttons touchPad last tested. It is kept apart from s_touchLayout because that
// one is reset to 0 at the start of each pad pass.
jint cGame::s_touchLayoutScanned = 0;
// 0 while no key is held. The key itself is stored, so it can be let up even after the layout with
// its button has been replaced.
jint cGame::s_touchHeldKey = 0;

namespace {

constexpr jint kKeyUp = -1;
constexpr jint kKeyDown = -2;
constexpr jint kKeyFire = -5;
constexpr jint kSoftLeft = -6;
constexpr jint kSoftRight = -7;

void press(jint k) {
  plat::Lock lock(cGame::gameLock());
  cGameKeys::keyPressed(k);
}
void release(jint k) {
  plat::Lock lock(cGame::gameLock());
  cGameKeys::keyReleased(k);
}
// A full tap within one tick. The lock is taken twice, so another thread may get in between the
// press and the release.
void inject(jint k) {
  press(k);
  release(k);
}

// A copy for one tick. Both flags can be set when press and release fall between two ticks, which
// is why the handlers test released before pressed.
struct Stylus {
  bool pressed;
  bool released;
  jint x;
  jint y;
};

// The flags and the current point, read as one under the game lock (the
// pointer slots write them inside it).
Stylus readStylus() {
  plat::Lock lock(cGame::gameLock());
  return {cGameDraw::s_pointerDown.load() != 0, cGameDraw::s_pointerUp.load() != 0, cGameDraw::s_pointerX.load(),
          cGameDraw::s_pointerY.load()};
}

// A rectangle that was not measured stays invalid and holds no point, so callers can test a hit
// without checking whether the sprite or table existed.
struct Rect {
  jint x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool valid = false;
  bool holds(jint px, jint py) const { return valid && cGame::isInsideCorners(px, py, x1, y1, x2, y2); }
};

Rect measure(Bsprite* sprite, jint frame, jint x, jint y) {
  Rect r;
  if (isNullRef(sprite)) return r;
  IntArray* a = IntArray::create(4);
  if (isNullRef(a)) return r;
  sprite->getFrameRect(a, frame, x, y, 0);
  // The exception is left pending for handleTouch, which checks for it after the state's handler.
  if (getPendingException()) return r;
  r = {(*a)[0], (*a)[1], (*a)[2], (*a)[3], true};
  return r;
}

// Null for a missing player or sprite, which measure turns into an invalid rectangle.
Bsprite* playerSprite(VXLibPlayer* p) { return isNullRef(p) || isNullRef(p->m_sprite) ? nullptr : p->m_sprite; }

// The result is a flat array with four ints per button; touchPad reads the frame at 4j and the key
// at 4j + 3.
IntArray* layoutButtons(jint layout) {
  ObjectArray* t = cGame::s_touchPadButtons;
  if (isNullRef(t) || !t->m_data || layout < 0 || layout >= t->m_length) return nullptr;
  Object* o = t->get(layout);
  if (isNullRef(o)) return nullptr;
  auto* a = static_cast<IntArray*>(o);
  return a->m_data ? a : nullptr;
}

Rect padRect(jint layout, jint button) {
  Rect r;
  ObjectArray* all = cGame::s_touchPadRects;
  if (isNullRef(all) || !all->m_data || layout < 0 || layout >= all->m_length) return r;
  Object* o = all->get(layout);
  if (isNullRef(o)) return r;
  auto* rects = static_cast<ObjectArray*>(o);
  if (!rects->m_data || button < 0 || button >= rects->m_length) return r;
  Object* e = rects->get(button);
  if (isNullRef(e)) return r;
  auto* a = static_cast<IntArray*>(e);
  if (!a->m_data || a->m_length < 4) return r;
  return {(*a)[0], (*a)[1], (*a)[2], (*a)[3], true};
}

// Releases the held pad button by the key it pressed.
// Lets the key the stylus holds up: a pad button's, or fire held with the
// pad switched off (no button then).
void releaseHeld() {
  // Must come before the field is cleared, as the key to let up is read from it. Calling this with
  // nothing held just resets the fields.
  if (cGame::s_touchHeldKey != 0) release(cGame::s_touchHeldKey);
  cGame::s_touchButton = -1;
  cGame::s_touchHeldKey = 0;
}

jint menuCentre(jint state) {
  switch (state) {
    case 6: case 8: case 21: return 285;
    case 11: case 12: return 240;
    case 27: return 295;
    default: return 360;  // 16, 30
  }
}

void touchMenu(const Stylus& s) {
  cGame::s_arrowTouched = 0;
  if (!s.pressed && !s.released) return;
  const jint count = cGame::s_menuItemCount;
  // The smaller of the two counts, so a short menu doesn't offer empty rows to the stylus.
  const jint rows = count < cGame::s_menuVisibleCount ? count : cGame::s_menuVisibleCount;
  const jint centre = menuCentre(cGame::s_state);
  IntArray* items = cGame::s_menuItems;
  // Gives -1 for an index outside the list. Callers treat a negative item as not selectable, so
  // gaps and missing entries are handled alike.
  auto item = [&](jint i) -> jint {
    return isNullRef(items) || !items->m_data || i < 0 || i >= items->m_length ? -1 : (*items)[i];
  };
  cGame::s_menuSelection = -1;
  // Centres the rows, which are 70 apart: three rows around 360 start at 360 - 2 * 35 = 290. Just
  // the first is measured; the loop moves the device rectangle by 70 in x for the others.
  Rect row = measure(cGame::s_interfaceSprite, 8, 320, centre - (rows - 1) * 35);
  jint hit = -1;
  for (jint i = 0; i < rows; ++i) {
    if (row.holds(s.x, s.y)) {
      hit = i;
      break;
    }
    row.x1 -= 70;
    row.x2 -= 70;
  }
  const bool scrolls = rows < count;
  if (s.released) {
    if (hit >= 0) {
      // hit counts visible rows, so the scroll position is added: with two items scrolled off, the
      // second visible row is item 3.
      const jint index = cGame::s_menuScroll + hit;
      if (item(index) >= 0) {
        // Stored before fire goes in, so that the selection is in place when the key takes effect.
        cGame::s_menuSelection = index;
        inject(kKeyFire);
      }
    } else if (scrolls) {
      // An arrow works just while there is something further that way, so a tap at the end of the
      // list sends no key.
      if (cGame::s_menuScroll > 0 && measure(playerSprite(cGame::s_arrowUpAnim), 6, 320, centre - 110).holds(s.x, s.y))
        inject(kKeyUp);
      else if (cGame::s_menuScroll + rows < count &&
               measure(playerSprite(cGame::s_arrowDownAnim), 7, 320, centre + 110).holds(s.x, s.y))
        inject(kKeyDown);
    }
    return;
  }
  if (hit >= 0) {
    const jint index = cGame::s_menuScroll + hit;
    if (item(index) >= 0) cGame::s_menuSelection = index;
  } else if (scrolls) {
    // While the stylus is down the arrow is merely marked, 1 for up and 2 for down; scrolling
    // waits for the release.
    if (measure(playerSprite(cGame::s_arrowUpAnim), 6, 320, centre - 110).holds(s.x, s.y))
      cGame::s_arrowTouched = 1;
    else if (measure(playerSprite(cGame::s_arrowDownAnim), 7, 320, centre + 110).holds(s.x, s.y))
      cGame::s_arrowTouched = 2;
  }
}

void touchPad(const Stylus& s) {
  cGame::s_touchLayout = 0;
  cGame::s_touchPadOn = 1;
  cHero* hero = isNullRef(cGame::s_hero) ? nullptr : cGame::s_hero;
  const jint heroState = hero ? hero->m_state : -1;
  const jint level = cGame::s_level;
  // The order of the tests decides: on levels 1, 4 and 7 layout 1 wins even over hero states 137
  // and 138, so the pad stays on there.
  if (level == 8 && (heroState == 105 || heroState == 111)) {
    cGame::setTouchLayout(2);
  } else if (level == 1 || level == 4 || level == 7) {
    cGame::setTouchLayout(1);
  } else if (heroState == 138) {
    cGame::setTouchLayout(4);
  } else if (heroState == 137) {
    cGame::s_touchPadOn = 0;
  }
  // Comes last so that it replaces whichever layout was chosen above. It doesn't switch the pad
  // back on.
  if (cHero::s_reducedMode) cGame::setTouchLayout(5);

  if (cGame::s_touchPadOn) {
    const jint layout = cGame::s_touchLayout;
    cGame::s_touchLayoutScanned = layout;
    IntArray* table = layoutButtons(layout);
    const jint n = table ? table->m_length / 4 : 0;
    for (jint j = 0; j < n; ++j) {
      if (!padRect(layout, j).holds(s.x, s.y)) continue;
      if (s.released) {
        releaseHeld();
      } else if (s.pressed) {
        // Sliding onto another button lets the old key up first, otherwise both would stay down.
        // On the same button the key is simply pressed again each tick.
        if (cGame::s_touchButton != j) releaseHeld();
        const jint key = (*table)[4 * j + 3];
        press(key);
        cGame::s_touchButton = j;
        cGame::s_touchHeldKey = key;
        const jint frame = (*table)[4 * j];
        if ((frame == 5 || frame == 9 || frame == 11) && hero && hero->m_velY < 0) {
          hero->m_velY = 0;
          hero->m_velX = 0;
        }
      }
      cGame::s_touchConsumed = 1;
      break;
    }
  } else if (s.released) {
    // Fire, and whatever pad button was still held when the pad went off.
    const jint held = cGame::s_touchHeldKey;
    releaseHeld();
    // releaseHeld has already let '5' up if that was the held key; the test avoids a second
    // release.
    if (held != '5') release('5');
    cGame::s_touchConsumed = 1;
  } else if (s.pressed) {
    // Measures from the middle of the 480 x 640 screen, point (240, 320): a touch at (300, 320)
    // passes 0 and 60, one at (240, 100) passes 220 and 0.
    if (!isNullRef(cHero::s_vehicle)) cHero::s_vehicle->setAngle(cGame::atan2(320 - s.y, s.x - 240));
    if (getPendingException()) return;
    // Fire is kept as the held key, so that a release after the pad has come
    // back on (the hero left the state that switches it off) lets it up.
    if (cGame::s_touchButton >= 0) releaseHeld();
    press('5');
    cGame::s_touchHeldKey = '5';
    cGame::s_touchConsumed = 1;
  }
  // Reached when the stylus is down but on no button. The keys are reset together, so the held key
  // is just forgotten instead of released.
  if (s.pressed && !s.released && !cGame::s_touchConsumed) {
    cGameKeys::resetKeys();
    cGame::s_touchButton = -1;
    cGame::s_touchHeldKey = 0;
  }
}

void touchHelp(const Stylus& s) {
  Rect left = measure(playerSprite(cGame::s_arrowUpAnim), 19, 250, 416);
  Rect right = measure(playerSprite(cGame::s_arrowDownAnim), 20, 390, 416);
  if (s.released) {
    // A hit also proves that the arrow's player exists, since a null one gives an invalid
    // rectangle; setAnim can therefore be called without another check.
    if (left.holds(s.x, s.y)) {
      inject('4');
      cGame::s_arrowUpAnim->setAnim(7, 1);
      cGame::s_touchConsumed = 1;
    } else if (right.holds(s.x, s.y)) {
      inject('6');
      cGame::s_arrowDownAnim->setAnim(9, 1);
      cGame::s_touchConsumed = 1;
    }
  } else if (s.pressed) {
    cGame::s_arrowTouched = left.holds(s.x, s.y) ? 1 : right.holds(s.x, s.y) ? 2 : 0;
  }
}

void touchDialog(const Stylus& s) {
  // A message has nothing to choose, so letting the stylus up anywhere confirms it.
  if (cGame::s_dialogKind == cGame::kDialogMessage) {
    if (s.released) {
      inject(kSoftLeft);
      cGame::s_touchConsumed = 1;
    }
  } else {
    const jint h = cGame::s_dialogTextHeight;
    // The buttons move with the text height: for h = 100 this is 100 - 192 + 382 = 290. The
    // integer halving makes h = 101 give 290 too.
    Rect first = measure(cGame::s_interfaceSprite, 8, 320, 2 * (h / 2) - (h + 284) / 2 + 382);
    Rect second = first;
    second.x1 -= 80;
    second.x2 -= 80;
    auto answer = [&]() {
      cGame::s_dialogAnswer = first.holds(s.x, s.y) ? 1 : second.holds(s.x, s.y) ? 0 : -1;
    };
    if (s.released) {
      answer();
      // A release beside both buttons sends no key, so the dialog stays unanswered.
      if (cGame::s_dialogAnswer != -1) inject(kSoftLeft);
    } else if (s.pressed) {
      answer();
    }
  }
  // Every release seen here ends the touch: a stale release would act on
  // the screen beneath once the dialog closes, or at the next press.
  if (s.released) cGame::endTouch();
}

}  // namespace

// The edges don't count: with x = 0 and w = 10, just 1 to 9 are inside.
jboolean cGame::isInsideRect(jint px, jint py, jint x, jint y, jint w, jint h) {
  return px > x && px < x + w && py > y && py < y + h;
}

jboolean cGame::isInsideCorners(jint px, jint py, jint x1, jint y1, jint x2, jint y2) {
  return px > x1 && px < x2 && py > y1 && py < y2;
}

void cGame::endTouch() {
  // releaseHeld below takes the same lock again through release, so this depends on the lock being
  // re-entrant.
  plat::Lock lock(gameLock());
  // Without a release there is nothing to end, which lets handleTouch call this each tick while
  // the stylus is still down.
  if (!s_pointerUp.load()) return;
  releaseHeld();
  // Kept while the countdown runs, because it says which soft key is to be sent when the count
  // reaches 0.
  if (s_softKeyCountdown <= 0) s_softKeyTouched = 0;
  s_pointerDown.store(0);
  s_pointerUp.store(0);
  s_pointerDragSync.store(0);
  s_pointerDragX.store(kNoPointer);
  s_pointerDragY.store(kNoPointer);
  s_pointerPressX.store(kNoPointer);
  s_pointerPressY.store(kNoPointer);
  s_pointerX.store(kNoPointer);
  s_pointerY.store(kNoPointer);
  s_touchPressed = 0;
  s_arrowTouched = 0;
}

void cGame::setTouchLayout(jint layout) {
  // A button index has meaning just within its own layout, so a held button is let up before the
  // change. Fire held with the pad off has no button and is left alone.
  if (layout != s_touchLayoutScanned && s_touchButton >= 0) releaseHeld();
  s_touchLayout = layout;
}

void cGame::handleTouch() {
  // One snapshot serves the whole tick, so a pointer event arriving meanwhile can't give two
  // stages different positions.
  const Stylus s = readStylus();
  s_touchPressed = s.pressed && !s.released;
  // 1. The soft-key countdown.
  s_touchConsumed = 0;
  // A release in a corner sets 4, and the key goes out on the fourth tick after it. That tick
  // counts as consumed, so the other stages don't act as well.
  if (s_softKeyCountdown > 0) {
    --s_softKeyCountdown;
    if (s_softKeyCountdown < 1) {
      if (s_softKeyTouched == 1) inject(kSoftLeft);
      else if (s_softKeyTouched == 2) inject(kSoftRight);
      s_softKeyTouched = 0;
      s_touchConsumed = 1;
    }
  }
  // 2. A chosen item or dialog button blinking.
  if (s_selectAction != -1 && s_selectBlink > 0) s_touchConsumed = 1;
  // 3. The soft-key zones.
  const jint st = s_state;
  const bool oneZone = st == 11 || st == 14 || st == 26;
  // An open dialog blocks the corners except in states 11, 14 and 26, which offer the first corner
  // alone.
  if (!s_touchConsumed && (oneZone || !s_dialogOpen)) {
    jint zone = 0;
    if (isInsideRect(s.x, s.y, kScreenWidth - s_softKeyZoneWidth, kScreenHeight - s_softKeyZoneHeight,
                     s_softKeyZoneWidth, s_softKeyZoneHeight))
      zone = 1;
    else if (!oneZone &&
             isInsideRect(s.x, s.y, 0, kScreenHeight - s_softKeyZoneHeight, s_softKeyZoneWidth, s_softKeyZoneHeight))
      zone = 2;
    if (zone != 0) {
      if (s.released) {
        s_softKeyCountdown = 4;
      } else if (s.pressed) {
        // Just remembers the corner; the release starts the countdown that sends its key.
        s_softKeyTouched = zone;
      }
      if (s.pressed || s.released) s_touchConsumed = 1;
    } else if (s_softKeyCountdown <= 0) {
      // Sliding out of the corner cancels the touch, but not once the countdown has begun.
      s_softKeyTouched = 0;
    }
  }
  // 4.
  if (s_touchConsumed) {
    endTouch();
    return;
  }
  // 5. The open dialog.
  if (s_dialogOpen) {
    touchDialog(s);
    return;
  }
  // 6. By state.
  switch (st) {
    // Returns without endTouch, so a release seen here stays recorded for a later tick.
    case 1: case 2: case 4:
      return;
    case 3: case 17: case 19: case 26:
      if (s.released) inject(kKeyFire);
      break;
    case 15: case 18: case 20: case 28: case 31:
      break;
    case 16:
      // With no lives left any release counts as fire, wherever the stylus is; otherwise the state
      // behaves as a menu.
      if (cHero::s_lives < 1) {
        if (s.released) inject(kKeyFire);
      } else {
        touchMenu(s);
      }
      break;
    case 6: case 8: case 11: case 12: case 21: case 27: case 30:
      touchMenu(s);
      break;
    case 14:
      touchPad(s);
      break;
    case 29:
      touchHelp(s);
      break;
    default:
      break;
  }
  // With an exception pending the touch is left as it is, not ended.
  if (getPendingException()) return;
  endTouch();
}

void cGame::clearTouchStatics() {
  s_touchConsumed = 0;
  s_touchLayoutScanned = 0;
  s_touchHeldKey = 0;
}

namespace {
Object** const* touchStaticRoots(jint* count) {
  *count = 0;
  return nullptr;
}
}  // namespace

void registerTouchClasses() {
  registerStaticFieldGroup({"cGame touch", touchStaticRoots, cGame::clearTouchStatics});
  // The tick's step 2: the stylus input of the current state.
  GameTickEntries entries = cGame::tickEntries();
  // Changes one entry in a copy of the current set and stores the set back, so entries made by
  // others are kept.
  entries.touchInput = cGame::handleTouch;
  cGame::setTickEntries(entries);
}
