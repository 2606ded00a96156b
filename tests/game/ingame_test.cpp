// The screens around play: the level's score tally, the level-complete
// board's next level and the credits, the in-game menu's resume, restart
// and options, losing a life and continuing, the help pages, and the touch
// pad's rectangles and pictures. The level is a small one in memory (a
// hero and two props over a 4000 x 2000 tile layer 3).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstdlib>
#include <filesystem>

#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "game/vanto_skpi.h"
#include "gamelib/tiles.h"
#include "host/host_fixture.h"
#include "platform/paths.h"
#include "tools/level_writer.h"
#include "tools/png_writer.h"
#include "world/actor_fixture.h"

namespace {

using T = VXLibPlayerTiles;
using Image = javax_microedition_lcdui_Image;

constexpr jint kLoading = 4, kMainMenu = 6, kGameMenu = 11, kGameOptions = 12, kGameplay = 14,
               kRestart = 16, kCredits = 18, kLevelComplete = 19, kHelp = 29;

// Colours of the touch sprite's frames 19, 20 and 21; every other frame
// grey.
constexpr uint32_t kFrame19 = 0xE00000, kFrame20 = 0x00E000, kFrame21 = 0x0000E0, kOtherFrame = 0x808080;

bool shows(uint32_t pixel, uint32_t rgb) {
  for (int shift : {0, 8, 16}) {
    const int a = int(pixel >> shift & 0xFF), b = int(rgb >> shift & 0xFF);
    if (a < b - 8 || a > b + 8) return false;
  }
  return true;
}

class InGameTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    installCosTable();
    cGame::s_level = 2;
    cGame::s_realTimeLevel = 0;
    T::tileSystemInit(640, 480, 40, 40);
    for (jint layer : {0, 2, 3, 4}) T::tileLayerInit(layer, 0);
    auto* layer3 = static_cast<IntArray*>(T::s_tileLayerParams->get(3));
    ASSERT_NE(layer3, nullptr);
    (*layer3)[T::kLayerWidth] = 4000;
    (*layer3)[T::kLayerHeight] = 2000;
    ASSERT_NE(cGame::s_levelShapeEntries, nullptr);
    (*cGame::s_levelShapeEntries)[2] = -1;
    cGame::s_levelActorData = byteArray(
        writeLevelActorRecords({{1, 1, 1000, 580, 0, 0}, {3, 2, 200, 500, 0, 0}, {3, 3, 1800, 500, 0, 0}}));
    cGame::resetProgress();
    cHero::s_energy = 100;
    cGame::restartLevel(0);
    ASSERT_NE(cGame::s_hero, nullptr);
    cGame::s_keyState = ByteArray::create(cGame::kKeyCount);
    cGame::s_keyFrameState = ByteArray::create(cGame::kKeyCount);
    VXLibPlayer::initSound(17);
    cGame::s_soundOn = 1;
    cGame::s_redrawAll = 0;
    screen = Image::createImageWithSize(480, 640);
    cGame::s_graphics = screen->getGraphics();
    cGame::resetStateMachine();
  }
  void TearDown() override {
    cGame::s_graphics = nullptr;
    screen = nullptr;
    ActorTest::TearDown();
  }

  // The released key of the next update (-1 none).
  static void release(jint key) {
    ByteArray* k = cGame::s_keyFrameState;
    for (jint i = 0; i < k->m_length; ++i) (*k)[i] = 0;
    if (key >= 0) (*k)[key] = -1;
  }
  // The state requested since the last call (-1 none); the request is
  // forgotten.
  static jint requested() {
    const jint s = cGame::s_stateChangeRequested ? cGame::s_nextState : -1;
    cGame::s_stateChangeRequested = 0;
    cGame::s_nextState = -1;
    return s;
  }
  // Chooses the menu item at index as the stylus does (selection, fire),
  // then lets the blink end and acts on it.
  static void choose(GameStateHandler screen, jint index) {
    cGame::s_menuSelection = index;
    release(5);
    screen(cGame::kMsgUpdate);
    ASSERT_EQ(cGame::s_selectBlink, 4);
    cGame::s_selectBlink = 0;
    opened();
    release(-1);
    screen(cGame::kMsgUpdate);
  }
  // The sounds of the play commands waiting on the channel, oldest first;
  // the queue is empty afterwards.
  static std::vector<jint> plays(jint channel) {
    std::vector<jint> out;
    IntArray* buf = IntArray::create(6);
    for (;;) {
      VXLibPlayerSound::dequeueSoundCommand(channel, buf);
      if ((*buf)[5] < 1) break;
      if ((*buf)[0] == VXLibPlayerSound::kCmdPlay) out.push_back((*buf)[1]);
    }
    return out;
  }
  // The screen's opening transition has ended: an action now waits for
  // the whole closing one.
  static void opened() {
    cGame::s_transitionDir = 0;
    cGame::s_transitionTime = cGame::kTransitionMs;
  }
  static std::vector<jint> items() {
    std::vector<jint> v;
    for (jint i = 0; i < cGame::s_menuItemCount; ++i) v.push_back((*cGame::s_menuItems)[i]);
    return v;
  }
  // The prop of id 2 moved and a checkpoint saved with it there.
  static void saveCheckpointWithPropMoved() {
    cActor* prop = cGame::getActorById(2);
    ASSERT_NE(prop, nullptr);
    prop->m_x = 1234 << 8;
    cGame::saveCheckpoint(2);
  }
  static jint propX() {
    cActor* prop = cGame::getActorById(2);
    return prop ? prop->m_x >> 8 : -1;
  }

  // A sprite of one grey block (frame 0) with animations 0..62: animation
  // 62 (the hero losing a life) of four frames, the others of one.
  static SpriteSource playerSource() {
    SpriteSource s;
    s.flags = 0x400;
    s.modules.push_back(SpriteModule::rect(0xFF808080u, 20, 20, true));
    s.frameModules.push_back({0, -10, -10, 0});
    s.frames.push_back({1, 0, 0, {-10, -10, 20, 20}});
    s.animFrames.push_back({0, 1, 0, 0, 0});
    for (int a = 0; a < 62; ++a) s.anims.push_back({1, 0});
    for (int f = 0; f < 4; ++f) s.animFrames.push_back({0, 1, 0, 0, 0});
    s.anims.push_back({4, 1});
    return s;
  }
  void givePlayer(cActor* a) {
    a->m_anim = VXLibPlayer::VXLibPlayer_sprite(loadSprite(playerSource()), 0, 0);
    ASSERT_NE(a->m_anim, nullptr);
  }

  // Frames 0..27 of 20 x 20 blocks whose bottom-right corner is the paint
  // position; frames 19, 20 and 21 in their own colours.
  static SpriteSource touchSource() {
    SpriteSource s;
    s.flags = 0x400;
    for (uint32_t c : {kOtherFrame, kFrame19, kFrame20, kFrame21})
      s.modules.push_back(SpriteModule::rect(0xFF000000u | c, 20, 20, true));
    for (uint16_t m = 0; m < 4; ++m) s.frameModules.push_back({m, -20, -20, 0});
    for (int f = 0; f < 28; ++f) {
      const int16_t fm = f == 19 ? 1 : f == 20 ? 2 : f == 21 ? 3 : 0;
      s.frames.push_back({1, fm, 0, {-20, -20, 20, 20}});
    }
    return s;
  }
  // The pad tables of layouts 0 (the default) and 1 (the craft) as the
  // touch input defines them; the other layouts stay empty.
  static void padTables() {
    auto table = [](std::vector<jint> v) {
      IntArray* a = IntArray::create(jint(v.size()));
      for (size_t i = 0; i < v.size(); ++i) (*a)[jint(i)] = v[i];
      return a;
    };
    std::vector<jint> pad;
    const char keys[] = "28461739";
    for (jint f = 4; f <= 11; ++f) pad.insert(pad.end(), {f, 150, 325, keys[f - 4]});
    pad.insert(pad.end(), {12, 640, 480, '0', 13, 640, 480, '5'});
    cGame::s_touchPadButtons->set(0, table(pad));
    cGame::s_touchPadButtons->set(1, table({18, 0, 240, '4', 16, 640, 240, '6', 25, 0, 480, '8', 20, 640, 480, '5'}));
    cGame::s_touchPadDrawTable->set(0, table({0, 150, 325, 2, 640, 480}));
    cGame::s_touchPadDrawTable->set(1, table({17, 0, 240, 15, 640, 240, 24, 0, 480, 19, 640, 480}));
  }
  // Colour of landscape pixel (x, y) (device (479 - y, x)).
  uint32_t at(jint x, jint y) {
    IntArray* rgb = IntArray::create(1);
    screen->getRGB(rgb, 0, 1, 479 - y, x, 1, 1);
    return uint32_t((*rgb)[0]) & 0xFFFFFF;
  }
  void clear() {
    cGame::s_graphics->setClip(0, 0, 480, 640);
    cGame::s_graphics->setColor(0);
    cGame::s_graphics->fillRect(0, 0, 480, 640);
  }

  Rooted<Image> screen;
};

