// The start-up states and the loading phases: the per-tick path from state
// 1 through the splash screen and the start-up loading to state 3, the
// language codes, the level phase's sprite steps and step 51, the bar, the
// unload phase and the ring template.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/loading_fixture.h"
#include "gamelib/sound.h"
#include "host/child_process.h"
#include "platform/audio.h"
#include "platform/png_fixture.h"
#include "runtime/constant_pool.h"
#include "runtime/host/program_main.h"
#include "runtime/host/winmain.h"
#include "tools/level_writer.h"
#include "tools/sound_writer.h"
#include "world/actor.h"
#include "world/hero.h"

namespace {

using namespace loadingtest;

// Codes are matched by object identity, not by text: the pool's own string 168 gives 1, while a
// fresh "de" gives 0. Index 0 is both the first language's own and the answer for an unknown or
// null code, so the result alone cannot tell these apart.
TEST_F(LoadingTest, LanguageCodesAreThePoolStringsThemselves) {
  installStartup();
  struct Case {
    String* code;
    jint index;
  };
  const Case cases[] = {
      {getStringConstant(167), 0},
      {getStringConstant(168), 1},
      {getStringConstant(171), 4},
      {getStringConstant(46), 7},
      {getStringConstant(178), 11},
      {getStringConstant(177), 12},
      {getStringConstant(180), 14},
      {getStringConstant(198), 0},  // index 4's code is not accepted back
      {str("xx"), 0},
      {str("de"), 0},  // same text, another object
      {nullptr, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(cGame::getLanguageIndex(c.code), c.index) << text(c.code);
  // Index to code is not the inverse of code to index: string 171 leads to 4, but 4 leads back to
  // string 198, which itself gives 0.
  EXPECT_EQ(cGame::getLanguageCode(4), getStringConstant(198));
  EXPECT_EQ(cGame::getLanguageCode(12), getStringConstant(177));
  // Valid indices run from 0 to 14; on either side the answer is null.
  EXPECT_EQ(cGame::getLanguageCode(-1), nullptr);
  EXPECT_EQ(cGame::getLanguageCode(15), nullptr);
}

// The parameter is the text of the Sound-Prompt property that installStartup writes into the
// archive's app.jad, so each value gets an archive and a start of its own.
class SoundPropertyTest : public LoadingTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SoundPropertyTest, SoundIsOnWhenThePropertyEndsWithTheZeroText) {
  installStartup({}, GetParam());
  // The last character decides, not the number: "10" ends in '0' and turns sound on, while "1" and
  // the letter "O" leave it off.
  const bool on = std::string(GetParam()).back() == '0';
  EXPECT_EQ(cGame::checkAppProperty(), on);
  // Entering the first state applies the one property to both switches, music and sound effects.
  cGame::stateInit(cGame::kMsgEnter);
  EXPECT_EQ(cGame::s_musicOn, on);
  EXPECT_EQ(cGame::s_soundOn, on);
  EXPECT_EQ(cGame::s_language, 0);
}
INSTANTIATE_TEST_SUITE_P(Values, SoundPropertyTest, ::testing::Values("0", "10", "1", "O"));

// Recorded per tick: the state that ran and what the centre of the screen
// shows (L logo, P picture, B black, W white).
TEST_F(LoadingTest, StartUpRunsSplashLogoPictureAndTheLoadingScreenTickByTick) {
  installStartup();
  std::vector<std::string> record;
  std::string last;
  int logos = 0, pictures = 0, loadingTicks = 0;
  bool cornersRight = true;
  uint32_t finalBar = 0;
  // The limit of 400 ends the loop if state 3 is never reached; the expected run takes 1 + 70 + 72
  // + 11 = 154 ticks.
  for (int tick = 0; tick < 400 && cGame::s_state != 3; ++tick) {
    // The state is read before the tick because the tick may change it; what is on the screen
    // afterwards was painted by the state that ran.
    const jint state = cGame::s_state;
    cGame::tick();
    ASSERT_EQ(getPendingException(), nullptr) << "tick " << tick;
    const uint32_t centre = pixel(240, 320), corner = pixel(0, 0);
    if (state == 2) {
      if (centre == (kLogoColour & 0xFFFFFF)) {
        ++logos;
        // A logo tick after a picture tick clears the flag through pictures == 0, so the flag
        // checks the order of the two as well as the colour around them.
        cornersRight = cornersRight && corner == 0xFFFFFF && pictures == 0;
      } else if (centre == (kPictureColour & 0xFFFFFF)) {
        ++pictures;
        cornersRight = cornersRight && corner == 0x000000;
      }
    }
    if (state == 4) {
      ++loadingTicks;
      // Overwritten in each loading tick, so the value of the last one remains for the check of
      // the full bar.
      finalBar = pixel(22, 80);
    }
    // Runs of the same state are folded into one entry, so the record lists the changes and not
    // the 154 ticks.
    const std::string s = std::to_string(state);
    if (s != last) record.push_back(s);
    last = s;
  }
  // The loop stops before state 3 runs, so the state reached is added by hand.
  record.push_back(std::to_string(cGame::s_state));
  EXPECT_EQ(record, (std::vector<std::string>{"1", "2", "4", "3"}));
  EXPECT_EQ(logos, 70);
  EXPECT_EQ(pictures, 72);
  EXPECT_TRUE(cornersRight) << "white around the logo, black around the picture";
  EXPECT_EQ(loadingTicks, 11);
  // 0xF87800 comes back from the RGB565 screen as 0xFF7900: red 0xF8 is 31 of 31 and widens to
  // 255, green 0x78 is 30 of 63 and widens to 121.
  EXPECT_EQ(finalBar, onScreen(0xF87800)) << "the full bar in the last tick";
  EXPECT_EQ(cGame::s_loadingPhase, cGame::kPhaseNone);
  EXPECT_EQ(cGame::s_targetState, -1);
  // What the start-up loaded.
  ASSERT_NE(cGame::s_cosTable, nullptr);
  // The cosine table is scaled by 256, so the cosine of angle 0, which is 1, is stored as 256.
  EXPECT_EQ((*cGame::s_cosTable)[0], 256);
  EXPECT_EQ(cGame::s_splashLogo, nullptr) << "released when the splash screen ends";
  ASSERT_NE(cGame::s_promoIcon, nullptr);
  EXPECT_NE(cGame::s_promoIcon->get(0), nullptr);
  EXPECT_NE(cGame::s_promoIcon->get(1), nullptr);
  EXPECT_NE(cGame::s_titleSprite, nullptr);
  EXPECT_NE(cGame::s_interfaceSprite, nullptr);
  EXPECT_NE(cGame::s_loadingSprite, nullptr);
  ASSERT_NE(cGame::s_arrowDownAnim, nullptr);
  EXPECT_EQ(cGame::s_arrowDownAnim->m_anim, 4);
  EXPECT_NE(cGame::s_behaviourTables, nullptr);
  // The fixture's pack also holds sprites for slots 2, 21 and 40; the start-up has to leave those
  // unloaded.
  for (jint slot = 0; slot < 41; ++slot)
    EXPECT_EQ(levelSlot(slot) != nullptr, slot == 7 || slot == 16 || slot == 18 || slot == 25 || slot == 33) << slot;
  EXPECT_TRUE(cGame::s_musicOn);
  EXPECT_EQ(cGame::s_difficulty, 1);
}

// Steps 8 to 48 of the level phase serve slots 0 to 40, slot = step - 8. A slot that is not in use
// still costs its tick, which keeps the length of the phase the same for each level.
TEST_F(LoadingTest, LevelSpriteStepsTakeOneTickEachWithOrWithoutSlots) {
  installStartup();
  cGame::stateInit(cGame::kMsgEnter);
  cGame::s_level = 0;
  // One bit per slot; the mask and the shifted ones must be jlong because slot 40 lies beyond 32
  // bits.
  for (jlong used : {jlong(0), (jlong(1) << 2) | (jlong(1) << 21) | (jlong(1) << 40)}) {
    SCOPED_TRACE(used);
    // Emptied before each round, since a load is recognised below by the number of filled slots
    // going up.
    for (jint i = 0; i < 41; ++i) cGame::s_levelSprites->set(i, nullptr);
    cGame::s_usedSpriteSlots = used;
    cGame::s_loadingPhase = cGame::kPhaseLevel;
    cGame::startLoadingPhase();
    EXPECT_EQ(cGame::s_loadingStepCount, 53);
    // Jumping straight to step 8 skips the steps before it, so the sprite pack is opened by hand.
    // The jump must follow startLoadingPhase, which sets the step back to 0.
    cGame::openPack(getStringConstant(138));
    cGame::s_loadingStep = 8;
    std::vector<jint> loadedAt;
    for (jint step = 8; step <= 48; ++step) {
      // Counts the filled slots through the raw element words, where an empty slot is 0.
      const jint before = jint(std::count_if(cGame::s_levelSprites->elements(), cGame::s_levelSprites->elements() + 41,
                                             [](uint32_t w) { return w; }));
      cGame::stateLoading(cGame::kMsgUpdate);
      EXPECT_EQ(cGame::s_loadingStep, step + 1);
      EXPECT_FALSE(cGame::s_loadingDone);
      const jint after = jint(std::count_if(cGame::s_levelSprites->elements(), cGame::s_levelSprites->elements() + 41,
                                            [](uint32_t w) { return w; }));
      if (after != before) loadedAt.push_back(step);
    }
    if (used == 0) {
      EXPECT_TRUE(loadedAt.empty());
    } else {
      // The steps are the slots plus 8: slot 2 at step 10, slot 21 at step 29 and slot 40 at step
      // 48.
      EXPECT_EQ(loadedAt, (std::vector<jint>{10, 29, 48}));
      EXPECT_NE(levelSlot(2), nullptr);
      EXPECT_NE(levelSlot(40), nullptr);
    }
  }
}

TEST_F(LoadingTest, Step51BuildsTheRingRampOnRealTimeLevelsOnly) {
  installStartup();
  cGame::s_loadingPhase = cGame::kPhaseLevel;
  // Level 0 stands for the ordinary levels and level 1 for the real-time ones. Both buffers are
  // cleared in each round, so whatever is there afterwards was made by this one step.
  for (jint level : {0, 1}) {
    SCOPED_TRACE(level);
    cGame::setLevel(level);
    cGame::s_ringRamp = nullptr;
    cGame::s_scaledFrameBuffer = nullptr;
    cGame::startLoadingPhase();
    cGame::s_loadingStep = 51;
    cGame::loadStep();
    EXPECT_EQ(cGame::s_loadingStep, 52);
    if (level == 0) {
      EXPECT_EQ(cGame::s_ringRamp, nullptr);
      EXPECT_EQ(cGame::s_scaledFrameBuffer, nullptr);
      continue;
    }
    ASSERT_NE(cGame::s_scaledFrameBuffer, nullptr);
    EXPECT_EQ(cGame::s_scaledFrameBuffer->m_length, 40960);
    ASSERT_NE(cGame::s_ringRamp, nullptr);
    // The ramp has 306 = 2 x 153 entries and rises and falls as a square. At the sampled points up
    // to 153 entry i is i x i / 153, so entry 100 is 65; past it the distance to 306 takes the
    // place of i, so entry 200 uses 106 and is 73. Integer division makes the entries next to both
    // ends 0.
    ASSERT_EQ(cGame::s_ringRamp->m_length, 306);
    const IntArray& r = *cGame::s_ringRamp;
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[100], 100 * 100 / 153);
    EXPECT_EQ(r[153], 153);
    EXPECT_EQ(r[200], 106 * 106 / 153);
    EXPECT_EQ(r[305], 0);
  }
}

// The length is step x 534 / count, rounded down, with the step held to the count: 26 of 53 gives
// 13884 / 53 = 261. The INT_MAX case needs the limit to act before a 32-bit product is formed, as
// INT_MAX x 534 would overflow.
TEST_F(LoadingTest, TheBarStopsAt534PastTheCount) {
  installStartup();
  struct Case {
    jint step, count, length;
  };
  const Case cases[] = {{0, 10, 0},         {5, 10, 267},      {10, 10, 534}, {11, 10, 534},
                        {1000000, 53, 534}, {INT_MAX, 4, 534}, {26, 53, 261}};
  for (const Case& c : cases) {
    cGame::s_loadingStep = c.step;
    cGame::s_loadingStepCount = c.count;
    EXPECT_EQ(cGame::loadingBarLength(), c.length) << c.step << "/" << c.count;
  }
  // Painted past the count: the bar ends 3 pixels short of the outline's
  // full height, inside it.
  cGame::s_loadingPhase = cGame::kPhaseStartup;
  // The step is set far past the count and painted directly, without loadStep, so the limit is
  // tested in the painting as well as in the length.
  cGame::s_loadingStep = 90;
  cGame::s_loadingStepCount = 10;
  cGame::paintLoading();
  const uint32_t orange = onScreen(0xF87800);
  EXPECT_EQ(pixel(22, 55), orange);
  EXPECT_EQ(pixel(22, 585), orange);
  EXPECT_EQ(pixel(22, 586), 0u);
  EXPECT_EQ(pixel(13, 300), 0xFFFFFFu) << "the outline";
  EXPECT_EQ(pixel(33, 300), 0xFFFFFFu);
  EXPECT_EQ(pixel(22, 587), 0xFFFFFFu);
  // The outline's long sides are at device x 13 and 33; one pixel further out the screen must be
  // untouched.
  EXPECT_EQ(pixel(34, 300), 0u);
}

TEST_F(LoadingTest, TheLevelScreenShowsThePictureAndTheRunnerAtTheBarsEnd) {
  installStartup();
  cGame::stateInit(cGame::kMsgEnter);
  // The picture has to be loaded before the state is entered, because the enter message builds the
  // animation on the current loading sprite.
  cGame::loadLoadingSprite(1);
  ASSERT_NE(cGame::s_loadingSprite, nullptr);
  cGame::setLevel(10);  // no name on level 10
  cGame::s_loadingPhase = cGame::kPhaseLevel;
  // The phase is chosen before the enter message, which starts it and so sets the count of 53 that
  // the bar's length below relies on.
  cGame::stateLoading(cGame::kMsgEnter);
  EXPECT_EQ(cGame::s_leftSoftKey, -1);
  EXPECT_EQ(cGame::s_rightSoftKey, -1);
  EXPECT_TRUE(cGame::s_backdropDirty);
  ASSERT_NE(cGame::s_loadingAnim, nullptr);
  EXPECT_EQ(cGame::s_loadingAnim->m_sprite, cGame::s_loadingSprite);
  EXPECT_EQ(cGame::s_loadingAnim->m_anim, 0);
  EXPECT_EQ(cGame::s_loadingAnim->m_frame, 0);
  cGame::s_loadingStep = 20;  // p = 20 x 534 / 53 = 201
  cGame::paintLoading();
  // The screen is painted turned: landscape (x, y) is device (479 - y, x). Landscape row 240 is
  // therefore device column 239, and row 457 is column 22, which leaves 23 columns of the runner
  // on the screen.
  const uint32_t blue = onScreen(kLoadingColour & 0xFFFFFF);
  // The picture's 200 x 100 block at landscape (320, 240): device (140..239, 320..519).
  EXPECT_EQ(pixel(200, 400), blue);
  EXPECT_EQ(pixel(100, 400), 0u);
  // The runner, the same block at landscape (201 + 53, 457): device x 0..22
  // from y 254 on.
  EXPECT_EQ(pixel(10, 260), blue);
  // Column 10 lies outside the bar's outline, which begins at 13, so neither bar nor outline can
  // be mistaken for the runner; row 250 is just before its start at 254.
  EXPECT_EQ(pixel(10, 250), 0u);
  // Leaving the state drops the picture's first cached images (built here:
  // the picture is loaded without them).
  cGame::s_loadingSprite->buildModuleImages(0, 0, -1, -1);
  ASSERT_NE(cGame::s_loadingSprite->m_imageCache, nullptr);
  // Without a filled entry here, the null after the exit message would prove nothing.
  EXPECT_NE(cGame::s_loadingSprite->m_imageCache->get(0), nullptr);
  cGame::stateLoading(cGame::kMsgExit);
  EXPECT_EQ(cGame::s_loadingSprite->m_imageCache->get(0), nullptr);
  EXPECT_EQ(cGame::s_loadingPhase, cGame::kPhaseNone);
}

TEST_F(LoadingTest, PhasesStartFromStepZeroAndFinishOnce) {
  installStartup();
  cGame::s_loadingPhase = cGame::kPhaseUnload;
  // A leftover step from an earlier phase, to show that starting a phase sets it back to 0.
  cGame::s_loadingStep = 3;
  cGame::startLoadingPhase();
  EXPECT_EQ(cGame::s_loadingStep, 0);
  EXPECT_EQ(cGame::s_loadingStepCount, 4);
  cGame::s_loadingPhase = cGame::kPhaseNone;
  cGame::startLoadingPhase();
  EXPECT_EQ(cGame::s_loadingStepCount, 4) << "a phase without steps keeps the count";
  cGame::s_loadingPhase = cGame::kPhaseUnload;
  cGame::startLoadingPhase();
  cGame::s_targetState = 6;
  for (jint step = 0; step < 4; ++step) {
    // finishLoading stays false until the last step has run. Since finishing is separate from the
    // steps, a phase of n steps takes n + 1 updates: 5 for the unload and 54 for a level.
    EXPECT_FALSE(cGame::finishLoading());
    cGame::loadStep();
    EXPECT_EQ(cGame::s_loadingDone, step == 3);
  }
  EXPECT_TRUE(cGame::finishLoading());
  // Finishing hands the target state over to s_nextState and clears the target to -1, so a second
  // call has nothing to hand over and returns false.
  EXPECT_EQ(cGame::s_nextState, 6);
  EXPECT_EQ(cGame::s_targetState, -1);
  EXPECT_FALSE(cGame::s_loadingActive);
  EXPECT_FALSE(cGame::finishLoading());
  cGame::loadStep();
  EXPECT_EQ(cGame::s_loadingStep, 4) << "a done phase does not advance";
}

TEST_F(LoadingTest, SlotTwentyOneGivesTheRingTemplate) {
  installStartup();
  cGame::stateInit(cGame::kMsgEnter);
  // loadLevelSprite reads from the pack that is open at the time, so the sprite pack must be
  // opened first.
  cGame::openPack(getStringConstant(138));
  cGame::loadLevelSprite(21);
  ASSERT_NE(levelSlot(21), nullptr);
  // Loading slot 21 has a side effect that the other slot tried here lacks: its pixels are also
  // kept as a plain array, with their width and height beside it.
  ASSERT_NE(cGame::s_ringTemplate, nullptr);
  EXPECT_EQ(cGame::s_ringWidth, 6);
  EXPECT_EQ(cGame::s_ringHeight, 4);
  ASSERT_EQ(cGame::s_ringTemplate->m_length, 24);
  // The fixture colours each slot's block 0xFF000000 plus the slot number, and 21 is 0x15; the 6 x
  // 4 block gives 24 such pixels.
  for (jint i = 0; i < 24; ++i) EXPECT_EQ(uint32_t((*cGame::s_ringTemplate)[i]), 0xFF000015u) << i;
  EXPECT_NE(cGame::s_ringTemplate, ASprite::s_workBuffer) << "a copy, not the shared buffer";
  // Another slot leaves the template alone; a slot outside the table is
  // refused.
  IntArray* ring = cGame::s_ringTemplate;
  cGame::loadLevelSprite(2);
  EXPECT_EQ(cGame::s_ringTemplate, ring);
  cGame::loadLevelSprite(41);
  cGame::loadLevelSprite(-1);
  EXPECT_EQ(getPendingException(), nullptr);
}

// The backdrop image a level paints into (a full screen of pixels) does
// not outlive the level's unload.
TEST_F(LoadingTest, UnloadingReleasesTheBackdropImage) {
  installStartup();
  cGame::stateInit(cGame::kMsgEnter);
  cGame::s_backdropImage = javax_microedition_lcdui_Image::createImageWithSize(640, 480);
  ASSERT_NE(cGame::s_backdropImage, nullptr);
  cGame::s_backdropGraphics = cGame::s_backdropImage->getGraphics();
  cGame::s_loadingPhase = cGame::kPhaseUnload;
  cGame::startLoadingPhase();
  // One step is enough: the image goes in step 0 of the unload, together with the graphics object
  // that paints into it.
  cGame::loadStep();
  EXPECT_EQ(cGame::s_backdropImage, nullptr);
  EXPECT_EQ(cGame::s_backdropGraphics, nullptr);
}

TEST_F(LoadingTest, UnloadingKeepsOnlyThePermanentSlots) {
  installStartup();
  cGame::stateInit(cGame::kMsgEnter);
  cGame::openPack(getStringConstant(138));
  // The list mixes permanent slots with level slots, so the step has to tell them apart and cannot
  // simply clear the table.
  for (jint slot : {0, 2, 7, 16, 18, 21, 25, 33, 40}) cGame::loadLevelSprite(slot);
  cGame::s_loadingPhase = cGame::kPhaseUnload;
  cGame::startLoadingPhase();
  // Step 2 is the one that drops the level's sprites; it is run alone, after startLoadingPhase has
  // set the step to 0.
  cGame::s_loadingStep = 2;
  cGame::loadStep();
  for (jint slot = 0; slot < 41; ++slot)
    EXPECT_EQ(levelSlot(slot) != nullptr, slot == 7 || slot == 16 || slot == 18 || slot == 25 || slot == 33) << slot;
}

}  // namespace

