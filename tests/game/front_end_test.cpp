// The front-end screens through the state machine's tick: the main menu's
// and the options' items with and without progress, erasing the progress,
// the new-game question, the level select's offer (including a damaged
// furthest-level byte), the intro's and the credits' scrolling, the text
// pages, the title's sound question, the promotion entry and offer; and
// the built program on the demo data from the title to the main menu.
// Items are chosen as the stylus would choose them: the selection set,
// then fire.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "classlib/string.h"
#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "gamelib/sprite_fixture.h"
#include "host/child_process.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/png_fixture.h"
#include "tools/font_builder.h"
#include "world/actor.h"

namespace {

using Image = javax_microedition_lcdui_Image;

constexpr jint kTitle = 3, kMainMenu = 6, kOptions = 8, kGameMenu = 11, kGameplay = 14, kCredits = 18,
               kLevelSelect = 21, kTextPages = 26, kDifficulty = 27, kIntro = 28, kPromotionOffer = 30;

constexpr const char* kFont =
    "height 4\nbaseline 4\nspace 2\ngap 1\n"
    "palette FFFFFF\npalette F87800\n"
    "char A\n###\n###\n###\n###\n";

class FrontEndTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    plat::setFixedStep(true);
    plat::setUserDataFolder((root / "user").string());
    startRuntime();
    // Other tests of this binary replace handlers and entries: the screens'
    // own are put in place here and the previous ones restored afterwards.
    savedEntries = cGame::tickEntries();
    for (jint s : {kTitle, kMainMenu, kOptions, kCredits, kLevelSelect, kTextPages, kDifficulty, kIntro,
                   kPromotionOffer})
      savedHandlers.push_back({s, cGame::stateHandler(s)});
    cGame::setStateHandler(kTitle, cGame::stateTitle);
    cGame::setStateHandler(kMainMenu, cGame::stateMainMenu);
    cGame::setStateHandler(kOptions, cGame::stateOptions);
    cGame::setStateHandler(kCredits, cGame::stateCredits);
    cGame::setStateHandler(kLevelSelect, cGame::stateLevelSelect);
    cGame::setStateHandler(kTextPages, cGame::stateTextPages);
    cGame::setStateHandler(kDifficulty, cGame::stateDifficulty);
    cGame::setStateHandler(kIntro, cGame::stateIntro);
    cGame::setStateHandler(kPromotionOffer, cGame::statePromotionMenu);
    GameTickEntries entries;
    entries.dialogKeys = cGame::handleDialogKeys;
    entries.drawDialog = [] {
      cGame::paintDialog();
      cGame::paintDialogSoftKeys();
    };
    entries.drawSoftKeys = cGame::paintSoftKeys;
    cGame::setTickEntries(entries);
    cGame::setPromotionQueries({});

