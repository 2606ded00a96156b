/*
 * Works out how far a zone's local time lies from UTC, adding a daylight saving when two stored
 * rules put it in force. Constructor bodies zero the zone, have the shared month table made and
 * store their arguments; a zone with rules then decodes them into a mode and plain numbers. An
 * offset query validates the date, and compareToRule turns a rule into a day of the month to
 * compare with. The shared statics are filled on first use under utilTimeLock, which must be
 * recursive because making the known zones enters the same set-up again.
 */
#include "classlib/timezone.h"

#include "classlib/string.h"
#include "classlib/string_buffer.h"
#include "classlib/throwable.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/object_manager.h"
#include "runtime/translated.h"

// Plain Object pointers, to match the Object** table of static roots declared in classlib/timer.h;
// the accessors cast them back to the real types.
Object* java_util_TimeZone::s_defaultZone = nullptr;
Object* java_util_TimeZoneImpl::s_monthLength = nullptr;
Object* java_util_TimeZoneImpl::s_zones = nullptr;
Object* java_util_TimeZoneImpl::s_ids = nullptr;

plat::CriticalSection& utilTimeLock() {
  // Made on first use and never destroyed: static objects of other units
  // may still use the time classes while the process ends.
  static plat::CriticalSection* lock = new plat::CriticalSection();
  return *lock;
}

namespace {

constexpr jint kMsgDstSavings = 216;
constexpr jint kMsgMonth = 217;
constexpr jint kGmtId = 218;
// The end rule's five messages follow these in the same order, 5 higher (224 to 228), so the
// numbers must stay contiguous.
constexpr jint kMsgStartMonth = 219;
constexpr jint kMsgStartTime = 220;
constexpr jint kMsgStartDayOfWeek = 221;
constexpr jint kMsgStartDayOfWeekInMonth = 222;
constexpr jint kMsgStartDay = 223;
constexpr jint kUtcId = 229;
constexpr jint kTimeSeparator = 190;

// Raises java_lang_IllegalArgumentException whose message is pool string
// poolIndex followed by value in decimal.
void raiseWithNumber(jint poolIndex, jint value) {
  StringBuffer* sb = newObject<StringBuffer>(StringBuffer::kClassId);
  // Stays null when no buffer could be allocated; the exception is then raised without a message.
  String* message = nullptr;
  if (sb) {
    sb->initWithCapacity(16);
    // No pending-exception test: a rule constructor raises once per bad
    // rule, and the exception raised last is the one that stays.
    sb->appendString(getStringConstant(poolIndex));
    sb->appendInt(value);
    message = sb->toString();
  }
  throwNew<java_lang_IllegalArgumentException>(message);
}

// Absolute value with the profile's wrap (the minimum stays itself).
jint absWrapped(jint v) { return v < 0 ? wrapNeg(v) : v; }

// A new zone built by initWithOffset; null when the heap is exhausted.
java_util_TimeZoneImpl* newZone(jint rawOffset, String* id) {
  auto* zone = newObject<java_util_TimeZoneImpl>(java_util_TimeZoneImpl::kClassId);
  if (zone) zone->initWithOffset(rawOffset, id);
  return zone;
}

}  // namespace

// ------------------------------------------------------------ TimeZone

java_util_TimeZone* java_util_TimeZone::getDefault() {
  // Held over both the test and the fill, so that two threads cannot make two default zones. If
  // the allocation fails the static stays null, and the next call tries again.
  plat::Lock lock(utilTimeLock());
  if (isNullRef(s_defaultZone)) {
    auto* zone = newObject<java_util_TimeZoneImpl>(java_util_TimeZoneImpl::kClassId);
    if (zone) zone->init();
    s_defaultZone = zone;
  }
  return static_cast<java_util_TimeZone*>(s_defaultZone);
}

ObjectArray* java_util_TimeZone::getAvailableIDs() {
  // Making the default zone also runs initStatics, which fills the s_zones array that getIDs
  // reads.
  auto* zone = static_cast<java_util_TimeZoneImpl*>(getDefault());
  if (!nullCheck(zone)) return nullptr;
  return zone->getIDs();
}

void java_util_TimeZone::clearStatics() { s_defaultZone = nullptr; }

// -------------------------------------------------------- TimeZoneImpl

Object* java_util_TimeZoneImpl::initHeader(void* block) {
  return constructObject<java_util_TimeZoneImpl>(block, kClassId);
}

void java_util_TimeZoneImpl::clearStatics() {
  s_monthLength = nullptr;
  s_zones = nullptr;
  s_ids = nullptr;
}

