// java_util_Calendar (class id 53), java_util_CalendarImpl (54) and
// java_util_Date (55).
//
// A Calendar converts between a moment (ms since 1970-01-01 00:00 UTC) and
// the local fields of its zone. Dates from 1582-10-15 on are Gregorian,
// earlier ones Julian. The fields are packed into two words:
//   m_timeFields: bits 0-9 millisecond, 10-15 second, 16-21 minute,
//                 22-31 hour of day (0-23; a negative hour given to set
//                 fills bits 27-31 as well)
//   m_dateFields: bits 0-4 day of month, 5-8 month (0-based; set can store
//                 12-15), 9-31 year (signed)
//
// getInstance returns one shared calendar, made on first use and kept for
// the life of the program, and every Date refers to it: constructing a
// Date or setting its time changes what every other Date and every holder
// of the shared calendar sees.
//
// The shared calendar is used from any thread: every operation of these
// classes runs under utilTimeLock (classlib/timezone.h), so each one is
// whole with respect to the others.
#pragma once
#include "classlib/timezone.h"
#include "runtime/object.h"
#include "runtime/types.h"

class BoolArray;
class IntArray;
class ObjectArray;
class String;
class StringBuffer;
class java_util_Date;

class java_util_Calendar : public Object {
 public:
  static constexpr jint kClassId = kClass_java_util_Calendar;

  // Field numbers of get and set.
  static constexpr jint YEAR = 1;
  static constexpr jint MONTH = 2;
  static constexpr jint DAY_OF_MONTH = 5;
  static constexpr jint DAY_OF_WEEK = 7;
  static constexpr jint AM_PM = 9;
  static constexpr jint HOUR = 10;
  static constexpr jint HOUR_OF_DAY = 11;
  static constexpr jint MINUTE = 12;
  static constexpr jint SECOND = 13;
  static constexpr jint MILLISECOND = 14;

  static constexpr jint kDayMillis = 86400000;
  // 1582-10-15 00:00 UTC, the first Gregorian day.
  static constexpr jlong kGregorianCutover = -12219292800000LL;
  // The Julian day of 1970-01-01.
  static constexpr jlong kEpochJulianDay = 2440588;

  // Slot 1: the same object, or a Calendar at the same moment whose zone
  // accepts this one's.
  jboolean equals(Object* other) override;
  // Slot 6: the date fields and day of week from local milliseconds.
  virtual void computeDateFields(jlong local);
  // Slot 7: the Julian day of the stored date fields.
  virtual jlong computeJulianDay(jboolean isGregorian, jint year);

  jint m_timeFields;
  jint m_dateFields;
  jint m_dayOfWeek;
  jint m_dstOffset;
  jboolean m_dstValid;
  jlong m_time;
  jboolean m_isTimeSet;
  java_util_TimeZone* m_zone;
  java_util_Date* m_cachedDate;
  jint m_pendingHour;
  jint m_pendingAmPm;

  // Int arrays of 12: days before each month, in a common and a leap year.
  static Object* s_daysBeforeMonth;
  static Object* s_daysBeforeMonthLeap;
  // The shared calendar.
  static Object* s_instance;
  // String arrays: pool strings 240-251 (months), 252-258 (Sunday first).
  static Object* s_monthNames;
  static Object* s_dayNames;

  static Object* initHeader(void* block);
  // The constructor body: default zone, the wall clock, the fields.
  void init();

  static java_util_Calendar* getInstance();
  // The shared calendar with its zone replaced and its fields recomputed.
  static java_util_Calendar* getInstanceWithZone(java_util_TimeZone* zone);

  jlong getTimeInMillis();
  void setTimeInMillis(jlong millis);
  // The cached Date (the same object on every call), set to the time.
  java_util_Date* getTime();
  void setTime(java_util_Date* date);
  // A field number other than 1, 2, 5, 7 (get only) and 9-14 raises
  // java_lang_ArrayIndexOutOfBoundsException; get gives 0 then.
  jint get(jint field);
  void set(jint field, jint value);
  void setTimeZone(java_util_TimeZone* zone);
  java_util_TimeZone* getTimeZone() const { return m_zone; }
  jboolean before(Object* when);
  jboolean after(Object* when);
  // The total zone offset of the current moment; keeps its daylight part.
  jint getTotalOffset();

