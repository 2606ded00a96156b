// The small behaviours of level objects that are plain cActors: special
// objects by kind (type 5: exits, checkpoints, ledges, slippery, water
// and updraft zones, pair switches, front zones, walls, darkness, docks,
// texts), triggers (10), camera zones (11), pick-ups (12), race pick-ups
// (20), props that wake near the hero (22), platforms that carry the hero
// (29), levers and gates (30) and the final boss's orbiting partner (53);
// with the corner and range tests the level objects use.
//
// Record value n is element n of the actor's level record; positions are
// 8.8, the speeds below 8.8 px/s. A missing partner or id makes the step
// that uses it do nothing.
//
// Game thread only.
#include "classlib/string.h"
#include "game/cgame.h"
#include "game/vanto_skpi.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/translated.h"
#include "world/actor.h"
#include "world/enemy.h"
#include "world/game_world.h"
#include "world/hero.h"
#include "world/submarine.h"

namespace {

// One pixel in 8.8. Y grows downward, so the negative speeds below move an actor up: -100 * kPx is
// -25600, or 100 px/s upward.
constexpr jint kPx = 256;

// Kinds of type 5 (record value 8).
enum SpecialKind : jint {
  // These numbers are matched against record value 8 of the level data, so renumbering one changes
  // what already placed objects do.
  kKindExit = 0,
  kKindCheckpoint = 1,
  kKindLedge = 2,
  kKindSlipperyZone = 3,
  kKindWaterZone = 4,
  kKindPairSwitch = 5,
  kKindFrontZone = 6,
  kKindWall = 7,
  kKindDarkness = 8,
  kKindUpdraftZone = 9,
  kKindDock = 10,
  kKindPairReset = 11,
  kKindScrollingText = 12,
  kKindTextPage = 13,
  kKindScatteredText = 14,
};

// Messages the camera zone sends itself (those to the hero are cHero's).
constexpr jint kMsgZoneTaken = 19;
constexpr jint kMsgZoneReleased = 20;

// States.
constexpr jint kHeroWalkOut = 136;
constexpr jint kSubmarineDocking = 144;
constexpr jint kZoneInControl = 194;
constexpr jint kPickupTaken = 20;
constexpr jint kTextPagesState = 26;

// An actor a trigger switched off is left alone by the activation pass.
constexpr jint kFlagNoActivation = cActor::kFlagNoActivationList;

// Level 9 lets an exit fire with the hero in the air.
constexpr jint kAirExitLevel = 9;

// The scrolling text: game text 81 with the application property named by
// pool text 70, wrapped 620 wide, starting 448 px down, 5 px an update.
constexpr jint kScrollText = 81;
constexpr jint kScrollPropertyName = 70;
constexpr jint kScrollWrapWidth = 620;
constexpr jint kScrollStart = 448;
constexpr jint kScrollStep = 5;
constexpr jint kTextFont = 1;
// Text pages: the title is 102 + record value 9, its body the next text.
constexpr jint kPageTextBase = 102;
// The scattered text: game text 130 + record value 9, font 2, ten steps
// shown, ten steps falling apart.
constexpr jint kScatterTextBase = 130;
constexpr jint kScatterFont = 2;
constexpr jint kScatterSteps = 10;

// The view in pixels.
constexpr jint kViewWidth = 640;
constexpr jint kViewHeight = 480;

// Pick-ups.
constexpr jint kHomingStep = 40 * kPx;
constexpr jint kHomingMax = 400 * kPx;
constexpr jint kCounterPickups = 3;

// Platforms (type 29).
constexpr jint kPlatformIdle = 229;
constexpr jint kPlatformStarting = 230;
constexpr jint kPlatformRising = 231;
constexpr jint kPlatformWaiting = 232;
constexpr jint kLiftIdle = 233;
constexpr jint kLiftRising = 234;
constexpr jint kLiftSinking = 235;
constexpr jint kCarryStart = 200 * kPx;
constexpr jint kCarryFull = 400 * kPx;
constexpr jint kSinkHome = 40 * kPx;
constexpr jint kRiseSpeed = -100 * kPx;
constexpr jint kLiftUp = -120 * kPx;
constexpr jint kLiftDown = 200 * kPx;
constexpr jint kPartnerDelayMs = 1000;

// Levers and gates (type 30).
constexpr jint kLeverReady = 238;
constexpr jint kGateClosed = 240;
constexpr jint kGateOpening = 241;
constexpr jint kGateClosing = 242;
constexpr jint kGateSlow = -40 * kPx;
constexpr jint kGateFast = -100 * kPx;
constexpr jint kGateDrop = 600 * kPx;
constexpr jint kGateTravel = 160 * kPx;

// The orbiter (type 53) and the boss's states.
constexpr jint kOrbitTravelling = 284;
constexpr jint kOrbitInPlace = 285;
constexpr jint kBossAttack = 166;
constexpr jint kBossAttack2 = 167;

// A box holds left, top, right and bottom at elements 0 to 3. This test makes sure all four can be
// read through boxAt, which does no null test of its own.
bool box4(const IntArray* box) { return !isNullRef(box) && box->m_data && box->m_length >= 4; }

jint boxAt(const IntArray* box, jint i) { return (*box)[i]; }

// The nearest pixel of an 8.8 value.
jint roundPx(jint v) { return jint((int64_t(v) + 128) >> 8); }

// Element i of an actor's parameters; null when it has none there.
jint* paramAt(cActor* a, jint i) {
  // The result points into the actor's own parameter array, so writing through it changes that
  // actor. It must be tested for null before use, and not kept beyond the life of that array.
  if (isNullRef(a) || isNullRef(a->m_params) || !a->m_params->m_data || i < 0 || i >= a->m_params->m_length)
    return nullptr;
  return &(*a->m_params)[i];
}

// The animation the actor's player shows; -1 without a player.
jint shownAnim(const cActor* a) { return isNullRef(a->m_anim) ? -1 : a->m_anim->m_anim; }

// Record value n stored back as a 16-bit value; nothing past the record.
void storeRecordValue(cActor* a, jint n, jint value) {
  // The change goes into the actor's own record, which is how a countdown kept there lasts from
  // one update to the next.
  ShortArray* r = a->m_record;
  if (isNullRef(r) || !r->m_data || n < 0 || n >= r->m_length) return;
  (*r)[n] = jshort(value);
}

// Only the upper bound of the index is tested, so callers must pass zero or more. A missing or
// shorter counter array drops the amount.
void addToCounter(jint index, jint amount) {
  IntArray* c = cGame::s_levelCounters;
  if (isNullRef(c) || !c->m_data || index >= c->m_length) return;
  (*c)[index] = wrapAdd((*c)[index], amount);
}

// The font table holds plain Objects, so the class id is compared before the cast. An empty slot
// or an object of another class gives null, like an index out of range.
Bsprite* fontAt(jint font) {
  ObjectArray* fonts = cGame::s_fonts;
  if (isNullRef(fonts) || !fonts->m_data || font < 0 || font >= fonts->m_length) return nullptr;
  Object* o = fonts->get(font);
  return !isNullRef(o) && o->classId() == kClass_Bsprite ? static_cast<Bsprite*>(o) : nullptr;
}

// Whether the camera's actor is held by a cinematic.
bool cameraActorHeld() {
  // Without a camera actor this answers false, so a caller that goes on to read that actor must
  // test it for null itself.
  cActor* c = cGame::s_cameraActor;
  return !isNullRef(c) && c->hasFlag(cActor::kFlagCinematic);
}

// Whether the hero stands on the actor, and whether it stands there free
// (not held inactive).
bool heroStandsOn(const cActor* a) {
  cHero* hero = cGame::s_hero;
  return !isNullRef(hero) && hero->m_groundId == a->m_id;
}
bool heroStandsFreeOn(const cActor* a) {
  // The order matters: heroStandsOn is true only with a hero present, which is what allows s_hero
  // to be read after it.
  return heroStandsOn(a) && !cGame::s_hero->hasFlag(cActor::kFlagHeldInactive);
}

// v moved by step towards target, not beyond it.
jint approach(jint v, jint step, jint target) {
  // The step must not be negative. The sum is made in 64 bits, so it cannot overflow before it is
  // cut at the target: from 100 with step 30 towards 120, 130 is cut to 120. A value already at
  // the target takes the second branch and stays there.
  if (v < target) {
    const int64_t n = int64_t(v) + step;
    return n > target ? target : jint(n);
  }
  const int64_t n = int64_t(v) - step;
  return n < target ? target : jint(n);
}

jint clampSpeed(jint v, jint max) { return v > max ? max : (v < -max ? -max : v); }

}  // namespace

