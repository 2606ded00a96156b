// Time zones: the lazily made statics, argument checks, rule decoding and
// the daylight-saving offsets around the rules' boundaries.
#include <gtest/gtest.h>

#include <string>

#include "classlib/timer.h"
#include "classlib/timezone.h"
#include "string_fixture.h"

namespace {

constexpr jint kHour = 3600000;

class TimeZoneTest : public StringTest {
 protected:
  void SetUp() override {
    StringTest::SetUp();
    registerUtilTimeClasses();
    makePool(270, {{1, ""},
                   {190, ":"},
                   {216, "Illegal DST savings"},
                   {217, "Illegal month "},
                   {218, "GMT"},
                   {219, "Illegal start month "},
                   {220, "Illegal start time "},
                   {221, "Illegal start day of week "},
                   {222, "Illegal start day of week in month "},
                   {223, "Illegal start day "},
                   {224, "Illegal end month "},
                   {225, "Illegal end time "},
                   {226, "Illegal end day of week "},
                   {227, "Illegal end day of week in month "},
                   {228, "Illegal end day "},
                   {229, "UTC"}});
    jint count = 0;
    Object** const* roots = utilTimeStaticRoots(&count);
    app->m_objectManager->setStaticRoots(roots, count);
  }
  void TearDown() override {
    if (app && app->m_objectManager) app->m_objectManager->setStaticRoots(nullptr, 0);
    clearUtilTimeStatics();
    StringTest::TearDown();
  }

  // The pending exception as "class id: message" (cleared); "" when none.
  static std::string raised() {
    java_lang_Throwable* e = getPendingException();
    if (!e) return "";
    clearPendingException();
    std::u16string m = String::toUnits(e->getMessage());
    return std::to_string(e->classId()) + ": " + std::string(m.begin(), m.end());
  }
  static std::string iae(const std::string& message) {
    return std::to_string(kClass_java_lang_IllegalArgumentException) + ": " + message;
  }

  static java_util_TimeZoneImpl* ruled(jint raw, jint startMonth, jint startDay, jint startDow, jint startTime,
                                       jint endMonth, jint endDay, jint endDow, jint endTime,
                                       jint savings = kHour) {
    auto* z = newObject<java_util_TimeZoneImpl>(java_util_TimeZoneImpl::kClassId);
    z->initWithRules(raw, str("Test"), startMonth, startDay, startDow, startTime, endMonth, endDay, endDow,
                     endTime, savings);
    return z;
  }
};

}  // namespace

TEST_F(TimeZoneTest, StaticsAreMadeOnFirstUseAndKept) {
  EXPECT_EQ(java_util_TimeZoneImpl::s_monthLength, nullptr);
  java_util_TimeZone* def = java_util_TimeZone::getDefault();
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->getID(), nullptr);
  EXPECT_EQ(def->getRawOffset(), 0);
  EXPECT_FALSE(def->useDaylightTime());
  EXPECT_EQ(java_util_TimeZone::getDefault(), def);

  auto* lengths = static_cast<ByteArray*>(java_util_TimeZoneImpl::s_monthLength);
  ASSERT_NE(lengths, nullptr);
  EXPECT_EQ(contents(lengths), (std::vector<uint8_t>{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}));
  EXPECT_EQ(static_cast<java_util_TimeZoneImpl*>(def)->m_monthLength, lengths) << "the shared table";

  app->m_objectManager->gc(4);
  ObjectArray* ids = java_util_TimeZone::getAvailableIDs();
  ASSERT_NE(ids, nullptr);
  ASSERT_EQ(ids->m_length, 2);
  EXPECT_EQ(ids->get(0), poolString(218));
  EXPECT_EQ(ids->get(1), poolString(229));
  EXPECT_EQ(java_util_TimeZone::getAvailableIDs(), ids) << "the same array object every time";
  auto* zones = static_cast<ObjectArray*>(java_util_TimeZoneImpl::s_zones);
  for (jint i = 0; i < 2; ++i) {
    auto* z = static_cast<java_util_TimeZoneImpl*>(zones->get(i));
    EXPECT_EQ(z->getRawOffset(), 0);
    EXPECT_FALSE(z->useDaylightTime());
    EXPECT_EQ(z->m_dstSavings, kHour);
  }
  EXPECT_EQ(raised(), "");
}

