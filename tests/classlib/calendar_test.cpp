// Calendar and Date: conversions on both sides of the 1582 cutover, leap
// years, the packed fields with get and set, the texts, the shared
// calendar behind every Date, and zones with daylight saving.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "classlib/calendar.h"
#include "classlib/system.h"
#include "classlib/timer.h"
#include "classlib/timezone.h"
#include "string_fixture.h"

namespace {

// Runs the shared calendar through moments and field sets and compares the answers with day-number
// arithmetic written separately in this test. A typical check goes two ways: setTimeInMillis
// followed by get turns a time into fields, and setDate followed by getTimeInMillis turns fields
// into a time. The fixture builds the string pool and the static roots before it fetches the one
// calendar, and the tests then change that object in place, its zone included. Exceptions are left
// pending rather than thrown, so many tests end by asking takePending for -1, which means none is
// waiting.
constexpr jlong kDay = 86400000;
constexpr jint kHour = 3600000;
// 1970-01-01 as a Julian day number; subtracting it from a day number gives days since the epoch,
// negative for earlier dates.
constexpr jlong kEpochJdn = 2440588;
// 1582-10-15, the first Gregorian day, as a Julian day number.
constexpr jlong kCutoverJdn = 2299161;

// Reference conversions between civil dates (month 1-12, astronomical
// years) and Julian day numbers, written independently of the calendar's
// own cycle arithmetic.
jlong jdnGregorian(jlong y, jlong m, jlong d) {
  // The year is counted from March (mm 0 is March, 11 is February), which puts the leap day last,
  // and (153 * mm + 2) / 5 gives the days before month mm: 0, 31, 61 and so on. For 1970-01-01, a
  // is 1, yy 6769 and mm 10, so the sum is 1 + 306 + 2470685 + 1692 - 67 + 16 - 32045 = 2440588,
  // the epoch's day number.
  jlong a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}
// Same March-based count without the century terms, as every fourth year is a leap year here. 4
// October 1582 gives 2299160, one less than kCutoverJdn, so the two calendars join without a hole.
jlong jdnJulian(jlong y, jlong m, jlong d) {
  jlong a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - 32083;
}
// A civil date with the month from 1 to 12 and an astronomical year, where 0 is 1 BC and -1 is 2
// BC; the calendar's own month field counts from 0.
struct Civil {
  jlong y, m, d;
};
// Inverse of the two functions above, choosing the calendar by the cutover day. Integer division
// truncates toward zero, so the shifted day count must not be negative; the day numbers used here
// are far above that limit.
Civil civilOf(jlong jdn) {
  jlong b = 0, c;
  if (jdn >= kCutoverJdn) {
    jlong a = jdn + 32044;
    // b is the number of whole centuries and c the days left in the current one. For day 2299161,
    // b is 63 and c 30178, which leads to year 82 of the century, e = 228 and m = 7: 15 October
    // 1582. The Julian branch keeps b at 0, so d counts the years by itself.
    b = (4 * a + 3) / 146097;
    c = a - 146097 * b / 4;
  } else {
    c = jdn + 32082;
  }
  jlong d = (4 * c + 3) / 1461, e = c - 1461 * d / 4, m = (5 * e + 2) / 153;
  // m counts from March, so m / 10 is 1 just for January and February, which moves them into the
  // next civil year and brings the month back to 1 or 2.
  return {100 * b + d - 4800 + m / 10, m + 3 - 12 * (m / 10), e - (153 * m + 2) / 5 + 1};
}
// The moment of a civil date of the calendar in force (Gregorian from the
// cutover on), at a time of day.
jlong millisOf(jlong y, jlong m, jlong d, jlong timeOfDay = 0) {
  // The Gregorian number is tried first and decides the calendar. A date in the gap falls below
  // the cutover and is counted as Julian: 10 October 1582 is 2299156 at first and then becomes
  // 2299166, which lies after the cutover. The time of day may exceed 24 hours and then simply
  // runs into later days.
  jlong jdn = jdnGregorian(y, m, d);
  if (jdn < kCutoverJdn) jdn = jdnJulian(y, m, d);
  return (jdn - kEpochJdn) * kDay + timeOfDay;
}

// Gives each test a calendar held in a rooted member and helpers that address its fields by
// number. Tests change the shared instance, so its statics are dropped again after each of them.
class CalendarTest : public StringTest {
 public:
  // Field values as the calendar reports them: month from 0, dow from 1 for Sunday to 7 for
  // Saturday, hour from 0 to 23.
  struct Fields {
    jint year, month, day, dow, hour, minute, second, ms;
    bool operator==(const Fields&) const = default;
  };

