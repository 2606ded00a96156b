// What the game relies on of the game library, one table per service:
// packs opened once per name and readable again after closing, parameter
// markers in texts, the angle maths (tangent where the cosine is 0), signs
// and random ranges, the key map and the per-frame key states, the
// animation player's loops and restarts, collision rectangles of
// animation frames, and sounds that do not start while the game is paused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "device/graphics.h"
#include "device/image.h"
#include "device/media.h"
#include "fixtures/sound_bytes.h"
#include "gamelib/anim_player.h"
#include "gamelib/cgame_shared.h"
#include "gamelib/keys.h"
#include "gamelib/maths.h"
#include "gamelib/pack.h"
#include "gamelib/screen_draw.h"
#include "gamelib/sound.h"
#include "gamelib/sprite_fixture.h"
#include "gamelib/text_pack.h"
#include "platform/audio.h"

namespace {

using K = cGameKeys;
using M = cGameMaths;
using P = cGamePacks;
using S = VXLibPlayerSound;
using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

// Fixture for all tests below. The library keeps its state in static members (current pack, string
// table, key arrays, sound slots, pause flag), so whatever a test leaves there would reach the
// next one unless it is put back.
class GameLibraryServicesTest : public SpriteTest {
 protected:
  // Players are closed first, while the arrays that hold them can still be read; the base class
  // tears down last. The pause flag is cleared here as well, because a failed ASSERT can leave a
  // test before its own reset line.
  void TearDown() override {
    closeSoundPlayers();
    cGameShared::s_paused = 0;
    SpriteTest::TearDown();
  }
  // A null string becomes the text "<null>", so a missing result shows up as a readable mismatch
  // and not as a crash. It differs from "null", which formatParams is expected to write for a null
  // element.
  static std::string textOf(String* s) { return s ? String::toCString(s) : std::string("<null>"); }
  // Reads exactly four elements, so the array must have at least that length. The copy lets gtest
  // compare and print the whole rectangle at once.
  static std::vector<jint> rect(IntArray* r) { return {(*r)[0], (*r)[1], (*r)[2], (*r)[3]}; }

  // A sprite of one box module; per animation the durations (time units)
  // of its frames, each showing frame 0.
  static Bsprite* animSprite(const std::vector<std::vector<uint8_t>>& anims) {
    SpriteSource s;
    s.modules = {SpriteModule::rect(0xFFFF0000, 4, 4, true)};
    s.frameModules = {{0, 0, 0, 0}};
    s.frames = {{1, 0, 0, {}}};
    for (const auto& times : anims) {
      // The second value is the index of the animation's first frame, so it has to be taken before
      // the inner loop appends. For {{1, 1}, {1, 1, 1}} the entries become {2, 0} and {3, 2}. The
      // count is one byte, which limits an animation to 255 frames.
      s.anims.push_back({uint8_t(times.size()), int16_t(s.animFrames.size())});
      for (uint8_t t : times) s.animFrames.push_back({0, t, 0, 0, 0});
    }
    return loadSprite(s);
  }

  // Sound on the manual sink: one prefetched WAV in slot 0.
  void startSound() {
    // An ASSERT in this helper leaves only the helper, so callers have to wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    plat::AudioConfig c;
    c.sink = plat::AudioSink::Manual;
    ASSERT_TRUE(plat::audioInit(c));
    // The string table is filled by hand with the content type at index 0, so no pack has to be
    // written for it. strlen leaves the terminating zero out of the stored bytes.
    ObjectArray* table = ObjectArray::create(0, 1);
    const char* type = "audio/x-wav";
    table->set(0, byteArray(std::vector<uint8_t>(type, type + std::strlen(type))));
    P::s_stringTable = table;
    S::initSound(1);
    ASSERT_TRUE(S::s_soundReady);
    S::loadSound(byteArray(wav(4000)), 0, 0, 1);
    // Set last: when an ASSERT above returns early, the flag stays false and closeSoundPlayers
    // does not touch arrays that may not have been created.
    m_soundStarted = true;
  }
  // Goes through the channel players and then the prefetched ones. A slot for which asPlayer gives
  // null is skipped.
  void closeSoundPlayers() {
    // Most tests never start sound, and this runs from every TearDown. Without the guard the loops
    // would depend on static arrays that such a test has not set up.
    if (!m_soundStarted || !S::s_soundReady) return;
    for (jint c = 0; c < S::s_channelCount; ++c)
      if (auto* p = asPlayer(S::s_channelPlayers->get(c))) p->close();
    for (jint s = 0; s < S::s_soundCount; ++s)
      if (auto* p = asPlayer(S::s_prefetchedPlayers->get(s))) p->close();
  }
  static std::vector<uint8_t> wav(int frames) { return sound_bytes::wav(frames); }

