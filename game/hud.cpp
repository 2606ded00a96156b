// The head-up display painted over the scene: lives, energy, the hero's gun
// energy or special shots and the submarine's time limit in large digits;
// on the real-time levels 1, 4 and 7 the craft's energy and counters and
// the chase gauge with its two marks.
//
// The HUD's blinking and animations run on s_hudClock, which only the
// gameplay state's paint moves on, so the screens drawn over the frozen
// scene show the HUD as it last was.
//
// Game thread only.
#include <cstdint>

#include "classlib/string.h"
#include "classlib/string_buffer.h"
#include "device/graphics.h"
#include "game/cgame.h"
#include "game/cgame_internal.h"
#include "gamelib/sprite.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/statics.h"
#include "runtime/translated.h"
#include "world/enemy.h"
#include "world/hero.h"
#include "world/submarine.h"

using Graphics = javax_microedition_lcdui_Graphics;

jint cGame::s_hudClock = 0;
jlong cGame::s_gaugePlayerY = 0;
jlong cGame::s_gaugeChaserY = 0;

namespace {

using gameflow::fontAt;

constexpr jint kStateGameplay = 14;
// The sprite text's anchor 0: top left.
constexpr jint kTopLeft = 0;
// Level sprite slots of the HUD pictures and of the energy icon.
constexpr jint kHudSlot = 2;
constexpr jint kEnergySlot = 7;
// Fonts: the time limit's digit frames, and the HUD texts.
constexpr jint kDigitFont = 0;
constexpr jint kTextFont = 1;
// Pool strings: the HUD prefix, the energy unit, the thousands separator.
constexpr jint kPrefixString = 196;
constexpr jint kUnitString = 197;
constexpr jint kSeparatorString = 193;
// Motion constant of the chase gauge's length (8.8).
constexpr jint kGaugeDepthConstant = 255;
constexpr jint kGaugeLength = 357;
constexpr jint kWhite = 0xFFFFFF;
constexpr jint kPlayerTickColour = 0xF87800;
// Digit frames of font 0: '0'..'9' are frames 2..11.
constexpr jint kDigitFrameOffset = 46;
constexpr jint kDigitAdvance = 25;
constexpr jint kNarrowAdvance = 12;

// The texts of the last paints, with the values they show: a text is made
// again only when its value changes, so a steady HUD allocates nothing.
// Emptied with the HUD statics; the texts are collector roots.
enum HudText { kLivesText, kEnergyText, kGunText, kShotsText, kCounter0Text, kCounter1Text, kNumberText, kTextKinds };
String* g_texts[kTextKinds];
jint g_textValues[kTextKinds];
jint g_textLanguages[kTextKinds];

template <class Make>
String* cachedText(HudText kind, jint value, jint language, Make make) {
  if (!isNullRef(g_texts[kind]) && g_textValues[kind] == value && g_textLanguages[kind] == language)
    return g_texts[kind];
  String* text = make(value);
  g_texts[kind] = text;
  g_textValues[kind] = value;
  g_textLanguages[kind] = language;
  return text;
}

bool isRealTimeLevel(jint level) { return level == 1 || level == 4 || level == 7; }

StringBuffer* newBuffer() {
  auto* sb = newObject<StringBuffer>(StringBuffer::kClassId);
  if (sb) sb->init();
  return sb;
}

// Pool string 196 followed by the decimal value, or by text.
String* prefixed(jint value) {
  StringBuffer* sb = newBuffer();
  if (!sb) return nullptr;
  sb->appendString(getStringConstant(kPrefixString));
  sb->appendInt(value);
  return sb->toString();
}
String* prefixed(String* text) {
  StringBuffer* sb = newBuffer();
  if (!sb) return nullptr;
  sb->appendString(getStringConstant(kPrefixString));
  sb->appendString(text);
  return sb->toString();
}

void drawText(Bsprite* font, String* text, jint x, jint y) {
  if (!font || isNullRef(text)) return;
  font->drawText(cGame::s_graphics, text, nullptr, x, y, kTopLeft, 1);
}

// Frame (clock mod the animation's frame count) of the animation; nothing
// for a missing sprite, one without that animation or an animation without
// frames.
void paintAnimAtClock(Bsprite* sprite, jint anim, jint x, jint y) {
  if (!sprite) return;
  ByteArray* counts = sprite->m_animFrameCount;
  if (isNullRef(counts) || !counts->m_data || anim >= counts->m_length) return;
  const jint count = sprite->getAnimFrameCount(anim);
  if (count <= 0) return;
  jint frame = cGame::s_hudClock % count;
  if (frame < 0) frame += count;
  sprite->paintAnimFrame(cGame::s_graphics, anim, frame, x, y, 0);
}

// A HUD picture; nothing when the sprite lacks the frame (a level sprite
// table whose slot holds a stand-in), so the scene under it still shows.
void paintFrame(Bsprite* sprite, jint frame, jint x, jint y) {
  if (sprite && frame < sprite->getFrameCount()) sprite->paintFrame(cGame::s_graphics, frame, x, y, 0);
}

bool blinkOn() { return cGame::s_hudClock % 6 < 3; }

// One mark of the chase gauge: the picture under the gauge and the tick
// across it, drawn as a device line.
void paintGaugeMark(Bsprite* hud, jlong y, jint frame, jint tickColour) {
  Graphics* g = cGame::s_graphics;
  const int64_t depth = cGame::motionConstant(kGaugeDepthConstant);
  // A zero depth (the tables not set up) puts the mark at the right end.
  const int64_t scaled = depth != 0 ? int64_t(uint64_t(y) * uint64_t(kGaugeLength)) / depth : 0;
  const jint m = jint(uint32_t(kGaugeLength) - uint32_t(jint(scaled)));
  paintFrame(hud, frame, jint(uint32_t(m) + 142u), 110);
  g->setColor(tickColour);
  const jint line = jint(uint32_t(m) + 140u);
  g->drawLine(402, line, 397, line);
}

String* energyText(jint energy) {
  StringBuffer* sb = newBuffer();
  if (!sb) return nullptr;
  sb->appendInt(energy);
  sb->appendString(getStringConstant(kUnitString));
  return sb->toString();
}

String* prefixedNumber(jint value) { return prefixed(value); }
String* prefixedGunEnergy(jint value) { return prefixed(cGame::formatNumber(value, cGame::s_language)); }

void paintEnergy(Bsprite* font, jint energy) {
  if (energy <= 14 && !blinkOn()) return;
  paintAnimAtClock(cGame::levelSprite(kEnergySlot), 1, 186, 44);
  drawText(font, cachedText(kEnergyText, energy, 0, energyText), 213, 34);
}

}  // namespace