 protected:
  void SetUp() override {
    StringTest::SetUp();
    registerUtilTimeClasses();
    makePool(270, {{1, ""},          {190, ":"},     {217, "Illegal month "}, {218, "GMT"}, {229, "UTC"},
                   {239, "(no date)"}, {240, "Jan"}, {241, "Feb"},  {242, "Mar"}, {243, "Apr"},
                   {244, "May"},     {245, "Jun"},   {246, "Jul"},  {247, "Aug"}, {248, "Sep"},
                   {249, "Oct"},     {250, "Nov"},   {251, "Dec"},  {252, "Sun"}, {253, "Mon"},
                   {254, "Tue"},     {255, "Wed"},   {256, "Thu"},  {257, "Fri"}, {258, "Sat"},
                   {259, "(no numeric date)"}});
    jint count = 0;
    // The roots are handed to the collector before getInstance creates the objects that the
    // statics refer to; otherwise a collection could free an object that is held by a static
    // alone.
    Object** const* roots = utilTimeStaticRoots(&count);
    app->m_objectManager->setStaticRoots(roots, count);
    cal = java_util_Calendar::getInstance();
    ASSERT_NE(cal, nullptr);
    log.clear();
  }
  void TearDown() override {
    // Takes the roots away before the statics are cleared and the base fixture is torn down. The
    // test on app covers a set-up that stopped before the object manager existed.
    if (app && app->m_objectManager) app->m_objectManager->setStaticRoots(nullptr, 0);
    clearUtilTimeStatics();
    StringTest::TearDown();
  }

  Fields fields() {
    return {cal->get(1), cal->get(2), cal->get(5), cal->get(7), cal->get(11), cal->get(12), cal->get(13),
            cal->get(14)};
  }
  // Stores seven fields and leaves the day of week (7), AM_PM (9) and the 12-hour value (10)
  // alone. Values go in unchecked, so tests also use it for dates that do not exist; the moment
  // comes from a later getTimeInMillis.
  void setDate(jint y, jint m0, jint d, jint h = 0, jint mi = 0, jint s = 0, jint ms = 0) {
    cal->set(1, y);
    cal->set(2, m0);
    cal->set(5, d);
    cal->set(11, h);
    cal->set(12, mi);
    cal->set(13, s);
    cal->set(14, ms);
  }
  static std::string text(const String* s) {
    std::u16string units = String::toUnits(s);
    // Narrows each UTF-16 unit to one char, which keeps the text intact for ASCII, all that the
    // expected strings contain.
    return std::string(units.begin(), units.end());
  }
  // A zone with a fixed raw offset in milliseconds. A null id is passed on as a null string, not
  // as an empty one.
  static java_util_TimeZoneImpl* zone(jint raw, const char* id) {
    auto* z = newObject<java_util_TimeZoneImpl>(java_util_TimeZoneImpl::kClassId);
    z->initWithOffset(raw, id ? str(id) : nullptr);
    return z;
  }
  // Raw -5 h, saving from the second Sunday of March 02:00 to the first
  // Sunday of November 02:00 wall time.
  static java_util_TimeZoneImpl* northernZone() {
    auto* z = newObject<java_util_TimeZoneImpl>(java_util_TimeZoneImpl::kClassId);
    // The rules read month from 0, week of the month, day of week and time of day: 2, 2, 1 is the
    // second Sunday of March and 10, 1, 1 the first Sunday of November. The last argument is the
    // saving, one hour.
    z->initWithRules(-5 * kHour, str("EST"), 2, 2, 1, 2 * kHour, 10, 1, 1, 2 * kHour, kHour);
    return z;
  }

  Rooted<java_util_Calendar> cal;  // a fixture member: rooted for the collector
};

// Lets the test library print Fields in failure messages and SCOPED_TRACE; the month appears as
// stored, from 0.
std::ostream& operator<<(std::ostream& os, const CalendarTest::Fields& f) {
  return os << f.year << "-" << f.month << "-" << f.day << " dow " << f.dow << " " << f.hour << ":" << f.minute
            << ":" << f.second << "." << f.ms;
}

}  // namespace