    for (jint i = 0; i < 3; ++i) cGame::s_fonts->set(i, font());
    texts = ObjectArray::create(kClass_String, 160);
    for (jint i = 0; i < 160; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "T%d", int(i));
      texts->set(i, str(name));
    }
    cGame::s_texts = texts.get();
    cGame::s_textCount = 160;
    cGame::s_interfaceSprite = loadSprite(interfaceSource());
    cGame::s_arrowUpAnim = VXLibPlayer::VXLibPlayer_sprite(cGame::s_interfaceSprite, 0, 0);
    cGame::s_arrowDownAnim = VXLibPlayer::VXLibPlayer_sprite(cGame::s_interfaceSprite, 0, 0);
    screen = Image::createImageWithSize(480, 640);
    cGame::s_graphics = screen->getGraphics();
    cGame::s_frameMs = cGame::kFixedFrameMs;
    cGame::s_keyState = ByteArray::create(cGame::kKeyCount);
    cGame::s_keyFrameState = ByteArray::create(cGame::kKeyCount);
    cGame::resetProgress();
    VXLibPlayer::initSound(17);
    cGame::s_redrawAll = 0;
  }
  void TearDown() override {
    for (auto [s, h] : savedHandlers) cGame::setStateHandler(s, h);
    cGame::setTickEntries(savedEntries);
    cGame::setPromotionQueries({});
    cGame::s_graphics = nullptr;
    screen = nullptr;
    texts = nullptr;
    plat::setFixedStep(false);
    SpriteTest::TearDown();
    plat::setUserDataFolder("");
  }

  Bsprite* font() {
    const BuiltFont built = buildFont(parseFontSource(kFont));
    Bsprite* f = loadSprite(built.sprite);
    ShortArray* map = ShortArray::create(jint(built.charMap.size()));
    for (size_t i = 0; i < built.charMap.size(); ++i) (*map)[jint(i)] = built.charMap[i];
    f->setCharMap(map);
    return f;
  }
  // Frames 0..20 of the interface sprite: one 60 x 20 block each.
  static SpriteSource interfaceSource() {
    SpriteSource s;
    s.flags = 0x400;
    s.modules.push_back(SpriteModule::rect(0xFF808080u, 60, 20, true));
    s.frameModules.push_back({0, -30, -10, 0});
    for (int f = 0; f < 21; ++f) s.frames.push_back({1, 0, 0, {-30, -10, 60, 20}});
    for (int a = 0; a < 6; ++a) {
      s.animFrames.push_back({0, 2, 0, 0, 0});
      s.anims.push_back({1, int16_t(a)});
    }
    return s;
  }

  // The furthest level reached (byte 7; 255 means no progress).
  static void setFurthest(jint b) { cGame::putByte(cGame::s_saveBlock, cGame::kSaveLevelByte, b); }
  static jint furthest() { return cGame::getByte(cGame::s_saveBlock, cGame::kSaveLevelByte); }

  // Enters state s (its enter message runs on the next tick).
  // Nothing of an earlier screen is pending.
  static void enter(jint s) {
    cGame::s_uiAction = 0;
    cGame::s_selectAction = -1;
    cGame::s_selectBlink = 0;
    cGame::s_transitionDir = 0;
    cGame::s_transitionTime = 0;
    cGame::s_dialogOpen = 0;
    cGame::s_dialogClosed = 0;
    cGame::resetStateMachine();
    cGame::s_state = s;
    cGame::s_stateEnterPending = 1;
  }
  // One tick with game key k released (-1 none) and key held down (-1
  // none).
  static void tick(jint released = -1, jint heldKey = -1) {
    ByteArray* frame = cGame::s_keyFrameState;
    for (jint i = 0; i < frame->m_length; ++i) (*frame)[i] = 0;
    if (released >= 0) (*frame)[released] = -1;
    if (heldKey >= 0) (*frame)[heldKey] = 2;
    cGame::tick();
    ASSERT_EQ(getPendingException(), nullptr);
  }
  // Ticks until done() holds; false when it did not within max ticks.
  static bool runUntil(const std::function<bool()>& done, int max = 200) {
    for (int i = 0; i < max; ++i) {
      if (done()) return true;
      tick();
    }
    return done();
  }
  // Whether an interface frame (a grey block) is drawn at landscape (320,
  // y).
  bool rowShown(jint y) {
    IntArray* rgb = IntArray::create(1);
    screen->getRGB(rgb, 0, 1, 479 - y, 320, 1, 1);
    const uint32_t c = uint32_t((*rgb)[0]) & 0xFFFFFF;
    return c != 0xFFFFFF && (c >> 16) == (c & 0xFF) && (c >> 16) > 0x60 && (c >> 16) < 0xA0;
  }
  static std::vector<jint> items() {
    std::vector<jint> v;
    for (jint i = 0; i < cGame::s_menuItemCount; ++i) v.push_back((*cGame::s_menuItems)[i]);
    return v;
  }
  static bool hasItem(jint value) {
    for (jint v : items())
      if ((v & cGame::kMenuTextMask) == value) return true;
    return false;
  }
  // Chooses the item whose text is value as the stylus would: selected,
  // then fire; then ticks until the blink has ended and the screen has
  // acted.
  static void choose(jint value) {
    const std::vector<jint> v = items();
    jint index = -1;
    for (size_t i = 0; i < v.size(); ++i)
      if ((v[i] & cGame::kMenuTextMask) == value) index = jint(i);
    ASSERT_GE(index, 0) << "no item " << value;
    cGame::s_menuSelection = index;
    tick(5);
    ASSERT_TRUE(runUntil([] { return cGame::s_selectAction == -1 || cGame::s_menuSelection == -1; }));
  }
  // Until the prepared dialog is open.
  static bool untilDialogOpen() { return runUntil([] { return cGame::s_dialogOpen != 0; }); }
  // The dialog answered with the first or second button (as the stylus
  // sets it, then fire), or cancelled; then ticks until it has closed and
  // the screen has read the answer.
  static void answer(jint a) {
    if (a == cGame::kAnswerCancelled) {
      tick(19);
    } else {
      cGame::s_dialogAnswer = a;
      tick(5);
    }
    ASSERT_TRUE(runUntil([] { return !cGame::s_dialogOpen && !cGame::s_dialogClosed; }));
  }
  // The live commands waiting on the channel, oldest first (emptied).
  static std::vector<std::pair<jint, jint>> drain(jint channel) {
    std::vector<std::pair<jint, jint>> out;
    IntArray* buf = IntArray::create(6);
    for (;;) {
      VXLibPlayer::dequeueSoundCommand(channel, buf);
      if ((*buf)[5] < 1) break;
      if ((*buf)[0] != VXLibPlayer::kCmdCancelled) out.push_back({(*buf)[0], (*buf)[1]});
    }
    return out;
  }

  Rooted<Image> screen;
  Rooted<ObjectArray> texts;
  GameTickEntries savedEntries;
  std::vector<std::pair<jint, GameStateHandler>> savedHandlers;
};

