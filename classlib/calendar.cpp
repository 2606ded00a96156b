/*
 * Converts moments in milliseconds to local date and time fields and back, and formats them as
 * text. A Calendar holds two views of one state: m_time and the fields. Setting a time runs
 * computeFields at once, while set only changes the fields and clears m_isTimeSet, so that the
 * next reader of the time runs computeTime. Both directions rest on dateOfLocalMillis and
 * julianDayOf, which CalendarImpl shares with its own field array. A Date passes its time through
 * the shared calendar. Methods that hold utilTimeLock call others that take it again, so that lock
 * has to be re-entrant.
 */
#include "classlib/calendar.h"

#include <cstdio>
#include <cstring>

#include "classlib/string.h"
#include "classlib/string_buffer.h"
#include "classlib/system.h"
#include "classlib/throwable.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/object_manager.h"
#include "runtime/translated.h"

// The statics start null and null means not made yet: the tables, the shared calendar and the
// names are each filled on first need.
Object* java_util_Calendar::s_daysBeforeMonth = nullptr;
Object* java_util_Calendar::s_daysBeforeMonthLeap = nullptr;
Object* java_util_Calendar::s_instance = nullptr;
Object* java_util_Calendar::s_monthNames = nullptr;
Object* java_util_Calendar::s_dayNames = nullptr;
// These hide the inherited statics of the same names, so CalendarImpl's methods read different
// arrays from Calendar's although the expressions look alike.
Object* java_util_CalendarImpl::s_daysBeforeMonth = nullptr;
Object* java_util_CalendarImpl::s_daysBeforeMonthLeap = nullptr;

