// The game's texts: a text with its argument, and the hidden mode's key
// sequence as the main menu and the hero read it once per update.
#include <string>
#include <vector>

#include "game_fixture.h"

namespace {

using gametest::GameTest;

class GameTextsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    texts = ObjectArray::create(kClass_String, 80);
    for (jint i = 0; i < 80; ++i) texts->set(i, str(("text " + std::to_string(i)).c_str()));
    cGame::s_texts = texts.get();
    cGame::s_textCount = 80;
  }
  void TearDown() override {
    cGame::s_texts = nullptr;
    texts = nullptr;
    GameTest::TearDown();
  }
  // The key states of one update: each key of the list with its state
  // (-1 released, 1 pressed, 2 held), every other key idle.
  static void keysOfUpdate(const std::vector<std::pair<jint, jint>>& keys) {
    ByteArray* frame = ByteArray::create(cGame::kKeyCount);
    for (auto [key, state] : keys) frame->elements()[key] = jbyte(state);
    cGame::s_keyFrameState.store(frame);
  }

  Rooted<ObjectArray> texts;
};

TEST_F(GameTextsTest, FormatTextPutsTheArgumentAtMarkerZero) {
  struct Case {
    const char* text;
    const char* argument;
    const char* expected;
  };
  const Case cases[] = {
      {"Version %s0", "1.0.0", "Version 1.0.0"},
      {"%s0 and %s0", "x", "x and x"},
      {"only %s1 here", "x", "only %s1 here"},
      {"no marker", "x", "no marker"},
  };
  for (const Case& c : cases) {
    String* got = cGame::formatText(str(c.text), str(c.argument));
    ASSERT_NE(got, nullptr) << c.text;
    EXPECT_EQ(text(got), c.expected);
  }
}

TEST_F(GameTextsTest, KeySequenceCompletesOnlyWithItsKeysReleasedInOrder) {
  constexpr jint R = -1, P = 1, H = 2, kIdle = -1;
  struct Case {
    const char* what;
    // One entry per update: the key (kIdle: none) and its state.
    std::vector<std::pair<jint, jint>> updates;
    std::vector<bool> completed;
  };
  const Case cases[] = {
      {"in order", {{16, R}, {17, R}, {16, R}, {17, R}}, {false, false, false, true}},
      {"a wrong key starts over", {{16, R}, {16, R}, {17, R}, {16, R}, {17, R}}, {false, false, false, false, false}},
      {"updates without a release keep the position",
       {{16, R}, {kIdle, 0}, {17, R}, {17, H}, {16, R}, {kIdle, 0}, {17, R}},
       {false, false, false, false, false, false, true}},
      {"pressed and held keys do not count", {{16, P}, {17, P}, {16, H}, {17, H}}, {false, false, false, false}},
      {"twice in a row", {{16, R}, {17, R}, {16, R}, {17, R}, {16, R}, {17, R}, {16, R}, {17, R}},
       {false, false, false, true, false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cGame::s_keySequencePos = 0;
    cGame::s_uiAction = 0;
    cGame::s_dialogText = nullptr;
    std::vector<bool> got;
    for (auto [key, state] : c.updates) {
      if (key == kIdle)
        keysOfUpdate({});
      else
        keysOfUpdate({{key, state}});
      got.push_back(cGame::checkCheatSequence());
    }
    EXPECT_EQ(got, c.completed);
    const bool done = c.completed.back();
    // The notice, game text 71, is prepared as a message box and opened by
    // the screen action 2.
    EXPECT_EQ(cGame::s_uiAction, done ? cGame::kUiOpenDialog : 0);
    if (done) {
      EXPECT_EQ(cGame::s_dialogText, texts->get(71));
      EXPECT_EQ(cGame::s_dialogKind, cGame::kDialogMessage);
      EXPECT_EQ(cGame::s_dialogTextId, -1);
      EXPECT_EQ(cGame::s_keySequencePos, 0);
    } else {
      EXPECT_EQ(cGame::s_dialogText, nullptr);
    }
  }
}

}  // namespace