void java_util_TimeZoneImpl::initStatics() {
  plat::Lock lock(utilTimeLock());
  // The month table alone marks the set-up as done; when it could not be allocated, the next call
  // starts again.
  if (!isNullRef(s_monthLength)) return;
  ByteArray* lengths = ByteArray::create(12);
  if (!lengths) return;
  Array::setElements8(lengths, 12, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31);
  // Set before the zones are made: their constructor bodies call this
  // again and must find the table.
  s_monthLength = lengths;
  ObjectArray* zones = ObjectArray::create(0, 2);
  // Stored in the static root before newZone allocates, so that the array stays reachable for the
  // collector meanwhile.
  s_zones = zones;
  if (!zones) return;
  java_util_TimeZoneImpl* gmt = newZone(0, getStringConstant(kGmtId));
  if (zones->m_data) zones->set(0, gmt);
  java_util_TimeZoneImpl* utc = newZone(0, getStringConstant(kUtcId));
  if (zones->m_data) zones->set(1, utc);
}

void java_util_TimeZoneImpl::initFields() {
  m_id = nullptr;
  m_customId = 0;
  m_startMonth = m_startDay = m_startDayOfWeek = m_startTime = 0;
  m_endMonth = m_endDay = m_endDayOfWeek = m_endTime = 0;
  m_startYear = 0;
  m_rawOffset = 0;
  m_useDaylight = 0;
  m_monthLength = nullptr;
  m_startMode = m_endMode = 0;
  m_dstSavings = 0;
  // A reference field added to the class must be nulled above and listed here too.
  registerFields(this, &m_id, &m_monthLength);
}

void java_util_TimeZoneImpl::init() {
  initFields();
  initStatics();
  m_monthLength = static_cast<ByteArray*>(s_monthLength);
}

void java_util_TimeZoneImpl::initWithOffset(jint rawOffset, String* id) {
  // Must come first: init zeroes the fields, so values stored earlier would be lost.
  init();
  m_rawOffset = rawOffset;
  m_id = id;
  // Has no effect in a zone without rules, because m_useDaylight stays 0 and getOffset then
  // returns the raw offset.
  m_dstSavings = kHourMillis;
}

void java_util_TimeZoneImpl::initWithRules(jint rawOffset, String* id, jint startMonth, jint startDay,
                                           jint startDayOfWeek, jint startTime, jint endMonth, jint endDay,
                                           jint endDayOfWeek, jint endTime, jint dstSavings) {
  init();
  m_rawOffset = rawOffset;
  m_id = id;
  m_startMonth = startMonth;
  m_startDay = startDay;
  m_startDayOfWeek = startDayOfWeek;
  m_startTime = startTime;
  m_endMonth = endMonth;
  m_endDay = endDay;
  m_endDayOfWeek = endDayOfWeek;
  m_endTime = endTime;
  m_dstSavings = dstSavings;
  // Both rules must be stored before either is decoded, since decoding the start rule also reads
  // m_endDay to set m_useDaylight.
  decodeStartRule();
  decodeEndRule();
  if (dstSavings <= 0) throwNew<java_lang_IllegalArgumentException>(getStringConstant(kMsgDstSavings));
}

void java_util_TimeZoneImpl::decodeRules() {
  // Expects the fields as the constructor received them. Decoding makes negative days and weekdays
  // positive, so a second pass would take a weekday of -1 for 1 and choose the n-th weekday mode
  // instead.
  decodeStartRule();
  decodeEndRule();
}

void java_util_TimeZoneImpl::decodeStartRule() {
  decodeRule(m_startMonth, m_startDay, m_startDayOfWeek, m_startTime, m_startMode, 0);
}

void java_util_TimeZoneImpl::decodeEndRule() {
  decodeRule(m_endMonth, m_endDay, m_endDayOfWeek, m_endTime, m_endMode, 5);
}

void java_util_TimeZoneImpl::decodeRule(jint& month, jint& day, jint& dayOfWeek, jint& time, jint& mode,
                                        jint messageOffset) {
  // Day 0 means that a rule is absent, and daylight saving needs both. Each decode works this out
  // from both days, so the order of the two decodes does not change it.
  m_useDaylight = (m_startDay != 0 && m_endDay != 0) ? 1 : 0;
  if (day == 0) return;
  if (month < 0 || month > 11) {
    raiseWithNumber(kMsgStartMonth + messageOffset, month);
    return;
  }
  // A time of exactly kDayMillis is accepted and means the end of the day: the whole of that day
  // still compares as before the rule.
  if (time < 0 || time > kDayMillis) {
    raiseWithNumber(kMsgStartTime + messageOffset, time);
    return;
  }
  if (dayOfWeek == 0) {
    mode = kDomMode;
  } else {
    if (dayOfWeek > 0) {
      mode = kDowInMonthMode;
    } else {
      // The signs carry the mode. Weekday 1 with day 2 is the second weekday 1 of the month, and
      // day -1 the last one. Weekday -1 with day 8 is the first weekday 1 on or after the 8th;
      // weekday -1 with day -25 is the last one on or before the 25th.
      dayOfWeek = absWrapped(dayOfWeek);
      if (day > 0) {
        mode = kDowGeDomMode;
      } else {
        day = absWrapped(day);
        mode = kDowLeDomMode;
      }
    }
    if (dayOfWeek > 7) {
      raiseWithNumber(kMsgStartDayOfWeek + messageOffset, dayOfWeek);
      return;
    }
  }
  // Here day is a count of weeks from either end of the month, so its range is -5 to 5 and the
  // month's length does not matter.
  if (mode == kDowInMonthMode) {
    if (day < -5 || day > 5) raiseWithNumber(kMsgStartDayOfWeekInMonth + messageOffset, day);
    return;
  }
  jint length = Array::get8(m_monthLength, month);
  if (day > length) raiseWithNumber(kMsgStartDay + messageOffset, day);
}