// ------------------------------------------------------------ helpers

bool cGameWorld::isBetween(jint a, jint b, jint value) {
  // Both ends count and may come in either order: isBetween(10, 4, 4) is true.
  return a > b ? (b <= value && value <= a) : (a <= value && value <= b);
}

String* cGameWorld::levelText(jint id) {
  // The texts loaded: the cached table once there is one, else the pack.
  ObjectArray* cached = cGame::s_texts;
  // The bound follows the table in use, so an id past its end gives null without a call to
  // getString.
  const jint count = isNullRef(cached) ? cGame::s_textCount : cached->m_length;
  if (id < 0 || id >= count) return nullptr;
  String* s = cGame::getString(id);
  // A failed load is turned into null and its exception cleared, so that the caller has one kind
  // of failure to handle and later exception checks do not find this one.
  if (getPendingException()) {
    clearPendingException();
    return nullptr;
  }
  return s;
}

// Tests the left and right corners of this actor's top or bottom side against a world box, and is
// true as soon as one of them meets it. Either box missing or too short counts as no contact.
bool cActor::cornersMeetEdge(IntArray* box, bool topCorners, bool topStrip) {
  if (!box4(box) || !box4(m_collisionBox)) return false;
  // The collision box is relative to the actor, so the position is added to get world corners in
  // 8.8.
  const jint y = wrapAdd(m_y, boxAt(m_collisionBox, topCorners ? 1 : 3));
  for (jint corner = 0; corner < 2; ++corner) {
    const jint x = wrapAdd(m_x, boxAt(m_collisionBox, corner == 0 ? 0 : 2));
    bool meets;
    // With movement on both axes, the rectangle from the corner to where the move takes it is
    // tested against one edge, so a fast diagonal move is noticed between its end points.
    // Otherwise the corner itself is tested against the whole box, and topStrip has no effect.
    if (m_moveX != 0 && m_moveY != 0) {
      // The shared scratch box is overwritten here, so a caller must not expect its contents to
      // survive the call.
      IntArray* strip = s_scratchBoxA;
      if (!box4(strip)) return false;
      for (jint k = 0; k < 4; ++k) (*strip)[k] = boxAt(box, k);
      // The copy is cut to a strip one 8.8 unit high, 1/256 px, at the top or bottom edge. For a
      // box from 2560 to 5120 that is 2560 to 2561, or 5119 to 5120.
      if (topStrip)
        (*strip)[3] = wrapAdd(boxAt(box, 1), 1);
      else
        (*strip)[1] = wrapSub(boxAt(box, 3), 1);
      meets = boxOverlapsRect(strip, x, y, wrapAdd(x, m_moveX), wrapAdd(y, m_moveY));
    } else {
      meets = boxContainsPoint(x, y, box);
    }
    if (meets) return true;
  }
  return false;
}