TEST_F(CalendarTest, EpochAndTheMillisecondBefore) {
  EXPECT_EQ(cal->getTimeZone(), java_util_TimeZone::getDefault());
  cal->setTimeInMillis(0);
  EXPECT_EQ(fields(), (Fields{1970, 0, 1, 5, 0, 0, 0, 0}));
  EXPECT_EQ(cal->get(9), 0);
  EXPECT_EQ(cal->get(10), 12);
  // One millisecond before the epoch must round down to the previous day. Division that truncates
  // toward zero would put -1 on day 0.
  cal->setTimeInMillis(-1);
  EXPECT_EQ(fields(), (Fields{1969, 11, 31, 4, 23, 59, 59, 999}));
  EXPECT_EQ(cal->get(9), 1);
  EXPECT_EQ(cal->get(10), 11);
  EXPECT_EQ(takePending(), -1);
}

TEST_F(CalendarTest, GregorianCutoverOf1582) {
  cal->setTimeInMillis(java_util_Calendar::kGregorianCutover);
  EXPECT_EQ(fields(), (Fields{1582, 9, 15, 6, 0, 0, 0, 0}));
  cal->setTimeInMillis(java_util_Calendar::kGregorianCutover - 1);
  EXPECT_EQ(fields(), (Fields{1582, 9, 4, 5, 23, 59, 59, 999}));
  // Back from the fields: 4 October (Julian) and 15 October (Gregorian)
  // are consecutive days.
  setDate(1582, 9, 4);
  EXPECT_EQ(cal->getTimeInMillis(), java_util_Calendar::kGregorianCutover - kDay);
  setDate(1582, 9, 15);
  EXPECT_EQ(cal->getTimeInMillis(), java_util_Calendar::kGregorianCutover);
  // A day in the gap is counted in the Julian calendar: 10 October Julian
  // is 20 October Gregorian.
  setDate(1582, 9, 10);
  // The Julian count gives day 2299166, five days after the cutover, so reading the fields back
  // uses the Gregorian calendar: 15 + 5 = 20 October. Its weekday is (2299166 + 1) % 7 + 1 = 4.
  EXPECT_EQ(cal->getTimeInMillis(), (jdnJulian(1582, 10, 10) - kEpochJdn) * kDay);
  EXPECT_EQ(cal->get(7), 4) << "a Wednesday";
  EXPECT_EQ(cal->get(5), 20);
  EXPECT_EQ(takePending(), -1);
}

TEST_F(CalendarTest, LeapDaysOfBothCalendars) {
  struct Case {
    jint year, month0, day;  // set as given
    jint wantMonth0, wantDay;
  };
  // The 31 December rows stand at the ends of leap years and common years, where cycle arithmetic
  // easily slips: the last day of a four-year cycle has index 1460, and 1460 / 365 gives 4
  // although the year index must stay 3.
  const Case cases[] = {
      {2000, 1, 29, 1, 29},  // the 400-year rule
      {1900, 1, 29, 2, 1},   // not a leap year: the day after 28 February is 1 March
      {2100, 1, 29, 2, 1},   {2024, 1, 29, 1, 29}, {2023, 1, 29, 2, 1},
      {1500, 1, 29, 1, 29},  // Julian: every fourth year
      {1300, 1, 29, 1, 29},  {1581, 1, 29, 2, 1},
      {2000, 11, 31, 11, 31}, {1996, 11, 31, 11, 31}, {2001, 11, 31, 11, 31}, {1600, 11, 31, 11, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month0 + 1 << "-" << c.day);
    setDate(c.year, c.month0, c.day, 12);
    jlong t = cal->getTimeInMillis();
    EXPECT_EQ(t, millisOf(c.year, c.month0 + 1, c.day, 12 * kHour));
    // Loads the computed time back so that the fields are derived from it. Without this step get
    // could hand back the day as it was set, such as 29 February 1900 instead of 1 March.
    cal->setTimeInMillis(t);
    EXPECT_EQ(cal->get(1), c.year);
    EXPECT_EQ(cal->get(2), c.wantMonth0);
    EXPECT_EQ(cal->get(5), c.wantDay);
  }
  EXPECT_EQ(takePending(), -1);
}