jint java_util_TimeZoneImpl::compareToRule(jint month, jint monthLength, jint dayOfMonth, jint dayOfWeek,
                                           jint millis, jint mode, jint ruleMonth, jint ruleDayOfWeek,
                                           jint ruleDay, jint ruleMillis) {
  if (month < ruleMonth) return -1;
  if (month > ruleMonth) return 1;
  // Every term wraps as 32-bit arithmetic: rule values come from the
  // constructor's arguments unchecked in some modes.
  jint r = 0;
  switch (mode) {
    case kDomMode:
      r = ruleDay;
      break;
    case kDowInMonthMode:
      if (ruleDay > 0) {
        // The weekday of the 1st, then the first wanted weekday from it.
        jint firstDow = wrapAdd(wrapSub(dayOfWeek, dayOfMonth), 1);
        // If day 11 is a weekday 4, firstDow is 4 - 11 + 1 = -6, and the second weekday 1 is 1 + 7
        // + (7 + 1 + 6) % 7 = 8. The added 7 keeps the dividend positive for a valid date, as %
        // keeps the sign in C++.
        r = wrapAdd(wrapAdd(1, wrapMul(wrapSub(ruleDay, 1), 7)), wrapSub(wrapAdd(7, ruleDayOfWeek), firstDow) % 7);
      } else {
        jint lastDow = wrapSub(wrapAdd(dayOfWeek, monthLength), dayOfMonth);
        // Counts back from the month's last day. With day 11 a weekday 4 in a month of 31, lastDow
        // is 24, and the last weekday 1 (ruleDay -1) is 31 - (7 + 24 - 1) % 7 = 29.
        r = wrapSub(wrapAdd(monthLength, wrapMul(wrapAdd(ruleDay, 1), 7)),
                    wrapSub(wrapAdd(7, lastDow), ruleDayOfWeek) % 7);
      }
      break;
    case kDowGeDomMode:
      // 49 is a multiple of 7, so it keeps the dividend positive without changing the remainder.
      // For weekday 1 from day 8, seen from day 11 with weekday 4: 8 + (49 + 1 - 8 - 4 + 11) % 7 =
      // 8.
      r = wrapAdd(ruleDay,
                  wrapAdd(wrapSub(wrapSub(wrapAdd(49, ruleDayOfWeek), ruleDay), dayOfWeek), dayOfMonth) % 7);
      break;
    case kDowLeDomMode:
      // Steps back from the rule's day: weekday 1 up to day 25, seen from the same day 11, gives
      // 25 - (49 - 1 + 25 + 4 - 11) % 7 = 22.
      r = wrapSub(ruleDay,
                  wrapSub(wrapAdd(wrapAdd(wrapSub(49, ruleDayOfWeek), ruleDay), dayOfWeek), dayOfMonth) % 7);
      break;
    default:
      r = 0;
      break;
  }
  if (dayOfMonth < r) return -1;
  if (dayOfMonth > r) return 1;
  if (millis < ruleMillis) return -1;
  if (millis > ruleMillis) return 1;
  return 0;
}

jint java_util_TimeZoneImpl::getOffset(jint era, jint year, jint month, jint day, jint dayOfWeek, jint millis) {
  // Tested before the table lookup, because month is the index into it.
  if (month < 0 || month > 11) {
    raiseWithNumber(kMsgMonth, month);
    return 0;
  }
  jint length = Array::get8(m_monthLength, month);
  CHECK_PENDING(1, 0);
  return getOffsetWithMonthLength(era, year, month, day, dayOfWeek, millis, length);
}