  // "Day Mon dd hh:mm:ss [zone ]yyyy"; pool string 239 for a null calendar.
  static String* toDateString(java_util_Calendar* cal);
  // "yyyy MM dd hh mm ss +hhmm"; pool string 259 for a null calendar.
  static String* toNumericString(java_util_Calendar* cal);

  // Fields from m_time (with the zone's offset).
  void computeFields();
  // m_time from the fields (the fields are not rewritten).
  void computeTime();

  // Arithmetic helpers, defined for negative values.
  static jint floorDivide(jint n, jint d);
  static jlong floorDivideLong(jlong n, jlong d);
  static jint floorDivideWithRemainder(jint n, jint d, jint* r);
  static jint floorDivideLongWithRemainder(jlong n, jint d, jint* r);
  static jint julianDayToDayOfWeek(jlong julianDay);
  static jlong julianDayToMillis(jlong julianDay);
  static jlong millisToJulianDay(jlong millis);
  static StringBuffer* appendFourDigits(StringBuffer* sb, jint v);
  static StringBuffer* appendTwoDigits(StringBuffer* sb, jint v);

  static void clearStatics();

 protected:
  // Steps 1-5 of the constructor body (everything but the fields).
  void initState();
  // computeTime when the time is stale, then the time counts as set.
  void computeTimeIfNeeded();
  // Makes the day tables when they are missing (they stay null when the
  // heap is exhausted; lookups through them then log and give 0).
  static void makeDayTables();
  // The date of local ms: Gregorian from the cutover on, Julian before.
  struct LocalDate {
    jint year;
    jint month;
    jint day;
    jint dayOfWeek;
  };
  static LocalDate dateOfLocalMillis(jlong local, Object* table, Object* leapTable);
  // The Julian day of a date; a month outside 0..11 moves into the years
  // around.
  static jlong julianDayOf(jboolean isGregorian, jint year, jint month, jint day, Object* table,
                           Object* leapTable);
};

// The same algorithms over an unpacked field array. Nothing in the system
// creates one; its members mirror the Calendar's.
class java_util_CalendarImpl : public java_util_Calendar {
 public:
  static constexpr jint kClassId = kClass_java_util_CalendarImpl;

  void computeDateFields(jlong local) override;
  jlong computeJulianDay(jboolean isGregorian, jint year) override;

  IntArray* m_fields;  // 16 values by field number
  BoolArray* m_isSet;  // 16 flags by field number

  // Its own two day tables (the same values as the Calendar's).
  static Object* s_daysBeforeMonth;
  static Object* s_daysBeforeMonthLeap;

  // The Calendar's state (zone, wall clock), then the two arrays and the
  // day tables, then the fields.
  void init();
  // Writes m_fields from m_time: 14 ms, 13 s, 12 min, 11 hour of day,
  // 9 AM_PM, 10 hour (0-11), and 1, 2, 5, 7; no daylight part kept.
  void computeFields();
  // resolveHourFields, then m_time from fields 1, 2, 5, 11-14.
  void computeTime();
  void resolveHourFields();

  static void clearStatics();
};

class java_util_Date : public Object {
 public:
  static constexpr jint kClassId = kClass_java_util_Date;

  // Slot 1: a Date with the same getTime.
  jboolean equals(Object* other) override;
  // Slot 3: Calendar::toDateString of the calendar.
  String* toString() override;
  // Slot 4: low word XOR high word of getTime.
  jint hashCode() override;

  java_util_Calendar* m_calendar;
  jlong m_millis;

  static Object* initHeader(void* block);
  // Date(): the tick count (currentTimeMillis), not the wall clock.
  void init();
  // Date(long): sets the shared calendar to date as well.
  void initWithTime(jlong date);
  jlong getTime();
  void setTime(jlong time);
};

// Registers the header initialisers of Calendar and Date and empties the
// calendar statics.
void registerCalendarClasses();
