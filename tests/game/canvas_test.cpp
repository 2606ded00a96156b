// The game canvas: the MIDlet's lifecycle with the game thread, the frame's
// timing and guards, the screen effects' off-screen frame, pause and
// resume with the music to restore, and the class initialiser's values.
#include <thread>

#include "classlib/thread.h"
#include "game_fixture.h"

namespace gametest {
namespace {

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

// ------------------------------------------------------------- lifecycle

TEST_F(GameTest, LifecycleMakesOneCanvasAndThreadAndEndsTheLoopWhenStopped) {
  Rooted<VantoSKPI> midlet = newMidlet();
  const jint threadsBefore = java_lang_Thread::activeCount();
  // destroyApp before the first startApp changes nothing.
  midlet->destroyApp(1);
  EXPECT_EQ(VantoSKPI::s_game, nullptr);
  EXPECT_EQ(cGame::s_instance, nullptr);
  EXPECT_EQ(cGame::s_runStatus.load(), -1);
  EXPECT_EQ(java_lang_Thread::activeCount(), threadsBefore);

  midlet->startApp();
  cGame* game = VantoSKPI::s_game;
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(cGame::s_instance, game);
  EXPECT_EQ(cGame::s_midlet, midlet.get());
  EXPECT_NE(cGame::s_display, nullptr);
  EXPECT_EQ(app->m_currentDisplayable, game) << "the canvas is the current displayable";
  EXPECT_EQ(cGame::s_runStatus.load(), 0);
  EXPECT_NE(cGame::s_keyState.load(), nullptr);
  EXPECT_NE(cGame::s_keyFrameState.load(), nullptr);
  EXPECT_EQ(java_lang_Thread::activeCount(), threadsBefore + 1);
  // The guard drops on the game's own thread, so the test has to wait for it.
  ASSERT_TRUE(waitFor([] { return cGame::s_inPaint.load() == 0; })) << "the run loop allows painting";

  // A second start only resumes: the same canvas, no second thread, a
  // second resume message.
  midlet->startApp();
  EXPECT_EQ(VantoSKPI::s_game, game);
  EXPECT_EQ(cGame::s_instance, game);
  EXPECT_EQ(java_lang_Thread::activeCount(), threadsBefore + 1);
  // An event is the game state, a colon and a letter for the message. The first start sends a
  // resume as well, so two starts leave two entries.
  EXPECT_EQ(events(), (std::vector<std::string>{"1:R", "1:R"}));

  // Paused, then stopped: the loop ends after its next short sleep and
  // tells the application.
  cGamePacks::s_stringTable = ObjectArray::create(0, 1);
  // The string table and this flag are set beforehand so that the checks below can see the ending
  // game clear them.
  impl()->m_running = 1;
  midlet->pauseApp();
  EXPECT_EQ(cGame::s_paused.load(), 1);
  const auto stopped = std::chrono::steady_clock::now();
  midlet->destroyApp(1);
  // The status changes within destroyApp itself. The key arrays, the string table and the running
  // flag are checked after the thread has gone.
  EXPECT_EQ(cGame::s_runStatus.load(), -1);
  // The wait allows five seconds while the next check demands less than one, so a slow end is
  // reported with its measured time.
  ASSERT_TRUE(waitFor([] { return java_lang_Thread::activeCount() == 1; }, 5000));
  EXPECT_LT(msSince(stopped), 1000);
  EXPECT_EQ(cGame::s_keyState.load(), nullptr);
  EXPECT_EQ(cGame::s_keyFrameState.load(), nullptr);
  EXPECT_EQ(cGamePacks::s_stringTable, nullptr);
  EXPECT_EQ(impl()->m_running.load(), 0) << "notifyDestroyed";
  impl()->m_running = 1;
}

TEST_F(GameTest, TheCanvasAnswersItsInterfacesAndConstructsItsFields) {
  cGame* game = makeGame();
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->getInterface(kClass_java_lang_Runnable), static_cast<java_lang_Runnable*>(game));
  for (jint id : {kClass_IActor, kClass_IConst, kClass_IDef}) {
    void* part = game->getInterface(id);
    ASSERT_NE(part, nullptr) << id;
    // Each interface is a part of the canvas object, so its pointer must lie between the object's
    // start and its end. A pointer outside would mean a wrong cast.
    EXPECT_GE(static_cast<char*>(part), reinterpret_cast<char*>(game));
    EXPECT_LT(static_cast<char*>(part), reinterpret_cast<char*>(game) + sizeof(cGame));
    EXPECT_EQ(isInstanceOf(game, id), 1);
  }
  // The two interfaces are separate parts with their own addresses, so one pointer must not serve
  // for both.
  EXPECT_NE(game->getInterface(kClass_IDef), game->getInterface(kClass_IConst));
  EXPECT_EQ(game->getInterface(kClass_IActorType), nullptr);
  ASSERT_NE(game->m_image, nullptr);
  EXPECT_EQ(game->m_image->getWidth(), 1);
  EXPECT_EQ(game->m_image->getHeight(), 1);
  EXPECT_NE(game->m_imageGraphics, nullptr);
  EXPECT_EQ(game->m_tileCount, 8);
  EXPECT_EQ(game->m_tileWidth, 80);
  EXPECT_EQ(game->m_tileHeight, 60);
  // The constructor takes the current clock value for both times. The first paint then has a real
  // starting point and does not measure from zero.
  EXPECT_EQ(game->m_frameStart.load(), jlong(plat::kFixedStepStart));
  EXPECT_EQ(cGame::s_lastPaintTime, jlong(plat::kFixedStepStart));
  EXPECT_EQ(cGame::getKeyIndex('*'), 16) << "the key map is built";
  EXPECT_EQ(cGame::s_state, 1);
  EXPECT_EQ(cGame::s_previousState, -1);
  EXPECT_EQ(cGame::s_nextState, -1);
  EXPECT_EQ(cGame::s_stateEnterPending, 1);
  game->sizeChanged(320, 240);
  EXPECT_EQ(cGame::s_screenWidth, 320);
  EXPECT_EQ(cGame::s_screenHeight, 240);
  EXPECT_EQ(cGame::clamp(-5, 0, 1000), 0);
  EXPECT_EQ(cGame::clamp(5000, 0, 1000), 1000);
}

// ---------------------------------------------------------------- paint

TEST_F(GameTest, PaintDoesNothingWhileGuardedOrPaused) {
  cGame* game = makeGame();
  ASSERT_NE(game, nullptr);
  // Round 0 sets the paint guard and round 1 the pause flag, so each is shown to stop a paint
  // without the other.
  for (int guard = 0; guard < 2; ++guard) {
    cGame::s_inPaint = guard == 0;
    cGame::s_paused = guard == 1;
    advanceClock(2);
    game->paint(graphics);
    EXPECT_EQ(cGame::s_frameCounter, 0) << guard;
    // The clock has moved two steps, yet the last paint time is unchanged: the paint returned
    // before it measured anything.
    EXPECT_EQ(cGame::s_lastPaintTime, jlong(plat::kFixedStepStart)) << guard;
    EXPECT_EQ(cGame::s_graphics, nullptr) << guard;
    EXPECT_TRUE(events().empty()) << guard;
    // A refused paint leaves the guard as it found it. Clearing it in round 0 would open the door
    // while another paint is still at work.
    EXPECT_EQ(cGame::s_inPaint.load(), guard == 0) << guard;
  }
}

TEST_F(GameTest, TheFirstPaintMeasuresFromConstructionAndAResumeFromNow) {
  cGame* game = makeGame();
  ASSERT_NE(game, nullptr);
  cGame::setLevel(4);  // real time: the measured interval counts
  advanceClock(3);
  Graphics* seen = nullptr;
  // The graphics are noted during the paint message, because the fields are set up for the frame
  // and the screen's one is null again afterwards.
  action() = [&seen](jint, jint message) {
    if (message == cGame::kMsgPaint) seen = cGame::s_graphics;
  };
  game->paint(graphics);
  // Three clock steps of 40 ms give 120 ms. The factor is that time in 1/256 of a second, rounded
  // down: 120 * 256 / 1000 = 30.72, so 30.
  EXPECT_EQ(cGame::s_frameMs, 120);
  EXPECT_EQ(cGame::s_frameFactor, 30);
  EXPECT_EQ(cGame::s_frameCounter, 1);
  EXPECT_EQ(cGame::s_frameTime, jlong(plat::kFixedStepStart + 120));
  EXPECT_EQ(seen, graphics.get());
  EXPECT_EQ(cGame::s_frameGraphics, graphics.get());
  EXPECT_EQ(cGame::s_screenGraphics, nullptr) << "null outside paint";
  EXPECT_EQ(cGame::s_inPaint.load(), 0);
  // The clip is left covering the whole 480 by 640 screen.
  EXPECT_EQ(graphics->getClipWidth(), 480);
  EXPECT_EQ(graphics->getClipHeight(), 640);

  game->hideNotify();
  // 25 steps are 1000 ms. Without the reset on resume, the next frame would count all of it.
  advanceClock(25);
  game->showNotify();
  EXPECT_EQ(cGame::s_redrawAll.load(), 1);
  game->paint(graphics);
  EXPECT_EQ(cGame::s_frameMs, 0) << "no gap after a resume";
}

TEST_F(GameTest, FrameStepOnRealTimeAndFixedLevels) {
  cGame* game = makeGame();
  ASSERT_NE(game, nullptr);
  // The test clock moves when advanceClock is called, so this one reading holds for all the cases
  // below.
  const jlong now = jlong(plat::GetTickCount());
  struct Case {
    jint level;
    jlong last;  // s_lastPaintTime before the paint
    // Expected s_frameMs and s_frameFactor. The factor is ms * 256 / 1000 rounded down: 1000 gives
    // 256, 40 gives 10, 33 gives 8 and 50 gives 12.
    jint ms, factor;
  } cases[] = {
      {1, now - 1500, 1000, 256},             // a stall counts as 1000 ms
      {7, now - 40, 40, 10},                  // one frame
      {4, now + 7, 0, 0},                     // a negative interval is 0
      {1, now - 0x100000000LL - 33, 33, 8},   // the 32-bit difference
      {0, now - 1500, 50, 12},                // other levels: 50 ms a tick
      {0, now - 3, 50, 12},
  };
  // In the case that lies 2^32 + 33 ms back, the difference cut to 32 bits is 33. Kept in 64 bits,
  // it would be held at 1000 like the stall.
  for (const Case& c : cases) {
    cGame::setLevel(c.level);
    cGame::s_lastPaintTime = c.last;
    game->paint(graphics);
    EXPECT_EQ(cGame::s_frameMs, c.ms) << c.level << " " << (now - c.last);
    EXPECT_EQ(cGame::s_frameFactor, c.factor) << c.level << " " << (now - c.last);
    // The paint time moves to now on every level, even where the measured interval was replaced by
    // 50 ms or raised to 0.
    EXPECT_EQ(cGame::s_lastPaintTime, now);
  }
}

TEST_F(GameTest, AScreenEffectDrawsTheFrameOffScreenAndCopiesIt) {
  cGame* game = makeGame();
  ASSERT_NE(game, nullptr);
  // The off-screen frame has the size of the screen, so the square lands on the same pixel after
  // the copy.
  cGame::s_frameImage = Image::createImageWithSize(480, 640);
  cGame::s_effectParams = ObjectArray::create(0, 12);
  IntArray* params1 = IntArray::create(15);
  cGame::s_effectParams->set(1, params1);
  Graphics* seen = nullptr;
  // The callback draws a red square on whatever graphics the frame uses. The screen then tells
  // whether the frame was copied.
  action() = [&seen](jint, jint message) {
    if (message != cGame::kMsgPaint) return;
    seen = cGame::s_graphics;
    cGame::s_graphics->setColor(0xFF0000);
    cGame::s_graphics->fillRect(10, 10, 4, 4);
  };
  // Reads the pixel at (11, 11), inside the square from 10 to 13. The mask drops the alpha byte so
  // that plain colours can be compared.
  auto screenPixel = [this] {
    IntArray* px = IntArray::create(1);
    screen->getRGB(px, 0, 1, 11, 11, 1, 1);
    return (*px)[0] & 0xFFFFFF;
  };

  // Effect 1 with parameter 4 set: drawn off-screen, the copy skipped once
  // and the parameter cleared.
  cGame::enableEffect(1, 0);
  (*params1)[4] = 1;
  game->paint(graphics);
  ASSERT_NE(seen, nullptr);
  EXPECT_NE(seen, graphics.get()) << "the off-screen image's graphics";
  EXPECT_EQ(cGame::s_frameGraphics, seen);
  // The square was drawn, but not on the screen: the copy was skipped for this frame.
  EXPECT_EQ(screenPixel(), 0);
  EXPECT_EQ((*params1)[4], 0);
  EXPECT_EQ(cGame::s_screenEffectRequests, 0) << "the one-frame request is done";

  // Next frame: still on (the effect bit), copied to the screen.
  cGame::s_screenEffectActive = 1;
  seen = nullptr;
  game->paint(graphics);
  EXPECT_NE(seen, graphics.get());
  // Parameter 4 was cleared by the frame before, so this time the copy takes place.
  EXPECT_EQ(screenPixel(), 0xFF0000);

  // No screen effect: the screen's graphics directly.
  cGame::s_screenEffectActive = 0;
  cGame::s_effectBits = 0;
  game->paint(graphics);
  EXPECT_EQ(seen, graphics.get());
}

TEST_F(GameTest, AnExceptionOfTheTickEndsTheGameAndStaysInsidePaint) {
  cGame* game = makeGame();
  ASSERT_NE(game, nullptr);
  action() = [](jint, jint message) {
    if (message == cGame::kMsgUpdate) throwNew<java_lang_RuntimeException>();
  };
  game->paint(graphics);
  // paint takes the exception itself and turns it into the end of the run status. Left pending, it
  // would reach whoever called paint.
  EXPECT_EQ(getPendingException(), nullptr);
  EXPECT_EQ(cGame::s_runStatus.load(), -1);
  // The guard must also drop when a tick fails, or later paints would be refused.
  EXPECT_EQ(cGame::s_inPaint.load(), 0);
}

// ------------------------------------------------------ pause and resume

TEST_F(GameTest, MusicPlayingAtAPauseReturnsOnResumeExceptInGameplay) {
  // The same steps run in two states. State 14 is the one in which a resume does not start the
  // music again.
  for (jint state : {6, 14}) {
    SCOPED_TRACE(state);
    cGame* game = makeGame();
    ASSERT_NE(game, nullptr);
    initSound();
    cGame::s_musicOn = 1;
    cGame::s_state = state;
    cGame::playMusic(3, 1);
    FakePlayer* music = putPlayer(0, true);
    // Throws away the commands queued by playMusic, so that the later drain shows what the resume
    // itself queued.
    drain(0);

    // The host's pair: the MIDlet's pauseApp (which pauses the canvas),
    // then the canvas's hideNotify.
    static_cast<VantoSKPI*>(cGame::s_midlet)->pauseApp();
    EXPECT_EQ(music->m_state, kPlayerPrefetched) << "every channel stopped";
    game->hideNotify();
    EXPECT_EQ(cGame::s_paused.load(), 1);
    // The first pause has already stopped the player. If the second looked at the channels again,
    // it would find no music and store -1, as in the next test.
    EXPECT_EQ(cGame::s_musicToResume, 3) << "the second pause keeps the track";
    EXPECT_EQ(cGame::s_musicLoop, 1);
    // A single pause message for the two calls: the second finds the game paused already.
    EXPECT_EQ(events(), (std::vector<std::string>{std::to_string(state) + ":Z"}));

    events().clear();
    game->showNotify();
    EXPECT_EQ(cGame::s_paused.load(), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{std::to_string(state) + ":R"}));
    if (state == 6)
      EXPECT_EQ(drain(0), (std::vector<Cmd>{{VXLibPlayerSound::kCmdPlay, 3, 0}}));
    else
      EXPECT_TRUE(drain(0).empty());
    events().clear();
  }
}

