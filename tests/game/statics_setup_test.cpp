// The canvas's statics in the runtime's statics set-up: first values from
// its class initialiser at step 8 (which step 9 reads), rooted for the
// collector, emptied when the statics are released.
#include <algorithm>

#include "game/cgame.h"
#include "game/vanto_skpi.h"
#include "gamelib/anim_player.h"
#include "host/host_fixture.h"
#include "runtime/object_manager.h"

namespace {

class GameStaticsSetUp : public HostTest {};

TEST_F(GameStaticsSetUp, StepEightGivesTheFirstValuesRootsThemAndReleaseEmptiesThem) {
  std::vector<std::string> strings(200, "");
  strings[45] = "UTF-8";
  strings[167] = "en";
  writeArchive({poolEntry(strings)});
  StaticClass* block = start();
  ASSERT_NE(block, nullptr);

  EXPECT_EQ(cGame::s_currentEffect, -1);
  EXPECT_EQ(cGame::s_screenWidth, 480);
  EXPECT_EQ(cGame::s_lastKeyCode.load(), -9999);
  ASSERT_NE(cGame::s_keySequence, nullptr);
  EXPECT_EQ((*cGame::s_keySequence)[0], 16);
  EXPECT_EQ(text(cGame::s_textEncoding), "UTF-8");
  ASSERT_NE(cGame::s_languageCodes, nullptr);
  EXPECT_EQ(text(static_cast<String*>(cGame::s_languageCodes->get(0))), "en");
  // Step 9 copies the angle marks that step 8 set.
  EXPECT_EQ(cGame::motionConstant(209), 256);
  EXPECT_EQ(cGame::motionConstant(210), 64);
  EXPECT_EQ(cGame::motionConstant(212), 192);

  const std::vector<Object**>& roots = block->rootTable();
  for (Object** slot : {reinterpret_cast<Object**>(&cGame::s_instance), reinterpret_cast<Object**>(&cGame::s_keySequence),
                        reinterpret_cast<Object**>(&cGame::s_loadingAnim), reinterpret_cast<Object**>(&VantoSKPI::s_game)})
    EXPECT_NE(std::find(roots.begin(), roots.end(), slot), roots.end());

  // What only the statics hold survives a full collection.
  currentObjectManager()->gc(4);
  EXPECT_FALSE(isNullRef(cGame::s_loadingAnim));
  EXPECT_FALSE(isNullRef(cGame::s_levelMusic));
  EXPECT_EQ((*cGame::s_levelMusic)[9], 4);

  releaseStatics(app);
  EXPECT_EQ(cGame::s_keySequence, nullptr);
  EXPECT_EQ(cGame::s_loadingAnim, nullptr);
  EXPECT_EQ(cGame::s_currentEffect, 0);
  EXPECT_EQ(cGame::s_runStatus.load(), -1);
}

}  // namespace
