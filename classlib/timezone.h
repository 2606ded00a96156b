// java_util_TimeZone (class id 69, abstract: the static operations) and
// java_util_TimeZoneImpl (class id 70, the one concrete zone): an
// identifier, a raw offset from UTC in milliseconds and optionally a pair
// of daylight-saving rules that add a saving during part of the year.
//
// A zone's fields are set by its constructor body and never change. The
// statics (the month-length table, the two known zones, the identifier
// list, the default zone) are made on first use, under utilTimeLock, and
// are collector roots (utilTimeStaticRoots in classlib/timer.h).
//
// Errors are java_lang_IllegalArgumentException objects raised as pending
// exceptions with constant-pool messages; operations with a result give 0.
#pragma once
#include "platform/sync.h"
#include "runtime/object.h"
#include "runtime/types.h"

class ByteArray;
class ObjectArray;
class String;

// The one lock of the time classes: the lazily made statics of the zones
// and the calendar, and the shared calendar with the Dates over it (which
// every thread may use). Recursive.
plat::CriticalSection& utilTimeLock();

class java_util_TimeZone : public Object {
 public:
  static constexpr jint kClassId = kClass_java_util_TimeZone;

  // Slot 6: the total offset (raw plus saving when in force) in ms for a
  // local standard date and time.
  virtual jint getOffset(jint era, jint year, jint month, jint day, jint dayOfWeek, jint millis) = 0;
  // Slot 7.
  virtual jint getRawOffset() = 0;
  // Slot 8.
  virtual jboolean useDaylightTime() = 0;
  // Slot 9.
  virtual String* getID() = 0;

  // The default zone (a java_util_TimeZoneImpl), made on first use: null
  // identifier, raw offset 0, no daylight saving.
  static Object* s_defaultZone;

  static java_util_TimeZone* getDefault();
  // The identifiers of the two known zones: the same array on every call.
  static ObjectArray* getAvailableIDs();
  static void clearStatics();
};

class java_util_TimeZoneImpl : public java_util_TimeZone {
 public:
  static constexpr jint kClassId = kClass_java_util_TimeZoneImpl;
  static constexpr jint kDayMillis = 86400000;
  static constexpr jint kHourMillis = 3600000;

  // Rule modes after decoding.
  static constexpr jint kDomMode = 1;          // exactly day n of the month
  static constexpr jint kDowInMonthMode = 2;   // n-th weekday (from the end when < 0)
  static constexpr jint kDowGeDomMode = 3;     // first weekday on or after day n
  static constexpr jint kDowLeDomMode = 4;     // last weekday on or before day n

  jint getOffset(jint era, jint year, jint month, jint day, jint dayOfWeek, jint millis) override;
  jint getRawOffset() override;
  jboolean useDaylightTime() override;
  String* getID() override;

  String* m_id;
  jboolean m_customId;
  jint m_startMonth;
  jint m_startDay;
  jint m_startDayOfWeek;
  jint m_startTime;
  jint m_endMonth;
  jint m_endDay;
  jint m_endDayOfWeek;
  jint m_endTime;
  jint m_startYear;
  jint m_rawOffset;
  jboolean m_useDaylight;
  ByteArray* m_monthLength;
  jint m_startMode;
  jint m_endMode;
  jint m_dstSavings;

  // Days per month, February 29: the shared ByteArray of 12.
  static Object* s_monthLength;
  // The known zones: an ObjectArray of 2 (ids pool strings 218 and 229,
  // raw offset 0, no rules).
  static Object* s_zones;
  // The cached identifier list of getIDs.
  static Object* s_ids;

  static Object* initHeader(void* block);
  // The constructor bodies. Each first zeroes the fields, registers the
  // reference fields, runs initStatics and takes the month-length table.
  void init();
  void initWithOffset(jint rawOffset, String* id);
  // Stores the values, decodes both rules and then refuses dstSavings <= 0
  // (pool string 216). No pending-exception test between the steps: the
  // exception raised last stays pending; the object is complete anyway.
  void initWithRules(jint rawOffset, String* id, jint startMonth, jint startDay, jint startDayOfWeek,
                     jint startTime, jint endMonth, jint endDay, jint endDayOfWeek, jint endTime,
                     jint dstSavings);
  // The zeroing and registration step alone.
  void initFields();

  // getOffset with the month's length given; validates every argument
  // (message-less exception, result 0).
  jint getOffsetWithMonthLength(jint era, jint year, jint month, jint day, jint dayOfWeek, jint millis,
                                jint monthLength);
  // The identifier list, cached; synchronized on this zone.
  ObjectArray* getIDs();
  void decodeRules();
  void decodeStartRule();
  void decodeEndRule();

  // Whether a moment lies before (-1), at (0) or after (1) a rule's moment
  // in the same year.
  static jint compareToRule(jint month, jint monthLength, jint dayOfMonth, jint dayOfWeek, jint millis, jint mode,
                            jint ruleMonth, jint ruleDayOfWeek, jint ruleDay, jint ruleMillis);
  // The lazy static set-up.
  static void initStatics();
  static void clearStatics();

 private:
  // Decoding of one rule over the given fields; the message numbers are
  // those of the start rule plus offset (0 start, 5 end).
  void decodeRule(jint& month, jint& day, jint& dayOfWeek, jint& time, jint& mode, jint messageOffset);
};

// Registers TimeZoneImpl's header initialiser and empties the zone statics.
void registerTimeZoneClasses();