TEST_F(GameTest, APauseWithTheMusicStoppedForgetsTheTrack) {
  cGame* game = makeGame();
  ASSERT_NE(game, nullptr);
  initSound();
  cGame::s_musicOn = 1;
  cGame::s_state = 6;
  cGame::playMusic(2, 0);
  // The channel has a player that is not playing, so the track asked for just above does not count
  // as music to bring back.
  putPlayer(0, false);
  drain(0);
  game->hideNotify();
  EXPECT_EQ(cGame::s_musicToResume, -1);
  EXPECT_EQ(cGame::s_musicLoop, 0);
  game->showNotify();
  // With -1 stored, the resume queues no play command.
  EXPECT_TRUE(drain(0).empty());
}

TEST_F(GameTest, ResumeRestoresTheClocksTheCanvasAndClearsHeldKeys) {
  cGame* game = makeGame();
  ASSERT_NE(game, nullptr);
  game->hideNotify();
  // Taken away so that the check below can tell that the resume puts the canvas back.
  app->m_currentDisplayable = nullptr;
  game->keyPressed('5');
  advanceClock(10);
  const jlong now = jlong(plat::GetTickCount());
  game->showNotify();
  // All three times move to the moment of the resume. One left behind would count the 400 ms of
  // the pause as frame time.
  EXPECT_EQ(cGame::s_frameTime, now);
  EXPECT_EQ(cGame::s_lastPaintTime, now);
  EXPECT_EQ(game->m_frameStart.load(), now);
  EXPECT_EQ(app->m_currentDisplayable, game);
  EXPECT_EQ((*cGame::s_keyState.load())[5], 0) << "a key held across the pause does not count";
  // A resume while running sends the message and changes no clock.
  advanceClock(1);
  game->showNotify();
  // The clock is 40 ms further on, but the old value stands. A reset here would lose that time
  // from the running frame.
  EXPECT_EQ(cGame::s_lastPaintTime, now);
}