// ------------------------------------------------------------ type 5

void cActor::updateSpecial() {
  cHero* hero = cGame::s_hero;
  const jint kind = recordValue(8);
  switch (kind) {
    case kKindExit: {
      bool fire;
      if (cGame::s_realTimeLevel) {
        cActor* craft = cGame::s_altPlayer;
        // The craft needs only to have come as high as the zone's bottom edge. There is no
        // sideways test, so it cannot pass the exit by flying beside it.
        fire = !isNullRef(craft) && box4(m_worldCollisionBox) && craft->m_y <= boxAt(m_worldCollisionBox, 3);
      } else {
        fire = containsCameraTarget() &&
               ((!isNullRef(hero) && hero->isOnGround()) || cGame::s_level == kAirExitLevel);
      }
      if (!fire) break;
      if (!isNullRef(hero)) {
        hero->setBehaviourState(kHeroWalkOut);
        hero->setFlipX(false);
      }
      // Removing the exit keeps it from sending the hero into the walk-out state again on later
      // updates.
      setBehaviourState(kStateRemoved);
      break;
    }
    case kKindCheckpoint:
      if (containsCameraTarget() && !isNullRef(hero) && !hero->hasFlag(kFlagHeldInactive)) {
        // The checkpoint is switched off before the save, so it is already spent at the moment the
        // save is made.
        deactivate(true);
        cGame::saveCheckpoint(m_id);
      }
      break;
    case kKindLedge: {
      if (isNullRef(hero)) break;
      IntArray* p = toWorldBox(m_collisionBox);
      if (!box4(p)) break;
      const jint left = boxAt(p, 0), top = boxAt(p, 1), right = boxAt(p, 2);
      // Record value 9 picks the side: 0 tests the left edge, anything else the right. The lift
      // message then carries the top corner on that same side.
      const bool faceLeft = recordValue(9) == 0;
      if (hero->isAgainst(p, faceLeft, true)) hero->handleMessage(this, cHero::kMsgLift, faceLeft ? left : right, top, 0);
      break;
    }
    case kKindSlipperyZone:
    case kKindWaterZone: {
      if (isNullRef(hero)) break;
      IntArray* p = toWorldBox(m_collisionBox);
      // The hero's position point decides here, not the collision box, so a hero who merely
      // touches the zone's border with an arm's width of box is not yet affected. The water
      // message also carries the zone's top as the surface height.
      if (!box4(p) || !boxContainsPoint(hero->m_x, hero->m_y, p)) break;
      if (kind == kKindSlipperyZone)
        hero->handleMessage(this, cHero::kMsgSlippery, 0, 0, 0);
      else
        hero->handleMessage(this, cHero::kMsgWater, 0, boxAt(p, 1), 0);
      break;
    }
    case kKindPairSwitch: {
      // Parameter 4 is a latch that allows one swap per visit. It becomes 1 with the swap, blocks
      // more swaps while the boxes still overlap, and returns to 0 once the hero has left.
      jint* swapped = paramAt(this, 4);
      if (isNullRef(hero) || !swapped) break;
      if (boxesOverlap(hero->toWorldBox(hero->m_collisionBox), toWorldBox(m_collisionBox))) {
        if (*swapped != 1 && isHeroWalkingOnLinked()) {
          *swapped = 1;
          swapPair();
        }
      } else {
        *swapped = 0;
      }
      break;
    }
    case kKindFrontZone:
      if (!isNullRef(hero) && boxesOverlap(hero->m_worldCollisionBox, m_worldCollisionBox)) {
        // The rectangle is shared and kept in whole pixels. It is not cleared when the hero
        // leaves, so it has meaning only while s_inFrontZone is 1.
        s_frontZoneLeft = roundPx(boxAt(m_worldCollisionBox, 0));
        s_frontZoneTop = roundPx(boxAt(m_worldCollisionBox, 1));
        s_frontZoneRight = roundPx(boxAt(m_worldCollisionBox, 2));
        s_frontZoneBottom = roundPx(boxAt(m_worldCollisionBox, 3));
        cHero::s_inFrontZone = 1;
      } else {
        cHero::s_inFrontZone = 0;
      }
      break;
    case kKindWall:
      if (isNullRef(hero)) break;
      // The wall waits until the hero's point has entered its box. From then on it holds him at or
      // left of its right edge, and no step here returns it to state 0.
      if (m_state == 0) {
        if (boxContainsPoint(hero->m_x, hero->m_y, toWorldBox(m_collisionBox))) setBehaviourState(1);
      } else if (m_state == 1 && box4(m_worldCollisionBox)) {
        const jint edge = boxAt(m_worldCollisionBox, 2);
        if (hero->m_x > edge) hero->m_x = edge;
      }
      break;
    case kKindDarkness:
      if (containsCameraTarget()) cGame::s_backdropHidden = 1;
      break;
    case kKindUpdraftZone:
      if (!isNullRef(hero) && boxesOverlap(hero->toWorldBox(hero->m_collisionBox), toWorldBox(m_collisionBox)))
        hero->handleMessage(this, cHero::kMsgUpdraft, 0, 0, 0);
      break;
    case kKindDock: {
      cActor* vehicle = cHero::s_vehicle;
      if (isNullRef(vehicle)) break;
      IntArray* own = toWorldBox(m_collisionBox);
      IntArray* v = vehicle->toWorldBox(vehicle->m_collisionBox);
      if (!box4(own) || !box4(v) || !boxesOverlap(v, own)) break;
      // The vehicle must lie strictly within the dock from side to side, while any vertical
      // overlap will do. In a dock from 0 to 100, a vehicle from 10 to 90 docks and one from 0 to
      // 90 does not.
      if (boxAt(v, 0) > boxAt(own, 0) && boxAt(v, 2) < boxAt(own, 2)) vehicle->setBehaviourState(kSubmarineDocking);
      break;
    }
    case kKindPairReset:
      if (isNullRef(hero) || !boxesOverlap(hero->toWorldBox(hero->m_collisionBox), toWorldBox(m_collisionBox))) break;
      s_tempActor = cGame::getActorById(recordValue(9));
      // The id comes from level data, so the actor found is checked to be a pair switch before it
      // is used. There is no latch: the call repeats on each update while the hero overlaps.
      if (!isNullRef(s_tempActor) && s_tempActor->m_type == 5 && s_tempActor->recordValue(8) == kKindPairSwitch)
        s_tempActor->attachToShapeMarks();
      break;
    case kKindScrollingText:
      // State 0 prepares the text once and state 1 moves it. The wrapped text, its lines, height
      // and position are kept in cGame's shared fields, so two such texts cannot run side by side.
      if (m_state == 0) {
        String* property = nullptr;
        if (cGame::s_midlet) property = cGame::s_midlet->getAppProperty(getStringConstant(kScrollPropertyName));
        String* body = cGame::levelText(kScrollText);
        cGame::s_wrappedText = body ? cGame::formatText(body, property) : nullptr;
        Bsprite* font = fontAt(kTextFont);
        // Cleared first, so that a missing font or text does not leave the lines of an earlier
        // text in place.
        cGame::s_textLines = nullptr;
        jint lines = 0;
        if (font) {
          font->setPalette(0);
          if (cGame::s_wrappedText) cGame::s_textLines = font->wrapText(cGame::s_wrappedText, kScrollWrapWidth);
          if (getPendingException()) clearPendingException();
          ShortArray* t = cGame::s_textLines;
          // Element 0 of the wrap result is the number of lines.
          if (!isNullRef(t) && t->m_data && t->m_length > 0) lines = (*t)[0];
        }
        cGame::s_loadingStep = kScrollStart;
        // Each line takes the font's height plus one pixel: 20 lines of height 15 give 320.
        // Without a font the height is 0, but the scroll still runs to its end, so the cinematics
        // that follow are not lost.
        cGame::s_textHeight = font ? jint(int64_t(lines) * (int64_t(font->getLineHeight()) + 1)) : 0;
        setBehaviourState(1);
      } else if (m_state == 1) {
        // The position falls until the whole text is above the view. With a height of 320 it goes
        // from 448 to -322 in 154 steps, and the next update takes the other branch.
        if (cGame::s_loadingStep > -cGame::s_textHeight) {
          cGame::s_loadingStep -= kScrollStep;
        } else {
          setBehaviourState(kStateRemoved);
          // The cinematic in record value 9 is stopped before the one in value 10 starts.
          cGame::stopCinematic(recordValue(9));
          cGame::startCinematic(recordValue(10));
        }
      }
      break;
    case kKindTextPage:
      // At difficulty 2 the page is removed unseen, and the game state does not change.
      if (cGame::s_difficulty == 2) {
        setBehaviourState(kStateRemoved);
      } else if (m_state == 0) {
        const jint next = recordValue(10);
        cGame::s_pageTextId = wrapAdd(kPageTextBase, recordValue(9));
        // Record value 10 has two uses: 1 marks a tutorial page, and a larger value is passed on
        // in s_pageNext. So 7 gives s_pageNext 7 and no tutorial, while 1 gives a tutorial and
        // s_pageNext 0.
        s_tutorialPage = next == 1;
        cGame::s_pageNext = next > 1 ? next : 0;
        cGame::setState(kTextPagesState);
        setBehaviourState(kStateRemoved);
      }
      break;
    case kKindScatteredText:
      if (m_state == 0) {
        s_textFxStep = 0;
        s_textFxText = wrapAdd(kScatterTextBase, recordValue(9));
        // A text the pack does not hold is empty: no letters to scatter.
        String* text = cGame::levelText(s_textFxText);
        const jint n = text ? text->length() : 0;
        IntArray* speeds = IntArray::create(n);
        // One random speed from the range 5 to 10 is made for each letter, so the array has to
        // match the length of the text chosen above.
        if (speeds && speeds->m_data)
          for (jint i = 0; i < n; ++i) (*speeds)[i] = cGame::getRandom(5, 10);
        s_textFxSpeeds = speeds;
        setBehaviourState(1);
      } else if (m_state == 1) {
        // In state 1 the step is advanced by paintScatteredText, not here, so the text stays until
        // it has really been drawn eleven times. Updates without painting do not use up its time.
        if (s_textFxStep > kScatterSteps) {
          s_textFxStep = 0;
          setBehaviourState(3);
        }
      } else if (m_state == 3) {
        IntArray* speeds = s_textFxSpeeds;
        // Each speed grows by 1 per update, so the letters part faster and faster. In this state
        // the step is counted here, and the eleventh update removes the actor.
        if (!isNullRef(speeds) && speeds->m_data)
          for (jint i = 0; i < speeds->m_length; ++i) (*speeds)[i] = wrapAdd((*speeds)[i], 1);
        s_textFxStep += 1;
        if (s_textFxStep > kScatterSteps) {
          setBehaviourState(kStateRemoved);
          s_textFxSpeeds = nullptr;
        }
      }
      break;
    default:
      break;
  }
}

