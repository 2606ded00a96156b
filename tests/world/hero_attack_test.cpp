// The hero's attack keys by posture, the whip step, the aiming when an
// attack state is entered and the shooting step.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gamelib/sound.h"
#include "world/hero_fixture.h"
#include "world/hit_record.h"

namespace {

// An actor that records the damage (message 0) it receives.
class Target : public cActor {
 public:
  // Records the hit before handing the message on, so the entry is kept whatever the base handler
  // then does with the actor. The damage is the last argument, c; a and b are not recorded.
  void handleMessage(cActor* sender, jint message, jint a, jint b, jint c) override {
    // The id is the receiver's, not the sender's, so a list such as {10, 50} reads "target 10 took
    // 50".
    if (message == 0) hits().push_back({m_id, c});
    cActor::handleMessage(sender, message, a, b, c);
  }
};

// One queued sound command: type, sound, loop count.
struct Cmd {
  // drain fills these by position from slots 0, 1 and 4 of the command buffer, so their order must
  // stay as it is.
  jint type, sound, loops;
  bool operator==(const Cmd&) const = default;
};
// Must stay in the namespace of Cmd: gtest finds it by argument-dependent lookup and then prints
// readable commands when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Cmd& c) {
  return os << "{" << c.type << "," << c.sound << "," << c.loops << "}";
}

constexpr jint kPlay = VXLibPlayerSound::kCmdPlay;

class HeroAttackTest : public HeroTest {
 protected:
  // The attack state lives in static members that outlast a test, so each one the tests rely on is
  // set here after the base fixture is up.
  void SetUp() override {
    HeroTest::SetUp();
    // A fatal failure in the base SetUp leaves only that function, so without this check the code
    // below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    VXLibPlayerSound::initSound(17);
    cGame::s_soundOn = 1;
    // Throws away what the base set-up queued on channels 0 to 2; the tests compare or search only
    // their own sounds.
    for (jint c = 0; c < 3; ++c) drain(c);
    hits().clear();
    cHero::s_gunEnergy = 0;
    cHero::s_specialShots = 0;
    cHero::s_fireArmed = 1;
    cHero::s_fireHoldTime = 0;
    cHero::s_airFireTime = 0;
    // A reference left from an earlier test would point to that test's actor and could hold back a
    // new impact, as only one exists at a time.
    cHero::s_shotEffect = cHero::s_hitEffect = cHero::s_target = nullptr;
    cActor::clearList(cActor::kListPaint);
    // A fixed seed makes the random energy drain repeatable; the continuous fire test needs both 1
    // and 2 to turn up within 20 frames.
    cGame::setRandomSeed(7);
  }
  void TearDown() override {
    hits().clear();
    HeroTest::TearDown();
  }

  // The commands waiting on the channel, oldest first; emptied.
  static std::vector<Cmd> drain(jint channel) {
    std::vector<Cmd> out;
    IntArray* buf = IntArray::create(6);
    for (;;) {
      VXLibPlayerSound::dequeueSoundCommand(channel, buf);
      // A value below 1 in slot 5 means that no command was taken; this is the only way out of the
      // loop.
      if ((*buf)[5] < 1) break;
      // Cancelled commands are taken off the queue but not reported.
      if ((*buf)[0] != VXLibPlayerSound::kCmdCancelled) out.push_back({(*buf)[0], (*buf)[1], (*buf)[4]});
    }
    return out;
  }
  // Ignores the loop count. It works on a drained list, so two sounds on one channel must be
  // looked up in the same list: a second drain would find the channel empty.
  static bool played(const std::vector<Cmd>& cmds, jint sound) {
    return std::any_of(cmds.begin(), cmds.end(), [&](const Cmd& c) { return c.type == kPlay && c.sound == sound; });
  }