TEST_F(GameTest, AnExceptionOfThePauseMessageSkipsTheSoundStepsButPauses) {
  cGame* game = makeGame();
  ASSERT_NE(game, nullptr);
  initSound();
  // A value set by hand: the sound steps of a pause would overwrite it, so finding 4 afterwards
  // shows that they were skipped.
  cGame::s_musicToResume = 4;
  FakePlayer* music = putPlayer(0, false);
  music->m_state = kPlayerStarted;
  action() = [](jint, jint message) {
    if (message == cGame::kMsgPause) throwNew<java_lang_RuntimeException>();
  };
  game->hideNotify();
  EXPECT_EQ(getPendingException(), nullptr);
  // The pause holds even though its message failed; otherwise the hidden game would go on
  // painting.
  EXPECT_EQ(cGame::s_paused.load(), 1);
  EXPECT_EQ(music->m_state, kPlayerStarted) << "not stopped";
  EXPECT_EQ(cGame::s_musicToResume, 4);
}

// ------------------------------------------------------- class initialiser

TEST_F(GameTest, TheClassInitialiserGivesTheFirstValues) {
  // The test makes no canvas, so these values do not depend on the constructor.
  EXPECT_EQ(cGame::s_screenWidth, 480);
  EXPECT_EQ(cGame::s_screenHeight, 640);
  EXPECT_EQ(cGame::s_framePeriod, 40);
  EXPECT_EQ(cGame::s_lastKeyCode.load(), -9999);
  EXPECT_EQ(cGame::s_angleUnits, 256);
  // A full turn is 256 units, so a quarter is 256 / 4 = 64.
  EXPECT_EQ(cGame::s_angleQuarter, 64);
  EXPECT_EQ(cGame::s_angleFull, 256);
  EXPECT_EQ(cGame::s_fixedOne, 256);
  EXPECT_EQ(cGame::s_effectsAllowed, 1);
  EXPECT_EQ(cGame::s_spriteEffectsAllowed, 1);
  EXPECT_EQ(text(cGame::s_textEncoding), "UTF-8");
  EXPECT_EQ(cGame::s_currentEffect, -1);
  EXPECT_EQ(cGame::s_selectAction, -1);
  EXPECT_EQ(cGame::s_leftSoftKey, -1);
  EXPECT_EQ(cGame::s_rightSoftKey, -1);
  EXPECT_EQ(cGame::s_touchButton, -1);
  EXPECT_EQ(cGame::s_touchPressX, -1);
  EXPECT_EQ(cGame::s_softKeyZoneWidth, 80);
  EXPECT_EQ(cGame::s_ringSpeed, 48);
  EXPECT_EQ(cGame::s_backdropBuffered, 1);
  EXPECT_EQ(cGame::s_backdropSwingDir, 1);
  EXPECT_EQ(cGame::s_layerBobDir, -1);
  EXPECT_EQ(cGame::s_graphics, nullptr);
  // A null array gives an empty list, so a missing table fails the comparison instead of crashing
  // the test.
  auto ints = [](IntArray* a) {
    std::vector<jint> v;
    for (jint i = 0; a && i < a->m_length; ++i) v.push_back((*a)[i]);
    return v;
  };
  EXPECT_EQ(ints(cGame::s_keySequence), (std::vector<jint>{16, 17, 16, 17}));
  EXPECT_EQ(ints(cGame::s_levelMusic), (std::vector<jint>{0, 1, 2, 2, 1, 3, 3, 1, 4, 4}));
  EXPECT_EQ(ints(cGame::s_levelShapeEntries), (std::vector<jint>{0, -1, 1, 2, -1, 3, 4, -1, 5, 6, -1}));
  EXPECT_EQ(ints(cGame::s_mainMenuItems), (std::vector<jint>{57, 74, 58, 62, 63, 65, 67}));
  EXPECT_EQ(ints(cGame::s_levelNameTexts), (std::vector<jint>{83, 84, 85, 86, 87, 88, 89, 90, 94, 95}));
  ASSERT_NE(cGame::s_levelLayerEntries, nullptr);
  // Ten rows of five entries. Entry c of row r is at r * 5 + c, so the last check reads 9 * 5 + 4
  // = 49, the final element.
  EXPECT_EQ(cGame::s_levelLayerEntries->m_length, 50);
  EXPECT_EQ((*cGame::s_levelLayerEntries)[0], 1);
  EXPECT_EQ((*cGame::s_levelLayerEntries)[8 * 5 + 0], -1);
  EXPECT_EQ((*cGame::s_levelLayerEntries)[9 * 5 + 4], 7);
  ASSERT_NE(cGame::s_levelSpriteSlots, nullptr);
  // The elements are 64 bits wide. The 1 is converted before the shift, since a shift by 39 does
  // not fit an int.
  EXPECT_EQ((*cGame::s_levelSpriteSlots)[9], jlong(1) << 39);
  EXPECT_EQ((*cGame::s_levelSpriteSlots)[5], 0);
  struct Sized {
    // The common base type lets arrays of different element types share one length check.
    Array* array;
    jint length;
  } sized[] = {{cGame::s_fonts, 3},          {cGame::s_levelSprites, 41},     {cGame::s_tileSets, 5},
               {cGame::s_ringCache, 10},     {cGame::s_touchPadButtons, 6},   {cGame::s_touchPadDrawTable, 6},
               {cGame::s_menuItems, 20},     {cGame::s_menuSavedSelection, 8}, {cGame::s_viewRect, 4},
               {cGame::s_levelCounters, 6},  {cGame::s_scaledFrameSize, 2},   {cGame::s_scaledFrameInfo, 3},
               {cGame::s_languageCodes, 15}};
  for (const Sized& s : sized) {
    // The expected length is added to the message to help tell which entry of the list failed.
    ASSERT_NE(s.array, nullptr) << s.length;
    EXPECT_EQ(s.array->m_length, s.length);
  }
  ASSERT_NE(cGame::s_loadingAnim, nullptr);
  EXPECT_EQ(cGame::s_loadingAnim->m_anim, -1);
  EXPECT_EQ(cGame::s_loadingAnim->m_loops, 1);
  EXPECT_EQ(cGame::s_loadingAnim->m_done, 1);
  EXPECT_EQ(cGame::s_loadingAnim->m_alpha, -1);
  EXPECT_EQ(cGame::s_loadingAnim->m_scale, -1);
  EXPECT_EQ(cGame::s_loadingAnim->m_sprite, nullptr);
}

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