// ------------------------------------------------------------ the tally

TEST_F(InGameTest, TallyLevelScore) {
  struct Case {
    const char* name;
    std::vector<jint> before;  // [0] ms, [1] ignored, [2], [3], [4], [5] reference s
    jint difficulty;
    std::vector<jint> after;
  } cases[] = {
      {"30 s early", {70000, 9, 5, 7, 11, 100}, 1, {70, 10300, 5, 7, 10323, 100}},
      {"30 s early, difficulty 2", {70999, 9, 5, 7, 11, 100}, 2, {70, 20600, 10, 14, 20646, 100}},
      {"1000 s late", {1100000, 9, 5, 7, 11, 100}, 1, {1100, 0, 5, 7, 23, 100}},
      {"more than 1000 s late", {5000000, 9, 5, 7, 11, 100}, 2, {5000, 0, 10, 14, 46, 100}},
      {"999 s late", {1099000, 0, 0, 0, 0, 100}, 1, {1099, 10, 0, 0, 10, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cGame::s_difficulty = c.difficulty;
    for (jint i = 0; i < 6; ++i) (*cGame::s_levelCounters)[i] = c.before[size_t(i)];
    cGame::tallyLevelScore();
    std::vector<jint> got;
    for (jint i = 0; i < 6; ++i) got.push_back((*cGame::s_levelCounters)[i]);
    EXPECT_EQ(got, c.after);
  }
}

// ------------------------------------------------------- level complete

TEST_F(InGameTest, LevelCompleteLoadsTheNextLevelWithItsStartValues) {
  struct Case {
    jint level, difficulty, furthest;
    jint next, gunEnergy, furthestAfter;
    bool realTime;
  } cases[] = {
      {3, 1, 3, 4, 1500, 4, true},
      {3, 2, 3, 4, 1000, 4, true},
      {4, 1, 8, 5, 1500, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level * 10 + c.difficulty);
    cGame::s_level = c.level;
    cGame::s_difficulty = c.difficulty;
    cGame::s_uiAction = 0;
    cGame::putByte(cGame::s_saveBlock, cGame::kSaveLevelByte, c.furthest);
    cHero::s_gunEnergy = 3;
    cHero::s_specialShots = 4;
    cHero::s_energy = 5;
    cGame::stateLevelComplete(cGame::kMsgEnter);
    opened();
    release(-1);
    cGame::stateLevelComplete(cGame::kMsgUpdate);
    EXPECT_EQ(cGame::s_level, c.level) << "nothing before a key";
    release(5);
    cGame::stateLevelComplete(cGame::kMsgUpdate);
    EXPECT_EQ(cGame::s_level, c.next);
    EXPECT_EQ(cGame::s_realTimeLevel, c.realTime ? 1 : 0);
    EXPECT_EQ(cGame::s_uiAction, cGame::kUiLoad);
    EXPECT_EQ(cGame::s_targetState, kGameplay);
    EXPECT_EQ(cGame::s_loadingPhase, cGame::kPhaseLevel);
    EXPECT_EQ(cGame::s_levelContinued, 1);
    EXPECT_EQ(cHero::s_gunEnergy, c.gunEnergy);
    EXPECT_EQ(cHero::s_specialShots, 0);
    EXPECT_EQ(cHero::s_energy, 100);
    EXPECT_EQ(cGame::s_levelDoneLeaving, 1);
    EXPECT_EQ(cGame::getByte(cGame::s_saveBlock, cGame::kSaveLevelByte), c.furthestAfter);

    // A second key while the screen closes changes nothing more.
    cGame::s_difficulty = 2;
    cGame::stateLevelComplete(cGame::kMsgUpdate);
    EXPECT_EQ(cGame::s_level, c.next);
    EXPECT_EQ(cHero::s_gunEnergy, c.gunEnergy);
  }
}

TEST_F(InGameTest, AfterTheLastLevelTheCreditsFollow) {
  cGame::s_level = 9;
  cGame::s_endingShown = 0;
  cGame::s_restartMenuMusic = 0;
  cGame::stateLevelComplete(cGame::kMsgEnter);
  release(11);
  cGame::stateLevelComplete(cGame::kMsgUpdate);
  EXPECT_EQ(requested(), kLoading);
  EXPECT_EQ(cGame::s_loadingPhase, cGame::kPhaseUnload);
  EXPECT_EQ(cGame::s_targetState, kCredits);
  EXPECT_EQ(cGame::s_endingShown, 1);
  EXPECT_EQ(cGame::s_restartMenuMusic, 1);
  EXPECT_EQ(cGame::s_level, 9);
}

// -------------------------------------------------------- in-game menu

TEST_F(InGameTest, AResumeDuringPlayOpensTheMenuOnceAndNotWhileTheLevelEnds) {
  cHero::s_energy = 100;
  cGame::s_hero->setBehaviourState(1);
  cGame::s_hero->m_energy = 100;
  cGame::stateGameplay(cGame::kMsgEnter);
  EXPECT_EQ(cGame::s_pauseRequested, 0);
  EXPECT_EQ(cGame::s_loadingPhase, cGame::kPhaseNone);
  EXPECT_EQ(cGame::s_leftSoftKey, -2);
  release(-1);
  cGame::stateGameplay(cGame::kMsgUpdate);
  EXPECT_EQ(requested(), -1);

  cGame::s_redrawAll = 1;
  cGame::stateGameplay(cGame::kMsgUpdate);
  EXPECT_EQ(requested(), kGameMenu);
  EXPECT_EQ(cGame::s_pauseRequested, 1);
  cGame::stateGameplay(cGame::kMsgUpdate);
  EXPECT_EQ(requested(), -1) << "once";

  // The level is ending: neither a resume nor the left soft key opens it.
  cGame::stateGameplay(cGame::kMsgEnter);
  cGame::s_pauseRequested = 1;
  cGame::stateGameplay(cGame::kMsgUpdate);
  release(18);
  cGame::stateGameplay(cGame::kMsgUpdate);
  EXPECT_EQ(requested(), -1);

  // The left soft key (or the corner tap) opens it.
  cGame::s_redrawAll = 0;
  cGame::s_pauseRequested = 0;
  cGame::stateGameplay(cGame::kMsgUpdate);
  EXPECT_EQ(requested(), kGameMenu);
}

TEST_F(InGameTest, InGameMenuItemsAndTheirActions) {
  cGame::s_frameCounter = 321;
  cGame::stateGameMenu(cGame::kMsgEnter);
  EXPECT_EQ(items(), (std::vector<jint>{76, 77, 62, 63, 55, 67}));
  EXPECT_EQ(cGame::s_hudClock, 321);
  struct Case {
    jint index;
    jint uiAction, target, confirm;
  } cases[] = {
      {0, cGame::kUiEnterTarget, kGameplay, -1}, {1, cGame::kUiOpenDialog, -1, 78},
      {2, cGame::kUiEnterTarget, kGameOptions, -1}, {3, cGame::kUiEnterTarget, kHelp, -1},
      {4, cGame::kUiOpenDialog, -1, 79}, {5, cGame::kUiOpenDialog, -1, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    cGame::s_uiAction = 0;
    cGame::s_targetState = -1;
    cGame::s_dialogTextId = -1;
    cGame::s_lastSound = -1;
    choose(cGame::stateGameMenu, c.index);
    EXPECT_EQ(cGame::s_lastSound, 7);
    EXPECT_EQ(cGame::s_uiAction, c.uiAction);
    if (c.target != -1) {
      EXPECT_EQ(cGame::s_targetState, c.target);
    }
    if (c.confirm != -1) {
      EXPECT_EQ(cGame::s_dialogTextId, c.confirm);
      EXPECT_EQ(cGame::s_dialogCancelable, 1);
    }
    cGame::s_selectAction = -1;
  }
  // Resumed from a text page, the menu returns there.
  cGame::s_uiAction = 0;
  cGame::s_pausedFromTextPage = 1;
  release(19);
  cGame::stateGameMenu(cGame::kMsgUpdate);
  EXPECT_EQ(cGame::s_targetState, 26);
  EXPECT_EQ(cGame::s_inGameMenuLeft, 1);
  cGame::s_menuSelection = 2;
  cGame::stateGameMenu(cGame::kMsgExit);
  EXPECT_EQ((*cGame::s_menuSavedSelection)[3], 0) << "left for good";
}

// Restart (text 78) reloads the level from its beginning, not from the
// checkpoint; quit (79) loads the main menu; exit (37) ends the game.
TEST_F(InGameTest, ConfirmedMenuQuestions) {
  cGame::stateGameMenu(cGame::kMsgEnter);
  saveCheckpointWithPropMoved();
  cHero::s_gunBonus = 9;
  auto answer = [](jint textId, jint ans) {
    cGame::s_dialogClosed = 1;
    cGame::s_dialogTextId = textId;
    cGame::s_dialogAnswer = ans;
    release(-1);
    cGame::stateGameMenu(cGame::kMsgUpdate);
  };
  answer(78, 0);
  EXPECT_EQ(requested(), -1) << "the second answer does nothing";
  EXPECT_EQ(cHero::s_gunBonus, 9);

  answer(78, 1);
  EXPECT_EQ(requested(), kGameplay);
  EXPECT_EQ(propX(), 200) << "the checkpoint is skipped";
  EXPECT_EQ(cHero::s_gunBonus, 0);
  EXPECT_EQ(cGame::s_inGameMenuLeft, 1);

  cGame::s_backdropDirty = 1;
  answer(79, 1);
  EXPECT_EQ(requested(), kLoading);
  EXPECT_EQ(cGame::s_loadingPhase, cGame::kPhaseUnload);
  EXPECT_EQ(cGame::s_targetState, kMainMenu);
  EXPECT_EQ((*cGame::s_menuSavedSelection)[0], 1);
  EXPECT_EQ(cGame::s_backdropDirty, 0);

  cGame::s_runStatus = 0;
  answer(37, 1);
  EXPECT_EQ(cGame::s_runStatus.load(), -1);
}

TEST_F(InGameTest, OptionsToggleAndMusicOnSoundsEvenWithEffectsOff) {
  cGame::s_musicOn = 0;
  cGame::s_soundOn = 0;
  cGame::stateGameOptions(cGame::kMsgEnter);
  EXPECT_EQ(items(), (std::vector<jint>{28, 30})) << "no erase item; the options as they are";
  EXPECT_EQ(cGame::s_rightSoftKey, 2);

  plays(1);
  choose(cGame::stateGameOptions, 0);
  EXPECT_EQ(cGame::s_musicOn, 1);
  EXPECT_EQ(cGame::s_soundOn, 0) << "the effects stay off";
  EXPECT_EQ(items(), (std::vector<jint>{27, 30}));
  const std::vector<jint> played = plays(1);
  EXPECT_EQ(played, (std::vector<jint>{7}));
  EXPECT_EQ(cGame::s_selectAction, -1);

  // Music off again: nothing sounds (effects off), nothing is stopped.
  choose(cGame::stateGameOptions, 0);
  EXPECT_EQ(cGame::s_musicOn, 0);
  EXPECT_TRUE(plays(1).empty());

  // The sound item: toggled, then the choice sound (now on).
  choose(cGame::stateGameOptions, 1);
  EXPECT_EQ(cGame::s_soundOn, 1);
  EXPECT_EQ(items(), (std::vector<jint>{28, 29}));
  EXPECT_EQ(plays(1), (std::vector<jint>{7}));

  release(19);
  cGame::stateGameOptions(cGame::kMsgUpdate);
  EXPECT_EQ(cGame::s_uiAction, cGame::kUiEnterTarget);
  EXPECT_EQ(cGame::s_targetState, kGameMenu);
}

// ---------------------------------------------------------------- lives

TEST_F(InGameTest, TheLastLifeEndsInGameOverAndAKeyLoadsTheMainMenu) {
  givePlayer(cGame::s_hero);
  cHero::s_lives = 1;
  cGame::s_lastSound = -1;
  cGame::stateLifeLost(cGame::kMsgEnter);
  EXPECT_EQ(cHero::s_lives, 0);
  VXLibPlayer* p = cGame::s_hero->m_anim;
  EXPECT_EQ(p->m_anim, 62);
  EXPECT_EQ(p->m_x, 320);
  EXPECT_EQ(p->m_y, 240);
  // Sound 9 on the updates showing frame 2 of 4; state 16 once done.
  std::vector<jint> soundFrames;
  jint next = -1;
  for (int i = 0; i < 100 && next == -1; ++i) {
    cGame::s_lastSound = -1;
    cGame::stateLifeLost(cGame::kMsgUpdate);
    if (cGame::s_lastSound == 9) soundFrames.push_back(p->m_frame);
    next = requested();
    cGame::stateLifeLost(cGame::kMsgPaint);
  }
  EXPECT_EQ(next, kRestart);
  ASSERT_FALSE(soundFrames.empty());
  for (jint f : soundFrames) EXPECT_EQ(f, 2);

  cGame::s_continueAsked = 0;
  cGame::stateRestart(cGame::kMsgEnter);
  EXPECT_EQ(cGame::s_continueAsked, 0) << "no question without lives";
  EXPECT_EQ(p->m_anim, 0);
  for (jint key : {-1, 1, 19}) {
    release(key);
    cGame::stateRestart(cGame::kMsgUpdate);
    cGame::stateRestart(cGame::kMsgPaint);
    EXPECT_EQ(requested(), -1) << key;
  }
  for (jint key : {5, 11, 18}) {
    SCOPED_TRACE(key);
    cGame::s_loadingPhase = 0;
    release(key);
    cGame::stateRestart(cGame::kMsgUpdate);
    EXPECT_EQ(requested(), kLoading);
    EXPECT_EQ(cGame::s_loadingPhase, cGame::kPhaseUnload);
    EXPECT_EQ(cGame::s_targetState, kMainMenu);
  }
}

TEST_F(InGameTest, ContinuingPlaysAnimation55AndRestartsFromTheCheckpoint) {
  saveCheckpointWithPropMoved();
  cGame::getActorById(2)->m_x = 777 << 8;
  givePlayer(cGame::s_hero);
  cHero::s_lives = 3;
  cGame::stateLifeLost(cGame::kMsgEnter);
  cGame::stateRestart(cGame::kMsgEnter);
  EXPECT_EQ(cGame::s_continueAsked, 1);
  EXPECT_EQ(items(), (std::vector<jint>{6, 7}));
  release(-1);
  for (int i = 0; i < 10; ++i) cGame::stateRestart(cGame::kMsgUpdate);
  EXPECT_EQ(requested(), -1) << "waiting for the answer";

  VXLibPlayer* p = cGame::s_hero->m_anim;
  choose(cGame::stateRestart, 0);
  EXPECT_EQ(p->m_anim, 55);
  EXPECT_EQ(cGame::s_continueAsked, 0);
  jint next = -1;
  for (int i = 0; i < 100 && next == -1; ++i) {
    cGame::stateRestart(cGame::kMsgPaint);
    cGame::stateRestart(cGame::kMsgUpdate);
    next = requested();
  }
  EXPECT_EQ(next, kGameplay);
  EXPECT_EQ(propX(), 1234) << "from the checkpoint";

  // No: the main menu is loaded.
  givePlayer(cGame::s_hero);
  cGame::stateRestart(cGame::kMsgEnter);
  choose(cGame::stateRestart, 1);
  EXPECT_EQ(requested(), kLoading);
  EXPECT_EQ(cGame::s_targetState, kMainMenu);
}

// ----------------------------------------------------------- help pages

TEST_F(InGameTest, HelpPagesWrapAndKey19ReturnsWhereTheyWereOpened) {
  cGame::s_touchSprite = loadSprite(touchSource());
  cGame::stateHelp(cGame::kMsgEnter);
  EXPECT_EQ(cGame::s_menuSelection, 0);
  struct Step {
    jint key, page;
  } steps[] = {{3, 8}, {10, 7}, {4, 8}, {12, 0}, {4, 1}, {1, 1}};
  for (const Step& s : steps) {
    cGame::s_lastSound = -1;
    release(s.key);
    cGame::stateHelp(cGame::kMsgUpdate);
    EXPECT_EQ(cGame::s_menuSelection, s.page) << s.key;
    EXPECT_EQ(cGame::s_lastSound, s.key == 1 ? -1 : 10) << s.key;
  }
  cGame::s_previousState = kMainMenu;
  release(19);
  cGame::stateHelp(cGame::kMsgUpdate);
  EXPECT_EQ(requested(), kMainMenu);
  cGame::s_previousState = kGameMenu;
  cGame::s_uiAction = 0;
  opened();
  cGame::stateHelp(cGame::kMsgUpdate);
  EXPECT_EQ(requested(), -1) << "through the transition";
  EXPECT_EQ(cGame::s_uiAction, cGame::kUiEnterTarget);
  EXPECT_EQ(cGame::s_targetState, kGameMenu);
}

// The animated pictures take their frame modulo the animation's frame
// count: an animation without frames draws nothing (no division by zero).
TEST_F(InGameTest, HelpPagesPaintWithAnimationsWithoutFrames) {
  cGame::s_touchSprite = loadSprite(touchSource());
  SpriteSource empty = playerSource();
  empty.anims.assign(5, SpriteAnim{0, 0});
  for (jint slot : {7, 16, 25, 33}) cGame::s_levelSprites->set(slot, loadSprite(empty));
  cGame::stateHelp(cGame::kMsgEnter);
  for (jint page = 8; page >= 0; --page) {
    SCOPED_TRACE(page);
    cGame::s_menuSelection = page;
    cGame::s_frameCounter = 7 + page;
    clear();
    cGame::stateHelp(cGame::kMsgPaint);
    EXPECT_EQ(getPendingException(), nullptr);
  }
  // Page 1 of 9: its pad picture (frame 0 ending at (127, 230)) on black.
  EXPECT_TRUE(shows(at(117, 220), kOtherFrame));
  EXPECT_TRUE(shows(at(137, 220), 0));
}

// ------------------------------------------------------------- touch pad

TEST_F(InGameTest, PadRectanglesAreBuiltOnceFromTheButtonFrames) {
  cGame::s_touchSprite = loadSprite(touchSource());
  padTables();
  cGame::s_touchPadRects = nullptr;
  cGame::stateGameplay(cGame::kMsgEnter);
  ObjectArray* rects = cGame::s_touchPadRects;
  ASSERT_NE(rects, nullptr);
  ASSERT_EQ(rects->m_length, 6);
  IntArray* want = IntArray::create(4);
  for (jint layout = 0; layout < 6; ++layout) {
    auto* buttons = static_cast<IntArray*>(cGame::s_touchPadButtons->get(layout));
    auto* rows = static_cast<ObjectArray*>(rects->get(layout));
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->m_length, buttons ? buttons->m_length / 4 : 0) << layout;
    for (jint j = 0; j < rows->m_length; ++j) {
      cGame::s_touchSprite->getFrameRect(want, (*buttons)[4 * j], (*buttons)[4 * j + 1], (*buttons)[4 * j + 2], 0);
      auto* got = static_cast<IntArray*>(rows->get(j));
      for (jint k = 0; k < 4; ++k) EXPECT_EQ((*got)[k], (*want)[k]) << layout << " " << j;
    }
  }
  // Layout 0's fire button (frame 13 at the bottom-right corner): device
  // box of the landscape square (620..640, 460..480).
  auto* fire = static_cast<IntArray*>(static_cast<ObjectArray*>(rects->get(0))->get(9));
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(std::vector<jint>({(*fire)[0], (*fire)[1], (*fire)[2], (*fire)[3]}),
            (std::vector<jint>{0, 620, 20, 640}));
  cGame::stateGameplay(cGame::kMsgEnter);
  EXPECT_EQ(cGame::s_touchPadRects, rects) << "built once";
}

// Layout 1 (the craft): frame 19 gives way to 21 while the craft has no
// shot loaded, and the held fire button's frame 20 is then not drawn.
TEST_F(InGameTest, CraftPadShowsTheEmptyFireButtonWhileNoShotIsLoaded) {
  cGame::s_touchSprite = loadSprite(touchSource());
  padTables();
  cActor* craft = create(3, 50, 0, 0);
  ASSERT_NE(craft, nullptr);
  craft->m_params = IntArray::create(2);
  cGame::s_altPlayer = craft;
  cGame::s_touchLayout = 1;
  struct Case {
    jint loaded, held;
    uint32_t corner;
  } cases[] = {
      {1, -1, kFrame19}, {0, -1, kFrame21}, {1, 3, kFrame20}, {0, 3, kFrame21}, {0, 0, kFrame21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loaded * 10 + c.held);
    (*craft->m_params)[1] = c.loaded;
    cGame::s_touchButton = c.held;
    clear();
    cGame::paintTouchPad();
    EXPECT_TRUE(shows(at(630, 470), c.corner)) << std::hex << at(630, 470);
  }
  // An index past the layout's table draws no button.
  (*craft->m_params)[1] = 1;
  cGame::s_touchButton = 4;
  clear();
  cGame::paintTouchPad();
  EXPECT_EQ(getPendingException(), nullptr);
}

// ------------------------------------------------- on the demo data

// The start-up run in this process on the built data.bar up to the title,
// then level 0 loaded by the loading screen into gameplay, all through the
// state machine's ticks; the screens are then painted over the level.
class DemoInGameTest : public HostTest {
 protected:
  static constexpr int kW = 480, kH = 640;

  void SetUp() override {
    HostTest::SetUp();
    std::filesystem::create_directories(root / "user");
    plat::setUserDataFolder((root / "user").string());
    std::filesystem::copy_file(std::filesystem::path(DEMO_DATA_FOLDER) / "data.bar", folder / "data.bar");
    start();
    cGame::s_midlet = newObject<VantoSKPI>(VantoSKPI::kClassId);
    cGame::s_midlet->init();
    screen = Image::createImageWithSize(kW, kH);
    cGame::s_graphics = screen->getGraphics();
    cGame::s_frameMs = cGame::kFixedFrameMs;
    cGame::resetStateMachine();
    ASSERT_TRUE(tickUntil(3, 400));
    // From here the system clock moves only when the test moves it.
    plat::setFixedStep(true);
  }
  void TearDown() override {
    plat::setFixedStep(false);
    cGame::s_graphics = nullptr;
    screen = nullptr;
    HostTest::TearDown();
    plat::setUserDataFolder("");
  }

  // Ticks until state s is current (at most max ticks); whether it is.
  static bool tickUntil(jint s, int max) {
    for (int i = 0; i < max && cGame::s_state != s; ++i) {
      cGame::tick();
      if (getPendingException()) {
        ADD_FAILURE() << "exception in state " << cGame::s_state;
        return false;
      }
    }
    return cGame::s_state == s;
  }
  static void ticks(int n) {
    for (int i = 0; i < n; ++i) {
      cGame::tick();
      ASSERT_EQ(getPendingException(), nullptr) << "state " << cGame::s_state;
    }
  }
  // Level 0 as the game's own loading path starts it.
  static bool playLevel0() {
    cGame::s_level = 0;
    cGame::s_realTimeLevel = 0;
    cGame::s_loadingPhase = cGame::kPhaseLevel;
    cGame::s_targetState = kGameplay;
    cGame::setState(kLoading);
    return tickUntil(kGameplay, 300);
  }
  // The landscape pixel (x, y) as 0xRRGGBB.
  uint32_t at(int x, int y) {
    IntArray* rgb = IntArray::create(1);
    screen->getRGB(rgb, 0, 1, kW - 1 - y, x, 1, 1);
    return uint32_t((*rgb)[0]) & 0xFFFFFF;
  }
  // Landscape pixels of the rectangle showing rgb.
  int count(int x0, int y0, int x1, int y1, uint32_t rgb) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += shows(at(x, y), rgb);
    return n;
  }
  // With DEMO_PREVIEW set to a folder, the landscape view goes to
  // <folder>/<name>.png, for a look at the pictures.
  void preview(const std::string& name) {
    const char* out = std::getenv("DEMO_PREVIEW");
    if (!out) return;
    std::vector<uint32_t> argb;
    for (int y = 0; y < kW; ++y)
      for (int x = 0; x < kH; ++x) argb.push_back(0xFF000000u | at(x, y));
    const std::vector<uint8_t> bytes = writePng(kH, kW, argb);
    writeFile(std::filesystem::path(out) / (name + ".png"), bytes);
  }

  Rooted<Image> screen;
};

TEST_F(DemoInGameTest, LevelZeroThenTheMenuTheBoardAndHelpOverIt) {
  ASSERT_TRUE(playLevel0());
  ticks(10);
  preview("gameplay");
  ASSERT_NE(cGame::s_hero, nullptr);
  EXPECT_GT(count(0, 0, 640, 480, 0xE02828), 50) << "the hero's suit";
  EXPECT_NE(cGame::s_touchPadRects, nullptr);
  cGame::s_touchPadOn = 1;
  ticks(1);
  preview("gameplay_pad");
  cGame::s_touchPadOn = 0;

  // A resume during play opens the in-game menu over the frozen level.
  cGame::s_redrawAll = 1;
  ticks(1);
  cGame::s_redrawAll = 0;
  ASSERT_TRUE(tickUntil(kGameMenu, 3));
  ticks(8);
  preview("ingame_menu");
  EXPECT_TRUE(shows(at(27, 240), 0x000000)) << std::hex << at(27, 240);
  EXPECT_TRUE(shows(at(40, 240), 0xFFFFFF)) << std::hex << at(40, 240);
  EXPECT_TRUE(shows(at(300, 45), 0x50C040)) << "the level around the box";

  cGame::setState(kHelp);
  ASSERT_TRUE(tickUntil(kHelp, 2));
  ticks(3);
  preview("help");
  EXPECT_TRUE(shows(at(5, 240), 0x000000));
  for (jint page = 1; page < 9; ++page) {
    SCOPED_TRACE(page);
    cGame::s_menuSelection = page;
    cGame::s_repaintRequested = 1;
    ticks(1);
    preview("help" + std::to_string(page));
  }

  cGame::setState(kLevelComplete);
  ASSERT_TRUE(tickUntil(kLevelComplete, 2));
  ticks(2);
  preview("level_complete");
  EXPECT_TRUE(shows(at(40, 240), 0xFFFFFF));
  EXPECT_TRUE(shows(at(27, 240), 0x000000));
  EXPECT_TRUE(shows(at(300, 45), 0x50C040)) << "the level around the board";

  // The last life: the hero's animation on white, then game text 38 and,
  // every other 512 ms of the system clock, the prompt.
  cHero::s_lives = 1;
  cGame::setState(15);
  ASSERT_TRUE(tickUntil(kRestart, 200));
  EXPECT_EQ(cHero::s_lives, 0);
  ticks(1);
  preview("game_over");
  EXPECT_TRUE(shows(at(5, 5), 0xFFFFFF));
  EXPECT_LT(count(200, 255, 440, 285, 0xFFFFFF), 240 * 30) << "text 38";
  int prompts = 0;
  for (int i = 0; i < 60; ++i) {
    ticks(1);
    plat::advanceFixedClock();
    prompts += count(0, 395, 640, 425, 0xFFFFFF) < 640 * 30;
  }
  EXPECT_GT(prompts, 0);
  EXPECT_LT(prompts, 60) << "it blinks";
}

}  // namespace