  // A target (dx, dy) px from the hero's position with a 20 x 20 box:
  // active (list 3) and, when painted, in the paint list.
  Target* target(jint type, jint id, jint dx, jint dy, bool painted = true) {
    auto* t = newObject<Target>(cActor::kClassId);
    const bool ok = t && t->init();
    // Positions are stored in 1/256 px, so the hero's is shifted down to whole pixels before the
    // offsets are added.
    const jint x = (hero->m_x >> 8) + dx, y = (hero->m_y >> 8) + dy;
    cActor* made = cActor::finishCreate(t, ok, "Target", type, cActor::kListAll, record(type, id, x, y));
    EXPECT_NE(made, nullptr);
    // ASSERT macros cannot be used in a function that returns a value, so a failed creation gives
    // null and the caller has to check for it.
    if (!made) return nullptr;
    EXPECT_TRUE(cGame::appendActor(made));
    cGame::sortActorsById(0);
    // The box is centred on the position, which is why an impact at the box's centre can be
    // compared with m_x and m_y.
    setBoxPx(made, -10, -10, 10, 10);
    made->m_state = 1;
    made->m_priority = 5;
    made->activate();
    // The tests that expect s_target to be set paint their targets. The whip's reach test does
    // not, and the whip still hits there.
    if (painted) made->insertIntoList(cActor::kListPaint);
    return static_cast<Target*>(made);
  }

  // One frame of the attack code alone, in the update's order: the keys,
  // the frame counter, the whip step in 108 and 111, the attack input and
  // the shooting step in the shoot states.
  void attackFrame() {
    applyKeys();
    // Advanced before the shooting step, so a test that reads the counter after the frame sees the
    // value that step worked with.
    cGame::s_frameCounter += 1;
    // Runs before the input: a whip started by this frame's key first strikes in the next frame.
    if (hero->m_state == 108 || hero->m_state == 111) hero->whipStep();
    hero->attackInput();
    // The state is read after the input, so a shot started by this frame's key already steps now:
    // one frame of continuous fire gives one hit.
    if (cHero::isShootState(hero->m_state)) hero->shootingStep();
  }
  // Takes away both signs of standing, the flag and the ground id, before the state is entered. It
  // also serves the hanging and carried states 119 and 134.
  void inTheAir(jint state) {
    hero->clearFlags(cActor::kFlagStands);
    hero->m_groundId = -1;
    hero->setBehaviourState(state);
  }

  // The type-61 effects in the actor table.
  static std::vector<cActor*> effects() {
    // Shots, impacts and cartridges all have type 61, so a count covers them together; the tests
    // tell them apart by animation.
    std::vector<cActor*> out;
    for (jint i = 0; i < cGame::s_actorCount; ++i) {
      auto* a = static_cast<cActor*>(cGame::s_actors->get(i));
      if (a && a->m_type == 61) out.push_back(a);
    }
    return out;
  }
  // -99 matches no expected animation, so a missing one fails the comparison instead of crashing
  // the test.
  static jint animOf(cActor* a) { return isNullRef(a) || isNullRef(a->m_anim) ? -99 : a->m_anim->m_anim; }
};

// ---------------------------------------------------------------- whip

TEST_F(HeroAttackTest, Key5OnTheGroundWhipsOnTheFirstFrameOnlyWithAmmunition) {
  struct Case {
    jint gun, specials;
    bool whips;
  } cases[] = {{1500, 0, true}, {0, 2, true}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gun " << c.gun << " special shots " << c.specials);
    // Each case starts from state 0 with the key up for one update, so that key 5 counts as a new
    // press; the drain below drops that update's sounds.
    hero->setBehaviourState(0);
    release();
    updateOnly();
    drain(2);
    cHero::s_gunEnergy = c.gun;
    cHero::s_specialShots = c.specials;
    // In the air key 5 leads to state 111, which needs no ammunition, so the cases mean something
    // only on the ground.
    ASSERT_TRUE(hero->isOnGround());
    hold({5});
    updateOnly();
    if (c.whips) {
      EXPECT_EQ(hero->m_state, 108);
      // Compares the whole queue: exactly one play command, with a loop count of 1.
      EXPECT_EQ(drain(2), (std::vector<Cmd>{{kPlay, 15, 1}}));
      EXPECT_EQ(cHero::s_aimDegrees, 0) << "no key, no target: straight ahead";
      EXPECT_EQ(cHero::s_aimIndex, 2);
      EXPECT_EQ(animOf(hero), 47);
      EXPECT_EQ(cHero::s_specialShots, c.specials) << "the whip spends nothing";
      EXPECT_EQ(cHero::s_fireArmed, 1);
    } else {
      EXPECT_EQ(hero->m_state, 0);
      EXPECT_TRUE(drain(2).empty());
    }
  }
}