TEST_F(TimeZoneTest, OffsetArgumentsAreChecked) {
  java_util_TimeZone* z = java_util_TimeZone::getDefault();
  EXPECT_EQ(z->getOffset(1, 2001, 12, 1, 1, 0), 0);
  EXPECT_EQ(raised(), iae("Illegal month 12"));
  EXPECT_EQ(z->getOffset(1, 2001, -1, 1, 1, 0), 0);
  EXPECT_EQ(raised(), iae("Illegal month -1"));

  auto* impl = static_cast<java_util_TimeZoneImpl*>(z);
  const std::string messageless = iae("");
  struct Case {
    jint era, month, day, dow, millis, length;
    bool ok;
  };
  const Case cases[] = {
      {1, 1, 29, 1, 0, 29, true},  // 29 February in any year: the table holds 29
      {1, 0, 31, 7, 86399999, 31, true}, {0, 0, 1, 1, 0, 31, true},
      {1, 0, 1, 1, 86400000, 31, false}, {1, 0, 1, 1, -1, 31, false},
      {1, 0, 1, 1, 0, 27, false},        {1, 0, 1, 1, 0, 32, false},
      {1, 0, 1, 0, 0, 31, false},        {1, 0, 1, 8, 0, 31, false},
      {2, 0, 1, 1, 0, 31, false},        {-1, 0, 1, 1, 0, 31, false},
      {1, 0, 0, 1, 0, 31, false},        {1, 1, 30, 1, 0, 29, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.era << " " << c.month << " " << c.day << " " << c.dow << " " << c.millis
                                    << " " << c.length);
    impl->getOffsetWithMonthLength(c.era, 2001, c.month, c.day, c.dow, c.millis, c.length);
    EXPECT_EQ(raised(), c.ok ? "" : messageless);
  }
  EXPECT_EQ(z->getOffset(1, 1900, 1, 29, 5, 0), 0);
  EXPECT_EQ(raised(), "") << "February 29 passes the check in a common year too";
}

TEST_F(TimeZoneTest, RulesDecodeIntoModes) {
  struct Case {
    jint day, dow;
    jint mode, decodedDay, decodedDow;
  };
  const Case cases[] = {
      {8, -1, 3, 8, 1},   // the first Sunday on or after the 8th
      {-8, -1, 4, 8, 1},  // the last Sunday on or before the 8th
      {-1, 1, 2, -1, 1},  // the last Sunday of the month
      {2, 7, 2, 2, 7},    // the second Saturday
      {15, 0, 1, 15, 0},  // exactly the 15th
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.day << " " << c.dow);
    java_util_TimeZoneImpl* z = ruled(0, 2, c.day, c.dow, 0, 9, c.day, c.dow, 0);
    EXPECT_EQ(raised(), "");
    EXPECT_TRUE(z->useDaylightTime());
    EXPECT_EQ(z->m_startMode, c.mode);
    EXPECT_EQ(z->m_startDay, c.decodedDay);
    EXPECT_EQ(z->m_startDayOfWeek, c.decodedDow);
    EXPECT_EQ(z->m_endMode, c.mode);
    EXPECT_EQ(z->m_endDay, c.decodedDay);
    EXPECT_EQ(z->m_endDayOfWeek, c.decodedDow);
  }
  // A zero day leaves a rule undecoded and the zone without saving.
  java_util_TimeZoneImpl* off = ruled(0, 2, 0, 1, 0, 9, 5, 1, 0);
  EXPECT_EQ(raised(), "");
  EXPECT_FALSE(off->useDaylightTime());
  EXPECT_EQ(off->m_startMode, 0);
}