namespace {

using namespace loadingtest;

// Adds a small complete level 0 and a driver for whole loading phases. A test calls installLevel
// once, then setLevel, then runPhase for the level and again for the unload; the phases share
// their state through cGame's statics, so each one starts from what the last left.
class LevelLoadingTest : public LoadingTest {
 protected:
  // Level 0 (layers 0, 2 and 3 over tile sets 1 and 0): a 20 x 15 cell map
  // (800 x 600 pixels), a hero (type 1) standing on a floor shape, no
  // cinematics; the reference time of level 0 is 41. The behaviour tables
  // and the saved progress are there, as the start-up leaves them.
  void installLevel() {
    TileMapSource map{20, 15, std::vector<uint16_t>(300, 0xFFFF), {}};
    // Only the bottom row, cells 280 to 299, gets tile 0. Cells are 40 pixels high, so the row's
    // top is at 14 x 40 = 560, the height of the floor shape below.
    for (int x = 0; x < 20; ++x) map.cells[size_t(14 * 20 + x)] = 0;
    const std::vector<uint8_t> actors = writeLevelActors({{1, 1, 100, 500, 0, 0, {}}});
    std::vector<ArchiveEntry> more =
        writePack("/level0", levelPackEntries(actors, writeCinematics({}), {{0, map}, {2, map}, {3, map}}));
    auto add = [&](std::vector<ArchiveEntry> f) { more.insert(more.end(), f.begin(), f.end()); };
    add(writePack("/tilesets", {spriteEntry(block(40, 40, {0xFF00FFFF})), spriteEntry(block(40, 40, {0xFFFFFF00}))}));
    ShapeEntrySource shapes;
    shapes.shapes = {{{0}, {{0, 560}, {800, 560}}}};
    add(writePack("/shapes", {PackEntrySource::plain(writeShapeEntry(shapes))}));
    // One reference time per level, in level order; the level phase copies level 0's entry, 41,
    // into counter 5.
    add(writePack("/tables", {PackEntrySource::plain(
                                 writeSerialArray(SerialArray::ints({41, 42, 43, 44, 45, 46, 47, 48, 49, 50})))}));
    // This writes the archive and starts the game, so all of the level's packs must be in the list
    // by now.
    installStartup(more);
    cGame::stateInit(cGame::kMsgEnter);
    cGame::publishBehaviourTables();
    cGame::loadProgress();
    cGame::s_keyState = ByteArray::create(cGame::kKeyCount);
    cGame::s_keyFrameState = ByteArray::create(cGame::kKeyCount);
    // Six counters, because the loading writes to index 5.
    cGame::s_levelCounters = IntArray::create(6);
  }
  // Enters state 4 for the phase and runs its updates until it asks for
  // the next state; the ticks it took.
  int runPhase(jint phase, jint target) {
    // Phase and target must be set before the enter message, which starts the phase that
    // s_loadingPhase names.
    cGame::s_loadingPhase = phase;
    cGame::s_targetState = target;
    cGame::stateLoading(cGame::kMsgEnter);
    int ticks = 0;
    // Cleared after entering, so the loop ends on a request made by an update. A phase that never
    // finishes returns 100, which fails the caller's comparison.
    cGame::s_stateChangeRequested = 0;
    while (!cGame::s_stateChangeRequested && ticks < 100) {
      cGame::stateLoading(cGame::kMsgUpdate);
      EXPECT_EQ(getPendingException(), nullptr) << "step " << cGame::s_loadingStep;
      // Dropped after it is reported, so that one failing step does not count against the steps
      // after it.
      clearPendingException();
      ++ticks;
    }
    cGame::stateLoading(cGame::kMsgExit);
    return ticks;
  }
};

TEST_F(LevelLoadingTest, ALevelLoadsInFiftyFourTicksAndUnloadsInFive) {
  installLevel();
  // The permanent slots, as the start-up loads them.
  cGame::s_loadingPhase = cGame::kPhaseStartup;
  cGame::startLoadingPhase();
  // Step 7 of the start-up phase is the one that loads the permanent slots; the rest of that phase
  // is not needed.
  cGame::s_loadingStep = 7;
  cGame::loadStep();
  cGame::setLevel(0);
  EXPECT_EQ(runPhase(cGame::kPhaseLevel, 14), 54);
  EXPECT_EQ(cGame::s_nextState, 14);
  EXPECT_EQ(cGame::s_loadingPhase, cGame::kPhaseNone);
  // The world is 20 x 15 cells of 40 pixels, 800 x 600. The camera maxima are what exceeds the 640
  // x 480 view: 160 and 120.
  EXPECT_EQ(cGame::s_worldWidth, 800) << "tile layer 3's width";
  EXPECT_EQ(cGame::s_worldHeight, 600);
  EXPECT_EQ(cGame::s_cameraMaxX, 160);
  EXPECT_EQ(cGame::s_cameraMaxY, 120);
  EXPECT_TRUE(cGame::s_cameraSnap);
  EXPECT_EQ((*cGame::s_levelCounters)[5], 41);
  ASSERT_NE(cGame::s_hero, nullptr);
  EXPECT_NE(cGame::s_levelActorData, nullptr);
  EXPECT_NE(cGame::s_touchSprite, nullptr);
  EXPECT_EQ(cGame::s_shapeCount, 1);
  ASSERT_NE(cGame::s_tileSets, nullptr);
  EXPECT_NE(cGame::s_tileSets->get(0), nullptr);
  EXPECT_NE(cGame::s_tileSets->get(3), nullptr);
  EXPECT_NE(cGame::s_usedSpriteSlots & (jlong(1) << 8), 0) << "level 0's own slot";
  // Slot 8 is in use although its entry in the fixture's pack is empty, so the check asks for a
  // sprite object there too.
  for (jint slot = 0; slot < 41; ++slot) {
    const bool used = (uint64_t(cGame::s_usedSpriteSlots) >> slot) & 1;
    const bool permanent = slot == 7 || slot == 16 || slot == 18 || slot == 25 || slot == 33;
    EXPECT_EQ(levelSlot(slot) != nullptr, used || permanent) << slot;
  }
  EXPECT_EQ(cGame::s_ringRamp, nullptr) << "not a real-time level";

  EXPECT_EQ(runPhase(cGame::kPhaseUnload, 6), 5);
  EXPECT_EQ(cGame::s_nextState, 6);
  EXPECT_EQ(cGame::s_hero, nullptr);
  EXPECT_EQ(cGame::s_actorCount, 0);
  EXPECT_EQ(cGame::s_levelActorData, nullptr);
  // The array of tile sets outlives the unload; its entries are what is released.
  EXPECT_EQ(cGame::s_tileSets->get(0), nullptr);
  EXPECT_EQ(cGame::s_tileSets->get(3), nullptr);
  EXPECT_EQ(cGame::s_cameraMaxX, 0) << "the unload clears the camera maxima";
  for (jint slot = 0; slot < 41; ++slot)
    EXPECT_EQ(levelSlot(slot) != nullptr, slot == 7 || slot == 16 || slot == 18 || slot == 25 || slot == 33) << slot;
}

TEST_F(LevelLoadingTest, AContinuedLevelReleasesThePreviousOneFirst) {
  installLevel();
  cGame::setLevel(0);
  ASSERT_EQ(runPhase(cGame::kPhaseLevel, 14), 54);
  // Kept as an address to compare with and not used as an object later, since the second load
  // replaces the hero.
  cHero* firstHero = cGame::s_hero;
  ASSERT_NE(firstHero, nullptr);
  const jint actors = cGame::s_actorCount;
  // What a real-time level before it would have left.
  cGame::s_ringRamp = IntArray::create(cGame::kRingRampSize);
  cGame::s_scaledFrameBuffer = IntArray::create(cGame::kScaledFrameBufferSize);
  // With this flag the level phase itself releases the old level, with no unload phase in between.
  // The count stays at 54, so the release takes no tick of its own.
  cGame::s_levelContinued = 1;
  EXPECT_EQ(runPhase(cGame::kPhaseLevel, 14), 54);
  EXPECT_EQ(cGame::s_actorCount, actors) << "the previous level's actors are gone";
  ASSERT_NE(cGame::s_hero, nullptr);
  EXPECT_NE(cGame::s_hero, firstHero);
  EXPECT_EQ(cGame::s_worldWidth, 800);
  EXPECT_EQ(cGame::s_cameraMaxX, 160);
  EXPECT_NE(cGame::s_tileSets->get(3), nullptr);
  // Level 0 builds neither buffer, so the two planted above must have been released with the
  // previous level.
  EXPECT_EQ(cGame::s_ringRamp, nullptr);
  EXPECT_EQ(cGame::s_scaledFrameBuffer, nullptr);
}

}  // namespace

