// The state machine's tick over recording handlers and tick entries, and
// the game's sound rules over the channel queues.
#include "game_fixture.h"

namespace gametest {
namespace {

using Events = std::vector<std::string>;

// A case is data for one run: it starts from makeGame's state 1, the hooks change statics or
// request states at chosen messages, and the recorded events must equal the list exactly, order
// included.
struct TickCase {
  // Also becomes the suffix of the generated test's name, so it must be unique here and use
  // characters that a C++ identifier allows.
  const char* name;
  // Before the first tick (after makeGame's state 1 with enter pending).
  std::function<void()> setup;
  // Run by the recording handler after each message (state, message).
  std::function<void(jint, jint)> onMessage;
  int ticks;
  // Handler messages are written as state and letter, so "1:E" is state 1 receiving enter; U, P
  // and X stand for update, paint and exit. Plain words are the tick's other entries.
  Events expected;
  jint finalState;
};

// Takes the whole fixture from GameTest and adds the case as its parameter, so the plain TEST_F
// tests below share the same helpers.
class TickTest : public GameTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TickTest, RunsTheMessagesInOrder) {
  const TickCase& c = GetParam();
  ASSERT_NE(makeGame(), nullptr);
  // Runs after makeGame, because it overwrites statics that makeGame has put in place, such as the
  // pending enter.
  if (c.setup) c.setup();
  action() = c.onMessage;
  for (int i = 0; i < c.ticks; ++i) {
    cGame::updateFrameStep();
    cGame::tick();
  }
  EXPECT_EQ(events(), c.expected);
  EXPECT_EQ(cGame::s_state, c.finalState);
}

const TickCase kTickCases[] = {
    {"TwoRequestsInATickEnterOnlyTheSecond",
     nullptr,
     [](jint state, jint msg) {
       if (state == 1 && msg == cGame::kMsgUpdate) {
         // Two requests in one update: the later one replaces the earlier, so state 5 appears
         // nowhere in the expected list, not even to enter and leave.
         cGame::setState(5);
         cGame::setState(6);
       }
     },
     2,
     {"1:E", "touch", "1:U", "1:P", "softKeys", "1:X", "6:E", "touch", "6:U", "6:P", "softKeys"},
     6},
    {"ARequestInEnterStillUpdatesAndPaints",
     nullptr,
     [](jint state, jint msg) {
       // A request made during enter does not cut the tick short. State 1 still gets its update
       // and paint, and leaves after the soft keys.
       if (state == 1 && msg == cGame::kMsgEnter) cGame::setState(2);
     },
     2,
     {"1:E", "touch", "1:U", "1:P", "softKeys", "1:X", "2:E", "touch", "2:U", "2:P", "softKeys"},
     2},
    {"ARequestDuringExitCounts",
     nullptr,
     [](jint state, jint msg) {
       if (state == 1 && msg == cGame::kMsgUpdate) cGame::setState(3);
       // The exit message is itself sent because of the request for state 3. The target is settled
       // after that message, so this later request wins and state 3 is never entered.
       if (state == 1 && msg == cGame::kMsgExit) cGame::setState(4);
     },
     2,
     {"1:E", "touch", "1:U", "1:P", "softKeys", "1:X", "4:E", "touch", "4:U", "4:P", "softKeys"},
     4},
    {"RequestingTheCurrentStateLeavesAndEntersItAgain",
     nullptr,
     [](jint state, jint msg) {
       // The frame count is 0 in the first tick and 1 in the second, so the request falls in the
       // second tick. The third tick then enters state 1 afresh, with its count back at 0, and
       // does not ask again.
       if (state == 1 && msg == cGame::kMsgUpdate && cGame::s_stateFrames == 1) cGame::setState(1);
       if (msg == cGame::kMsgEnter) {
         EXPECT_EQ(cGame::s_stateFrames, 0);
         EXPECT_EQ(cGame::s_stateTime, 0);
       }
     },
     3,
     {"1:E", "touch", "1:U", "1:P", "softKeys", "touch", "1:U", "1:P", "softKeys", "1:X", "1:E", "touch", "1:U",
      "1:P", "softKeys"},
     1},
    {"AnOpenDialogWithoutRepaintGetsNoUpdateOrPaint",
     [] {
       // Clearing the pending enter starts the trace in a state already running, so no "1:E" comes
       // before the dialog's entries.
       cGame::s_stateEnterPending = 0;
       cGame::s_dialogOpen = 1;
     },
     nullptr,
     2,
     {"touch", "dialogKeys", "touch", "dialogKeys"},
     1},
    {"AnOpenDialogRepaintsTheStateAndDrawsItselfWhenAsked",
     [] {
       cGame::s_stateEnterPending = 0;
       cGame::s_dialogOpen = 1;
       // With a repaint asked for, the state's paint comes before the dialog is drawn, which puts
       // the dialog on top. The update is still held back.
       cGame::s_repaintRequested = 1;
     },
     nullptr,
     1,
     {"touch", "dialogKeys", "1:P", "drawDialog"},
     1},
    {"AnUpdateThatOpensADialogSkipsThePaintAndTheSoftKeys",
     [] { cGame::s_stateEnterPending = 0; },
     [](jint, jint msg) {
       // The dialog flag is read again after the update, so a dialog opened there takes effect
       // within the same tick.
       if (msg == cGame::kMsgUpdate) cGame::s_dialogOpen = 1;
     },
     1,
     {"touch", "1:U"},
     1},
    {"AStateWithoutHandlerRunsNothingAndCanBeLeft",
     [] {
       cGame::setStateHandler(7, nullptr);
       // Writing the state directly bypasses the change logic. The enter left pending by makeGame
       // then meets a null handler, and so does the exit: the first tick records just "touch" and
       // "softKeys", and the second enters state 3.
       cGame::s_state = 7;
       cGame::setState(3);  // as a resume message could
     },
     nullptr,
     2,
     {"touch", "softKeys", "3:E", "touch", "3:U", "3:P", "softKeys"},
     3},
};

INSTANTIATE_TEST_SUITE_P(Cases, TickTest, ::testing::ValuesIn(kTickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameTest, ClosingADialogClearsTheKeysAndUpdatesInThatTick) {
  ASSERT_NE(makeGame(), nullptr);
  cGame::s_stateEnterPending = 0;
  cGame::s_dialogOpen = 1;
  dialogCloses() = true;
  cGameKeys::keyPressed('5');
  cGame::updateKeyStates();
  // Proves that the key really was down before the tick; without this the later checks for a
  // released key would hold trivially.
  ASSERT_TRUE(cGame::isKeyDown(5));
  // Starts as true so that the test also fails if the update message never arrives.
  bool keySeenInUpdate = true;
  action() = [&keySeenInUpdate](jint, jint msg) {
    if (msg == cGame::kMsgUpdate) keySeenInUpdate = cGame::isKeyDown(5);
  };
  cGame::tick();
  EXPECT_EQ(events(), (Events{"touch", "dialogKeys", "1:U", "softKeys"}));
  EXPECT_FALSE(keySeenInUpdate) << "the key that closed the dialog does not reach the state";
  EXPECT_EQ((*cGame::s_keyState.load())[5], 0);
}

TEST_F(GameTest, StateClockCountsGameMillisecondsAndLevelsSetTheRealTimeFlag) {
  ASSERT_NE(makeGame(), nullptr);
  // Twenty steps must add up to 1000 ms of game time, which is 50 ms a step, however fast the loop
  // really runs.
  for (int i = 0; i < 20; ++i) {
    cGame::updateFrameStep();
    cGame::tick();
  }
  EXPECT_EQ(cGame::s_stateFrames, 20);
  EXPECT_EQ(cGame::s_stateTime, 1000);
  for (jint level = 0; level <= 9; ++level) {
    cGame::setLevel(level);
    EXPECT_EQ(cGame::s_level, level);
    EXPECT_EQ(cGame::s_realTimeLevel, level == 1 || level == 4 || level == 7) << level;
  }
  // Puts the machine in another state with a request outstanding, so the checks below show that
  // the reset drops both.
  cGame::s_state = 9;
  cGame::setState(3);
  cGame::resetStateMachine();
  EXPECT_EQ(cGame::s_state, 1);
  EXPECT_EQ(cGame::s_fromState, 1);
  EXPECT_EQ(cGame::s_previousState, -1);
  EXPECT_EQ(cGame::s_nextState, -1);
  EXPECT_EQ(cGame::s_stateChangeRequested, 0);
  EXPECT_EQ(cGame::s_stateEnterPending, 1);
  EXPECT_EQ(cGame::s_stateFrames, 0);
  EXPECT_EQ(cGame::s_stateTime, 0);
}

TEST_F(GameTest, ARaisingHandlerEndsTheTickAndTheGame) {
  cGame* game = makeGame();
  ASSERT_NE(game, nullptr);
  initSound();
  cGame::s_stateEnterPending = 0;
  action() = [](jint, jint msg) {
    if (msg != cGame::kMsgUpdate) return;
    // The state request and the queued stop come before the exception, so both would show their
    // effect if the tick carried on after the update.
    cGame::setState(2);
    VXLibPlayerSound::queueSoundCommand(1, VXLibPlayerSound::kCmdStop, -1, -1, -1, -1);
    throwNew<java_lang_RuntimeException>();
  };
  // Goes through paint and not tick, since the checks below cover how the exception is taken: run
  // status -1 and nothing left pending.
  game->paint(graphics);
  // Steps 4 to 7 skipped: no paint, soft keys, exit or change, counters and
  // the sound queue untouched.
  EXPECT_EQ(events(), (Events{"touch", "1:U"}));
  EXPECT_EQ(cGame::s_state, 1);
  EXPECT_EQ(cGame::s_stateFrames, 0);
  EXPECT_EQ(drain(1), (std::vector<Cmd>{{VXLibPlayerSound::kCmdStop, -1, -1}}));
  EXPECT_EQ(cGame::s_runStatus.load(), -1);
  EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(GameTest, TheTickServicesTheSoundQueues) {
  ASSERT_NE(makeGame(), nullptr);
  initSound();
  cGame::s_soundOn = 1;
  cGame::playSound(3);
  cGame::tick();
  // playSound has queued a stop and a play; an empty queue afterwards means that the tick consumed
  // them.
  EXPECT_TRUE(drain(1).empty());
}

TEST_F(GameTest, HandlersOutsideTheTableAreRefused) {
  cGame::setStateHandler(cGame::kStateCount, recordingHandler);
  // The table has 64 entries, 0 to 63, so these two calls try the first index past each end.
  cGame::setStateHandler(-1, recordingHandler);
  EXPECT_EQ(cGame::stateHandler(cGame::kStateCount), nullptr);
  EXPECT_EQ(cGame::stateHandler(-1), nullptr);
  EXPECT_TRUE(log.contains("cGame::setStateHandler: state 64 is outside"));
  cGame::s_state = 200;
  cGame::dispatchState(cGame::kMsgUpdate);
  EXPECT_TRUE(events().empty());
}

// --------------------------------------------------------------- sounds

using S = VXLibPlayerSound;
constexpr jint kPlay = S::kCmdPlay;
constexpr jint kStop = S::kCmdStop;

TEST_F(GameTest, EffectsStopTheRunningOneExceptTheSameAndAfterTwelve) {
  initSound();
  // Sound off: nothing queued, the current effect kept.
  cGame::playSound(7);
  EXPECT_TRUE(drain(1).empty());
  EXPECT_EQ(cGame::s_currentEffect, -1);

  cGame::s_soundOn = 1;
  // The steps share state: each starts from the current effect that the step before it left.
  struct Step {
    jint sound;
    std::vector<Cmd> queued;
    jint current;
  } steps[] = {
      {7, {{kStop, -1, -1}, {kPlay, 7, 1}}, 7},
      {9, {{kStop, -1, -1}, {kPlay, 9, 1}}, 9},
      {9, {{kPlay, 9, 1}}, 9},
      {12, {{kStop, -1, -1}, {kPlay, 12, 1}}, 12},
      {7, {{kPlay, 7, 1}}, 12},
      {-1, {}, 12},
  };
  // Effect 12 is the special case: 7 after 12 is queued without a stop and leaves 12 as the
  // current effect, while 12 after 9 still stops the 9.
  for (const Step& s : steps) {
    cGame::playSound(s.sound);
    EXPECT_EQ(drain(1), s.queued) << s.sound;
    EXPECT_EQ(cGame::s_currentEffect, s.current) << s.sound;
    EXPECT_EQ(cGame::s_lastSound, s.sound);
  }
  cGame::s_currentEffect = 4;
  cGame::playSound(-1);
  EXPECT_EQ(drain(1), (std::vector<Cmd>{{kStop, -1, -1}})) << "a negative sound stops and plays nothing";
}

TEST_F(GameTest, MusicIsRecordedForTheResumeEvenWhenOff) {
  initSound();
  cGame::playMusic(3, 1);
  EXPECT_TRUE(drain(0).empty());
  EXPECT_EQ(cGame::s_musicToResume, 3);
  EXPECT_EQ(cGame::s_musicLoop, 1);
  cGame::s_musicOn = 1;
  // The last number of a play command is the reverse of the loop argument: loop 0 queues 1, and
  // loop 1 queues 0 below.
  cGame::playMusic(2, 0);
  EXPECT_EQ(drain(0), (std::vector<Cmd>{{kPlay, 2, 1}})) << "no stop first";
  cGame::playMusic(4, 1);
  EXPECT_EQ(drain(0), (std::vector<Cmd>{{kPlay, 4, 0}}));
  EXPECT_EQ(cGame::s_lastSound, 4);
  cGame::playMusic(-1, 0);
  EXPECT_TRUE(drain(0).empty());
  EXPECT_EQ(cGame::s_musicToResume, -1);
}

TEST_F(GameTest, AnyChannelFollowsItsOptionAndChannelTwoIsNeverCut) {
  initSound();
  cGame::s_soundOn = 1;
  cGame::playSoundOnChannel(0, 5, 0);
  EXPECT_TRUE(drain(0).empty()) << "music off";
  cGame::playSoundOnChannel(2, 5, 1);
  EXPECT_EQ(drain(2), (std::vector<Cmd>{{kPlay, 5, 0}}));
  EXPECT_EQ(cGame::s_lastSound, 5);
  putPlayer(2, true);
  cGame::playSoundOnChannel(2, 6, 0);
  EXPECT_TRUE(drain(2).empty()) << "channel 2 busy";
  EXPECT_EQ(cGame::s_lastSound, 5);
  // Channel 1 follows the rules of playSound: a stop comes first and the current effect is
  // updated.
  cGame::playSoundOnChannel(1, 8, 0);
  EXPECT_EQ(drain(1), (std::vector<Cmd>{{kStop, -1, -1}, {kPlay, 8, 1}}));
  EXPECT_EQ(cGame::s_currentEffect, 8);
  cGame::playSoundOnChannel(3, 8, 0);
  EXPECT_TRUE(drain(3).empty()) << "no option for other channels";
}

TEST_F(GameTest, ChannelCommandsAreGatedByTheirOption) {
  initSound();
  // Music governs channel 0 and sound governs channels 1 and 2. The test turns on one option at a
  // time, so a command on the wrong channel shows up.
  cGame::s_musicOn = 1;
  cGame::stopAllChannels();
  EXPECT_EQ(drain(0), (std::vector<Cmd>{{kStop, -1, -1}}));
  EXPECT_TRUE(drain(1).empty());
  EXPECT_TRUE(drain(2).empty());
  cGame::s_musicOn = 0;
  cGame::s_soundOn = 1;
  cGame::resumeAllChannels();
  EXPECT_TRUE(drain(0).empty());
  EXPECT_EQ(drain(1), (std::vector<Cmd>{{S::kCmdResume, -1, -1}}));
  EXPECT_EQ(drain(2), (std::vector<Cmd>{{S::kCmdResume, -1, -1}}));
  cGame::pauseChannel(2);
  cGame::stopChannel(0);
  cGame::resumeChannel(1);
  EXPECT_EQ(drain(2), (std::vector<Cmd>{{S::kCmdPause, -1, -1}}));
  EXPECT_TRUE(drain(0).empty());
  EXPECT_EQ(drain(1), (std::vector<Cmd>{{S::kCmdResume, -1, -1}}));
}

}  // namespace
}  // namespace gametest