TEST_F(HeroAttackTest, TheWhipHitsItsTypesInReachAndLeavesOneImpact) {
  cHero::s_gunEnergy = 100;
  // The whip's reach (frame 1, rectangle 0): x 0..120, y -80..-40 px.
  Target* enemy = target(4, 10, 60, -60, false);
  // This one and the next lie inside the reach (x 70..90 and 30..50), so only their types keep
  // them from being hit.
  Target* spawned = target(65, 11, 80, -60, false);
  Target* other = target(5, 12, 40, -60, false);
  // Has the right type, but its box spans x 190..210, beyond the reach's 120.
  Target* far = target(4, 13, 200, -60, false);
  ASSERT_TRUE(enemy && spawned && other && far);
  hero->setBehaviourState(108);
  ASSERT_EQ(animOf(hero), 47);
  // The nearest-target search on entering 108 leaves type 65 in the filter.
  EXPECT_EQ(cActor::s_hitTypes2, 2);
  // Only id 10 is hit although type 65 was left in the filter: the step does not rely on the
  // filter it finds.
  hero->whipStep();
  EXPECT_EQ(hits(), (std::vector<Hit>{{10, 50}})) << "type 65 is not a whip type";
  ASSERT_NE(cHero::s_hitEffect, nullptr);
  EXPECT_EQ(cHero::s_hitEffect->m_type, 61);
  EXPECT_EQ(cHero::s_hitEffect->m_x, hero->m_x + 100 * kPx) << "at rectangle 1's top-left corner";
  EXPECT_EQ(cHero::s_hitEffect->m_y, hero->m_y - 70 * kPx);
  EXPECT_EQ(animOf(cHero::s_hitEffect), 1);
  hero->whipStep();
  // Each step deals its 50 again; nothing limits a whip to one hit per target.
  EXPECT_EQ(hits(), (std::vector<Hit>{{10, 50}, {10, 50}}));
  EXPECT_EQ(effects().size(), 1u) << "one impact effect at a time";

  // A frame without rectangle 1 makes no impact.
  cHero::s_hitEffect = nullptr;
  // With the reference cleared, the limit of one impact no longer applies, so an unchanged count
  // can only come from the missing rectangle.
  hero->m_anim->setAnim(0, 0);
  hero->whipStep();
  EXPECT_EQ(effects().size(), 1u);
  EXPECT_EQ(cHero::s_hitEffect, nullptr);
}

TEST_F(HeroAttackTest, TheWhipFacesTheNearestTargetAndSkipsTheDownDiagonals) {
  cHero::s_gunEnergy = 100;
  Target* behind = target(4, 10, -150, -45);
  ASSERT_NE(behind, nullptr);
  // Key 13 points down left (225 degrees). The whip ignores it, so the aim falls to the nearest
  // target.
  hold({13, 5});
  attackFrame();
  EXPECT_EQ(hero->m_state, 108);
  EXPECT_EQ(cHero::s_target, behind) << "key 13 gives the whip no aim";
  EXPECT_TRUE(hero->isMirrored());
  EXPECT_EQ(cHero::s_aimIndex, 2);
  // The angle is not measured from the hero's feet: 45 px up over 150 px would give about 163,
  // outside the tolerance.
  EXPECT_NEAR(cHero::s_aimDegrees, 180, 2);
}

TEST_F(HeroAttackTest, TheAirWhipStartsOnlyInTheFirst200Milliseconds) {
  inTheAir(3);
  hold({5});
  std::vector<jint> states;
  for (int frame = 1; frame <= 5; ++frame) {
    attackFrame();
    states.push_back(hero->m_state);
    if (hero->m_state == 111) {
      EXPECT_TRUE(played(drain(2), 15)) << frame;
      // Back to the falling state, so that the next frame can start a whip again; otherwise 111
      // would simply last and hide the time limit.
      hero->setBehaviourState(3);
    }
  }
  EXPECT_EQ(states, (std::vector<jint>{111, 111, 111, 3, 3})) << "held 50, 100, 150 ms; not at 200";
  release();
  attackFrame();
  // The release clears the held time, which gives the next press its full 200 ms.
  EXPECT_EQ(cHero::s_airFireTime, 0);
  hold({5});
  attackFrame();
  EXPECT_EQ(hero->m_state, 111) << "a new press whips again, without ammunition";
}