jint java_util_TimeZoneImpl::getOffsetWithMonthLength(jint era, jint year, jint month, jint day, jint dayOfWeek,
                                                      jint millis, jint monthLength) {
  bool valid = (era == 0 || era == 1) && month >= 0 && month <= 11 && day >= 1 && day <= monthLength &&
               dayOfWeek >= 1 && dayOfWeek <= 7 && millis >= 0 && millis < kDayMillis && monthLength >= 28 &&
               monthLength <= 31;
  if (!valid) {
    throwNew<java_lang_IllegalArgumentException>();
    return 0;
  }
  if (!m_useDaylight || year < m_startYear || era != 1) return m_rawOffset;
  // When the start month is the later one, the daylight period runs over the turn of the year.
  bool southern = m_startMonth > m_endMonth;
  jint startCompare = compareToRule(month, monthLength, day, dayOfWeek, millis, m_startMode, m_startMonth,
                                    m_startDayOfWeek, m_startDay, m_startTime);
  jint endCompare = 0;
  // The end rule is compared just when the start rule leaves the answer open: after the start in
  // the northern case, before it in the southern. Otherwise endCompare stays 0 and the expression
  // below does not depend on it.
  if (southern != (startCompare >= 0)) {
    // The end rule is given in wall (daylight) time.
    jint m = wrapAdd(millis, m_dstSavings);
    if (m >= kDayMillis) {
      // Adding the saving can pass midnight: 23:30 plus one hour is 88200000 ms, which becomes
      // 00:30 on the next day, and weekday 7 wraps to 1. Month may reach 12 here, which compares
      // as after a rule month of 0 to 11.
      jint days = m / kDayMillis;
      m %= kDayMillis;
      for (jint i = 0; i < days; ++i) {
        ++day;
        dayOfWeek = dayOfWeek % 7 + 1;
        if (day > monthLength) {
          day = 1;
          ++month;
        }
      }
    }
    endCompare = compareToRule(month, monthLength, day, dayOfWeek, m, m_endMode, m_endMonth, m_endDayOfWeek,
                               m_endDay, m_endTime);
  }
  bool inDaylight = southern ? (startCompare >= 0 || endCompare < 0) : (startCompare >= 0 && endCompare < 0);
  return inDaylight ? wrapAdd(m_rawOffset, m_dstSavings) : m_rawOffset;
}

jint java_util_TimeZoneImpl::getRawOffset() { return m_rawOffset; }

// Tells whether the zone has both rules, not whether the saving is in force at some moment.
jboolean java_util_TimeZoneImpl::useDaylightTime() { return m_useDaylight; }

String* java_util_TimeZoneImpl::getID() {
  if (!m_customId) return m_id;
  // The sign is written from m_rawOffset, so the minutes are made positive first. A raw offset of
  // -12600000 gives 210 minutes: '-', 03, the separator, 30. Parts of a minute are dropped.
  jint minutes = absWrapped(m_rawOffset / 60000);
  StringBuffer* sb = newObject<StringBuffer>(StringBuffer::kClassId);
  if (!sb) return nullptr;
  sb->initWithCapacity(9);
  sb->appendString(getStringConstant(kGmtId));
  CHECK_PENDING(1, nullptr);
  sb->appendChar(m_rawOffset >= 0 ? '+' : '-');
  jint hours = minutes / 60;
  if (hours < 10) sb->appendChar('0');
  sb->appendInt(hours);
  sb->appendString(getStringConstant(kTimeSeparator));
  CHECK_PENDING(2, nullptr);
  jint rest = minutes % 60;
  if (rest < 10) sb->appendChar('0');
  sb->appendInt(rest);
  return sb->toString();
}

ObjectArray* java_util_TimeZoneImpl::getIDs() {
  // The order is this zone's monitor, then utilTimeLock. getDefault has released utilTimeLock
  // before getAvailableIDs calls here, which keeps that order.
  MonitorGuard guard(this);
  // The cache is shared by every zone: one lock over its test and fill.
  plat::Lock lock(utilTimeLock());
  if (isNullRef(s_ids)) {
    auto* zones = static_cast<ObjectArray*>(s_zones);
    jint count = isNullRef(zones) ? 0 : zones->m_length;
    ObjectArray* ids = ObjectArray::create(0, count);
    if (!ids) return nullptr;
    // Read the zones array again after the allocation.
    zones = static_cast<ObjectArray*>(s_zones);
    for (jint i = 0; i < count && ids->m_data; ++i) {
      auto* zone = static_cast<java_util_TimeZoneImpl*>(zones->get(i));
      if (nullCheck(zone)) ids->set(i, zone->m_id);
    }
    // Stored once the list is filled. A failed allocation returned above without caching, so a
    // later call tries again.
    s_ids = ids;
  }
  return static_cast<ObjectArray*>(s_ids);
}

void registerTimeZoneClasses() {
  registerHeaderInitializer(kClass_java_util_TimeZoneImpl, sizeof(java_util_TimeZoneImpl),
                            &java_util_TimeZoneImpl::initHeader);
  java_util_TimeZone::clearStatics();
  java_util_TimeZoneImpl::clearStatics();
}