void cActor::paintScatteredText() {
  if (m_state != 1 && m_state != 3) return;
  // While the text is whole it blinks, five frames shown and five blank. The blank frames return
  // before the count at the end, so they do not shorten the time it can be read.
  if (m_state == 1 && cGame::s_frameCounter % 10 >= 5) return;
  String* text = cGame::levelText(s_textFxText);
  if (text) text = text->toUpperCase();
  if (text) cGame::drawStringPerChar(text, kScatterFont, 320, 240, 0, 0, m_state == 1 ? 1 : 3);
  // Both the conversion and the drawing can leave an exception; it is dropped so that a failed
  // text does not disturb the rest of the frame.
  if (getPendingException()) clearPendingException();
  if (m_state == 1) s_textFxStep += 1;
}

// ------------------------------------------------------------ type 10

void cActor::updateTrigger() {
  if (!hasFlag(kFlagActive)) return;
  // Conditions 0 and 7 fire on the first update that meets them. Conditions 1 and 4 must be met on
  // a number of updates given by record value 9. Other values do nothing.
  const jint condition = recordValue(8);
  bool counted = false;
  switch (condition) {
    case 0:
    case 7: {
      if (cameraActorHeld() || !containsCameraTarget()) return;
      if (condition == 7) {
        cHero* hero = cGame::s_hero;
        if (isNullRef(hero) || !hero->isOnGround()) return;
      }
      break;
    }
    case 1: {
      IntArray* own = toWorldBox(m_collisionBox);
      cHero* hero = cGame::s_hero;
      bool holds = false;
      // One of the up to three listed actors inside the box is enough. A hero without energy is
      // passed over, so a dead one cannot hold the trigger, but the other two still can.
      for (jint n = 10; n <= 12 && !holds; ++n) {
        cActor* a = cGame::getActorById(recordValue(n));
        if (!a) continue;
        if (a == hero && hero->m_energy <= 0) continue;
        holds = boxContainsPoint(a->m_x, a->m_y, own);
      }
      if (!holds) return;
      counted = true;
      break;
    }
    case 4:
      // Each listed actor can hold the trigger back. Ids of zero or less and ids with no actor do
      // not, so an empty list meets the condition at once.
      for (jint n = 10; n <= 12; ++n) {
        const jint id = recordValue(n);
        if (id <= 0) continue;
        cActor* a = cGame::getActorById(id);
        if (a && !a->hasFlag(kFlagSpawned | kFlagRemoved)) return;
      }
      counted = true;
      break;
    default:
      return;
  }
  if (counted) {
    // The trigger fires when the count falls below zero: from 2 it goes 1, 0, -1 and fires on the
    // third update that meets the condition. Updates that fail it return earlier and leave the
    // count as it is, so they need not follow one another. The value is cut to 16 bits so that the
    // test sees what is stored.
    const jint left = jshort(recordValue(9) - 1);
    storeRecordValue(this, 9, left);
    if (left >= 0) return;
  }
  deactivate(true);
  // One action serves all three target ids: 0 enables, 5 does nothing beyond switching this
  // trigger off, 2 disables with true as the second argument, and the rest disable with false.
  const jint action = recordValue(16);
  for (jint n = 13; n <= 15; ++n) {
    const jint id = recordValue(n);
    cActor* off = nullptr;
    switch (action) {
      case 0:
        cGame::enableById(id);
        break;
      case 5:
        break;
      case 2:
        off = cGame::disableById(id, true);
        break;
      default:
        off = cGame::disableById(id, false);
        break;
    }
    // Only the disabling actions set off, so an actor just enabled does not get this flag.
    if (off) off->setFlags(kFlagNoActivation);
  }
}

