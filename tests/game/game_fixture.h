// A runtime for the game canvas: threads, a constant pool, the canvas's and
// the library's statics emptied and given their class-initialiser values,
// their references kept as roots, the fixed frame clock (the tick count
// moves only when the test advances it), recording state handlers and
// tick entries, the sound channels, and a stand-in player whose started
// state the test sets.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "classlib/library_fixture.h"
#include "device/display.h"
#include "device/graphics.h"
#include "device/image.h"
#include "device/media.h"
#include "game/cgame.h"
#include "game/vanto_skpi.h"
#include "gamelib/anim_player.h"
#include "platform/clock.h"
#include "runtime/extra_roots.h"
#include "runtime/object_manager.h"

namespace gametest {

// A player that only reports the state the test gives it; stop makes it
// prefetched, start started.
class FakePlayer : public Object, public javax_microedition_media_Player {
 public:
  void* getInterface(jint classId) override {
    if (classId == kClass_javax_microedition_media_Player || classId == kClass_javax_microedition_media_Controllable)
      return static_cast<javax_microedition_media_Player*>(this);
    return Object::getInterface(classId);
  }
  Object* getControl(String*) override { return nullptr; }
  ObjectArray* getControls() override { return nullptr; }
  void realize() override {}
  void prefetch() override {}
  void start() override { m_state = kPlayerStarted; }
  void stop() override { m_state = kPlayerPrefetched; }
  void deallocate() override {}
  void close() override { m_state = kPlayerClosed; }
  jlong setMediaTime(jlong t) override { return t; }
  jlong getMediaTime() override { return 0; }
  jint getState() override { return m_state; }
  jlong getDuration() override { return -1; }
  String* getContentType() override { return nullptr; }
  void setLoopCount(jint) override {}
  jint m_state;
};

// One sound command as the queue holds it.
struct Cmd {
  jint type, sound, loops;
  bool operator==(const Cmd&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Cmd& c) {
  return os << "{" << c.type << "," << c.sound << "," << c.loops << "}";
}

// What the recording handlers and entries saw, in order: "<state>:<E|U|P|X|R|Z>"
// for the messages enter, update, paint, exit, resume, pause, and the names
// of the tick entries.
inline std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}
// Run by the recording handler after it recorded (state, message).
inline std::function<void(jint, jint)>& action() {
  static std::function<void(jint, jint)> a;
  return a;
}

inline void recordingHandler(jint message) {
  static const char kNames[] = "EUPXRZ";
  const jint state = cGame::s_state;
  events().push_back(std::to_string(state) + ":" +
                     (message >= 0 && message < 6 ? std::string(1, kNames[message]) : std::to_string(message)));
  if (action()) action()(state, message);
}

class GameTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    m_pool->set(cGame::kSoundDiagnosticString, str("sound "));
    m_pool->set(cGameText::kEncodingString, str("UTF-8"));
    plat::setFixedStep(true);
    clearAll();
    // The set-up's steps 7 (the sound channels' share) and 8.
    VXLibPlayerSound::clinitDefaults();
    cGame::clinit();
    rootStatics();
    events().clear();
    action() = nullptr;
    for (jint s = 0; s < cGame::kStateCount; ++s) cGame::setStateHandler(s, recordingHandler);
    GameTickEntries entries;
    entries.touchInput = [] { events().push_back("touch"); };
    entries.drawSoftKeys = [] { events().push_back("softKeys"); };
    entries.dialogKeys = [] {
      events().push_back("dialogKeys");
      if (dialogCloses()) cGame::s_dialogOpen = 0;
    };
    entries.drawDialog = [] { events().push_back("drawDialog"); };
    cGame::setTickEntries(entries);
    screen = javax_microedition_lcdui_Image::createImageWithSize(480, 640);
    graphics = javax_microedition_lcdui_Graphics::create(screen);
    ASSERT_NE(graphics.get(), nullptr);
  }
  void TearDown() override {
    cGame::clearStateHandlers();
    cGame::setTickEntries({});
    action() = nullptr;
    dialogCloses() = false;
    screen = nullptr;
    graphics = nullptr;
    unrootStatics();
    clearAll();
    plat::setFixedStep(false);
    LibraryTest::TearDown();
  }

  static bool& dialogCloses() {
    static bool closes = false;
    return closes;
  }

  static void clearAll() {
    cGame::clearStatics();
    cGameShared::clearStatics();
    cGameKeys::clearStatics();
    cGameMaths::clearStatics();
    cGameEffects::clearStatics();
    cGameDraw::clearStatics();
    cGameText::clearStatics();
    cGamePacks::clearStatics();
    VXLibPlayerSound::clearStatics();
    VantoSKPI::clearStatics();
  }

  void rootGroup(Object** const* roots, jint count) {
    for (jint i = 0; i < count; ++i) {
      ASSERT_TRUE(registerExtraRoot(roots[i]));
      m_roots.push_back(roots[i]);
    }
  }
  void rootStatics() {
    jint n = 0;
    Object** const* r = cGame::staticRoots(&n);
    rootGroup(r, n);
    int m = 0;
    r = cGameShared::staticRoots(&m);
    rootGroup(r, m);
    r = cGameKeys::staticRoots(&m);
    rootGroup(r, m);
    r = cGameMaths::staticRoots(&m);
    rootGroup(r, m);
    r = cGameEffects::staticRoots(&m);
    rootGroup(r, m);
    r = cGamePacks::staticRoots(&m);
    rootGroup(r, m);
    r = cGameText::staticRoots(&m);
    rootGroup(r, m);
    r = VXLibPlayerSound::staticRoots(&m);
    rootGroup(r, m);
    r = midletStaticRoots(&n);
    rootGroup(r, n);
  }
  void unrootStatics() {
    for (Object** slot : m_roots) unregisterExtraRoot(slot);
    m_roots.clear();
  }

  // A MIDlet as the host makes it (without reading "app.jad").
  static VantoSKPI* newMidlet() { return newObject<VantoSKPI>(VantoSKPI::kClassId); }

  // A canvas constructed with a MIDlet and a Display and set up as the
  // game thread's start leaves it (key arrays, running, painting allowed),
  // without a thread: the test paints and ticks on its own thread.
  cGame* makeGame() {
    VantoSKPI* midlet = newMidlet();
    cGame* game = cGame::create();
    EXPECT_NE(game, nullptr);
    if (!game) return nullptr;
    game->init(midlet, javax_microedition_lcdui_Display::getDisplay(midlet));
    VantoSKPI::s_game = game;
    cGame::s_keyState = ByteArray::create(cGame::kKeyCount);
    cGame::s_keyFrameState = ByteArray::create(cGame::kKeyCount);
    cGame::s_runStatus = 0;
    cGame::s_inPaint = 0;
    return game;
  }

  // The tick count moves by n frames of 40 ms.
  static void advanceClock(int frames) {
    for (int i = 0; i < frames; ++i) plat::advanceFixedClock();
  }

  // Sound channels ready (17 sounds).
  static void initSound() { VXLibPlayerSound::initSound(17); }
  // A stand-in player on the channel, started or not.
  static FakePlayer* putPlayer(jint channel, bool started) {
    auto* p = newObject<FakePlayer>(kClass_Object);
    EXPECT_NE(VXLibPlayerSound::s_channelPlayers, nullptr);
    if (!VXLibPlayerSound::s_channelPlayers) return p;
    p->m_state = started ? kPlayerStarted : kPlayerPrefetched;
    VXLibPlayerSound::s_channelPlayers->set(channel, p);
    return p;
  }
  // The live commands waiting on the channel, oldest first; the queue is
  // empty afterwards.
  static std::vector<Cmd> drain(jint channel) {
    std::vector<Cmd> out;
    IntArray* buf = IntArray::create(6);
    for (;;) {
      VXLibPlayerSound::dequeueSoundCommand(channel, buf);
      if ((*buf)[5] < 1) break;
      if ((*buf)[0] != VXLibPlayerSound::kCmdCancelled) out.push_back({(*buf)[0], (*buf)[1], (*buf)[4]});
    }
    return out;
  }

  Rooted<javax_microedition_lcdui_Image> screen;
  Rooted<javax_microedition_lcdui_Graphics> graphics;
  std::vector<Object**> m_roots;
};

}  // namespace gametest
