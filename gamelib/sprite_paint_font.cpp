// Sprite-font metrics: the measures a font sprite carries in the frame
// modules of frame 0 and the space character's frame, the character map
// lookup and the line boundaries of a text.
#include "classlib/string.h"
#include "gamelib/sprite.h"
#include "platform/log.h"
#include "runtime/translated.h"

namespace {

// A metric read through the text scale (8.8 fixed point, negative =
// unscaled).
jint scaledMetric(jint scale, jint value) { return scale < 0 ? value : wrapMul(scale, value) >> 8; }

}  // namespace

void Bsprite::initFontMetrics() {
  // Frame 0 holds three marker modules: the baseline, the line height and
  // the line spacing are the y distances between them.
  const jint modules = getFrameCount() > 0 ? (Array::get8(m_frameModuleCount, 0) & 0xFF) : 0;
  if (modules >= 3) {
    const jint y0 = getFrameModuleY(0, 0), y1 = getFrameModuleY(0, 1), y2 = getFrameModuleY(0, 2);
    CHECK_PENDING(1);
    m_baseline = wrapNeg(y0);
    m_lineHeight = wrapSub(y1, y0);
    m_lineSpacing = wrapSub(y2, y1);
  } else {
    logPrintf("Bsprite::initFontMetrics: frame 0 has %d of its 3 marker modules; line metrics kept", int(modules));
  }
  const jint space = getCharFrame(32);
  CHECK_PENDING(2);
  if (space >= 0 && space < getFrameCount() && (Array::get8(m_frameModuleCount, space) & 0xFF) > 0) {
    m_spaceWidth = getFrameModuleX(space, 0);
  } else {
    logPrintf("Bsprite::initFontMetrics: the space's frame %d has no module; space width kept", int(space));
  }
}

jint Bsprite::getCharFrame(jint ch) {
  const jint buckets = m_charMapBuckets;
  if (isNullRef(m_charMap) || buckets <= 0) return 1;
  const jint unit = ch & 0xFFFF;
  Object* bucket = Array::checkIndex(m_charMap, unit % buckets) ? m_charMap->get(unit % buckets) : nullptr;
  CHECK_PENDING(1, 1);
  if (isNullRef(bucket) || bucket->classId() != kClass_ShortArray) return 1;
  auto* pairs = static_cast<ShortArray*>(bucket);
  for (jint i = 0; i + 1 < pairs->m_length; i += 2)
    if (((*pairs)[i] & 0xFFFF) == unit) return (*pairs)[i + 1];
  return 1;
}

jint Bsprite::getLineHeight() { return scaledMetric(m_textScale, m_lineHeight); }
jint Bsprite::getLineSpacing() { return scaledMetric(m_textScale, m_lineSpacing); }
jint Bsprite::getCharSpacing() { return scaledMetric(m_textScale, m_charSpacing); }
jint Bsprite::getSpaceWidth() { return scaledMetric(m_textScale, m_spaceWidth); }

jint Bsprite::findCharPositions(String* text, jint start, jint end, jint ch, IntArray* out) {
  if (!nullCheck(text) || !nullCheck(out)) return 0;
  Array::set32(out, 0, wrapSub(start, 1));
  CHECK_PENDING(1, 0);
  jint n = 0;
  for (jint i = start; i < end; ++i) {
    const jint unit = text->charAt(i);
    CHECK_PENDING(2, n);
    if (unit != (ch & 0xFFFF)) continue;
    Array::set32(out, n + 1, i);
    CHECK_PENDING(3, n);
    ++n;
  }
  Array::set32(out, n + 1, end);
  CHECK_PENDING(4, n);
  return n + 1;
}