// ------------------------------------------------------- menu contents

TEST_F(FrontEndTest, ContinueAndEraseItemsNeedProgress) {
  struct Case {
    jint state, item;
    bool progress;
  };
  for (const Case& c : {Case{kMainMenu, 74, false}, Case{kMainMenu, 74, true}, Case{kOptions, 68, false},
                        Case{kOptions, 68, true}}) {
    SCOPED_TRACE(std::to_string(c.state) + (c.progress ? " with progress" : " without progress"));
    setFurthest(c.progress ? 2 : 255);
    enter(c.state);
    tick();
    EXPECT_EQ(hasItem(c.item), c.progress);
  }
}

TEST_F(FrontEndTest, OptionItemsShowTheCurrentOptionsAndToggleThem) {
  cGame::s_musicOn = 0;
  cGame::s_soundOn = 1;
  enter(kOptions);
  tick();
  EXPECT_EQ(items(), (std::vector<jint>{28, 29}));
  choose(29);
  EXPECT_EQ(cGame::s_soundOn, 0);
  EXPECT_EQ(items(), (std::vector<jint>{28, 30}));
  ASSERT_TRUE(runUntil([] { return cGame::s_uiAction == 0; }));
  choose(28);
  EXPECT_EQ(cGame::s_musicOn, 1);
  EXPECT_EQ(items(), (std::vector<jint>{27, 30}));
  ASSERT_TRUE(runUntil([] { return cGame::s_uiAction == 0; }));
  // Music off again: the stop reaches channel 0 although the option is
  // now off. (The update runs on its own: the tick's sound step would
  // take the command.)
  drain(0);
  cGame::s_selectAction = 27;
  cGame::s_selectBlink = 0;
  cGame::stateOptions(cGame::kMsgUpdate);
  EXPECT_EQ(cGame::s_musicOn, 0);
  EXPECT_EQ(items(), (std::vector<jint>{28, 30}));
  EXPECT_EQ(drain(0), (std::vector<std::pair<jint, jint>>{{VXLibPlayer::kCmdStop, -1}}));
  // Leaving writes the options.
  tick(19);
  ASSERT_TRUE(runUntil([] { return cGame::s_state == kMainMenu; }));
  EXPECT_EQ(cGame::getByte(cGame::s_saveBlock, cGame::kSaveMusicByte), 0);
  EXPECT_EQ(cGame::getByte(cGame::s_saveBlock, cGame::kSaveSoundByte), 0);
}

TEST_F(FrontEndTest, ErasingInTheOptionsShowsTheNoticeAtOnceAndMovesTheMainMenuUp) {
  setFurthest(5);
  (*cGame::s_menuSavedSelection)[0] = 3;
  enter(kOptions);
  tick();
  choose(68);
  ASSERT_TRUE(untilDialogOpen());
  EXPECT_EQ(cGame::s_dialogTextId, 69);
  cGame::s_dialogAnswer = 1;
  tick(5);
  // The confirmation closes and the notice opens without a transition.
  ASSERT_TRUE(runUntil([] { return cGame::s_dialogKind == cGame::kDialogMessage; }));
  EXPECT_EQ(cGame::s_dialogOpen, 1);
  EXPECT_EQ(cGame::s_dialogTextId, -1);
  ASSERT_NE(cGame::s_dialogText, nullptr);
  EXPECT_EQ(String::toCString(cGame::s_dialogText), "T70");
  EXPECT_EQ(furthest(), -1);
  EXPECT_FALSE(hasItem(68));
  EXPECT_EQ((*cGame::s_menuSavedSelection)[0], 2);
}