TEST_F(CalendarTest, FieldsAndTimeAgreeWithAnIndependentConversion) {
  // Every 11th day from about 100 BC to 2400, at a varying time of day.
  int checked = 0;
  // The step of 11 shares no factor with 7, so the sweep passes through all weekdays. It makes
  // 83273 rounds, and the count checked after the loop shows that it really ran.
  for (jlong jdn = 1684000; jdn < 2600000; jdn += 11) {
    // Spreads the times over the day in a repeatable way. The product reaches about 2 * 10^10, so
    // it needs 64 bits.
    jlong timeOfDay = (jdn * 7919 + jdn % 1000) % kDay;
    jlong millis = (jdn - kEpochJdn) * kDay + timeOfDay;
    Civil c = civilOf(jdn);
    cal->setTimeInMillis(millis);
    // The weekday comes straight from the day number: for the epoch, (2440588 + 1) % 7 + 1 = 5, a
    // Thursday.
    Fields want{jint(c.y), jint(c.m - 1), jint(c.d), jint((jdn + 1) % 7 + 1), jint(timeOfDay / kHour),
                jint(timeOfDay / 60000 % 60), jint(timeOfDay / 1000 % 60), jint(timeOfDay % 1000)};
    ASSERT_EQ(fields(), want) << "jdn " << jdn;
    setDate(want.year, want.month, want.day, want.hour, want.minute, want.second, want.ms);
    ASSERT_EQ(cal->getTimeInMillis(), millis) << "jdn " << jdn;
    ++checked;
  }
  EXPECT_GT(checked, 80000);
  EXPECT_EQ(takePending(), -1);
}

// Checks how hour (10) and AM_PM (9) combine when they arrive separately. Hour 3 with PM gives 15
// in either order, and 12 AM is hour 0 while 12 PM is hour 12. Setting the hour of day (11) in
// between drops the value that was waiting: after hour 7 and hour of day 2, a late PM leaves 2.
TEST_F(CalendarTest, TwelveHourClockAndPendingValues) {
  struct Step {
    jint field, value;
  };
  struct Case {
    std::vector<Step> steps;
    jint hourOfDay;
  };
  const Case cases[] = {
      {{{9, 0}, {10, 12}}, 0},   {{{9, 1}, {10, 12}}, 12}, {{{9, 1}, {10, 3}}, 15},
      {{{9, 0}, {10, 3}}, 3},    {{{10, 15}}, 12},         {{{10, 3}, {9, 1}}, 15},
      {{{10, 12}, {9, 0}}, 0},   {{{10, 12}, {9, 1}}, 12}, {{{9, 1}, {11, 5}, {10, 3}}, 3},
      {{{11, 30}}, 6},           {{{10, 7}, {11, 2}, {9, 1}}, 2},
  };
  for (const Case& c : cases) {
    cal->setTimeInMillis(0);
    // -1 means that no value is waiting. Both are reset here so that half a pair from the previous
    // case cannot join with this one.
    cal->m_pendingHour = cal->m_pendingAmPm = -1;
    for (const Step& s : c.steps) cal->set(s.field, s.value);
    EXPECT_EQ(cal->get(11), c.hourOfDay) << "case ending at " << c.hourOfDay;
  }
  const struct {
    jint hourOfDay, hour, ampm;
  } reads[] = {{0, 12, 0}, {1, 1, 0}, {11, 11, 0}, {12, 12, 1}, {13, 1, 1}, {23, 11, 1}};
  for (const auto& r : reads) {
    cal->set(11, r.hourOfDay);
    EXPECT_EQ(cal->get(10), r.hour) << r.hourOfDay;
    EXPECT_EQ(cal->get(9), r.ampm) << r.hourOfDay;
  }
  EXPECT_EQ(takePending(), -1);
}

TEST_F(CalendarTest, UnknownFieldNumbersRaise) {
  cal->setTimeInMillis(0);
  for (jint f : {0, 3, 4, 6, 8, 15, -1, 7}) {
    SCOPED_TRACE(f);
    // Puts both cached values into a known valid state, so that the checks below can tell that set
    // cleared them before it refused the field number.
    cal->m_isTimeSet = 1;
    cal->m_dayOfWeek = 5;
    cal->set(f, 3);
    EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
    EXPECT_FALSE(cal->m_isTimeSet) << "cleared even for a bad field";
    EXPECT_EQ(cal->m_dayOfWeek, 0);
    // The day of week can be read but not set, so the checks for a failing get do not apply to it.
    if (f == 7) continue;
    EXPECT_EQ(cal->get(f), 0);
    EXPECT_EQ(takePending(), kClass_java_lang_ArrayIndexOutOfBoundsException);
  }
}