// ----------------------------------------------------------- aiming keys

TEST_F(HeroAttackTest, AimByKeysAndAimIndex) {
  struct Case {
    std::vector<jint> keys;
    bool noDownDiagonals;
    jint degrees;  // 77: left as it was
  } cases[] = {
      {{7}, false, 135},  {{9}, false, 45},   {{1}, false, 90},      {{3}, false, 180}, {{4}, false, 0},
      {{13}, false, 225}, {{2}, false, 270},  {{15}, false, 315},    {{13}, true, 77},  {{15}, true, 77},
      {{}, false, 77},    {{4, 7}, false, 135}, {{13, 2}, true, 270}, {{2, 1}, false, 90},
  };
  for (const Case& c : cases) {
    hold(c.keys);
    applyKeys();
    // 77 is an angle no key gives, so finding it afterwards proves that the aim was not touched.
    cHero::s_aimDegrees = 77;
    // With several keys held one direction wins: 4 with 7 gives 135, 2 with 1 gives 90. Without
    // down diagonals, 13 with 2 still gives 270, as only the diagonal drops out.
    hero->aimByKeys(c.noDownDiagonals);
    EXPECT_EQ(cHero::s_aimDegrees, c.degrees) << testing::PrintToString(c.keys) << " " << c.noDownDiagonals;
    release();
    applyKeys();
  }
  // Left and right share an index, 45 and 135 both giving 1, since mirroring tells the sides
  // apart. Values outside the circle, -1 and 360, fall to the level index 2.
  const std::pair<jint, jint> indices[] = {{90, 0},  {45, 1},  {135, 1}, {0, 2},  {180, 2},
                                           {225, 3}, {315, 3}, {270, 4}, {-1, 2}, {360, 2}};
  for (auto [degrees, index] : indices) EXPECT_EQ(cHero::aimIndexOf(degrees), index) << degrees;
}

TEST_F(HeroAttackTest, KeyUpAimsTheShotStraightUp) {
  cHero::s_gunEnergy = 100;
  // Nearer than the other target and created first, but about a quarter turn away from the upward
  // aim, so it must be passed over.
  Target* ahead = target(4, 10, 150, -45);
  Target* above = target(4, 11, 5, -300);
  ASSERT_TRUE(ahead && above);
  hold({1, 6});
  attackFrame();
  EXPECT_EQ(hero->m_state, 113);
  EXPECT_EQ(cHero::s_aimDegrees, 90);
  EXPECT_EQ(cHero::s_aimIndex, 0);
  EXPECT_EQ(animOf(hero), 30);
  EXPECT_EQ(cHero::s_target, above) << "the first target within 40 degrees of the aim";
  EXPECT_TRUE(played(drain(2), 14));

  // The aim is chosen on entering 113, so the shot has to end in 114 before a new direction can be
  // tested.
  release();
  attackFrame();
  EXPECT_EQ(hero->m_state, 114);
  hold({13, 6});
  attackFrame();
  EXPECT_EQ(hero->m_state, 113);
  EXPECT_EQ(cHero::s_aimDegrees, 225) << "the shot takes the down diagonals";
  EXPECT_EQ(cHero::s_aimIndex, 3);
}

// ------------------------------------------------------------ shooting