TEST_F(FrontEndTest, NewGameWithProgressAsksAndASecondButtonOrCancelChangesNothing) {
  for (jint a : {cGame::kAnswerSecond, cGame::kAnswerCancelled}) {
    SCOPED_TRACE(a);
    setFurthest(4);
    enter(kMainMenu);
    tick();
    const std::vector<jint> before = items();
    choose(57);
    ASSERT_TRUE(untilDialogOpen());
    EXPECT_EQ(cGame::s_dialogTextId, 69);
    answer(a);
    tick();
    EXPECT_EQ(cGame::s_state, kMainMenu);
    EXPECT_EQ(cGame::s_stateChangeRequested, 0);
    EXPECT_EQ(furthest(), 4);
    EXPECT_EQ(items(), before);
  }
  // Answered with the first button the progress goes and the difficulty
  // follows.
  enter(kMainMenu);
  tick();
  choose(57);
  ASSERT_TRUE(untilDialogOpen());
  answer(cGame::kAnswerFirst);
  ASSERT_TRUE(runUntil([] { return cGame::s_state == kDifficulty; }, 3));
  EXPECT_EQ(furthest(), -1);
}

TEST_F(FrontEndTest, NewGameWithoutProgressGoesToTheDifficultyThroughTheTransition) {
  enter(kMainMenu);
  tick();
  choose(57);
  EXPECT_EQ(cGame::s_targetState, kDifficulty);
  EXPECT_EQ(cGame::s_uiAction, cGame::kUiEnterTarget);
  EXPECT_EQ(cGame::s_dialogOpen, 0);
  ASSERT_TRUE(runUntil([] { return cGame::s_state == kDifficulty; }, 20));
  // The difficulty is stored and the intro follows at once.
  tick();
  choose(44);
  tick();
  EXPECT_EQ(cGame::s_state, kIntro);
  EXPECT_EQ(cGame::s_difficulty, 2);
  EXPECT_EQ(cGame::getByte(cGame::s_saveBlock, cGame::kSaveDifficultyByte), 2);
}

TEST_F(FrontEndTest, MainMenuItemsLeadToTheirScreensThroughTheTransition) {
  struct Case {
    jint item, state;
  };
  setFurthest(3);
  for (const Case& c : {Case{62, kOptions}, Case{63, 29}, Case{65, kCredits}, Case{74, kLevelSelect}}) {
    SCOPED_TRACE(c.item);
    (*cGame::s_menuSavedSelection)[1] = 2;
    enter(kMainMenu);
    tick();
    choose(c.item);
    EXPECT_EQ(cGame::s_state, kMainMenu) << "not before the transition has closed";
    ASSERT_TRUE(runUntil([&] { return cGame::s_state == c.state; }, 20));
    if (c.item == 62) {
      EXPECT_EQ((*cGame::s_menuSavedSelection)[1], 0) << "the options start at the top";
    }
  }
  // Exit asks 37; the first button ends the game.
  enter(kMainMenu);
  tick();
  choose(67);
  ASSERT_TRUE(untilDialogOpen());
  EXPECT_EQ(cGame::s_dialogTextId, 37);
  answer(cGame::kAnswerFirst);
  EXPECT_EQ(cGame::s_runStatus.load(), -1);
}

TEST_F(FrontEndTest, PromotionOfferLeadsToThePromotionOrTheMainMenu) {
  for (auto [item, state] : {std::pair{6, 31}, {7, kMainMenu}}) {
    SCOPED_TRACE(item);
    cGame::s_continueAsked = 1;
    enter(kPromotionOffer);
    tick();
    EXPECT_EQ(items(), (std::vector<jint>{6, 7}));
    choose(item);
    EXPECT_EQ(cGame::s_state, state) << "at once, without a transition";
    EXPECT_EQ(cGame::s_continueAsked, 0);
  }
}