TEST_F(TimeZoneTest, BadRulesRaiseWithTheOffendingValue) {
  struct Case {
    jint month, day, dow, time;
    const char* start;
    const char* end;
  };
  const Case cases[] = {
      {12, 1, 1, 0, "Illegal start month 12", "Illegal end month 12"},
      {-1, 1, 1, 0, "Illegal start month -1", "Illegal end month -1"},
      {0, 1, 1, 86400001, "Illegal start time 86400001", "Illegal end time 86400001"},
      {0, 1, 1, -1, "Illegal start time -1", "Illegal end time -1"},
      {0, 1, 8, 0, "Illegal start day of week 8", "Illegal end day of week 8"},
      {0, 1, -9, 0, "Illegal start day of week 9", "Illegal end day of week 9"},
      {0, 6, 1, 0, "Illegal start day of week in month 6", "Illegal end day of week in month 6"},
      {0, -6, 1, 0, "Illegal start day of week in month -6", "Illegal end day of week in month -6"},
      {1, 30, 0, 0, "Illegal start day 30", "Illegal end day 30"},
      {3, 31, -2, 0, "Illegal start day 31", "Illegal end day 31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    ruled(0, c.month, c.day, c.dow, c.time, 6, 1, 1, 0);
    EXPECT_EQ(raised(), iae(c.start));
    ruled(0, 2, 1, 1, 0, c.month, c.day, c.dow, c.time);
    EXPECT_EQ(raised(), iae(c.end));
  }
  // The end of a day passes; both rules are decoded before the savings are
  // refused, and the exception raised last stays pending.
  java_util_TimeZoneImpl* z = ruled(0, 2, 1, 1, 86400000, 9, 1, 1, 86400000, 0);
  EXPECT_EQ(raised(), iae("Illegal DST savings"));
  EXPECT_EQ(z->m_startMode, 2);
  EXPECT_EQ(z->m_endMode, 2);
  ruled(0, 12, 1, 1, 0, 13, 1, 1, 0);
  EXPECT_EQ(raised(), iae("Illegal end month 13"));
}

TEST_F(TimeZoneTest, NorthernOffsetsAcrossBothBoundaries) {
  // Raw -5 h; from the second Sunday of March at 02:00 standard time to
  // the first Sunday of November at 02:00 wall time. In 2024 these are
  // 10 March (a Sunday) and 3 November (a Sunday).
  const jint raw = -5 * kHour;
  java_util_TimeZoneImpl* z = ruled(raw, 2, 2, 1, 2 * kHour, 10, 1, 1, 2 * kHour);
  ASSERT_EQ(raised(), "");
  struct Case {
    jint month, day, dow, millis;
    bool daylight;
  };
  const Case cases[] = {
      {0, 15, 2, 12 * kHour, false},       {2, 9, 7, 12 * kHour, false},
      {2, 10, 1, 2 * kHour - 1, false},    {2, 10, 1, 2 * kHour, true},
      {2, 3, 1, 12 * kHour, false},        // the first Sunday is not the rule's day
      {5, 21, 6, 0, true},                 {10, 2, 7, 23 * kHour, true},
      {10, 3, 1, 1 * kHour - 1, true},     // 01:59:59.999 wall time
      {10, 3, 1, 1 * kHour, false},        // 02:00 wall time: the saving ends
      {11, 24, 3, 12 * kHour, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.month << "-" << c.day << " " << c.millis);
    EXPECT_EQ(z->getOffset(1, 2024, c.month, c.day, c.dow, c.millis), c.daylight ? raw + kHour : raw);
    EXPECT_EQ(raised(), "");
  }
  // Era 0, a year before the rules' first year, or no rules: raw offset.
  EXPECT_EQ(z->getOffset(0, 2024, 5, 21, 6, 0), raw);
  EXPECT_EQ(z->getOffset(1, -3, 5, 21, 6, 0), raw);
  EXPECT_EQ(java_util_TimeZone::getDefault()->getOffset(1, 2024, 5, 21, 6, 0), 0);
}

TEST_F(TimeZoneTest, EndRuleComparedPastMidnightInWallTime) {
  // Saving ends on the third Sunday of June at 00:30 wall time. Saturday
  // 14 June at 23:30 standard time is 00:30 on Sunday the 15th.
  java_util_TimeZoneImpl* z = ruled(0, 2, 1, 0, 0, 5, 3, 1, 30 * 60000);
  ASSERT_EQ(raised(), "");
  EXPECT_EQ(z->getOffset(1, 2025, 5, 14, 7, 23 * kHour + 30 * 60000 - 1), kHour);
  EXPECT_EQ(z->getOffset(1, 2025, 5, 14, 7, 23 * kHour + 30 * 60000), 0);
  EXPECT_EQ(z->getOffset(1, 2025, 5, 15, 1, 0), 0) << "00:00 standard is 01:00 wall, past the end";
  // Without the weekday advanced with the day, the 15th would not be the
  // third Sunday and the saving would go on.
  EXPECT_EQ(z->getOffset(1, 2025, 5, 14, 7, 23 * kHour + 45 * 60000), 0);
  EXPECT_EQ(raised(), "");
}

TEST_F(TimeZoneTest, SouthernRulesWrapOverTheNewYear) {
  // From the first Sunday of October to the first Sunday of March.
  java_util_TimeZoneImpl* z = ruled(10 * kHour, 9, 1, 1, 2 * kHour, 2, 1, 1, 3 * kHour);
  ASSERT_EQ(raised(), "");
  EXPECT_EQ(z->getOffset(1, 2024, 0, 15, 2, 0), 11 * kHour);
  EXPECT_EQ(z->getOffset(1, 2024, 10, 20, 4, 0), 11 * kHour);
  EXPECT_EQ(z->getOffset(1, 2024, 5, 12, 4, 0), 10 * kHour);
  EXPECT_EQ(z->getOffset(1, 2024, 9, 6, 1, 2 * kHour - 1), 10 * kHour);
  EXPECT_EQ(z->getOffset(1, 2024, 9, 6, 1, 2 * kHour), 11 * kHour);
  EXPECT_EQ(raised(), "");
}

TEST_F(TimeZoneTest, CustomIdentifierFromTheRawOffset) {
  struct Case {
    jint raw;
    const char* id;
  };
  const Case cases[] = {{0, "GMT+00:00"},
                        {5 * kHour + 30 * 60000, "GMT+05:30"},
                        {-90 * 60000, "GMT-01:30"},
                        {-12 * kHour - 59999, "GMT-12:00"},
                        {14 * kHour, "GMT+14:00"}};
  for (const Case& c : cases) {
    auto* z = newObject<java_util_TimeZoneImpl>(java_util_TimeZoneImpl::kClassId);
    z->initWithOffset(c.raw, str("X"));
    EXPECT_EQ(u(z->getID()), a("X"));
    z->m_customId = 1;
    EXPECT_EQ(u(z->getID()), a(c.id));
  }
}