TEST_F(HeroAttackTest, ASpecialShotPerPress) {
  cHero::s_specialShots = 2;
  // Both kinds of ammunition are present, to show that the special shots go first and leave the
  // gun energy at 40.
  cHero::s_gunEnergy = 40;
  hold({6});
  attackFrame();
  EXPECT_EQ(hero->m_state, 113);
  EXPECT_TRUE(played(drain(1), 13));
  EXPECT_FALSE(played(drain(2), 14)) << "no continuous fire sound";
  ASSERT_NE(cHero::s_shotEffect, nullptr);
  EXPECT_EQ(cHero::s_shotEffect->m_type, 61);
  EXPECT_EQ(animOf(cHero::s_shotEffect), 2) << "no target: the level animation";
  EXPECT_EQ(cHero::s_shotEffect->isMirrored(), hero->isMirrored());
  EXPECT_EQ(cHero::s_specialShots, 1);
  EXPECT_EQ(cHero::s_fireArmed, 0);
  // While the hero's frame is 0 the effect sits at rectangle 0's corner.
  EXPECT_EQ(cHero::s_shotEffect->m_x, hero->m_x);
  EXPECT_EQ(cHero::s_shotEffect->m_y, hero->m_y - 80 * kPx);

  // The key stays down and s_fireArmed is 0, so these frames must not spend the second shot.
  for (int i = 0; i < 3; ++i) attackFrame();
  EXPECT_EQ(effects().size(), 1u) << "held: no second shot";
  EXPECT_EQ(cHero::s_specialShots, 1);
  EXPECT_EQ(cHero::s_gunEnergy, 40) << "no continuous fire while special shots last";

  // From frame 2 the shot state moves on by itself.
  hero->m_anim->m_frame = 2;
  // The key is still held here, so the change to 114 comes from the animation frame and not from a
  // release.
  attackFrame();
  EXPECT_EQ(hero->m_state, 114);

  // The effect ends (its own behaviour clears the reference); a release,
  // then the next press fires the last shot, at a target up ahead.
  cHero::s_shotEffect = nullptr;
  Target* t = target(4, 10, 100, -190);
  ASSERT_NE(t, nullptr);
  release();
  attackFrame();
  EXPECT_EQ(cHero::s_fireArmed, 1);
  hold({6});
  attackFrame();
  EXPECT_EQ(hero->m_state, 113);
  EXPECT_EQ(cHero::s_target, t);
  EXPECT_EQ(cHero::s_aimIndex, 1) << "45 degrees up";
  ASSERT_NE(cHero::s_shotEffect, nullptr);
  EXPECT_EQ(animOf(cHero::s_shotEffect), 1) << "the aim index";
  EXPECT_EQ(cHero::s_specialShots, 0);
}

TEST_F(HeroAttackTest, ContinuousFireDrainsDamagesAndThrowsCartridges) {
  cHero::s_gunEnergy = 100;
  Target* t = target(4, 10, 150, -45);
  ASSERT_NE(t, nullptr);
  // The 20 frames then count 101 to 120, and cartridges fall at the multiples of ten: 110 and 120.
  cGame::s_frameCounter = 100;
  hold({6});
  jint before = cHero::s_gunEnergy;
  std::set<jint> drops;
  std::vector<cActor*> cartridges;
  for (int frame = 1; frame <= 20; ++frame) {
    attackFrame();
    ASSERT_EQ(hero->m_state, 113) << frame;
    const jint drop = before - cHero::s_gunEnergy;
    // At most 2 a frame makes 40 over the loop, so the 100 units cannot run out before it ends.
    EXPECT_TRUE(drop == 1 || drop == 2) << "frame " << frame << " drop " << drop;
    drops.insert(drop);
    before = cHero::s_gunEnergy;
    EXPECT_EQ(hits().size(), size_t(frame));
    const bool gunSound = played(drain(2), 14);
    if (frame == 1) {
      EXPECT_TRUE(gunSound);
    }
    // s_tempActor holds the cartridge just made and has to be read at once, before later code
    // reuses it.
    if (cGame::s_frameCounter % 10 == 0) cartridges.push_back(cActor::s_tempActor);
  }
  EXPECT_EQ(drops, (std::set<jint>{1, 2})) << "getRandom (1, 3)";
  EXPECT_TRUE(std::all_of(hits().begin(), hits().end(), [](const Hit& h) { return h.id == 10 && h.damage == 30; }));
  ASSERT_EQ(cartridges.size(), 2u);
  std::vector<cActor*> all = effects();
  EXPECT_EQ(all.size(), 3u) << "one impact and two cartridges";
  ASSERT_NE(cHero::s_hitEffect, nullptr);
  EXPECT_EQ(animOf(cHero::s_hitEffect), 0);
  EXPECT_EQ(cHero::s_hitEffect->m_x, t->m_x) << "the centre of the target's box";
  EXPECT_EQ(cHero::s_hitEffect->m_y, t->m_y);
  for (cActor* c : cartridges) {
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, cHero::s_hitEffect);
    EXPECT_EQ(animOf(c), 7);
    EXPECT_LT(c->m_anim->m_loops, 0) << "endless";
    EXPECT_EQ(c->m_x, hero->m_x);
    EXPECT_EQ(c->m_y, (*hero->m_worldCollisionBox)[3] - 40 * kPx);
    EXPECT_EQ(c->m_velY, -50 * kPx);
    // The hero faces right here, so backwards is a negative speed.
    EXPECT_LE(c->m_velX, 0) << "thrown backwards";
    EXPECT_GT(c->m_velX, -100 * kPx);
    EXPECT_TRUE(c->hasFlag(cActor::kFlagGravity) && c->hasFlag(cActor::kFlagStands));
  }

  // The gun energy stops at 0.
  cHero::s_gunEnergy = 1;
  // A drain of 2 from 1 would give -1 without the lower limit; the second frame checks that the
  // energy also stays at 0.
  attackFrame();
  attackFrame();
  EXPECT_EQ(cHero::s_gunEnergy, 0);
}