TEST_F(FrontEndTest, PromotionEntryOnlyWithAnEnabledPromotionThatHasEntries) {
  struct Case {
    bool registered, enabled;
    jint count;
    bool offered;
  };
  static bool enabled;
  static jint count;
  for (const Case& c : {Case{false, false, 0, false}, Case{true, false, 3, false}, Case{true, true, 0, false},
                        Case{true, true, 2, true}}) {
    SCOPED_TRACE(std::to_string(c.enabled) + " " + std::to_string(c.count));
    enabled = c.enabled;
    count = c.count;
    cGame::PromotionQueries q;
    if (c.registered) {
      q.isEnabled = [] { return jboolean(enabled); };
      q.getAvailableCount = [] { return count; };
    }
    cGame::setPromotionQueries(q);
    enter(kMainMenu);
    tick();
    EXPECT_EQ(hasItem(58), c.offered);
    if (c.offered) {
      EXPECT_EQ(items()[1], 58 | cGame::kMenuPromoBit);
    }
  }
}

// --------------------------------------------------------- level select

TEST_F(FrontEndTest, LevelSelectOffersLevelsUpToTheFurthestClampedToTen) {
  struct Case {
    jint byte7;
    bool hidden;
    jint count;
  };
  // 50 and 251 (-5) come from a damaged record.
  for (const Case& c : {Case{0, false, 1}, Case{3, false, 4}, Case{9, false, 10}, Case{10, false, 10},
                        Case{2, true, 10}, Case{255, false, 1}, Case{50, false, 10}, Case{251, false, 1}}) {
    SCOPED_TRACE(std::to_string(c.byte7) + (c.hidden ? " hidden" : ""));
    setFurthest(c.byte7);
    cGame::s_hiddenMode = c.hidden;
    enter(kLevelSelect);
    tick();
    ASSERT_EQ(cGame::s_menuItemCount, c.count);
    EXPECT_EQ(cGame::s_levelSelectCount, c.count - 1);
    for (jint i = 0; i < c.count; ++i) EXPECT_EQ(items()[size_t(i)], (*cGame::s_levelNameTexts)[i]);
    // Rows drawn: one per item up to three, centred on y 285.
    cGame::stateLevelSelect(cGame::kMsgPaint);
    std::vector<bool> rows;
    for (jint y : {215, 285, 355}) rows.push_back(rowShown(y));
    EXPECT_EQ(rows, c.count == 1 ? (std::vector<bool>{false, true, false}) : (std::vector<bool>{true, true, true}));
    // The scroll keys never pass the last item.
    for (int k = 0; k < 12; ++k) tick(2);
    EXPECT_EQ(cGame::s_menuScroll, std::max<jint>(0, c.count - 3));
  }
}

TEST_F(FrontEndTest, ChosenLevelIsLoadedAndRightSoftKeyReturns) {
  setFurthest(6);
  enter(kLevelSelect);
  tick();
  cGame::s_menuSelection = 4;
  tick(5);
  ASSERT_TRUE(runUntil([] { return cGame::s_uiAction == cGame::kUiLoad; }, 10));
  EXPECT_EQ(cGame::s_level, 4);
  EXPECT_EQ(cGame::s_realTimeLevel, 1);
  EXPECT_EQ(cGame::s_targetState, kGameplay);
  EXPECT_EQ(cGame::s_loadingPhase, cGame::kPhaseLevel);
  EXPECT_EQ(cGame::s_menuSelection, -1);
  ASSERT_TRUE(runUntil([] { return cGame::s_state == 4; }, 20));

  enter(kLevelSelect);
  tick();
  tick(19);
  EXPECT_EQ(cGame::s_state, kMainMenu);
}

// ----------------------------------------------------- scrolling texts