namespace {

using namespace loadingtest;

// Sounds 0-6 MIDI tunes (type 1), 7-16 WAV effects (type 0), made by the
// content kit's sound writer; the content types from the string table.
TEST_F(LoadingTest, SoundsLoadPrefetchedWithTheirContentTypes) {
  plat::AudioConfig audio;
  audio.sink = plat::AudioSink::Manual;
  ASSERT_TRUE(plat::audioInit(audio));
  // A full pack of 17 sounds and one that ends after 9. The short one must load without an
  // exception, leaving sounds 9 to 16 unloaded while the player still counts 17.
  for (jint count : {17, 9}) {
    SCOPED_TRACE(count);
    // Each round needs a fresh runtime and folder. The first call closes what the framework's own
    // SetUp opened, and the framework's final TearDown closes the last round.
    TearDown();
    SetUp();
    std::vector<PackEntrySource> sounds;
    for (jint i = 0; i < count; ++i) {
      if (i < 7) {
        MidiTune tune;
        tune.notes = {{0, 48, uint8_t(60 + i), 100}};
        sounds.push_back(PackEntrySource::plain(writeMidiTune(tune), 1));
      } else {
        sounds.push_back(PackEntrySource::plain(writeWav({8000, 1, 16, std::vector<int16_t>(80, int16_t(i))}), 0));
      }
    }
    std::vector<ArchiveEntry> more = writePack("/sounds", sounds);
    // The position in this table is the sound's type number: 0 for WAV and 1 for MIDI, the same
    // numbers given to the pack entries above.
    more.push_back({"soundtypes", writeStringTable({"audio/x-wav", "audio/midi"})});
    installStartup(more);
    cGame::loadSounds();
    EXPECT_EQ(getPendingException(), nullptr);
    EXPECT_TRUE(VXLibPlayer::s_soundReady);
    EXPECT_EQ(VXLibPlayer::s_soundCount, 17);
    EXPECT_EQ(VXLibPlayer::s_masterVolume, 100);
    for (jint i = 0; i < 17; ++i) {
      EXPECT_EQ(VXLibPlayer::isSoundLoaded(i), i < count) << i;
      if (i < count) {
        EXPECT_EQ((*VXLibPlayer::s_soundTypes)[i], i < 7 ? 1 : 0) << i;
        EXPECT_NE(VXLibPlayer::s_prefetchedPlayers->get(i), nullptr) << "prefetched " << i;
      }
    }
    EXPECT_EQ(text(cGame::getTableString(1)), "audio/midi");
  }
}

}  // namespace