// ------------------------------------------------------------------ HUD

void cGame::paintHud() {
  Graphics* g = s_graphics;
  if (!nullCheck(g)) return;
  if (s_state == kStateGameplay) s_hudClock = s_frameCounter;
  Bsprite* font = fontAt(kTextFont);
  if (font) font->setPalette(0);
  Bsprite* hud = levelSprite(kHudSlot);
  const bool realTime = isRealTimeLevel(s_level);

  paintFrame(hud, 0, 5, 30);
  drawText(font, cachedText(kLivesText, cHero::s_lives, 0, prefixedNumber), 93, 34);

  // The craft's energy on the real-time levels, the hero's elsewhere; no
  // energy shown without that actor.
  cActor* craft = s_altPlayer;
  if (realTime) {
    if (!isNullRef(craft) && craft->classId() == kClass_cEnemy)
      paintEnergy(font, static_cast<cEnemy*>(craft)->m_energy);
  } else if (!isNullRef(s_hero)) {
    paintEnergy(font, s_hero->m_energy);
  }

  if (!realTime) {
    if (cHero::s_specialShots > 0) {
      paintAnimAtClock(hud, 3, 340, 30);
      drawText(font, cachedText(kShotsText, cHero::s_specialShots, 0, prefixedNumber), 400, 30);
    } else if (cHero::s_gunEnergy > 99 || blinkOn()) {
      paintFrame(hud, 9, 340, 30);
      drawText(font, cachedText(kGunText, cHero::s_gunEnergy, s_language, prefixedGunEnergy), 400, 30);
    }
    const jint t = cSubmarine::s_timeLeft;
    if (s_timerShown && (t > 19999 || t % 300 > 149)) drawSpriteNumber(jint((int64_t(t) + 999) / 1000), 540, 55);
    return;
  }

  IntArray* counters = !isNullRef(craft) ? craft->m_params : nullptr;
  const bool haveCounters = !isNullRef(counters) && counters->m_data && counters->m_length >= 2;
  paintFrame(hud, 16, 320, 30);
  if (haveCounters) drawText(font, cachedText(kCounter0Text, (*counters)[0], 0, prefixedNumber), 360, 34);
  paintFrame(hud, 17, 453, 30);
  if (haveCounters) drawText(font, cachedText(kCounter1Text, (*counters)[1], 0, prefixedNumber), 493, 34);
  g->setColor(kWhite);
  paintFrame(hud, 20, 140, 70);
  paintGaugeMark(hud, s_gaugeChaserY, 19, kWhite);
  paintGaugeMark(hud, s_gaugePlayerY, 18, kPlayerTickColour);
}