// ------------------------------------------------------------ type 11

void cActor::applyCameraZoneTarget() {
  // The usual target is worked out afresh first. Without that, the offsets in record values 9 and
  // 10 would add up from update to update.
  cGame::updateCameraTarget();
  cGame::s_cameraTargetX = wrapAdd(cGame::s_cameraTargetX, recordValue(9));
  cGame::s_cameraTargetY = wrapAdd(cGame::s_cameraTargetY, recordValue(10));
  IntArray* z = toWorldBox(m_collisionBox);
  if (!box4(z)) return;
  const jint left = roundPx(boxAt(z, 0)), top = roundPx(boxAt(z, 1));
  const jint right = roundPx(boxAt(z, 2)), bottom = roundPx(boxAt(z, 3));
  // A bit set: 1 limits the left, 2 the top, 4 the right and 8 the bottom. A side without its bit
  // lets the view go past the zone.
  const jint edges = recordValue(12);
  jint& tx = cGame::s_cameraTargetX;
  jint& ty = cGame::s_cameraTargetY;
  if ((edges & 1) && tx < left) tx = left;
  // The target is the view's top left corner, so the view's size is taken off the far edges. This
  // test follows the left one and wins in a zone narrower than the view: with edges 100 and 500
  // the target becomes 500 - 640 = -140.
  if ((edges & 4) && tx > right - kViewWidth) tx = right - kViewWidth;
  if ((edges & 2) && ty < top) ty = top;
  if ((edges & 8) && ty > bottom - kViewHeight) ty = bottom - kViewHeight;
}