// ------------------------------------------------------ the whole program

namespace {

// The program as the host runs it, with the state after every frame.
CHILD_SCENARIO(StartUpScreens) {
  setFrameHook([](uint64_t frame) {
    // These frames must match those of the key script in the test below, so that each state
    // belongs to a captured picture.
    if (frame == 30 || frame == 100 || frame == 149)
      childrun::reportValue("state", std::to_string(frame) + " " + std::to_string(cGame::s_state));
  });
  return programMain(argc, argv);
}

TEST(StartUpProgram, SplashWhiteThenBlackThenTheLoadingBar) {
  // mkdtemp writes the folder's name over the X's, so this has to be a writable array.
  char dir[] = "/tmp/startup_screens_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string folder = dir;
  {
    std::FILE* f = std::fopen((folder + "/keys.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    // One script line per picture, for example "30 png <folder>/frame30.png"; the file is closed
    // before the child starts, so the child finds it complete.
    for (int frame : {30, 100, 149}) std::fprintf(f, "%d png %s/frame%d.png\n", frame, folder.c_str(), frame);
    std::fclose(f);
  }
  childrun::ChildOptions o;
  o.args = {"--headless", "--fixed-step",       "--frames", "150",
            "--keys",     folder + "/keys.txt", "--data",   childrun::demoDataFolder()};
  childrun::ChildResult r = childrun::runScenario("StartUpScreens", o);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // At one tick per frame, a first tick, 70 logo ticks and 72 picture ticks put frame 30 in the
  // logo, frame 100 in the picture and frame 149 among the 11 loading ticks that follow.
  EXPECT_EQ(r.values("state"), (std::vector<std::string>{"30 2", "100 2", "149 4"})) << r.output;
  auto read = [&](int frame, PngImage* image) {
    ASSERT_TRUE(readPng(folder + "/frame" + std::to_string(frame) + ".png", image)) << frame;
    ASSERT_EQ(image->width, 640);
    ASSERT_EQ(image->height, 480);
  };
  for (int frame : {30, 100}) {
    SCOPED_TRACE(frame);
    PngImage image;
    read(frame, &image);
    const int want = frame == 30 ? 255 : 0;
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}}) {
      const uint8_t* p = image.at(x, y);
      EXPECT_TRUE(p[0] == want && p[1] == want && p[2] == want) << x << ", " << y;
    }
  }
  // Device (22, 80), inside the bar's outline, is window (80, 457).
  PngImage bar;
  read(149, &bar);
  // The window shows the portrait screen turned, so device column 22 becomes window row 479 - 22 =
  // 457. The ranges leave room for RGB565, which returns green 0x78 as 0x79.
  const uint8_t* p = bar.at(80, 457);
  EXPECT_GE(p[0], 0xF0);
  EXPECT_NEAR(p[1], 0x78, 4);
  EXPECT_LE(p[2], 0x08);
  // Window row 440 is device column 39, past the outline's side at 33.
  const uint8_t* outside = bar.at(80, 440);
  EXPECT_EQ(outside[0] | outside[1] | outside[2], 0) << "black beside the outline";
  std::filesystem::remove_all(folder);
}

}  // namespace