TEST_F(CalendarTest, OutOfRangeValuesAreMaskedAndTheZoneRefusesThem) {
  cal->setTimeInMillis(0);
  // Values are cut to the width of their packed field: 32 in five bits leaves 0, 69 in six bits
  // leaves 5, and 1031 in ten bits leaves 7.
  cal->set(5, 32);
  EXPECT_EQ(cal->get(5), 0);
  cal->set(12, 64 + 5);
  EXPECT_EQ(cal->get(12), 5);
  cal->set(14, 1024 + 7);
  EXPECT_EQ(cal->get(14), 7);

  // Month 13 of 2001: the zone refuses it while the time is computed, and
  // the time is the local time read as UTC with the month counted as
  // February 2002.
  setDate(2001, 13, 10, 6);
  EXPECT_EQ(cal->get(2), 13);
  jlong t = cal->getTimeInMillis();
  java_lang_Throwable* e = getPendingException();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->classId(), kClass_java_lang_IllegalArgumentException);
  EXPECT_EQ(text(e->getMessage()), "Illegal month 13");
  clearPendingException();
  EXPECT_EQ(t, millisOf(2002, 2, 10, 6 * kHour));
  setDate(2001, 12, 10);
  EXPECT_EQ(cal->getTimeInMillis(), millisOf(2002, 1, 10));
  // Clears whatever the month 12 computation left pending, as this second case checks just the
  // returned time.
  clearPendingException();
}

TEST_F(CalendarTest, NegativeHourDoesNotSurviveARecomputation) {
  cal->setTimeInMillis(millisOf(2010, 6, 1, 12 * kHour));
  cal->set(11, -1);
  EXPECT_EQ(cal->get(11), -1) << "as stored";
  // The time reads the hour from its five bits (31); once the fields are
  // computed from that time every field is in range again.
  jlong t = cal->getTimeInMillis();
  // -1 in five bits is 31. Midnight of Tuesday 1 June 2010 plus 31 hours is 07:00 on Wednesday 2
  // June, so the weekday, hour and day checked below all follow from the carry.
  EXPECT_EQ(t, millisOf(2010, 6, 1, 31 * jlong(kHour)));
  EXPECT_EQ(cal->get(7), 4);
  EXPECT_EQ(cal->get(11), 7);
  EXPECT_EQ(cal->get(5), 2);
  EXPECT_EQ(takePending(), -1);
}

TEST_F(CalendarTest, EveryDateSharesTheOneCalendar) {
  EXPECT_EQ(java_util_Calendar::getInstance(), cal);
  auto* first = newObject<java_util_Date>(java_util_Date::kClassId);
  first->initWithTime(1000);
  auto* second = newObject<java_util_Date>(java_util_Date::kClassId);
  second->initWithTime(2000);
  EXPECT_EQ(first->m_calendar, cal);
  // Creating the second Date moved the shared calendar to 2000, and getTime reads the calendar.
  // m_millis still holds the value the Date was created with.
  EXPECT_EQ(first->getTime(), 2000) << "both refer to the shared calendar";
  EXPECT_EQ(first->m_millis, 1000);
  EXPECT_TRUE(first->equals(second));
  EXPECT_FALSE(first->equals(nullptr));
  EXPECT_FALSE(first->equals(cal));
  first->setTime(jlong(0x123456789ABCLL));
  EXPECT_EQ(second->getTime(), jlong(0x123456789ABCLL));
  // The hash is the high 32 bits of the time XORed with the low 32 bits: 0x1234 and 0x56789ABC for
  // this value.
  EXPECT_EQ(first->hashCode(), jint(0x1234 ^ 0x56789ABC));
  EXPECT_EQ(first->m_millis, jlong(0x123456789ABCLL));

  java_util_Date* cached = cal->getTime();
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->getTime(), jlong(0x123456789ABCLL));
  cal->setTimeInMillis(5);
  EXPECT_EQ(cal->getTime(), cached) << "the same Date on every call";
  // getTime refreshes the cached Date's own m_millis from the calendar before it returns the
  // object.
  EXPECT_EQ(cached->m_millis, 5);
  // The second Date was created with 2000, but its time is read through the shared calendar, which
  // now stands at 5, so the calendar is set to its own time.
  cal->setTime(second);
  EXPECT_EQ(cal->getTimeInMillis(), 5);

  // A Date without a calendar keeps its own time.
  auto* loose = newObject<java_util_Date>(java_util_Date::kClassId);
  loose->m_millis = 77;
  EXPECT_EQ(loose->getTime(), 77);
  loose->setTime(78);
  EXPECT_EQ(loose->getTime(), 78);
  EXPECT_EQ(cal->getTimeInMillis(), 5);

  // Date() takes the tick count, not the wall clock.
  jlong before = java_lang_System::currentTimeMillis();
  auto* now = newObject<java_util_Date>(java_util_Date::kClassId);
  now->init();
  jlong after = java_lang_System::currentTimeMillis();
  EXPECT_GE(now->m_millis, before);
  EXPECT_LE(now->m_millis, after);
  EXPECT_EQ(takePending(), -1);
}