void cActor::updateCameraZone() {
  if (!hasFlag(kFlagActive)) return;
  if (m_state == 0) {
    cActor* c = cGame::s_cameraActor;
    if (cameraActorHeld() || isNullRef(c) || !boxContainsPoint(c->m_x, c->m_y, toWorldBox(m_collisionBox))) return;
    // A zone that takes over puts the previous one back to state 0 first, so two zones do not
    // steer the camera together. The previous zone gets no release message this way.
    if (cActor* previous = cGame::s_cameraZone) {
      previous->setBehaviourState(0);
      cGame::s_cameraMode = 2;
      cGame::s_cameraZone = nullptr;
    }
    cGame::s_cameraZone = this;
    // Set before the message, so that its handler already finds the zone in control.
    m_state = kZoneInControl;
    handleMessage(this, kMsgZoneTaken, 0, 0, 0);
  } else if (m_state == kZoneInControl) {
    // A zone with record value 8 equal to 4 keeps the camera after the target has left. In this
    // function it loses control only when another zone takes over.
    if (recordValue(8) == 4 || containsCameraTarget()) {
      applyCameraZoneTarget();
      return;
    }
    // Checked so that a zone which no longer owns the camera cannot clear the hold of the one that
    // does.
    if (cGame::s_cameraZone == this) {
      cGame::s_cameraMode = 2;
      cGame::s_cameraZone = nullptr;
      handleMessage(this, kMsgZoneReleased, 0, 0, 0);
    }
    setBehaviourState(0);
  }
}

// ------------------------------------------------------------ type 12

void cActor::updatePickup() {
  cHero* hero = cGame::s_hero;
  if (isNullRef(hero)) return;
  // A pick-up homes only if it is already moving and free of gravity; one at rest stays put. Each
  // update adds 40 px/s towards the hero on each axis, so from rest an axis reaches the 400 px/s
  // limit in ten updates.
  if ((m_velX != 0 || m_velY != 0) && !hasFlag(kFlagGravity)) {
    m_velX = clampSpeed(wrapAdd(m_velX, m_x < hero->m_x ? kHomingStep : -kHomingStep), kHomingMax);
    m_velY = clampSpeed(wrapAdd(m_velY, m_y < hero->m_y ? kHomingStep : -kHomingStep), kHomingMax);
  }
  if (m_state != 0 || !boxesOverlap(hero->m_worldCollisionBox, m_worldCollisionBox)) return;
  // The animation shown is what tells the kinds apart, so changing a pick-up's animation changes
  // its reward. An unknown one gives nothing but is still taken.
  switch (shownAnim(this)) {
    case 0:
      cHero::s_lives += 1;
      addToCounter(kCounterPickups, 1000);
      cGame::playSound(8);
      break;
    case 1:
      hero->addEnergy(4);
      addToCounter(kCounterPickups, 20);
      cGame::playSound(7);
      break;
    case 2:
      hero->m_energy = hero->m_maxEnergy;
      addToCounter(kCounterPickups, 1000);
      cGame::playSound(8);
      break;
    case 3:
      // The bonus is not energy yet: updateGunEnergy hands it over 2 units a step, so 250 lasts
      // 125 steps.
      cHero::s_gunBonus += 250;
      // The shared reference is dropped so that it does not go on naming a refill already taken.
      if (cHero::s_gunRefill == this) cHero::s_gunRefill = nullptr;
      addToCounter(kCounterPickups, 50);
      cGame::playSound(8);
      break;
    case 4:
      cHero::s_specialShots += 1;
      addToCounter(kCounterPickups, 300);
      cGame::playSound(8);
      break;
    default:
      break;
  }
  setBehaviourState(kPickupTaken);
}