// ------------------------------------------------------- the demo data

namespace {

using namespace loadingtest;

#ifdef DEMO_DATA_FOLDER
// The built demo data.bar: the start-up from state 1 to the title state,
// then level 0 loaded and unloaded again.
TEST_F(LoadingTest, DemoDataStartsUpAndLoadsLevelZero) {
  plat::AudioConfig audio;
  audio.sink = plat::AudioSink::Manual;
  ASSERT_TRUE(plat::audioInit(audio));
  // The built data replaces the fixture's archive, so startGame is called directly and
  // installStartup is left out.
  plat::setInstallFolder(DEMO_DATA_FOLDER);
  startGame();
  cGame::s_keyState = ByteArray::create(cGame::kKeyCount);
  cGame::s_keyFrameState = ByteArray::create(cGame::kKeyCount);
  int ticks = 0;
  while (cGame::s_state != 3 && ticks < 400) {
    cGame::tick();
    ASSERT_EQ(getPendingException(), nullptr) << "tick " << ticks;
    ++ticks;
  }
  // One tick of state 1, 142 of the splash screen (70 logo and 72 picture) and 11 of loading, the
  // same as with the fixture's small packs.
  EXPECT_EQ(ticks, 1 + 142 + 11);
  const std::vector<jint> permanent = {7, 16, 18, 25, 33};
  auto loadedSlots = [] {
    std::vector<jint> out;
    for (jint slot = 0; slot < 41; ++slot)
      if (levelSlot(slot)) out.push_back(slot);
    return out;
  };
  EXPECT_EQ(loadedSlots(), permanent);

  cGame::setLevel(0);
  cGame::s_loadingPhase = cGame::kPhaseLevel;
  cGame::s_targetState = 14;
  // setState takes effect in a later tick, so the phase and target set above are in place when the
  // loading state gets its enter message.
  cGame::setState(4);
  ticks = 0;
  while (cGame::s_state != 14 && ticks < 100) {
    cGame::tick();
    ASSERT_EQ(getPendingException(), nullptr) << "tick " << ticks;
    ++ticks;
  }
  EXPECT_EQ(cGame::s_state, 14);
  EXPECT_EQ(ticks, 1 + 54) << "the tick of the change, then the loading state's";
  auto* layer3 = static_cast<IntArray*>(VXLibPlayer::s_tileLayerParams->get(3));
  ASSERT_NE(layer3, nullptr);
  // Wider than the 640-pixel view, so the level has room for the camera to scroll.
  EXPECT_GT(cGame::s_worldWidth, 640);
  EXPECT_EQ(cGame::s_worldWidth, (*layer3)[VXLibPlayerTiles::kLayerWidth]);
  EXPECT_NE(cGame::s_hero, nullptr);
  // Besides the base and level slots, the placed types' own: the plateau's
  // swooper (1) and rock crab (5) among them.
  EXPECT_EQ(loadedSlots(), (std::vector<jint>{0, 1, 2, 5, 7, 8, 11, 13, 15, 16, 18, 25, 33}));

  // One gameplay tick, whose enter message ends the loading phase, before
  // play is left for the menus.
  cGame::tick();
  cGame::s_loadingPhase = cGame::kPhaseUnload;
  cGame::s_targetState = 6;
  cGame::setState(4);
  ticks = 0;
  while (cGame::s_state != 6 && ticks < 100) {
    cGame::tick();
    ++ticks;
  }
  EXPECT_EQ(cGame::s_state, 6);
  // The unload must bring the table back to exactly what the start-up left, with none of the
  // level's slots remaining.
  EXPECT_EQ(loadedSlots(), permanent);
  EXPECT_EQ(cGame::s_hero, nullptr);
}
#endif

}  // namespace