// ------------------------------------------------- other postures, blocks

TEST_F(HeroAttackTest, HangingAndCarriedShootWithKey6Only) {
  struct Case {
    jint state;
    std::vector<jint> keys;
    jint gun;
    jint shooting;  // the state entered; 0: none
    jint released;  // the state after the release
  } cases[] = {
      {119, {6}, 100, 115, 116}, {119, {5}, 100, 0, 119}, {119, {6}, 0, 0, 119},
      {134, {6}, 100, 117, 118}, {134, {5}, 100, 0, 134}, {134, {6}, 0, 0, 134},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " key " << c.keys[0] << " gun " << c.gun);
    // Keys still down from the case before would count as held, so they are let go and applied
    // before the new state is set up.
    release();
    applyKeys();
    cHero::s_gunEnergy = c.gun;
    cHero::s_fireArmed = 1;
    inTheAir(c.state);
    hold(c.keys);
    attackFrame();
    EXPECT_EQ(hero->m_state, c.shooting ? c.shooting : c.state);
    release();
    attackFrame();
    // A shot ends in the posture's own follow-up state, 115 in 116 and 117 in 118; where none
    // began, the release changes nothing.
    EXPECT_EQ(hero->m_state, c.released);
  }
  // A special shot while hanging disarms the fire until both keys are up.
  release();
  applyKeys();
  cHero::s_specialShots = 1;
  inTheAir(119);
  hold({6});
  attackFrame();
  EXPECT_EQ(hero->m_state, 115);
  EXPECT_EQ(cHero::s_fireArmed, 0);
  EXPECT_EQ(cHero::s_specialShots, 0);
  release();
  attackFrame();
  EXPECT_EQ(cHero::s_fireArmed, 1);
}

TEST_F(HeroAttackTest, NoAttackInWaterOrInTheBlockedStates) {
  cHero::s_gunEnergy = 100;
  hold({5});
  for (jint state : {8, 106, 125, 127, 128, 129, 130, 131, 136, 138, -1}) {
    // Written directly instead of through setBehaviourState, so no entry code runs that could
    // queue a sound or change the state.
    hero->m_state = state == -1 ? 0 : state;
    // -1 marks the water case, in state 0. The flag is not cleared again, so this entry must stay
    // last: any state after it would be blocked by the water and prove nothing.
    if (state == -1) hero->setFlags(cActor::kFlagInWater);
    attackFrame();
    EXPECT_EQ(hero->m_state, state == -1 ? 0 : state) << state;
    EXPECT_TRUE(drain(2).empty()) << state;
  }
}

}  // namespace