// ------------------------------------------------------------ type 20

void cActor::updateRacePickup() {
  const jint kind = shownAnim(this);
  cActor* craft = cGame::s_altPlayer;
  if (!isNullRef(craft) && boxesOverlap(craft->m_worldCollisionBox, m_worldCollisionBox)) {
    switch (kind) {
      case 0:
        if (jint* coins = paramAt(craft, 0)) {
          *coins = wrapAdd(*coins, 1);
          // The life comes at exactly 50 coins, so further coins, the hundredth included, bring
          // none.
          if (*coins == 50) cHero::s_lives += 1;
        }
        addToCounter(kCounterPickups, 50);
        cGame::playSound(10);
        break;
      case 1:
        // The boost is set, not added to, so a second one taken early brings it back to 3000
        // instead of 6000.
        if (jint* boost = paramAt(craft, 2)) *boost = 3000;
        addToCounter(kCounterPickups, 1000);
        cGame::playSound(8);
        break;
      case 2:
        addToCounter(kCounterPickups, 300);
        if (jint* shields = paramAt(craft, 1)) *shields = wrapAdd(*shields, 1);
        cGame::playSound(11);
        break;
      default:
        break;
    }
    setBehaviourState(kStateRemoved);
    return;
  }
  // The rival is looked at only after the craft, so when both touch the pick-up the craft gets it.
  // The rival can take kind 1 alone, and its boost is in parameter 0, not 2.
  cActor* rival = cGame::s_type21Actor;
  if (kind == 1 && !isNullRef(rival) && boxesOverlap(rival->m_worldCollisionBox, m_worldCollisionBox)) {
    if (jint* boost = paramAt(rival, 0)) *boost = 3000;
    setBehaviourState(kStateRemoved);
  }
}

// ------------------------------------------------------------ type 22

void cActor::updateZoneAnimation() {
  const jint anim = shownAnim(this);
  if (cGame::s_difficulty == 2 && anim >= 6 && anim <= 13) {
    setBehaviourState(kStateRemoved);
    return;
  }
  cHero* hero = cGame::s_hero;
  // Showing animation 0 is the waiting state. The switch to animation 1 below ends it, so the
  // sound plays once and not on each update the hero spends in the zone.
  if (anim != 0 || isNullRef(hero) || !boxContainsPoint(hero->m_x, hero->m_y, getZoneBox())) return;
  cGame::playSoundOnChannel(2, 11, false);
  setAnim(1, -1);
}

// ------------------------------------------------------------ type 29