namespace {

constexpr jint kNoCalendarText = 239;
constexpr jint kFirstMonthName = 240;
constexpr jint kFirstDayName = 252;
constexpr jint kNoCalendarNumericText = 259;
constexpr jint kEmptyText = 1;

// Local days of 0001-01-01 (Gregorian, counting from 0) and the Julian
// calendar's equivalent base.
constexpr jlong kGregorianDayBase = 719162;
constexpr jlong kJulianDayBase = 719164;
// The Julian day of 0000-12-31 of the Julian calendar's count.
constexpr jlong kJulianDayOfYearZero = 1721423;
// A Julian day whose millisecond value would lie outside every year the
// fields can hold; the calendar never re-counts it.
constexpr jlong kNoRecountJulianDay = -106749550580LL;

// The hour takes the whole top of the word, so a signed right shift by 22 brings back a negative
// hour, and kLow22 keeps minute, second and millisecond when the hour is replaced.
constexpr uint32_t kHourShift = 22;
constexpr uint32_t kLow22 = (1u << kHourShift) - 1;

// Overflow shows as a result whose sign differs from that of both operands. A time of INT64_MAX
// plus an offset of 3600000 stays INT64_MAX instead of wrapping to a date in the far past.
jlong saturatingAdd(jlong a, jlong b) {
  jlong sum = wrapAdd64(a, b);
  if (a > 0 && b > 0 && sum < 0) return INT64_MAX;
  if (a < 0 && b < 0 && sum > 0) return INT64_MIN;
  return sum;
}

// An int array of 12 filled with values.
IntArray* newTable(const jint (&values)[12]) {
  IntArray* table = IntArray::create(12);
  // Nothing is copied when the array or its storage could not be had; the caller then gets what
  // create returned.
  if (table && table->m_data) std::memcpy(table->elements(), values, sizeof values);
  return table;
}

// Indexed by the 0-based month. The two tables agree for January and February and differ by one
// from March on, so picking the wrong one shifts only dates after February.
constexpr jint kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr jint kDaysBeforeLeap[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

// An element of a String array with the checked access of translated
// code (a bad index raises, a null array logs); null then.
String* nameAt(Object* names, jint index) {
  auto* array = static_cast<ObjectArray*>(names);
  if (!nullCheck(array)) return nullptr;
  if (!Array::checkIndex(array, index)) return nullptr;
  return static_cast<String*>(array->get(index));
}

// A String array of count pool strings from first on.
ObjectArray* poolStrings(jint first, jint count) {
  ObjectArray* names = ObjectArray::create(0, count);
  if (!names) return nullptr;
  for (jint i = 0; i < count; ++i) {
    String* s = getStringConstant(first + i);
    if (names->m_data) names->set(i, s);
  }
  return names;
}

// The length of v's decimal text.
jint decimalLength(jint v) {
  // The longest text, -2147483648, has 11 characters and a terminator, so 16 always suffice.
  char digits[16];
  return jint(snprintf(digits, sizeof digits, "%d", int(v)));
}

// The year: four digits with leading zeros for 0..999, else plain.
void appendYear(StringBuffer* sb, jint year) {
  // The zeros come before the number and depend on its size: 45 gets two and becomes 0045, 5 gets
  // three and becomes 0005. A negative year is written plain.
  if (year >= 0 && year < 1000) {
    if (year < 100) sb->appendChar('0');
    if (year < 10) sb->appendChar('0');
    sb->appendChar('0');
  }
  sb->appendInt(year);
}

void appendTwo(StringBuffer* sb, jint v) {
  if (v < 10) sb->appendChar('0');
  sb->appendInt(v);
}

}  // namespace

// ------------------------------------------------------ arithmetic helpers

jint java_util_Calendar::floorDivide(jint n, jint d) { return n >= 0 ? n / d : (n + 1) / d - 1; }

// Rounds towards minus infinity for a positive d, where C++ division would round towards zero.
// With d = 86400000, n = -1 gives 0 - 1 = -1 and n = -86400000 also gives -1, so each day before
// 1970 is a full day long.
jlong java_util_Calendar::floorDivideLong(jlong n, jlong d) { return n >= 0 ? n / d : (n + 1) / d - 1; }

// For a positive d the remainder lies in 0..d-1: -1 by 12 gives quotient -1 and remainder 11.
// Since n is passed by value, r may point to the caller's own n, which dateOfLocalMillis relies
// on.
jint java_util_Calendar::floorDivideWithRemainder(jint n, jint d, jint* r) {
  jint q = floorDivide(n, d);
  if (r) *r = wrapSub(n, wrapMul(q, d));
  return q;
}

// The quotient keeps only its low 32 bits. The remainder is still right when the quotient does not
// fit, because the subtraction is done modulo 2^32 and the true result is below d; callers that
// want only the time of day depend on that.
jint java_util_Calendar::floorDivideLongWithRemainder(jlong n, jint d, jint* r) {
  jint q = jint(uint32_t(uint64_t(floorDivideLong(n, d))));
  if (r) *r = wrapSub(jint(uint32_t(uint64_t(n))), wrapMul(q, d));
  return q;
}

// Gives 1 for Sunday to 7 for Saturday. Day 2440588 (1970-01-01) gives 2440589 % 7 = 4 and so 5, a
// Thursday. A negative remainder is moved up by 7 along with the usual 1.
jint java_util_Calendar::julianDayToDayOfWeek(jlong julianDay) {
  jint r = jint(wrapAdd64(julianDay, 1) % 7);
  return r < 0 ? r + 8 : r + 1;
}

// Gives midnight at the start of the civil day, without a zone: 2440589 becomes 86400000.
jlong java_util_Calendar::julianDayToMillis(jlong julianDay) {
  return wrapMul64(wrapSub64(julianDay, kEpochJulianDay), kDayMillis);
}

// The floor division puts -1 ms on day 2440587, the day before the epoch, not on the epoch day
// itself.
jlong java_util_Calendar::millisToJulianDay(jlong millis) { return floorDivideLong(millis, kDayMillis) + kEpochJulianDay; }

// Pads 0..999 only, so 7 becomes 0007; larger and negative values are appended as they are.
StringBuffer* java_util_Calendar::appendFourDigits(StringBuffer* sb, jint v) {
  if (!nullCheck(sb)) return nullptr;
  if (v >= 0 && v < 1000) {
    sb->appendChar('0');
    if (v < 100) sb->appendChar('0');
    if (v < 10) sb->appendChar('0');
  }
  return sb->appendInt(v);
}

StringBuffer* java_util_Calendar::appendTwoDigits(StringBuffer* sb, jint v) {
  if (!nullCheck(sb)) return nullptr;
  if (v < 10) sb->appendChar('0');
  return sb->appendInt(v);
}

// ------------------------------------------------------ date arithmetic

java_util_Calendar::LocalDate java_util_Calendar::dateOfLocalMillis(jlong local, Object* table, Object* leapTable) {
  jint year;
  jint dayOfYear;
  bool leap;
  jint rawDow;
  if (local >= kGregorianCutover) {
    // Counts days from 0001-01-01 and peels off cycles of 400, 100, 4 and 1 years. For local = 0,
    // n = 719162 gives 4, 3, 17 and 1 with remainder 0: 1969 whole years have passed, so the date
    // is day 0 of 1970.
    jlong n = floorDivideLong(local, kDayMillis) + kGregorianDayBase;
    jint r = 0;
    jint c400 = floorDivideLongWithRemainder(n, 146097, &r);
    jint c100 = floorDivideWithRemainder(r, 36524, &r);
    jint c4 = floorDivideWithRemainder(r, 1461, &r);
    jint c1 = floorDivideWithRemainder(r, 365, &r);
    year = wrapAdd(wrapAdd(wrapMul(400, c400), wrapMul(100, c100)), wrapAdd(wrapMul(4, c4), c1));
    // A quotient of 4 appears only on the last day of a cycle, which has one day more than four
    // equal parts. For 2000-12-31 c100 is 4 and r is 0, so year is already 2000 and must not be
    // raised again.
    if (c100 != 4 && c1 != 4) {
      year = wrapAdd(year, 1);
      dayOfYear = r;
    } else {
      // The 31st of December of a leap year that ends a cycle.
      dayOfYear = 365;
    }
    leap = (year & 3) == 0 && (year % 100 != 0 || year % 400 == 0);
    rawDow = jint(wrapAdd64(n, 1) % 7);
  } else {
    // The Julian calendar has a single cycle of 1461 days in 4 years, so one division finds the
    // year. The day before the cutover has n = 577736, which gives year 1582 and day 276 of it,
    // the 4th of October.
    jlong n = floorDivideLong(local, kDayMillis) + kJulianDayBase;
    year = jint(uint32_t(uint64_t(floorDivideLong(wrapMul64(4, n + 366), 1461))));
    jint y = wrapSub(year, 1);
    dayOfYear = jint(uint32_t(uint64_t(wrapSub64(wrapSub64(n, wrapMul64(365, y)), floorDivide(y, 4)))));
    leap = (year & 3) == 0;
    rawDow = jint((n - 1) % 7);
  }
  LocalDate d;
  d.year = year;
  // The C++ remainder is negative for days before the base, so those values move up by 7 to stay
  // within 1..7.
  d.dayOfWeek = rawDow < 0 ? rawDow + 8 : rawDow + 1;
  jint correction = 0;
  // Treats February as if it had 30 days, which lets the linear formula below find the month. The
  // 1st of March in a common year is day 59; with 2 added, (12 * 61 + 6) / 367 gives 2, while day
  // 58 without a correction gives 1.
  if (dayOfYear >= (leap ? 60 : 59)) correction = leap ? 1 : 2;
  d.month = wrapAdd(wrapMul(12, wrapAdd(dayOfYear, correction)), 6) / 367;
  // The month start is taken from the real table, since the correction above served only to find
  // the month.
  jint before = Array::get32(static_cast<Array*>(leap ? leapTable : table), d.month);
  d.day = wrapAdd(wrapSub(dayOfYear, before), 1);
  return d;
}

jlong java_util_Calendar::julianDayOf(jboolean isGregorian, jint year, jint month, jint day, Object* table,
                                      Object* leapTable) {
  // Carries whole years out of the month before the leap test, which needs the final year: month
  // 13 becomes month 1 of the next year, and -1 becomes month 11 of the year before. Set can store
  // 12 to 15, so this does happen.
  if (month < 0 || month > 11) {
    jint r = 0;
    year = wrapAdd(year, floorDivideWithRemainder(month, 12, &r));
    month = r;
  }
  bool leap = year % 4 == 0;
  jint y = wrapSub(year, 1);
  // Adds the days of the y complete years before this one. For Gregorian 1970-01-01, y is 1969 and
  // 718685 + 492 + 1721423 = 2440600; the Gregorian part adds 4 - 19 + 2, and day 1 brings it to
  // 2440588.
  jlong jd = 365 * jlong(y) + floorDivide(y, 4) + kJulianDayOfYearZero;
  if (isGregorian) {
    // Must precede the table lookup below: 1900 is a leap year in the Julian count but not in the
    // Gregorian one.
    leap = leap && (year % 100 != 0 || year % 400 == 0);
    jd += jlong(floorDivide(y, 400)) - floorDivide(y, 100) + 2;
  }
  jd += Array::get32(static_cast<Array*>(leap ? leapTable : table), month);
  // The day is added without a range check, so a day past the end of the month runs on into the
  // next one, and day 0 is the last day of the month before.
  return jd + day;
}

// --------------------------------------------------------------- Calendar

Object* java_util_Calendar::initHeader(void* block) { return constructObject<java_util_Calendar>(block, kClassId); }

void java_util_Calendar::clearStatics() {
  s_daysBeforeMonth = nullptr;
  s_daysBeforeMonthLeap = nullptr;
  s_instance = nullptr;
  s_monthNames = nullptr;
  s_dayNames = nullptr;
}

void java_util_Calendar::makeDayTables() {
  plat::Lock lock(utilTimeLock());
  // The first table stands for both, so later calendars reuse the pair instead of allocating
  // again.
  if (!isNullRef(s_daysBeforeMonth)) return;
  IntArray* table = newTable(kDaysBefore);
  s_daysBeforeMonth = table;
  s_daysBeforeMonthLeap = newTable(kDaysBeforeLeap);
}

// Leaves the fields uncomputed because CalendarImpl calls this before its arrays exist; each init
// runs its own computeFields afterwards.
void java_util_Calendar::initState() {
  m_timeFields = m_dateFields = m_dayOfWeek = m_dstOffset = 0;
  m_dstValid = 0;
  m_time = 0;
  m_isTimeSet = 0;
  m_zone = nullptr;
  m_cachedDate = nullptr;
  m_pendingHour = m_pendingAmPm = 0;
  registerFields(this, &m_zone, &m_cachedDate);
  makeDayTables();
  // In both pending members -1 means that nothing is waiting for its other half; 0 would be a
  // valid hour or AM.
  m_pendingHour = -1;
  m_pendingAmPm = -1;
  m_timeFields = m_dateFields = m_dayOfWeek = m_dstOffset = 0;
  m_dstValid = 0;
  m_cachedDate = nullptr;
  m_zone = java_util_TimeZone::getDefault();
  m_time = currentWallClockMillis();
  m_isTimeSet = 1;
  m_dayOfWeek = 0;
}

void java_util_Calendar::init() {
  plat::Lock lock(utilTimeLock());
  initState();
  computeFields();
}

java_util_Calendar* java_util_Calendar::getInstance() {
  plat::Lock lock(utilTimeLock());
  // The lock covers both the test and the creation, so two threads cannot make two shared
  // calendars. If allocation fails, null is returned and the next call tries again.
  if (isNullRef(s_instance)) {
    auto* cal = newObject<java_util_Calendar>(kClassId);
    if (cal) cal->init();
    s_instance = cal;
  }
  return static_cast<java_util_Calendar*>(s_instance);
}

java_util_Calendar* java_util_Calendar::getInstanceWithZone(java_util_TimeZone* zone) {
  plat::Lock lock(utilTimeLock());
  java_util_Calendar* cal = getInstance();
  if (!nullCheck(cal)) return nullptr;
  // The zone is replaced before a stale time is computed, so fields given to set are read as local
  // time in the new zone. If the time was already set, the moment stays and the fields move
  // instead: 00:00 in UTC becomes 01:00 in a zone one hour ahead.
  cal->m_zone = zone;
  cal->computeTimeIfNeeded();
  cal->computeFields();
  return cal;
}

// The flag lets several calls of set share one conversion, done when the time is next needed.
// Callers already hold the lock, so the test and the update belong together.
void java_util_Calendar::computeTimeIfNeeded() {
  if (m_isTimeSet) return;
  computeTime();
  m_isTimeSet = 1;
}

jlong java_util_Calendar::getTimeInMillis() {
  plat::Lock lock(utilTimeLock());
  computeTimeIfNeeded();
  return m_time;
}

void java_util_Calendar::setTimeInMillis(jlong millis) {
  plat::Lock lock(utilTimeLock());
  m_isTimeSet = 1;
  // A day of week of 0 marks it as not computed; computeFields then fills it in through
  // computeDateFields.
  m_dayOfWeek = 0;
  m_time = millis;
  computeFields();
}

java_util_Date* java_util_Calendar::getTime() {
  plat::Lock lock(utilTimeLock());
  computeTimeIfNeeded();
  if (isNullRef(m_cachedDate)) {
    auto* date = newObject<java_util_Date>(java_util_Date::kClassId);
    if (!date) return nullptr;
    date->initWithTime(m_time);
    m_cachedDate = date;
  } else {
    // The Date passes the time on to its own calendar. When that is this one, its fields are
    // recomputed as well, so a stored 31st of February turns into the March date it stands for.
    m_cachedDate->setTime(m_time);
  }
  return m_cachedDate;
}

void java_util_Calendar::setTime(java_util_Date* date) {
  if (!nullCheck(date)) return;
  plat::Lock lock(utilTimeLock());
  // Reading the Date may first make its calendar compute a stale time, so this has to come before
  // m_time is written: the Date's calendar can be this very object.
  jlong t = date->getTime();
  m_time = t;
  m_dayOfWeek = 0;
  m_isTimeSet = 1;
  computeFields();
}

void java_util_Calendar::setTimeZone(java_util_TimeZone* zone) {
  plat::Lock lock(utilTimeLock());
  m_zone = zone;
  computeTimeIfNeeded();
  computeFields();
}

// Apart from the day of week, the fields are returned as stored, without first bringing the time
// up to date. After set has put day 31 into February, DAY_OF_MONTH gives 31 until a recomputation,
// such as the one DAY_OF_WEEK causes, replaces the date.
jint java_util_Calendar::get(jint field) {
  plat::Lock lock(utilTimeLock());
  uint32_t tf = uint32_t(m_timeFields);
  uint32_t df = uint32_t(m_dateFields);
  jint hourOfDay = m_timeFields >> kHourShift;
  switch (field) {
    case YEAR:
      return m_dateFields >> 9;
    case MONTH:
      return jint((df >> 5) & 15);
    case DAY_OF_MONTH:
      return jint(df & 31);
    case DAY_OF_WEEK:
      if (m_dayOfWeek == 0) {
        computeTimeIfNeeded();
        computeFields();
      }
      return m_dayOfWeek;
    case AM_PM:
      return hourOfDay >= 12 ? 1 : 0;
    case HOUR: {
      // Uses the 12-hour clock face: hours 0 and 12 both give 12, and 15 gives 3.
      jint h = hourOfDay % 12;
      return h == 0 ? 12 : h;
    }
    case HOUR_OF_DAY:
      return hourOfDay;
    case MINUTE:
      return jint((tf >> 16) & 63);
    case SECOND:
      return jint((tf >> 10) & 63);
    case MILLISECOND:
      return jint(tf & 1023);
    default:
      throwNew<java_lang_ArrayIndexOutOfBoundsException>();
      return 0;
  }
}

void java_util_Calendar::set(jint field, jint value) {
  plat::Lock lock(utilTimeLock());
  // The old moment, weekday and daylight part no longer match once a field changes, so they are
  // all dropped before the field is stored.
  m_isTimeSet = 0;
  m_dayOfWeek = 0;
  m_dstValid = 0;
  uint32_t tf = uint32_t(m_timeFields);
  uint32_t df = uint32_t(m_dateFields);
  auto setHour = [this](jint hour) {
    m_timeFields = jint((uint32_t(m_timeFields) & kLow22) | (uint32_t(hour) << kHourShift));
  };
  switch (field) {
    case YEAR:
      // The mask keeps month and day. The shift drops the top 9 bits of value, so a year must fit
      // in 23 signed bits to come back unchanged.
      m_dateFields = jint((df & 0x1FFu) | (uint32_t(value) << 9));
      break;
    case MONTH:
      m_dateFields = jint((df & ~(15u << 5)) | ((uint32_t(value) & 15) << 5));
      break;
    case DAY_OF_MONTH:
      m_dateFields = jint((df & ~31u) | (uint32_t(value) & 31));
      break;
    case AM_PM:
      // HOUR and AM_PM may come in either order; the first waits in its pending member until the
      // second arrives. Hour 3 followed by PM gives 15, 12 with PM stays 12, and 12 with AM
      // becomes 0.
      if (m_pendingHour == -1) {
        m_pendingAmPm = value;
      } else {
        jint h = m_pendingHour;
        if (value == 1)
          h = h == 12 ? 12 : h + 12;
        else
          h = h == 12 ? 0 : h;
        setHour(h);
        m_pendingHour = m_pendingAmPm = -1;
      }
      break;
    case HOUR: {
      // Anything above 12 counts as 12 here, unlike HOUR_OF_DAY, which wraps round at 24.
      jint h = value < 12 ? value : 12;
      if (m_pendingAmPm == -1) {
        // Until AM_PM arrives the hour is stored as given, so a reader in between sees a morning
        // hour, or 12.
        setHour(h);
        m_pendingHour = h;
      } else {
        if (m_pendingAmPm == 1)
          h = h == 12 ? 12 : h + 12;
        else
          h = h == 12 ? 0 : h;
        setHour(h);
        m_pendingHour = m_pendingAmPm = -1;
      }
      break;
    }
    case HOUR_OF_DAY:
      setHour(value % 24);
      // An hour on the 24-hour clock is complete in itself, so a half-given 12-hour pair must not
      // change it later.
      m_pendingHour = m_pendingAmPm = -1;
      break;
    case MINUTE:
      // The value is cut to its six bits and nothing is carried into the hour: 75 is stored as 11.
      // Values of 60 to 63 do fit, and computeTime lets them run on into the next hour.
      m_timeFields = jint((tf & ~(63u << 16)) | ((uint32_t(value) & 63) << 16));
      break;
    case SECOND:
      m_timeFields = jint((tf & ~(63u << 10)) | ((uint32_t(value) & 63) << 10));
      break;
    case MILLISECOND:
      m_timeFields = jint((tf & ~1023u) | (uint32_t(value) & 1023));
      break;
    default:
      throwNew<java_lang_ArrayIndexOutOfBoundsException>();
      break;
  }
}

jboolean java_util_Calendar::equals(Object* other) {
  if (other == this) return 1;
  if (!isInstanceOf(other, kClassId)) return 0;
  auto* cal = static_cast<java_util_Calendar*>(other);
  plat::Lock lock(utilTimeLock());
  // Both moments must be current before they are compared, as either calendar may have fields set
  // but not yet converted. The same holds for before and after.
  computeTimeIfNeeded();
  cal->computeTimeIfNeeded();
  if (m_time != cal->m_time) return 0;
  if (!nullCheck(m_zone)) return 0;
  return m_zone->equals(cal->m_zone) ? 1 : 0;
}

jboolean java_util_Calendar::before(Object* when) {
  if (!isInstanceOf(when, kClassId)) return 0;
  auto* cal = static_cast<java_util_Calendar*>(when);
  plat::Lock lock(utilTimeLock());
  computeTimeIfNeeded();
  cal->computeTimeIfNeeded();
  return m_time < cal->m_time ? 1 : 0;
}

jboolean java_util_Calendar::after(Object* when) {
  if (!isInstanceOf(when, kClassId)) return 0;
  auto* cal = static_cast<java_util_Calendar*>(when);
  plat::Lock lock(utilTimeLock());
  computeTimeIfNeeded();
  cal->computeTimeIfNeeded();
  return m_time > cal->m_time ? 1 : 0;
}

jint java_util_Calendar::getTotalOffset() {
  plat::Lock lock(utilTimeLock());
  // The zone needs a valid date and weekday, and a weekday of 0 shows that set has changed
  // something since the last computation.
  if (m_dayOfWeek == 0) {
    computeTimeIfNeeded();
    computeFields();
  }
  if (!nullCheck(m_zone)) return 0;
  jint raw = m_zone->getRawOffset();
  jint ms = 0;
  // Only the remainder is wanted: the milliseconds since midnight in standard time, without the
  // daylight part.
  floorDivideLongWithRemainder(saturatingAdd(m_time, raw), kDayMillis, &ms);
  uint32_t df = uint32_t(m_dateFields);
  jint result = m_zone->getOffset(1, m_dateFields >> 9, jint((df >> 5) & 15), jint(df & 31), m_dayOfWeek, ms);
  m_dstOffset = wrapSub(result, raw);
  m_dstValid = 1;
  return result;
}

void java_util_Calendar::computeDateFields(jlong local) {
  LocalDate d = dateOfLocalMillis(local, s_daysBeforeMonth, s_daysBeforeMonthLeap);
  m_dayOfWeek = d.dayOfWeek;
  m_dateFields = jint((uint32_t(d.year) << 9) | ((uint32_t(d.month) & 15) << 5) | (uint32_t(d.day) & 31));
}

jlong java_util_Calendar::computeJulianDay(jboolean isGregorian, jint year) {
  uint32_t df = uint32_t(m_dateFields);
  return julianDayOf(isGregorian, year, jint((df >> 5) & 15), jint(df & 31), s_daysBeforeMonth,
                     s_daysBeforeMonthLeap);
}

// Works in two steps, because the zone needs a date to tell the daylight part. The date and time
// of day are first found in standard time, then the daylight part is added and the date redone if
// that passes midnight.
void java_util_Calendar::computeFields() {
  plat::Lock lock(utilTimeLock());
  java_util_TimeZone* zone = m_zone;
  bool haveZone = nullCheck(zone);
  jint raw = haveZone ? zone->getRawOffset() : 0;
  jlong local = saturatingAdd(m_time, raw);
  computeDateFields(local);
  // The C++ remainder is negative for times before 1970; adding a day turns it into the time since
  // local midnight.
  jlong rem = local % kDayMillis;
  jint ms = jint(rem < 0 ? rem + kDayMillis : rem);
  uint32_t df = uint32_t(m_dateFields);
  jint offset = raw;
  if (haveZone)
    offset = zone->getOffset(1, m_dateFields >> 9, jint((df >> 5) & 15), jint(df & 31), m_dayOfWeek, ms);
  m_dstOffset = wrapSub(offset, raw);
  m_dstValid = 1;
  ms = wrapAdd(ms, m_dstOffset);
  // With standard time 23:30 and an hour of daylight time, 84600000 + 3600000 = 88200000 is past
  // the end of the day. The date and weekday are then taken from the shifted time, and the 1800000
  // left over gives 00:30.
  if (ms >= kDayMillis) {
    computeDateFields(saturatingAdd(local, m_dstOffset));
    ms -= kDayMillis;
  }
  jint millisecond = ms % 1000;
  jint second = ms / 1000 - (ms / 60000) * 60;
  jint minute = ms / 60000 - (ms / 3600000) * 60;
  jint hour = ms / 3600000;
  // The whole hour field is written: bits 27-31 that a negative hour given
  // to set left behind would otherwise turn the computed hour negative.
  m_timeFields = jint((uint32_t(hour) << kHourShift) | ((uint32_t(minute) & 63) << 16) |
                      ((uint32_t(second) & 63) << 10) | (uint32_t(millisecond) & 1023));
}

void java_util_Calendar::computeTime() {
  plat::Lock lock(utilTimeLock());
  jint year = m_dateFields >> 9;
  jboolean isGregorian = year >= 1582 ? 1 : 0;
  jlong jd = computeJulianDay(isGregorian, year);
  jlong millis = julianDayToMillis(jd);
  // The year alone cannot decide within 1582, so the result is checked against the cutover and
  // counted again in the other calendar if they disagree. 1582-10-04 first gives Gregorian day
  // 2299150, before the cutover at 2299161, and the Julian count then gives 2299160.
  if (bool(isGregorian) != (millis >= kGregorianCutover) && jd != kNoRecountJulianDay) {
    jd = computeJulianDay(!isGregorian, year);
    millis = julianDayToMillis(jd);
  }
  uint32_t tf = uint32_t(m_timeFields);
  jint hour = jint((tf >> kHourShift) & 31);
  jint minute = jint((tf >> 16) & 63);
  jint second = jint((tf >> 10) & 63);
  jint millisecond = jint(tf & 1023);
  // Cannot overflow: even with every bit of the masked fields set, the sum is about 115 million.
  jint timeOfDay = ((hour * 60 + minute) * 60 + second) * 1000 + millisecond;
  java_util_TimeZone* zone = m_zone;
  bool haveZone = nullCheck(zone);
  jint raw = haveZone ? zone->getRawOffset() : 0;
  jlong local = wrapAdd64(millis, timeOfDay);
  m_dstOffset = 0;
  jint ms = 0;
  floorDivideLongWithRemainder(local, kDayMillis, &ms);
  jint dow = julianDayToDayOfWeek(jd);
  uint32_t df = uint32_t(m_dateFields);
  // A stored month of 12-15 or a day of 0 makes the zone raise; the time
  // is then the local time read as UTC (the zone gives 0).
  jint offset = haveZone ? zone->getOffset(1, year, jint((df >> 5) & 15), jint(df & 31), dow, ms) : 0;
  // The fields are local time, so the total offset, daylight part included, is taken off to get
  // UTC.
  m_time = wrapSub64(local, offset);
  m_dstValid = 1;
  m_dstOffset = wrapSub(offset, raw);
}

String* java_util_Calendar::toDateString(java_util_Calendar* cal) {
  if (isNullRef(cal)) return getStringConstant(kNoCalendarText);
  plat::Lock lock(utilTimeLock());
  // The names are loaded on first use and kept in the statics for later calls.
  if (isNullRef(s_monthNames) || isNullRef(s_dayNames)) {
    s_monthNames = poolStrings(kFirstMonthName, 12);
    s_dayNames = poolStrings(kFirstDayName, 7);
    CHECK_PENDING(1, nullptr);
  }
  // Read first on purpose: after a set it recomputes all the fields, so the month and day read
  // below form a real date and the month is a valid index into the names.
  jint dayOfWeek = cal->get(DAY_OF_WEEK);
  CHECK_PENDING(2, nullptr);
  jint month = cal->get(MONTH);
  jint day = cal->get(DAY_OF_MONTH);
  jint hour = cal->get(HOUR_OF_DAY);
  jint minute = cal->get(MINUTE);
  jint second = cal->get(SECOND);
  jint year = cal->get(YEAR);
  String* id = nullptr;
  if (nullCheck(cal->m_zone)) id = cal->m_zone->getID();
  CHECK_PENDING(3, nullptr);
  if (isNullRef(id)) id = getStringConstant(kEmptyText);
  CHECK_PENDING(4, nullptr);
  jint idLength = isNullRef(id) ? 0 : id->length();
  StringBuffer* sb = newObject<StringBuffer>(StringBuffer::kClassId);
  if (!sb) return nullptr;
  // With three-letter names the fixed part takes 20 characters, the space after the zone 1 and the
  // zeros before a short year up to 3, so 25 covers them.
  sb->initWithCapacity(decimalLength(year) + idLength + 25);
  String* dayName = nameAt(s_dayNames, dayOfWeek - 1);
  CHECK_PENDING(5, nullptr);
  sb->appendString(dayName);
  sb->appendChar(' ');
  String* monthName = nameAt(s_monthNames, month);
  CHECK_PENDING(6, nullptr);
  sb->appendString(monthName);
  sb->appendChar(' ');
  appendTwo(sb, day);
  sb->appendChar(' ');
  appendTwo(sb, hour);
  sb->appendChar(':');
  appendTwo(sb, minute);
  sb->appendChar(':');
  appendTwo(sb, second);
  sb->appendChar(' ');
  // A zone without an ID leaves out its separating space too, so the year follows the time after a
  // single space.
  if (idLength > 0) {
    sb->appendString(id);
    sb->appendChar(' ');
  }
  appendYear(sb, year);
  return sb->toString();
}

String* java_util_Calendar::toNumericString(java_util_Calendar* cal) {
  if (isNullRef(cal)) return getStringConstant(kNoCalendarNumericText);
  plat::Lock lock(utilTimeLock());
  jint year = cal->get(YEAR);
  jint month = cal->get(MONTH);
  jint day = cal->get(DAY_OF_MONTH);
  jint hour = cal->get(HOUR_OF_DAY);
  jint minute = cal->get(MINUTE);
  jint second = cal->get(SECOND);
  // Only the standard offset is printed, even when the hour shown includes a daylight part.
  jint raw = nullCheck(cal->m_zone) ? cal->m_zone->getRawOffset() : 0;
  StringBuffer* sb = newObject<StringBuffer>(StringBuffer::kClassId);
  if (!sb) return nullptr;
  sb->initWithCapacity(decimalLength(year) + 25);
  appendYear(sb, year);
  sb->appendChar(' ');
  appendTwo(sb, month + 1);
  sb->appendChar(' ');
  appendTwo(sb, day);
  sb->appendChar(' ');
  appendTwo(sb, hour);
  sb->appendChar(' ');
  appendTwo(sb, minute);
  sb->appendChar(' ');
  appendTwo(sb, second);
  sb->appendChar(' ');
  // The sign is split off before dividing so that hours and minutes are both positive: -12600000
  // ms is -210 minutes and prints as -0330.
  jint t = raw / 1000 / 60;
  if (t >= 0) {
    sb->appendChar('+');
  } else {
    sb->appendChar('-');
    t = wrapNeg(t);
  }
  appendTwo(sb, t / 60);
  appendTwo(sb, t % 60);
  return sb->toString();
}

// ----------------------------------------------------------- CalendarImpl

void java_util_CalendarImpl::clearStatics() {
  s_daysBeforeMonth = nullptr;
  s_daysBeforeMonthLeap = nullptr;
}

void java_util_CalendarImpl::init() {
  plat::Lock lock(utilTimeLock());
  // All four reference fields, before the Calendar part registers its two
  // (only the first registration of a class counts).
  m_fields = nullptr;
  m_isSet = nullptr;
  registerFields(this, &m_zone, &m_cachedDate, &m_fields, &m_isSet);
  // The Calendar's constructor body without its packed fields, which this
  // class does not use: its own fields are computed once the arrays exist.
  initState();
  // Field numbers serve directly as indexes; the highest is 14, so 16 elements cover them.
  m_fields = IntArray::create(16);
  m_isSet = BoolArray::create(16);
  if (isNullRef(s_daysBeforeMonth)) {
    s_daysBeforeMonth = newTable(kDaysBefore);
    s_daysBeforeMonthLeap = newTable(kDaysBeforeLeap);
  }
  computeFields();
}

void java_util_CalendarImpl::computeDateFields(jlong local) {
  LocalDate d = dateOfLocalMillis(local, s_daysBeforeMonth, s_daysBeforeMonthLeap);
  Array::set32(m_fields, DAY_OF_WEEK, d.dayOfWeek);
  // Years before 1 are stored as a positive count back from year 1: 0 becomes 1 and -43 becomes
  // 44.
  Array::set32(m_fields, YEAR, d.year < 1 ? wrapSub(1, d.year) : d.year);
  Array::set32(m_fields, MONTH, d.month);
  Array::set32(m_fields, DAY_OF_MONTH, d.day);
}

jlong java_util_CalendarImpl::computeJulianDay(jboolean isGregorian, jint year) {
  return julianDayOf(isGregorian, year, Array::get32(m_fields, MONTH), Array::get32(m_fields, DAY_OF_MONTH),
                     s_daysBeforeMonth, s_daysBeforeMonthLeap);
}

void java_util_CalendarImpl::computeFields() {
  plat::Lock lock(utilTimeLock());
  java_util_TimeZone* zone = m_zone;
  bool haveZone = nullCheck(zone);
  jint raw = haveZone ? zone->getRawOffset() : 0;
  jlong local = saturatingAdd(m_time, raw);
  computeDateFields(local);
  jlong rem = local % kDayMillis;
  jint ms = jint(rem < 0 ? rem + kDayMillis : rem);
  jint offset = raw;
  if (haveZone)
    offset = zone->getOffset(1, Array::get32(m_fields, YEAR), Array::get32(m_fields, MONTH),
                             Array::get32(m_fields, DAY_OF_MONTH), Array::get32(m_fields, DAY_OF_WEEK), ms);
  jint dst = wrapSub(offset, raw);
  ms = wrapAdd(ms, dst);
  // As in Calendar, a daylight part that passes midnight moves the date, and the time of day
  // restarts from what is left over.
  if (ms >= kDayMillis) {
    computeDateFields(saturatingAdd(local, dst));
    ms -= kDayMillis;
  }
  jint hour = ms / 3600000;
  Array::set32(m_fields, MILLISECOND, ms % 1000);
  Array::set32(m_fields, SECOND, ms / 1000 - (ms / 60000) * 60);
  Array::set32(m_fields, MINUTE, ms / 60000 - (ms / 3600000) * 60);
  Array::set32(m_fields, HOUR_OF_DAY, hour);
  Array::set32(m_fields, AM_PM, hour / 12);
  // Noon and midnight are both stored as 0 here, whereas Calendar's get gives 12 for them.
  Array::set32(m_fields, HOUR, hour % 12);
}

void java_util_CalendarImpl::resolveHourFields() {
  auto isSet = [this](jint f) { return Array::get8(m_isSet, f) != 0; };
  auto field = [this](jint f) { return Array::get32(m_fields, f); };
  auto put = [this](jint f, jint v) { Array::set32(m_fields, f, v); };
  // An hour on the 24-hour clock takes precedence: AM_PM is derived from it, and HOUR and the
  // other two flags are left alone.
  if (isSet(HOUR_OF_DAY)) {
    jint h = field(HOUR_OF_DAY) % 24;
    put(HOUR_OF_DAY, h);
    put(AM_PM, h >= 12 ? 1 : 0);
    Array::set8(m_isSet, HOUR_OF_DAY, 0);
    return;
  }
  if (isSet(AM_PM)) {
    jint ampm = field(AM_PM);
    // A value other than 0 or 1 is replaced by the half of the day that the current hour lies in.
    // This comes before the HOUR step, which reads AM_PM.
    if (ampm != 0 && ampm != 1) put(AM_PM, field(HOUR_OF_DAY) >= 12 ? 1 : 0);
    Array::set8(m_isSet, AM_PM, 0);
  }
  if (isSet(HOUR)) {
    jint v = field(HOUR);
    // An hour above 12 is taken as an afternoon hour whatever AM_PM says: 15 gives hour of day 15,
    // HOUR 3 and PM. Otherwise AM_PM decides, so 3 with PM gives 15.
    if (v > 12) {
      put(HOUR_OF_DAY, v % 12 + 12);
      put(HOUR, v % 12);
      put(AM_PM, 1);
    } else {
      put(HOUR_OF_DAY, field(AM_PM) == 1 ? v + 12 : v);
    }
    Array::set8(m_isSet, HOUR, 0);
  }
}

void java_util_CalendarImpl::computeTime() {
  plat::Lock lock(utilTimeLock());
  // Has to come first, because the time of day below is built from HOUR_OF_DAY alone.
  resolveHourFields();
  jint year = Array::get32(m_fields, YEAR);
  jboolean isGregorian = year >= 1582 ? 1 : 0;
  jlong jd = computeJulianDay(isGregorian, year);
  jlong millis = julianDayToMillis(jd);
  if (bool(isGregorian) != (millis >= kGregorianCutover) && jd != kNoRecountJulianDay) {
    jd = computeJulianDay(!isGregorian, year);
    millis = julianDayToMillis(jd);
  }
  jint hour = Array::get32(m_fields, HOUR_OF_DAY);
  jint minute = Array::get32(m_fields, MINUTE);
  jint second = Array::get32(m_fields, SECOND);
  jint millisecond = Array::get32(m_fields, MILLISECOND);
  // The array holds full ints with no masking, so the sum is done in 64 bits: 1000 hours are
  // already 3600000000 ms, more than a jint can hold.
  jlong timeOfDay = ((jlong(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
  java_util_TimeZone* zone = m_zone;
  bool haveZone = nullCheck(zone);
  jlong local = wrapAdd64(millis, timeOfDay);
  jint ms = 0;
  floorDivideLongWithRemainder(local, kDayMillis, &ms);
  jint dow = julianDayToDayOfWeek(jd);
  jint offset = haveZone ? zone->getOffset(1, year, Array::get32(m_fields, MONTH),
                                           Array::get32(m_fields, DAY_OF_MONTH), dow, ms)
                         : 0;
  m_time = wrapSub64(local, offset);
}

// ------------------------------------------------------------------- Date

Object* java_util_Date::initHeader(void* block) { return constructObject<java_util_Date>(block, kClassId); }

void java_util_Date::init() { initWithTime(java_lang_System::currentTimeMillis()); }

void java_util_Date::initWithTime(jlong date) {
  registerFields(this, &m_calendar);
  plat::Lock lock(utilTimeLock());
  m_calendar = java_util_Calendar::getInstance();
  // Without a shared calendar, which happens when it could not be allocated, the Date still works
  // from m_millis alone.
  if (!isNullRef(m_calendar)) {
    m_calendar->m_isTimeSet = 1;
    m_calendar->m_dayOfWeek = 0;
    m_calendar->m_time = date;
    m_calendar->computeFields();
  }
  m_millis = date;
}

jlong java_util_Date::getTime() {
  plat::Lock lock(utilTimeLock());
  // m_millis counts only when there is no calendar; otherwise the calendar's current time is the
  // answer, even if it was set through another object.
  if (isNullRef(m_calendar)) return m_millis;
  return m_calendar->getTimeInMillis();
}

void java_util_Date::setTime(jlong time) {
  plat::Lock lock(utilTimeLock());
  if (!isNullRef(m_calendar)) m_calendar->setTimeInMillis(time);
  m_millis = time;
}

jboolean java_util_Date::equals(Object* other) {
  if (isNullRef(other) || !isInstanceOf(other, kClassId)) return 0;
  // Dates that refer to the same calendar read the same time here and so compare equal, whatever
  // values they were made with.
  return getTime() == static_cast<java_util_Date*>(other)->getTime() ? 1 : 0;
}

jint java_util_Date::hashCode() {
  // The value follows getTime, so it changes when the shared calendar is set; a Date used as a
  // hash key can therefore stop being found.
  uint64_t t = uint64_t(getTime());
  return jint(uint32_t(t) ^ uint32_t(t >> 32));
}

String* java_util_Date::toString() { return java_util_Calendar::toDateString(m_calendar); }

void registerCalendarClasses() {
  registerHeaderInitializer(kClass_java_util_Calendar, sizeof(java_util_Calendar), &java_util_Calendar::initHeader);
  registerHeaderInitializer(kClass_java_util_Date, sizeof(java_util_Date), &java_util_Date::initHeader);
  // Drops the shared calendar, tables and names, so this belongs before the first use of a
  // calendar: a later getInstance would make a new one while existing Dates keep the old.
  java_util_Calendar::clearStatics();
  java_util_CalendarImpl::clearStatics();
}
