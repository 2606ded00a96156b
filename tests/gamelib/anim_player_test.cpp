#include <vector>

#include "device/graphics.h"
#include "device/image.h"
#include "gamelib/anim_player.h"
#include "gamelib/cgame_shared.h"
#include "gamelib/effects.h"
#include "gamelib/sprite_fixture.h"

namespace {

class AnimPlayerTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    startRuntime();
  }
  void TearDown() override {
    cGameEffects::clearStatics();
    cGameShared::s_graphics = nullptr;
    SpriteTest::TearDown();
  }
  // One filled-rectangle module and one frame per animation frame; the
  // animations given as lists of durations (time units).
  static Bsprite* animSprite(const std::vector<std::vector<uint8_t>>& anims) {
    SpriteSource s;
    s.modules = {SpriteModule::rect(0xFFFF0000, 4, 4, true)};
    s.frameModules = {{0, 0, 0, 0}};
    s.frames = {{1, 0, 0, {}}};
    for (const auto& times : anims) {
      s.anims.push_back({uint8_t(times.size()), int16_t(s.animFrames.size())});
      for (uint8_t t : times) s.animFrames.push_back({0, t, 0, 0, 0});
    }
    return loadSprite(s);
  }
};

}  // namespace

TEST_F(AnimPlayerTest, ClassInitialiserAndConstructors) {
  EXPECT_EQ(VXLibPlayer::s_animTimeUnit, 62);
  // The same step gives the tile layers their defaults.
  EXPECT_EQ(VXLibPlayer::s_tileLayerCount, 5);
  EXPECT_EQ(VXLibPlayer::s_overlayTarget, -1);
  VXLibPlayer* p = VXLibPlayer::create();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_anim, -1);
  EXPECT_EQ(p->m_done, 1);
  EXPECT_EQ(p->m_loops, 1);
  EXPECT_EQ(p->getFrameCount(), -1);
  EXPECT_EQ(p->getFrameDuration(), 0);
  EXPECT_EQ(p->setFrame(0), -1);
  EXPECT_TRUE(p->isAnimDone());
  EXPECT_NE(p->getInterface(kClass_java_lang_Runnable), nullptr);

  Bsprite* s = animSprite({{1, 2, 3}});
  VXLibPlayer* q = VXLibPlayer::VXLibPlayer_sprite(s, 7, 9);
  EXPECT_EQ(q->m_sprite, s);
  EXPECT_EQ((std::vector<jint>{q->m_x, q->m_y, q->m_anim, q->m_loops, q->m_done}),
            (std::vector<jint>{7, 9, -1, -2, 0}));
  q->setAnim(0, 1);
  EXPECT_EQ(q->getFrameCount(), 3);
  EXPECT_EQ(q->getFrameDuration(), 62);
  // Frames at or past the count are reduced; negative ones start at 0.
  EXPECT_EQ(q->setFrame(7), 1);
  EXPECT_EQ(q->getFrameDuration(), 124);
  EXPECT_EQ(q->setFrame(-4), 0);
}

TEST_F(AnimPlayerTest, UpdateStepsOneFrameACallAfterItsTime) {
  Bsprite* s = animSprite({{1, 1, 1, 1, 1, 1}});
  VXLibPlayer* p = VXLibPlayer::VXLibPlayer_sprite(s, 0, 0);
  p->setAnim(0, 0);
  // 62 ms frames with update(40): changes on calls 3, 5 and 6.
  std::vector<jint> frames;
  for (int call = 1; call <= 6; ++call) {
    p->update(40);
    frames.push_back(p->m_frame);
  }
  EXPECT_EQ(frames, (std::vector<jint>{0, 0, 1, 1, 2, 3}));
  EXPECT_EQ(p->m_time, 54);

  // update(1000) on a fresh start advances nothing; the next call one frame
  // and the rest of the time stays.
  p->setAnimRestart(0, 0, 1);
  p->update(1000);
  EXPECT_EQ(p->m_frame, 0);
  p->update(0);
  EXPECT_EQ(p->m_frame, 1);
  EXPECT_EQ(p->m_time, 938);
}