TEST_F(CalendarTest, FreshCalendarReadsTheWallClock) {
  // The clock runs on during the test, so the new calendar is bracketed between two readings
  // instead of being compared with one.
  jlong before = currentWallClockMillis();
  auto* fresh = newObject<java_util_Calendar>(java_util_Calendar::kClassId);
  fresh->init();
  jlong after = currentWallClockMillis();
  EXPECT_GE(fresh->getTimeInMillis(), before);
  EXPECT_LE(fresh->getTimeInMillis(), after);
  EXPECT_EQ(fresh->m_pendingHour, -1);
  EXPECT_EQ(fresh->m_pendingAmPm, -1);

  cal->setTimeInMillis(fresh->getTimeInMillis());
  EXPECT_TRUE(cal->equals(fresh));
  EXPECT_FALSE(cal->before(fresh));
  cal->setTimeInMillis(fresh->getTimeInMillis() - 1);
  EXPECT_FALSE(cal->equals(fresh));
  EXPECT_TRUE(cal->before(fresh));
  EXPECT_TRUE(fresh->after(cal));
  EXPECT_FALSE(cal->after(fresh));
  EXPECT_FALSE(cal->before(str("not a calendar")));
  // Same moment, different zone objects: zones compare by identity.
  cal->setTimeInMillis(fresh->getTimeInMillis());
  fresh->setTimeZone(zone(0, "UTC"));
  EXPECT_FALSE(cal->equals(fresh));
}

TEST_F(CalendarTest, DateTexts) {
  cal->setTimeInMillis(0);
  auto* date = cal->getTime();
  EXPECT_EQ(text(date->toString()), "Thu Jan 01 00:00:00 1970") << "a null identifier adds nothing";

  // The result is not needed: the call changes the zone of the one shared instance, which cal and
  // date already refer to.
  java_util_Calendar::getInstanceWithZone(zone(0, "UTC"));
  setDate(2009, 2, 5, 7, 3, 9);
  EXPECT_EQ(text(date->toString()), "Thu Mar 05 07:03:09 UTC 2009");
  setDate(7, 0, 1);
  // The first 20 characters hold weekday, month, day and time, so the comparison starts at the
  // zone. A year below 1000 is padded to four digits, while -7 below is written without padding.
  EXPECT_EQ(text(java_util_Calendar::toDateString(cal)).substr(20), "UTC 0007");
  setDate(-7, 0, 1);
  std::string bc = text(java_util_Calendar::toDateString(cal));
  EXPECT_EQ(bc.substr(bc.size() - 3), " -7");
  EXPECT_EQ(text(java_util_Calendar::toDateString(nullptr)), "(no date)");

  java_util_Calendar::getInstanceWithZone(zone(90 * 60000, "X"));
  cal->setTimeInMillis(0);
  // An offset of 90 minutes moves the epoch to 01:30 and is written as hours and minutes, +0130.
  // The negative offset further down lands at 22:30 on the day before.
  EXPECT_EQ(text(java_util_Calendar::toNumericString(cal)), "1970 01 01 01 30 00 +0130");
  java_util_Calendar::getInstanceWithZone(zone(-90 * 60000, ""));
  cal->setTimeInMillis(0);
  EXPECT_EQ(text(java_util_Calendar::toNumericString(cal)), "1969 12 31 22 30 00 -0130");
  EXPECT_EQ(text(java_util_Calendar::toDateString(cal)), "Wed Dec 31 22:30:00 1969") << "an empty identifier";
  setDate(42, 0, 1);
  EXPECT_EQ(text(java_util_Calendar::toNumericString(cal)).substr(0, 5), "0042 ");
  EXPECT_EQ(text(java_util_Calendar::toNumericString(nullptr)), "(no numeric date)");

  // A month the zone refuses: the text is not made, the exception stays.
  setDate(2009, 14, 5);
  EXPECT_EQ(date->toString(), nullptr);
  EXPECT_EQ(takePending(), kClass_java_lang_IllegalArgumentException);
}