TEST_F(FrontEndTest, IntroEndsWhenScrolledOutAtOnceOnRightSoftKeyAndFreezesWhileUpIsHeld) {
  // Ticks until the intro has gone to loading level 0 (it opens no
  // transition: the closing one ends at once), or -1 within 1000.
  auto ticksToLoad = [](jint released, jint heldKey) {
    enter(kIntro);
    tick();
    for (int t = 1; t <= 1000; ++t) {
      if (cGame::s_state == 4) return t;
      tick(released, heldKey);
    }
    return -1;
  };
  texts->set(152, str("AAA AAA AAA"));
  const int scrolled = ticksToLoad(-1, -1);
  // From y 420 down by 2 per update past the text's height, one update to
  // notice, one to act (the state changes at the end of that tick).
  const jint h = cGame::s_textHeight;
  ASSERT_GT(h, 0);
  EXPECT_EQ(scrolled, (420 + h + 1) / 2 + 2);
  EXPECT_EQ(cGame::s_level, 0);
  EXPECT_EQ(cGame::s_targetState, kGameplay);
  EXPECT_EQ(cGame::s_loadingPhase, cGame::kPhaseLevel);
  // The first update (the enter's tick) has no key.
  EXPECT_EQ(ticksToLoad(19, -1), 2);
  EXPECT_EQ(ticksToLoad(-1, 1), -1);
  EXPECT_EQ(cGame::s_loadingStep, 418);
  // Down held scrolls 3 per update.
  enter(kIntro);
  tick();
  tick(-1, 2);
  EXPECT_EQ(cGame::s_loadingStep, 415);
}

TEST_F(FrontEndTest, CreditsLoopUntilRightSoftKeyThenLeaveByTheEnding) {
  texts->set(81, str("Version %s0"));
  enter(kCredits);
  tick();
  EXPECT_EQ(cGame::s_loadingStep, 448 - 5);
  const jint h = cGame::s_textHeight;
  ASSERT_GT(h, 0);
  bool restarted = false;
  for (int t = 0; t < 400 && !restarted; ++t) {
    tick();
    restarted = cGame::s_loadingStep == 448;
  }
  EXPECT_TRUE(restarted);
  EXPECT_EQ(cGame::s_state, kCredits);

  cGame::PromotionQueries q;
  q.isEnabled = [] { return jboolean(1); };
  q.getAvailableCount = [] { return jint(1); };
  struct Case {
    bool ending, promotion;
    jint next;
  };
  for (const Case& c : {Case{false, true, kMainMenu}, Case{true, false, kMainMenu}, Case{true, true, kPromotionOffer}}) {
    SCOPED_TRACE(std::to_string(c.ending) + " " + std::to_string(c.promotion));
    cGame::setPromotionQueries(c.promotion ? q : cGame::PromotionQueries{});
    enter(kCredits);
    tick();
    cGame::s_endingShown = c.ending;
    cGame::s_restartMenuMusic = 0;
    tick(19);
    EXPECT_EQ(cGame::s_state, c.next);
    EXPECT_EQ(cGame::s_restartMenuMusic, 1);
  }
}

// ----------------------------------------------------------- text pages

TEST_F(FrontEndTest, TextPageAdvancesOnFireAndOpensTheInGameMenuOnTheLeftSoftKey) {
  cActor::s_tutorialPage = 0;
  cGame::s_pageTextId = 104;
  cGame::s_pageNext = 3;
  enter(kTextPages);
  tick();
  EXPECT_EQ(cGame::s_leftSoftKey, -2);
  tick(5);
  EXPECT_EQ(cGame::s_pageTextId, 105);
  EXPECT_EQ(cGame::s_pageNext, 0);
  EXPECT_EQ(String::toCString(cGame::s_wrappedText), "T106");
  EXPECT_EQ(cGame::s_uiAction, 0);
  // The page opens no transition: the closing one ends at once.
  tick(5);
  EXPECT_EQ(cGame::s_state, kGameplay);

  enter(kTextPages);
  tick();
  tick(18);
  EXPECT_EQ(cGame::s_state, kGameMenu);
  EXPECT_EQ(cGame::s_pausedFromTextPage, 1);
}

TEST_F(FrontEndTest, TutorialPageLeavesOnTheSecondPress) {
  cActor::s_tutorialPage = 1;
  cGame::s_pageTextId = 102;
  cGame::s_pageNext = 0;
  enter(kTextPages);
  tick();
  tick(5);
  EXPECT_EQ(cGame::s_pageNext, 1);
  EXPECT_EQ(cGame::s_uiAction, 0);
  tick(11);
  EXPECT_EQ(cGame::s_state, kGameplay);
}

TEST_F(FrontEndTest, TextPageStartsTheLevelsTrackLoopingWhenNoMusicPlays) {
  cGame::s_musicOn = 1;
  cGame::s_level = 5;
  cGame::s_pageTextId = 102;
  drain(0);
  cGame::stateTextPages(cGame::kMsgEnter);
  // Level 5 plays track 3, looping.
  EXPECT_EQ(drain(0), (std::vector<std::pair<jint, jint>>{{VXLibPlayer::kCmdStop, -1}, {VXLibPlayer::kCmdPlay, 3}}));
  EXPECT_EQ(cGame::s_musicToResume, 3);
  EXPECT_EQ(cGame::s_musicLoop, 1);
}