void cActor::updatePlatform() {
  const jint kind = recordValue(8);
  // Home and top are 8.8 heights made from whole pixels in the record. Record value 7 is relative
  // and negative for a platform that rises: 300 and -80 give a home of 76800 and a top of 220 px,
  // or 56320.
  const jint home = wrapShl(recordValue(3), 8);
  const jint top = wrapShl(wrapAdd(recordValue(3), recordValue(7)), 8);
  jint* carry = paramAt(this, 0);
  switch (m_state) {
    case 0:
      if (kind == 0) {
        // The partner is held and hidden from the start, until a full wait on this platform
        // releases it.
        s_tempActor = cGame::getActorById(recordValue(9));
        if (s_tempActor) s_tempActor->setFlags(kFlagHeldInactive | kFlagHidden);
      }
      if (kind == 0 || kind == 1)
        setBehaviourState(kPlatformIdle);
      else if (kind == 2)
        setBehaviourState(kLiftIdle);
      break;
    case kPlatformIdle:
      if (heroStandsFreeOn(this)) {
        setBehaviourState(kPlatformStarting);
        // Parameter 0 is the signed carrying speed: positive when mirrored, negative otherwise. It
        // starts at half of full speed and is built up in the next state.
        if (carry) *carry = isMirrored() ? kCarryStart : -kCarryStart;
      } else {
        // An idle platform above its home sinks back at 40 px/s, for instance after the hero has
        // stepped off one that rose. At home the speed is zeroed again in the same update.
        m_velY = kSinkHome;
        if (m_y >= home) m_velY = 0;
      }
      break;
    case kPlatformStarting: {
      if (!carry) break;
      const jint target = isMirrored() ? kCarryFull : -kCarryFull;
      *carry = approach(*carry, distanceThisFrame(kCarryFull), target);
      // Until full speed is reached, stepping off sends the platform back to idle, and the next
      // start begins again from half speed.
      if (*carry != target) {
        if (!heroStandsFreeOn(this)) setBehaviourState(kPlatformIdle);
        break;
      }
      if (kind == 0)
        setBehaviourState(kPlatformWaiting);
      else if (kind == 1)
        setBehaviourState(kPlatformRising);
      break;
    }
    case kPlatformRising:
      m_velY = kRiseSpeed;
      // At the top the platform stops but keeps this state, so it stays up as long as the hero
      // stands on it.
      if (m_y <= top) m_velY = 0;
      if (!heroStandsOn(this)) setBehaviourState(kPlatformIdle);
      break;
    case kPlatformWaiting:
      // The time is tested before the rider, so once a second has passed the partner is released
      // even if the hero leaves in that very update. Leaving earlier cancels the wait.
      if (m_stateTime >= kPartnerDelayMs) {
        s_tempActor = cGame::getActorById(recordValue(9));
        if (s_tempActor) {
          // Only the hold is lifted here; this step leaves kFlagHidden as it is.
          s_tempActor->clearFlags(kFlagHeldInactive);
          if (jint* p = paramAt(s_tempActor, 0)) *p = 1;
        }
        setBehaviourState(kPlatformIdle);
      } else if (!heroStandsOn(this)) {
        setBehaviourState(kPlatformIdle);
      }
      break;
    case kLiftIdle:
      if (heroStandsOn(this)) {
        setBehaviourState(kLiftRising);
        s_tempActor = cGame::getActorById(recordValue(9));
        // The partner lift is sent up only from idle, so one already on its way is not started
        // again.
        if (s_tempActor && s_tempActor->m_state == kLiftIdle) s_tempActor->setBehaviourState(kLiftRising);
      }
      break;
    case kLiftRising:
      // Once started, a lift goes up and back down whether or not the hero stays on it; the rider
      // is looked at only in the idle state.
      m_velY = kLiftUp;
      if (m_y <= top) setBehaviourState(kLiftSinking);
      break;
    case kLiftSinking:
      m_velY = kLiftDown;
      if (m_y >= home) setBehaviourState(kLiftIdle);
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------ type 30

void cActor::updateGate() {
  const jint home = wrapShl(recordValue(3), 8);
  // A nonzero record value 7 makes the actor a lever, zero a gate. The lever is set up once, and
  // its frame count goes into parameter 1, where the gate linked to it reads it.
  if (recordValue(7) != 0) {
    if (m_state != 0) return;
    m_link = cGame::getActorById(recordValue(8));
    setBehaviourState(kLeverReady);
    if (jint* frames = paramAt(this, 1)) {
      Bsprite* s = isNullRef(m_anim) ? nullptr : m_anim->m_sprite;
      *frames = isNullRef(s) ? 0 : s->getAnimFrameCount(1);
      if (getPendingException()) clearPendingException();
    }
    return;
  }
  switch (m_state) {
    case 0:
      m_link = cGame::getActorById(recordValue(8));
      setBehaviourState(kGateClosed);
      break;
    // updateGate does not enter the opening or closing state itself; it only carries out the
    // movement once the gate has been put there.
    case kGateOpening: {
      cActor* lever = m_link;
      jint half = 0;
      if (jint* frames = paramAt(lever, 1)) half = *frames / 2;
      // The gate rises at 100 px/s during the first half of the lever's animation and at 40 px/s
      // after it. With 20 frames, half is 10 and the slow part begins at frame 11. Without a lever
      // it stays fast.
      const bool late = !isNullRef(lever) && !isNullRef(lever->m_anim) && lever->m_anim->m_frame > half;
      m_velY = late ? kGateSlow : kGateFast;
      // The gate is open 160 px above home, so one at home on 300 px stops at 140 or just above.
      if (m_y <= wrapSub(home, kGateTravel)) stopMotion();
      break;
    }
    case kGateClosing:
      m_velY = kGateDrop;
      if (m_y >= home) stopMotion();
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------ type 53

void cActor::updateOrbiter() {
  cActor* boss = m_link;
  if (isNullRef(boss)) return;
  // The boss's parameter 2 is the angle aimed at, and the partner's parameter 0 is its own angle.
  jint* aim = paramAt(boss, 2);
  if (m_state == kOrbitTravelling) {
    jint* angle = paramAt(this, 0);
    // The test is for equality, so whatever turns the partner has to land exactly on the aimed
    // angle; one that steps over it goes on travelling.
    if (angle && aim && *angle == *aim) setBehaviourState(kOrbitInPlace);
  } else if (m_state == kOrbitInPlace) {
    jint* busy = paramAt(boss, 7);
    // The partner in place starts the boss's attack, but only when neither attack is running and
    // parameter 7 is zero. A boss without that parameter counts as busy and is left alone.
    if (boss->m_state == kBossAttack || boss->m_state == kBossAttack2 || !busy || *busy != 0) return;
    boss->setBehaviourState(kBossAttack);
    if (aim && *aim == cEnemy::s_angle20) boss->setFlipX(true);
  }
}