TEST_F(CalendarTest, DaylightSavingShiftsTheFieldsAndBack) {
  java_util_Calendar::getInstanceWithZone(northernZone());
  struct Case {
    jlong utc;
    Fields local;
    jint dst;
  };
  const Case cases[] = {
      {millisOf(2024, 1, 15, 17 * jlong(kHour)), {2024, 0, 15, 2, 12, 0, 0, 0}, 0},
      {millisOf(2024, 7, 4, 16 * jlong(kHour)), {2024, 6, 4, 5, 12, 0, 0, 0}, kHour},
      // 06:59:59.999 UTC on 10 March is 01:59:59.999 standard time; one
      // millisecond later the clock jumps to 03:00.
      {millisOf(2024, 3, 10, 7 * jlong(kHour)) - 1, {2024, 2, 10, 1, 1, 59, 59, 999}, 0},
      {millisOf(2024, 3, 10, 7 * jlong(kHour)), {2024, 2, 10, 1, 3, 0, 0, 0}, kHour},
      // 23:30 standard time in summer is 00:30 of the next day.
      {millisOf(2024, 7, 5, 4 * jlong(kHour) + 30 * 60000), {2024, 6, 5, 6, 0, 30, 0, 0}, kHour},
      {millisOf(2024, 11, 3, 6 * jlong(kHour)) - 1, {2024, 10, 3, 1, 1, 59, 59, 999}, kHour},
      {millisOf(2024, 11, 3, 6 * jlong(kHour)), {2024, 10, 3, 1, 1, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local);
    cal->setTimeInMillis(c.utc);
    EXPECT_EQ(fields(), c.local);
    EXPECT_EQ(cal->m_dstOffset, c.dst);
    EXPECT_TRUE(cal->m_dstValid);
    // The total is the raw offset plus the saving: -5 hours in winter and -4 hours in summer.
    EXPECT_EQ(cal->getTotalOffset(), -5 * kHour + c.dst);
  }
  // Wall-clock fields back to the moment, away from the repeated hour.
  for (const Case& c : cases) {
    // Both November cases lie between 01:00 and 02:00, an hour the clock shows twice that day. The
    // fields cannot tell the two apart, so no single moment can be expected from them.
    if (c.local.month == 10) continue;
    SCOPED_TRACE(c.local);
    setDate(c.local.year, c.local.month, c.local.day, c.local.hour, c.local.minute, c.local.second, c.local.ms);
    EXPECT_EQ(cal->getTimeInMillis(), c.utc);
  }
  EXPECT_EQ(takePending(), -1);
}

// Puts the largest time under a positive offset and the smallest under a negative one, where
// adding the offset would leave the 64-bit range. The get(7) calls force the field computation,
// and their results are ignored because what matters is that the calls return.
TEST_F(CalendarTest, ExtremeMomentsSaturateWithoutFailing) {
  java_util_Calendar::getInstanceWithZone(zone(14 * kHour, "E"));
  cal->setTimeInMillis(INT64_MAX);
  EXPECT_EQ(cal->m_time, INT64_MAX);
  cal->get(7);
  java_util_Calendar::getInstanceWithZone(zone(-12 * kHour, "W"));
  cal->setTimeInMillis(INT64_MIN);
  cal->get(7);
  cal->getTimeInMillis();
  // Setting a field makes the next getTimeInMillis compute the time from the extreme fields, so
  // the opposite direction is exercised too.
  cal->set(14, 0);
  cal->getTimeInMillis();
  // Whatever the extreme fields hold, the calendar keeps working.
  clearPendingException();
  cal->setTimeInMillis(0);
  // The zone of -12 hours is still in force, so the epoch reads as noon on Wednesday 31 December
  // 1969.
  EXPECT_EQ(fields(), (Fields{1969, 11, 31, 4, 12, 0, 0, 0}));
}

TEST_F(CalendarTest, StaticsSurviveACollection) {
  cal->setTimeInMillis(0);
  // Making the text first brings the name tables and the cached Date into existence, so that the
  // collection below has them to keep.
  EXPECT_NE(text(cal->getTime()->toString()), "");
  app->m_objectManager->gc(4);
  auto* om = app->m_objectManager;
  EXPECT_TRUE(om->isRegistered(java_util_Calendar::s_instance));
  EXPECT_TRUE(om->isRegistered(java_util_Calendar::s_daysBeforeMonth));
  EXPECT_TRUE(om->isRegistered(java_util_Calendar::s_dayNames));
  EXPECT_TRUE(om->isRegistered(java_util_TimeZone::s_defaultZone));
  EXPECT_TRUE(om->isRegistered(cal->m_cachedDate));
  setDate(2009, 2, 5, 7, 3, 9);
  EXPECT_EQ(text(cal->getTime()->toString()), "Thu Mar 05 07:03:09 2009");
}

// Covers the variant that keeps its fields in an int array with a parallel array of set flags. The
// test writes both arrays directly and calls computeFields and computeTime itself, so each step
// depends on the values the previous one left.
TEST_F(CalendarTest, UnpackedCalendarMirrorsTheAlgorithms) {
  auto* impl = newObject<java_util_CalendarImpl>(java_util_CalendarImpl::kClassId);
  impl->init();
  ASSERT_NE(impl->m_fields, nullptr);
  ASSERT_NE(impl->m_isSet, nullptr);
  EXPECT_EQ(getClassDescriptor(java_util_CalendarImpl::kClassId)->m_referenceCount, 4);
  // Fetches the array again on each call, so it sees what the latest computation stored.
  auto f = [impl](jint i) { return impl->m_fields->elements()[i]; };

  impl->m_time = millisOf(2009, 3, 5, 19 * jlong(kHour) + 3 * 60000 + 9000 + 42);
  impl->computeFields();
  EXPECT_EQ(f(1), 2009);
  EXPECT_EQ(f(2), 2);
  EXPECT_EQ(f(5), 5);
  EXPECT_EQ(f(7), 5);
  EXPECT_EQ(f(11), 19);
  EXPECT_EQ(f(10), 7) << "0-11";
  EXPECT_EQ(f(9), 1);
  EXPECT_EQ(f(12), 3);
  EXPECT_EQ(f(13), 9);
  EXPECT_EQ(f(14), 42);

  // Year 0 (1 BC) is stored as 1 - year.
  impl->m_time = millisOf(0, 6, 1);
  impl->computeFields();
  EXPECT_EQ(f(1), 1);

  // An hour with AM_PM set resolves into the hour of day.
  impl->m_time = 0;
  impl->computeFields();
  impl->m_fields->elements()[10] = 3;
  impl->m_fields->elements()[9] = 1;
  impl->m_isSet->elements()[10] = 1;
  impl->computeTime();
  EXPECT_EQ(impl->m_time, 15 * jlong(kHour));
  // Hour 14 is beyond the 12-hour range but still gives 14:00 with PM in force, and computeTime
  // stores it back as 2, since 2 + 12 = 14. The flag is raised again before the call so that the
  // new hour counts as set.
  impl->m_fields->elements()[10] = 14;
  impl->m_isSet->elements()[10] = 1;
  impl->computeTime();
  EXPECT_EQ(impl->m_time, 14 * jlong(kHour));
  EXPECT_EQ(f(10), 2);
  // An hour of day of 30 wraps to 6 on the same day, 30 - 24, and does not carry into the next day
  // as hour 31 did in the packed calendar. AM_PM then follows the new hour and becomes 0.
  impl->m_fields->elements()[11] = 30;
  impl->m_isSet->elements()[11] = 1;
  impl->computeTime();
  EXPECT_EQ(impl->m_time, 6 * jlong(kHour));
  EXPECT_EQ(f(9), 0);
  EXPECT_EQ(takePending(), -1);
}