// -------------------------------------------------------------- numbers

String* cGame::formatThousands(jint value) {
  StringBuffer* sb = newBuffer();
  if (!sb) return nullptr;
  sb->appendString(getStringConstant(cGameText::kEmptyString));
  if (value < 1000) {
    sb->appendInt(value);
    return sb->toString();
  }
  sb->appendInt(value / 1000);
  sb->appendString(getStringConstant(kSeparatorString));
  StringBuffer* digits = newBuffer();
  if (!digits) return nullptr;
  digits->appendInt(value);
  String* text = digits->toString();
  if (isNullRef(text)) return nullptr;
  sb->appendString(text->substring(text->length() - 3, text->length()));
  return sb->toString();
}

void cGame::drawSpriteNumber(jint value, jint x, jint y) {
  String* s = cachedText(kNumberText, value, 0, formatThousands);
  if (isNullRef(s)) return;
  const jint n = s->length();
  if (n == 0) return;
  Bsprite* digits = fontAt(kDigitFont);
  const jint frames = digits ? digits->getFrameCount() : 0;
  jint px = jint(uint32_t(x) - uint32_t(kDigitAdvance * n));
  if (n > 3) px = jint(uint32_t(px) + uint32_t(kNarrowAdvance));
  for (jint i = 0; i < n; ++i) {
    const jchar c = s->charAt(i);
    if (c == ' ' || c == ',' || c == '.') {
      px = jint(uint32_t(px) + uint32_t(kNarrowAdvance));
      continue;
    }
    // Only the digits have frames; anything else (a minus sign) leaves its
    // place empty.
    const jint frame = jint(c) - kDigitFrameOffset;
    if (c >= '0' && c <= '9' && frame < frames) digits->paintFrame(s_graphics, frame, px, y, 0);
    px = jint(uint32_t(px) + uint32_t(kDigitAdvance));
  }
}

// -------------------------------------------------------------- statics

void cGame::clearHudStatics() {
  s_hudClock = 0;
  s_gaugePlayerY = 0;
  s_gaugeChaserY = 0;
  for (jint k = 0; k < kTextKinds; ++k) {
    g_texts[k] = nullptr;
    g_textValues[k] = g_textLanguages[k] = 0;
  }
}

namespace {
static_assert(kTextKinds == 7, "one root per cached text");
Object** const* hudStaticRoots(jint* count) {
  static Object** const kRoots[kTextKinds] = {
      reinterpret_cast<Object**>(&g_texts[0]), reinterpret_cast<Object**>(&g_texts[1]),
      reinterpret_cast<Object**>(&g_texts[2]), reinterpret_cast<Object**>(&g_texts[3]),
      reinterpret_cast<Object**>(&g_texts[4]), reinterpret_cast<Object**>(&g_texts[5]),
      reinterpret_cast<Object**>(&g_texts[6]),
  };
  *count = kTextKinds;
  return kRoots;
}
}  // namespace

void registerHudClasses() { registerStaticFieldGroup({"cGame HUD", hudStaticRoots, cGame::clearHudStatics}); }