// ----------------------------------------------------------- the game lock

TEST_F(GameTest, PauseAndResumeNeverInterleaveWithATick) {
  cGame* game = makeGame();
  ASSERT_NE(game, nullptr);
  cGame::s_stateEnterPending = 0;
  // These are static because the callback captures nothing, and atomic because two threads use
  // them. Static values outlive a run, so they are set again below.
  static std::atomic<bool> inTick{false};
  static std::atomic<int> overlaps{0};
  static std::atomic<int> ticks{0};
  inTick = false;
  overlaps = 0;
  ticks = 0;
  // The update holds the tick open for a while; a pause or resume message
  // arriving meanwhile would be an overlap.
  action() = [](jint, jint message) {
    if (message == cGame::kMsgUpdate) {
      inTick = true;
      plat::sleepMs(1);
    } else if (message == cGame::kMsgPaint) {
      // A tick counts as open from its update message to its paint message. A pause or resume in
      // between is counted as an overlap.
      inTick = false;
      ++ticks;
    } else if (message == cGame::kMsgPause || message == cGame::kMsgResume) {
      if (inTick) ++overlaps;
    }
  };
  std::atomic<bool> stop{false};
  Graphics* g = graphics;
  java_lang_Thread* painter = startThread([game, g, &stop] {
    while (!stop) game->paint(g);
  });
  // Waits until the painter is really ticking, so that the pauses below meet a running game.
  ASSERT_TRUE(waitFor([] { return ticks.load() > 3; }));
  for (int i = 0; i < 200; ++i) {
    // Called from the test's thread while the other one paints. Each call must wait for an open
    // tick to finish; the sleep in the update makes such meetings likely.
    game->hideNotify();
    game->showNotify();
  }
  stop = true;
  // The painter uses stop by reference, so it has to be dead before this function returns and
  // before the callback is taken away.
  ASSERT_TRUE(waitDead(painter));
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_GT(ticks.load(), 3);
  action() = nullptr;
}

}  // namespace
}  // namespace gametest