// ---------------------------------------------------------------- title

TEST_F(FrontEndTest, TitleAsksTheSoundQuestionWithoutTheSoundProperty) {
  // The runtime's app.jad has no sound property: the question opens at
  // once and cannot be cancelled.
  enter(kTitle);
  tick();
  ASSERT_EQ(cGame::s_dialogOpen, 1);
  EXPECT_EQ(cGame::s_dialogTextId, 25);
  EXPECT_EQ(cGame::s_dialogCancelable, 0);
  tick(19);
  EXPECT_EQ(cGame::s_dialogOpen, 1);
  answer(cGame::kAnswerFirst);
  EXPECT_EQ(cGame::s_musicOn, 1);
  EXPECT_EQ(cGame::s_soundOn, 1);
  EXPECT_EQ(cGame::s_state, kTitle);
  tick(5);
  tick();
  EXPECT_EQ(cGame::s_state, kMainMenu);
}

// ---------------------------------------------- the program on the demo data

// The built program on the demo data, headless, with a key script; the
// PNG of the last frame (the landscape view) read back.
class FrontEndProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = (std::filesystem::temp_directory_path() / ("front_end_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  PngImage run(int frames, const std::string& script) {
    const std::string keys = dir + "/keys.txt", png = dir + "/last.png";
    std::FILE* f = std::fopen(keys.c_str(), "w");
    EXPECT_NE(f, nullptr);
    if (f) {
      std::fputs(script.c_str(), f);
      std::fclose(f);
    }
    childrun::ChildOptions o;
    o.args = {"--headless", "--fixed-step", "--frames", std::to_string(frames), "--keys", keys,
              "--frame-png", png, "--data", childrun::demoDataFolder()};
    const childrun::ChildResult r = childrun::runChild(childrun::programPath(), o);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    PngImage image;
    EXPECT_TRUE(readPng(png, &image)) << r.output;
    return image;
  }
  static uint32_t at(const PngImage& image, int x, int y) {
    const uint8_t* p = image.at(x, y);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  // The pixels that are not black in rows y0..y1 - 1: how many, and the
  // mean x of them.
  static std::pair<int, double> ink(const PngImage& image, int y0, int y1) {
    int n = 0;
    double sum = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < image.width; ++x)
        if (at(image, x, y) != 0) {
          ++n;
          sum += x;
        }
    return {n, n ? sum / n : 0};
  }

  std::string dir;
};

TEST_F(FrontEndProgram, TitleShowsOnBlackAndFiveOpensTheMainMenu) {
  // One run: frame 175 shows the title (from about frame 155 on); then '5',
  // the fire key, is pressed and the last frame shows the main menu.
  const PngImage menu = run(200, "175 png " + dir + "/title.png\n178 key 5 down\n180 key 5 up\n");
  PngImage title;
  ASSERT_TRUE(readPng(dir + "/title.png", &title));
  ASSERT_EQ(title.width, 640);
  ASSERT_EQ(title.height, 480);
  for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}})
    EXPECT_EQ(at(title, x, y), 0u) << "corner " << x << ", " << y;
  // The title sprite placed at the view's centre: the demo's picture hangs
  // above that point, over the rows the menu takes later, centred on x 320.
  const auto [n, meanX] = ink(title, 0, 200);
  EXPECT_GT(n, 20000) << "the title sprite";
  EXPECT_NEAR(meanX, 320, 12);

  ASSERT_EQ(menu.width, 640);
  // The rows' background, interface frame 8 (the demo's blue bar, not the
  // grey disabled or the orange chosen one), left of each row's text at
  // its centre line; none at the same place on the title.
  auto barBlue = [](uint32_t c) {
    const int r = int(c >> 16), b = int(c & 0xFF);
    return b > 0xA0 && b - r > 64;
  };
  for (int y : {215, 285, 355}) {
    EXPECT_TRUE(barBlue(at(menu, 140, y))) << "row at " << y << ": " << std::hex << at(menu, 140, y);
    EXPECT_FALSE(barBlue(at(title, 140, y)));
  }
}

}  // namespace
