// The hidden mode in the hero's update: the key sequence skips the level,
// and keys 16 and 17 toggle invulnerability and free movement only while
// the mode is on.
#include "world/hero_fixture.h"

namespace {

class HeroHiddenModeTest : public HeroTest {
 protected:
  // Key k down for one update, then released in the next.
  void tap(jint k) {
    hold({k});
    updateOnly();
    release();
    updateOnly();
  }
};

TEST_F(HeroHiddenModeTest, KeySequenceCompletesTheLevel) {
  cGame::s_hiddenMode = 0;
  cGame::s_keySequencePos = 0;
  cGame::s_pauseRequested = 0;
  cGame::s_stateChangeRequested = 0;
  const jint keys[] = {16, 17, 16, 17};
  for (jint k : keys) {
    EXPECT_FALSE(cGame::s_stateChangeRequested) << "before key " << k;
    tap(k);
  }
  EXPECT_TRUE(cGame::s_stateChangeRequested);
  EXPECT_EQ(cGame::s_nextState, 19);
  EXPECT_TRUE(cGame::s_pauseRequested) << "keeps the in-game menu shut";
  // The keys did nothing else with the hidden mode off.
  EXPECT_FALSE(cHero::s_invulnerable);
  EXPECT_FALSE(cHero::s_freeMove);
}

TEST_F(HeroHiddenModeTest, DebugKeysToggleOnlyInHiddenMode) {
  struct Case {
    bool hidden;
    jint key;
    bool invulnerable, freeMove;
  };
  const Case cases[] = {
      {false, 16, false, false},
      {false, 17, false, false},
      {true, 16, true, false},
      {true, 17, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hidden " << c.hidden << ", key " << c.key);
    cGame::s_hiddenMode = c.hidden;
    cHero::s_invulnerable = 0;
    cHero::s_freeMove = 0;
    cGame::s_keySequencePos = 0;
    hero->setBehaviourState(2);
    tap(c.key);
    EXPECT_EQ(bool(cHero::s_invulnerable), c.invulnerable);
    EXPECT_EQ(bool(cHero::s_freeMove), c.freeMove);
    if (c.freeMove) {
      // Switched on outside a vehicle: back to state 0, gravity off.
      EXPECT_EQ(hero->m_state, 0);
      EXPECT_FALSE(hero->hasFlag(cActor::kFlagGravity));
    }
  }
  // A tap switches each back off.
  cGame::s_hiddenMode = 1;
  cHero::s_invulnerable = 1;
  cHero::s_freeMove = 1;
  tap(16);
  tap(17);
  EXPECT_FALSE(cHero::s_invulnerable);
  EXPECT_FALSE(cHero::s_freeMove);
}

}  // namespace