TEST_F(AnimPlayerTest, LoopsEndAndRestart) {
  Bsprite* s = animSprite({{1, 1}, {1, 0, 1}});
  VXLibPlayer* p = VXLibPlayer::VXLibPlayer_sprite(s, 0, 0);
  // Once: stops on the last frame, done.
  p->setAnim(0, 1);
  for (int i = 0; i < 10; ++i) p->update(100);
  EXPECT_EQ(p->m_frame, 1);
  EXPECT_EQ(p->m_done, 1);
  EXPECT_TRUE(p->isAnimDone());
  // Once it ended, the same animation starts again.
  p->setAnim(0, 1);
  EXPECT_EQ(p->m_done, 0);
  EXPECT_EQ(p->m_frame, 0);
  // While it runs, setAnim of it changes nothing.
  p->update(100);
  p->update(100);
  EXPECT_EQ(p->m_frame, 1);
  p->setAnim(0, 1);
  EXPECT_EQ(p->m_frame, 1);
  // setAnim(a, 0) loops for ever.
  p->setAnimRestart(0, 0, 1);
  for (int i = 0; i < 9; ++i) p->update(100);
  EXPECT_EQ(p->m_done, 0);
  EXPECT_EQ(p->m_loops, -1);
  EXPECT_FALSE(p->isAnimDone());
  // Twice: back to frame 0 once, then done.
  p->setAnimRestart(0, 2, 1);
  std::vector<jint> seen;
  for (int i = 0; i < 8; ++i) {
    p->update(100);
    seen.push_back(p->m_frame * 10 + p->m_done);
  }
  EXPECT_EQ(seen, (std::vector<jint>{0, 10, 0, 10, 11, 11, 11, 11}));
  // A frame of duration 0 freezes the animation, time included.
  p->setAnim(1, 0);
  p->update(100);
  p->update(100);
  EXPECT_EQ(p->m_frame, 1);
  const jint time = p->m_time;
  for (int i = 0; i < 5; ++i) p->update(100);
  EXPECT_EQ(p->m_frame, 1);
  EXPECT_EQ(p->m_time, time);
  // setSprite drops the animation.
  p->setSprite(s);
  EXPECT_EQ((std::vector<jint>{p->m_anim, p->m_loops, p->m_done}), (std::vector<jint>{-1, -2, 0}));
}

TEST_F(AnimPlayerTest, RenderPaintsAndClearsTheSpriteEffects) {
  auto* screen = javax_microedition_lcdui_Image::createImageWithSize(480, 640);
  cGameShared::s_graphics = javax_microedition_lcdui_Graphics::create(screen);
  ObjectArray* params = ObjectArray::create(0, cGameEffects::kEffectCount);
  cGameEffects::s_effectParams = params;
  for (jint e = 0; e < cGameEffects::kEffectCount; ++e) params->set(e, IntArray::create(16));
  cGameEffects::resetEffectParams(10);
  cGameEffects::resetEffectParams(11);
  auto param = [&](jint e, jint i) { return (*static_cast<IntArray*>(params->get(e)))[i]; };

  Bsprite* s = animSprite({{1}});
  VXLibPlayer* p = VXLibPlayer::VXLibPlayer_sprite(s, 100, 50);
  // No animation: nothing painted, the effect word untouched.
  cGameEffects::s_effectBits = 0xFFF;
  p->render();
  EXPECT_EQ(cGameEffects::s_effectBits, 0xFFF);
  // With one: painted at game (100, 50) = screen (426, 100), then 0xDE0
  // cleared.
  p->setAnim(0, 0);
  p->render();
  EXPECT_EQ(cGameEffects::s_effectBits, 0xFFF & ~0xDE0);
  {
    DataHeapPin pin;
    EXPECT_EQ(screen->pixels16().row(100)[426], toRGB565(0xFFFF0000));
    EXPECT_EQ(screen->pixels16().row(100)[425], 0);
  }
  // Alpha alone uses effect 10; scale uses 11 and carries the alpha.
  cGameEffects::s_effectBits = 0;
  p->m_alpha = 77;
  p->render();
  EXPECT_EQ(param(10, 1), 77);
  p->m_scale = 50;
  p->m_alpha = 99;
  p->render();
  EXPECT_EQ(param(11, 1), 50);
  EXPECT_EQ(param(11, 2), 99);
  EXPECT_EQ(param(10, 1), 77);
  EXPECT_EQ(cGameEffects::s_effectBits, 0);
  // A player without a sprite logs the null check and goes on.
  VXLibPlayer* lost = VXLibPlayer::create();
  lost->m_anim = 0;
  lost->m_done = 0;
  log.clear();
  lost->update(10);
  lost->render();
  EXPECT_TRUE(log.contains("NullPointer"));
  EXPECT_EQ(getPendingException(), nullptr);
}