  bool m_soundStarted = false;
};

// ------------------------------------------------------------------ packs

TEST_F(GameLibraryServicesTest, PackOpensOncePerNameAndAgainAfterClosing) {
  // writePack hands back the archive entries of the second pack, which installPack then adds to
  // its own, so both packs can be opened in one run.
  std::vector<ArchiveEntry> other = writePack("other", {PackEntrySource::plain({9, 9})});
  installPack("levels", {PackEntrySource::plain({1, 2, 3}), PackEntrySource::compressed(sequence(300, 5)),
                         PackEntrySource::plain(writeSerialArray(SerialArray::ints({-1, 300, 70000})))},
              {0}, other);
  String* levels = str("levels");
  // The steps run in order on the same static pack state, and each one starts from what the step
  // before it left. Reordering the rows changes what they test: "back to the first" needs "other"
  // to be the open pack.
  struct Step {
    const char* name;
    void (*run)(String*);
    jint entry;                  // read afterwards, -1 none
    std::vector<uint8_t> bytes;  // expected entry bytes
  } steps[] = {
      {"open", [](String* n) { P::openPack(n); }, 0, {1, 2, 3}},
      {"a compressed entry decodes", [](String*) {}, 1, sequence(300, 5)},
      {"close, then open the same name", [](String* n) { P::closePack(), P::openPack(n); }, 0, {1, 2, 3}},
      {"open another name", [](String*) { P::openPack(str("other")); }, 0, {9, 9}},
      {"back to the first", [](String* n) { P::openPack(n); }, 1, sequence(300, 5)},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.run(levels);
    // After closePack the same name stays the current pack: the read
    // reopens its file.
    EXPECT_EQ(contents(P::readPackEntry(s.entry)), s.bytes);
    EXPECT_NE(P::s_packStream, nullptr) << "the pack's file is open";
  }
  // Opening the pack that is open does nothing: same stream, same place.
  P::openPack(levels);
  // Stream and position are both compared. A second open could keep the stream yet read from it
  // again, and only the position would show that.
  java_io_InputStream* stream = P::s_packStream;
  jint position = P::s_packPosition;
  P::openPack(str("levels"));
  EXPECT_EQ(P::s_packStream, stream);
  EXPECT_EQ(P::s_packPosition, position);
  // Entries read as typed arrays; an entry outside the pack gives null.
  EXPECT_EQ(values(P::readPackArray(2)), (std::vector<int32_t>{-1, 300, 70000}));
  // The pack has entries 0 to 2, so 7 lies past its end.
  EXPECT_EQ(P::readPackEntry(7), nullptr);
  // Drops an exception the failed read may have left pending, so that it does not carry over into
  // closePack.
  clearPendingException();
  P::closePack();
  EXPECT_EQ(P::s_packStream, nullptr);
}

TEST_F(GameLibraryServicesTest, StringTableLoadsOnceAndReadsByIndex) {
  // The third text holds the two bytes C3 A9. Comparing UTF-16 units shows that they decode to the
  // single unit U+00E9; reading them byte by byte would give two units.
  install({{"types", writeStringTable({"audio/x-wav", "audio/midi", "caf\xc3\xa9"})},
           {"others", writeStringTable({"other"})}});
  P::loadStringTable(str("types"));
  struct Case {
    jint index;
    std::u16string text;
  } cases[] = {
      {0, u"audio/x-wav"}, {1, u"audio/midi"}, {2, u"caf\u00E9"},  // in the pool's encoding (UTF-8)
      {3, u""},            {99, u""},                            // past the table: the empty pool text
  };
  for (const Case& c : cases) EXPECT_EQ(String::toUnits(P::getTableString(c.index)), c.text) << c.index;
  // Loaded once: a second load keeps the first table.
  P::loadStringTable(str("others"));
  // Both tables have an entry 0 with different texts, so "other" would appear here if the second
  // load had replaced the first.
  EXPECT_EQ(textOf(P::getTableString(0)), "audio/x-wav");
}

// ------------------------------------------------------------------ texts

TEST_F(GameLibraryServicesTest, FormatParamsReplacesMarkers) {
  startRuntime();
  // The digit after %s picks the element by index and not by order of appearance, which is why
  // "%s1 of %s0" with {a, b} gives "b of a". A marker may also occur more than once.
  struct Case {
    const char* text;
    std::vector<const char*> params;  // nullptr: a null element
    const char* expected;
  } cases[] = {
      {"Score %s0", {"120"}, "Score 120"},
      {"%s1 of %s0", {"a", "b"}, "b of a"},
      {"%s0%s0", {"x"}, "xx"},
      {"100%", {"x"}, "100%"},          // a trailing percent sign stays
      {"%sx and %d", {"x"}, "%sx and %d"},  // no digit: copied
      {"%s", {"x"}, "%s"},
      {"null: %s0", {nullptr}, "null: null"},
      {"no markers", {"x"}, "no markers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The array is exactly as long as the row's parameter list. A nullptr in the row becomes a
    // null element, which differs from an element holding an empty string.
    ObjectArray* params = ObjectArray::create(0, jint(c.params.size()));
    for (size_t i = 0; i < c.params.size(); ++i) params->set(jint(i), c.params[i] ? str(c.params[i]) : nullptr);
    String* text = str(c.text);
    String* got = cGameText::formatParams(text, params);
    EXPECT_EQ(textOf(got), c.expected);
    // Identity is checked only for texts without any percent sign. For "100%" the characters must
    // match, but whether the same object comes back is left open.
    if (!std::strchr(c.text, '%')) {
      EXPECT_EQ(got, text) << "a text without markers comes back itself";
    }
  }
}

TEST_F(GameLibraryServicesTest, FormatNumberGroupsByLanguage) {
  // The pool texts for zeros and separators are replaced at fixed indexes. This has to happen
  // before writeArchive and start, since the runtime takes its pool from the archive.
  std::vector<std::string> pool = poolStrings();
  pool[13] = "0";
  pool[213] = "00";
  pool[193] = ",";
  pool[194] = ".";
  pool[195] = " ";
  writeArchive({poolEntry(pool)});
  start();
  // 1005 and 1050 need two and one filling zeros in the lower group; without them they would read
  // 1.5 and 1 50. Language 2 leaves 9999 whole and groups from 10000 on, while language 0 groups
  // 1000 already. Negative values are not grouped, and neither are the languages -1 and 15. The
  // largest int needs three separators.
  struct Case {
    jint value, language;
    const char* expected;
  } cases[] = {
      {999, 0, "999"},          {-5000, 0, "-5000"},        {1000, 0, "1,000"},     {1234567, 0, "1,234,567"},
      {1005, 1, "1.005"},       {1050, 3, "1 050"},         {9999, 2, "9999"},      {10000, 2, "10 000"},
      {12345, 11, "12.345"},    {9999, 14, "9999"},         {1234, 9, "1,234"},     {1234, 15, "1234"},
      {1234, -1, "1234"},       {2147483647, 7, "2,147,483,647"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(textOf(cGameText::formatNumber(c.value, c.language)), c.expected) << c.value << " in " << c.language;
}

// ------------------------------------------------------------------ maths

TEST_F(GameLibraryServicesTest, AnglesSignsAndRandomRanges) {
  startRuntime();
  // A quarter-wave table in the game's scale: cos(a) = 256 cos(a turns/256).
  IntArray* table = IntArray::create(65);
  // There are 65 entries and not 64, because both ends of the quarter are needed: index 0 is 256
  // and index 64 is 0. Index 32 is an eighth of a turn, 256 x 0.7071 = 181.
  const jint quarter[65] = {256, 256, 256, 255, 255, 254, 253, 252, 251, 250, 248, 247, 245, 243, 241, 239, 237,
                            234, 231, 229, 226, 223, 220, 216, 213, 209, 206, 202, 198, 194, 190, 185, 181, 177,
                            172, 167, 162, 157, 152, 147, 142, 137, 132, 126, 121, 115, 109, 104, 98,  92,  86,
                            80,  74,  68,  62,  56,  50,  44,  38,  31,  25,  19,  13,  6,   0};
  for (jint i = 0; i < 65; ++i) (*table)[i] = quarter[i];
  M::s_cosTable = table;
  // The calls under test run while this array is being initialised, so the cosine table must
  // already be installed. cos(288) and cos(-32) both reduce to index 32 and give 181; 160 is half
  // a turn further, so -181. In the sameSignLong row, 0xFFFFFFFF has the top bit of its low word
  // set, so a comparison of low words would wrongly call the signs mixed.
  struct Case {
    const char* name;
    jint got, expected;
  } cases[] = {
      {"cos 0", M::cos(0), 256},
      {"cos along +y", M::cos(64), 0},
      {"cos half turn", M::cos(128), -256},
      {"cos reduced by |a| & 255", M::cos(256 + 32), 181},
      {"cos of a negative angle", M::cos(-32), 181},
      {"cos 160", M::cos(160), -181},
      {"sine as cos(64 - a)", M::cos(64 - 64), 256},
      {"tan 0", M::tan(0), 0},
      {"tan 32", M::tan(32), 256},
      {"tan where the cosine is 0", M::tan(64), 2147483647},
      {"tan at three quarters", M::tan(192), 2147483647},
      // (cos(80) << 8) / cos(-16) = (-98 x 256) / 237 = -105.9.
      {"tan truncates toward zero", M::tan(-16), -105},
      {"atan2 +x", M::atan2(100, 0), 0},
      {"atan2 +y", M::atan2(0, 100), 64},
      {"atan2 -x", M::atan2(-100, 0), 128},
      {"atan2 -y", M::atan2(0, -100), 192},
      {"atan2 diagonal", M::atan2(50, 50), 32},
      {"sameSign both positive", M::sameSign(3, 9), 1},
      {"sameSign zero counts as positive", M::sameSign(0, 5), 1},
      {"sameSign mixed", M::sameSign(-1, 1), 0},
      {"sameSign both negative", M::sameSign(-7, -2), 1},
      {"sameSignLong by high words", M::sameSignLong(jlong(1) << 40, 0xFFFFFFFFLL), 1},
      {"sameSignLong mixed", M::sameSignLong(-(jlong(1) << 40), 5), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
  // The tangent rows at 64 and 192 have a cosine of 0. They must return the largest int without
  // leaving an exception from a division by zero.
  EXPECT_EQ(getPendingException(), nullptr);

  // A fixed seed makes the draws the same in every run, so the check that each value turns up
  // cannot fail by chance from one run to the next.
  M::setRandomSeed(12345);
  // The upper bound is exclusive: {10, 11} can give only 10, and {-5, 5} has ten values. The last
  // row spans nearly all ints, and its width of 4294967295 does not fit a jint. The minimum is
  // written as a subtraction because 2147483648 is no int literal that could be negated.
  struct Range {
    jint min, max;
  } ranges[] = {{0, 3}, {-5, 5}, {10, 11}, {-2147483647 - 1, 2147483647}};
  for (const Range& r : ranges) {
    SCOPED_TRACE(std::to_string(r.min) + ".." + std::to_string(r.max));
    std::set<jint> seen;
    for (int i = 0; i < 2000; ++i) {
      jint v = M::getRandom(r.min, r.max);
      ASSERT_GE(v, r.min);
      ASSERT_LT(v, r.max);
      seen.insert(v);
    }
    // Widened to jlong before subtracting, since the last range would overflow a jint. Only ranges
    // of up to ten values are checked for completeness, where 2000 draws are plenty.
    if (jlong(r.max) - r.min <= 10) {
      EXPECT_EQ(jlong(seen.size()), jlong(r.max) - r.min) << "every value drawn";
    }
  }
  // An empty range returns its minimum, so callers may pass equal bounds without a check of their
  // own.
  EXPECT_EQ(M::getRandom(7, 7), 7);
  EXPECT_EQ(M::getRandom(-3, -3), -3);
  // The same seed repeats the same draws.
  M::setRandomSeed(99);
  std::vector<jint> first;
  // Eight draws are compared as a sequence, since a single equal value out of 1000 could still be
  // chance.
  for (int i = 0; i < 8; ++i) first.push_back(M::getRandom(0, 1000));
  M::setRandomSeed(99);
  std::vector<jint> second;
  for (int i = 0; i < 8; ++i) second.push_back(M::getRandom(0, 1000));
  EXPECT_EQ(first, second);
}

// ------------------------------------------------------------------- keys

TEST_F(GameLibraryServicesTest, KeyMapAndFrameStates) {
  startRuntime();
  // The map has to be built before getKeyIndex is asked. The two state arrays are created by hand
  // below, with kKeyCount elements each, because the key functions work on them through the static
  // pointers.
  K::initKeyMap();
  K::s_keyState = ByteArray::create(K::kKeyCount);
  K::s_keyFrameState = ByteArray::create(K::kKeyCount);
  // Several codes share one key: '2' and -1 both give key 1, '5' and -5 both give key 5. Key 0
  // means that the code is unknown, so those rows stop after the lookup.
  struct Case {
    jint code;
    jint key;  // 0: no game key
  } cases[] = {
      {'2', 1},  {-1, 1},  {'8', 2},  {-2, 2},  {'4', 3},  {-3, 3},  {'6', 4},  {-4, 4},
      {'5', 5},  {-5, 5},  {'0', 6},  {'1', 7},  {'3', 9},  {'7', 13}, {'9', 15}, {'*', 16},
      {'#', 17}, {-6, 18}, {-7, 19}, {'a', 0}, {-8, 0},   {-999, 0}, {0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    EXPECT_EQ(K::getKeyIndex(c.code), c.key);
    if (c.key == 0) continue;
    // Starts each row from cleared arrays, so that a key from the row before cannot count as
    // pressed or released here.
    K::resetKeys();
    K::updateKeyStates();
    EXPECT_EQ(K::getPressedKey(), -1);
    K::keyPressed(c.code);
    // Each updateKeyStates call stands for one game frame. The state queries that follow describe
    // the frame it has just set up.
    K::updateKeyStates();
    EXPECT_TRUE(K::isKeyPressed(c.key)) << "the first frame down";
    EXPECT_TRUE(K::isKeyDown(c.key));
    EXPECT_FALSE(K::isKeyUp(c.key));
    EXPECT_EQ(K::getPressedKey(), c.key);
    // A second frame without any new key event. This is where held keys and soft keys part: one
    // stays down, the other is already released.
    K::updateKeyStates();
    if (c.key >= 18) {
      // The soft keys are one-frame pulses: released the next frame.
      EXPECT_TRUE(K::isKeyReleased(c.key));
      EXPECT_EQ(K::getReleasedKey(), c.key);
      // The real release arrives after the pulse is already over. It is still sent, so the checks
      // after the branch show that the key comes to rest as up.
      K::keyReleased(c.code);
    } else {
      EXPECT_TRUE(K::isKeyDown(c.key)) << "held";
      EXPECT_FALSE(K::isKeyPressed(c.key));
      EXPECT_EQ(K::getPressedKey(), -1);
      K::keyReleased(c.code);
      K::updateKeyStates();
      EXPECT_TRUE(K::isKeyReleased(c.key)) << "the frame of the release";
      EXPECT_TRUE(K::isKeyUp(c.key));
      EXPECT_EQ(K::getReleasedKey(), c.key);
    }
    // Two frames without events let the release pass for both kinds of key. Afterwards the key is
    // up and no longer counts as released, since that state belongs to a single frame.
    K::updateKeyStates();
    K::updateKeyStates();
    EXPECT_TRUE(K::isKeyUp(c.key));
    EXPECT_FALSE(K::isKeyReleased(c.key));
  }
  // Two keys in one frame: the highest is the pressed key; resetKeys
  // clears both arrays.
  K::keyPressed('3');
  // '3' is key 9 and '*' is key 16, so getPressedKey has to answer 16.
  K::keyPressed('*');
  K::updateKeyStates();
  EXPECT_EQ(K::getPressedKey(), 16);
  K::resetKeys();
  K::updateKeyStates();
  EXPECT_EQ(K::getPressedKey(), -1);
  EXPECT_TRUE(K::isKeyUp(9));
  EXPECT_TRUE(K::isKeyUp(16));
  // The arrays belong to this test's runtime, so the static pointers must not outlive it. The
  // checks above are EXPECTs, which means these lines are reached even after a failure.
  K::s_keyState = nullptr;
  K::s_keyFrameState = nullptr;
}

// -------------------------------------------------------- animation player

TEST_F(GameLibraryServicesTest, AnimationLoopsAndRestarts) {
  startRuntime();
  // The class initialiser's values the game counts on.
  EXPECT_EQ(VXLibPlayer::s_animTimeUnit, 62);
  EXPECT_EQ(VXLibPlayer::s_channelCount, 16);
  EXPECT_EQ(VXLibPlayer::s_tileLayerCount, 5);
  Bsprite* s = animSprite({{1, 1}, {1, 1, 1}});
  // A new player has animation -1, which means none. That is why getFrameCount and setFrame answer
  // -1 until setAnim has chosen one.
  VXLibPlayer* p = VXLibPlayer::VXLibPlayer_sprite(s, 7, 9);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_sprite, s);
  EXPECT_EQ((std::vector<jint>{p->m_x, p->m_y, p->m_anim, p->m_frame, p->m_loops, p->m_done}),
            (std::vector<jint>{7, 9, -1, 0, -2, 0}));
  EXPECT_EQ(p->getFrameCount(), -1);
  EXPECT_EQ(p->setFrame(0), -1);

  // Plays of a two-frame animation before it is done, 62 ms a frame.
  struct Loops {
    jint loops;
    jint remaining;  // m_loops after setAnim
    int plays;       // -1: endless
  } loops[] = {{1, 0, 1}, {2, 1, 2}, {3, 2, 3}, {0, -1, -1}, {-1, -2, -1}};
  for (const Loops& c : loops) {
    SCOPED_TRACE("loops " + std::to_string(c.loops));
    VXLibPlayer* q = VXLibPlayer::VXLibPlayer_sprite(s, 0, 0);
    q->setAnim(0, c.loops);
    EXPECT_EQ(q->m_loops, c.remaining);
    EXPECT_EQ(q->m_done, 0);
    EXPECT_EQ(q->m_frame, 0);
    // The first run counts as a play although no return to frame 0 precedes it.
    int plays = 1;
    // The limit of 60 calls ends the loop for the endless rows, which never set m_done.
    for (int call = 0; call < 60 && !q->m_done; ++call) {
      jint before = q->m_frame;
      q->update(62);
      // With two frames, a change from 1 to 0 can only be the wrap to a new play.
      if (before == 1 && q->m_frame == 0) ++plays;
    }
    if (c.plays < 0) {
      EXPECT_EQ(q->m_done, 0) << "loops for ever";
      EXPECT_GE(plays, 10);
    } else {
      EXPECT_EQ(q->m_done, 1);
      EXPECT_EQ(plays, c.plays);
      EXPECT_EQ(q->m_frame, 1) << "the last frame stays current";
      // Done: update changes nothing any more.
      q->update(1000);
      EXPECT_EQ(q->m_frame, 1);
    }
  }

  // The endless start leaves m_loops at -1. Rows that leave the player alone therefore expect
  // frame 1 and -1, even though their call asks for another loop count. setAnimRestart(0, 2, 1)
  // starts over and stores 2 - 1 = 1.
  struct Start {
    const char* name;
    void (*call)(VXLibPlayer*);
    jint anim, frame, loops;
    jbyte done;
  } starts[] = {
      // p plays animation 0 endlessly and shows its frame 1.
      {"the same animation still playing is left alone", [](VXLibPlayer* q) { q->setAnim(0, 1); }, 0, 1, -1, 0},
      {"another animation starts at frame 0", [](VXLibPlayer* q) { q->setAnim(1, 1); }, 1, 0, 0, 0},
      {"setAnimRestart restarts a running one", [](VXLibPlayer* q) { q->setAnimRestart(0, 2, 1); }, 0, 0, 1, 0},
      {"setAnimRestart without restart leaves it", [](VXLibPlayer* q) { q->setAnimRestart(0, 2, 0); }, 0, 1, -1, 0},
      {"a done animation starts again",
       [](VXLibPlayer* q) {
         // Puts the player into the finished state by hand while it shows frame 1, so the return
         // to frame 0 proves the new start.
         q->m_loops = 0, q->m_done = 1;
         q->setAnim(0, 1);
       },
       0, 0, 0, 0},
  };
  for (const Start& c : starts) {
    SCOPED_TRACE(c.name);
    p->setAnim(1, 1);  // something else first, so the next setAnim starts
    p->setAnim(0, 0);
    p->update(62);
    p->update(62);
    // A precondition of the rows: on frame 0, a restart and a call that changes nothing would look
    // the same in the frame number.
    ASSERT_EQ(p->m_frame, 1);
    c.call(p);
    EXPECT_EQ((std::vector<jint>{p->m_anim, p->m_frame, p->m_loops, p->m_done}),
              (std::vector<jint>{c.anim, c.frame, c.loops, c.done}));
  }

  // setFrame reduces into the frame count (animation 1 has three frames),
  // with the frame time back at 0.
  p->setAnim(1, 0);
  // Puts 40 ms on the current frame, less than its 62, so that m_time has something to be reset
  // from in the first row.
  p->update(40);
  struct Frame {
    jint given, expected;
  } frames[] = {{0, 0}, {2, 2}, {3, 0}, {7, 1}, {6, 0}};
  for (const Frame& f : frames) {
    EXPECT_EQ(p->setFrame(f.given), f.expected) << f.given;
    EXPECT_EQ(p->m_frame, f.expected);
    EXPECT_EQ(p->m_time, 0);
  }
  EXPECT_EQ(p->getFrameCount(), 3);
}

// ------------------------------------------------------ collision rectangles

TEST_F(GameLibraryServicesTest, AnimFrameCollisionRectsMirrorByFlagsXorFrameFlips) {
  startRuntime();
  SpriteSource src;
  src.flags = 0x8000;
  src.modules = {SpriteModule::box(4, 4)};
  src.frameModules = {{0, 0, 0, 0}};
  src.collisionRects = {{2, 3, 4, 5}, {-1, -2, 10, 20}};
  // Frame 0 has both rectangles, frame 1 none.
  src.frames = {{1, 0, 2, {}}, {1, 0, 0, {}}};
  // Animation frames: frame 0 plain, frame 0 mirrored (flip bit 0), frame
  // 0 flipped (bit 1), frame 1; offsets that only addOffsets would add.
  src.animFrames = {{0, 1, 30, 40, 0}, {0, 1, 30, 40, 1}, {0, 1, 30, 40, 2}, {1, 1, 0, 0, 0}};
  src.anims = {{2, 0}, {2, 2}};
  Bsprite* s = loadSprite(src);
  // Mirroring turns x into -x - width, flipping turns y into -y - height: {2, 3, 4, 5} gives x =
  // -2 - 4 = -6 and y = -3 - 5 = -8. The second rectangle gives 1 - 10 = -9. The two sets of flags
  // combine by XOR, so own 1 with caller 1 cancels to plain, and own 2 with caller 1 makes 3, both
  // directions.
  struct Case {
    const char* name;
    jint anim, aframe, index, flags;
    std::vector<jint> expected;  // x, y, width, height
  } cases[] = {
      {"plain", 0, 0, 0, 0, {2, 3, 4, 5}},
      {"mirrored by the caller", 0, 0, 0, 1, {-6, 3, 4, 5}},
      {"flipped by the caller", 0, 0, 0, 2, {2, -8, 4, 5}},
      {"both", 0, 0, 0, 3, {-6, -8, 4, 5}},
      {"the second rectangle", 0, 0, 1, 1, {-9, -2, 10, 20}},
      {"the frame's own mirror", 0, 1, 0, 0, {-6, 3, 4, 5}},
      {"own mirror XOR the caller's", 0, 1, 0, 1, {2, 3, 4, 5}},
      {"own flip XOR the caller's mirror", 1, 0, 0, 1, {-6, -8, 4, 5}},
      {"fewer rectangles give all 0", 0, 0, 2, 0, {0, 0, 0, 0}},
      {"a frame without rectangles gives all 0", 1, 1, 0, 3, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntArray* r = IntArray::create(4);
    // Filled with 77 so that the zeros expected in the last two rows must have been written by the
    // call, not merely left over from creation.
    for (jint i = 0; i < 4; ++i) (*r)[i] = 77;
    s->getAnimFrameCollisionRect(c.anim, c.aframe, c.index, r, c.flags, 0);
    EXPECT_EQ(rect(r), c.expected);
  }
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(GameLibraryServicesTest, SpriteSizesAndRectsOnTheRotatedScreen) {
  startRuntime();
  SpriteSource src;
  src.flags = 0x1000;  // frame boxes measured at load
  src.modules = {SpriteModule::rect(0xFFFF0000, 6, 4, true)};
  src.frameModules = {{0, 0, 0, 0}};
  // Frame 0: the 6 x 4 module; frame 1: no modules.
  src.frames = {{1, 0, 0, {}}, {0, 0, 0, {}}};
  src.animFrames = {{0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 1, 3, 2, 0}};
  src.anims = {{3, 0}, {1, 3}};
  Bsprite* s = loadSprite(src);
  struct Count {
    jint anim, frames;
  } counts[] = {{0, 3}, {1, 1}};
  for (const Count& c : counts) EXPECT_EQ(s->getAnimFrameCount(c.anim), c.frames) << c.anim;
  EXPECT_EQ(s->getFrameWidth(0), 4) << "the box on the rotated screen: the module's height";
  EXPECT_EQ(s->getFrameHeight(0), 6);

  // On the screen x runs from 480 - (y + height) to 480 - y, and y is the game's x. At (10, 20)
  // the module covers game y 20 to 24, hence 456 to 460, and game x 10 to 16. The offsets 3 and 2
  // shift the origin to (13, 22): 480 - 26 = 454. A frame without modules keeps its minimum above
  // its maximum, so callers must not take a width from it.
  struct Case {
    const char* name;
    bool anim;
    jint a, b, x, y;
    std::vector<jint> expected;  // minX, minY, maxX, maxY on the screen
  } cases[] = {
      // Game x 0..6, y 0..4 at (0, 0): {480 - 4, 0, 480, 6}.
      {"frame at the origin", false, 0, 0, 0, 0, {476, 0, 480, 6}},
      {"frame at (10, 20)", false, 0, 0, 10, 20, {456, 10, 460, 16}},
      {"animation frame", true, 0, 1, 10, 20, {456, 10, 460, 16}},
      {"animation frame with offsets", true, 1, 0, 10, 20, {454, 13, 458, 19}},
      {"a frame without modules", false, 1, 0, 10, 20, {0x7FFFFFFF, 0x7FFFFFFF, jint(0x80000000), jint(0x80000000)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntArray* r = IntArray::create(4);
    if (c.anim) {
      s->getAnimFrameRect(r, c.a, c.b, c.x, c.y, 0);
    } else {
      s->getFrameRect(r, c.a, c.x, c.y, 0);
    }
    EXPECT_EQ(rect(r), c.expected);
  }
  EXPECT_EQ(getPendingException(), nullptr);
}

// ---------------------------------------------------- rotated-screen images

TEST_F(GameLibraryServicesTest, ImageRotatedOntoThePortraitScreen) {
  startRuntime();
  Image* screen = Image::createImageWithSize(480, 640);
  cGameShared::s_graphics = screen->getGraphics();
  // A 3 x 2 landscape image with its top-left pixel marked.
  Image* img = Image::createImageWithSize(3, 2);
  Graphics* g = img->getGraphics();
  g->setColor(0x404040);
  g->fillRect(0, 0, 3, 2);
  g->setColor(0xFFFFFF);
  g->fillRect(0, 0, 1, 1);
  // The image's width of 3 becomes three device rows, 10 to 12, and its height of 2 two columns,
  // 458 and 459. Both maxima found below are inclusive.
  cGameDraw::drawImageRotated(img, 10, 20, 0);
  cGameShared::s_graphics = nullptr;
  // Landscape (10, 20, 3, 2) is device (480 - 20 - 2, 10, 2, 3); the image's
  // top left turns to the top right.
  jint minX = 9999, minY = 9999, maxX = -1, maxY = -1, marked = 0;
  PixelView16 v = screen->pixels16();
  for (jint y = 0; y < 640; ++y)
    for (jint x = 0; x < 480; ++x) {
      // A value of 0 counts as untouched screen, which is why the image is filled with grey and
      // not black. Only the white corner pixel becomes 0xFFFF.
      uint16_t p = v.row(y)[x];
      if (!p) continue;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      if (p == 0xFFFF) marked = y * 1000 + x;
    }
  EXPECT_EQ((std::vector<jint>{minX, minY, maxX, maxY}), (std::vector<jint>{458, 10, 459, 12}));
  // Row and column are packed into one number as y x 1000 + x, which stays unambiguous because x
  // is below 480.
  EXPECT_EQ(marked, 10 * 1000 + 459);
}

// ------------------------------------------------------------------ sound

TEST_F(GameLibraryServicesTest, NoSoundStartsWhileThePauseFlagIsSet) {
  startRuntime();
  // Before initSound a queued command goes nowhere, and nothing fails.
  ASSERT_FALSE(S::s_soundReady);
  S::queueSoundCommand(0, S::kCmdPlay, 0, 1, 100, 1);
  S::updateSound();
  EXPECT_FALSE(S::isSoundPlaying(0));
  EXPECT_EQ(getPendingException(), nullptr);
  ASSERT_NO_FATAL_FAILURE(startSound());
  // The rows build on each other. The second queues nothing with the flag off, so a sound there
  // could only be the play from the first row, kept back.
  struct Case {
    const char* name;
    jint paused;
    jboolean playing;
  } cases[] = {
      {"paused: the play is dropped", 1, 0},
      {"the play was not kept for later", 0, 0},
      {"running: the play starts", 0, 1},
      {"paused again: a new play does not start", 1, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // Stops the sound of the row before, otherwise the play started in the third row would still
    // be heard in the fourth.
    S::stopAllSounds();
    // Set before queueing, so the command meets the same flag when it is queued and when
    // updateSound services it.
    cGameShared::s_paused = c.paused;
    // The second row only services the queue.
    if (i != 1) S::queueSoundCommand(0, S::kCmdPlay, 0, 1, 100, 1);
    S::updateSound();
    EXPECT_EQ(S::isSoundPlaying(0), c.playing);
  }
  cGameShared::s_paused = 0;
  S::stopAllSounds();
  EXPECT_FALSE(S::isSoundPlaying(0));
}

}  // namespace
