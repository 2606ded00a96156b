// Behaviour states and messages of the actors: the state change and its
// behaviour-row step, the state clock, cActor's state events and messages,
// activation and deactivation, and the reads of short or missing records.
#include <cmath>
#include <string>
#include <vector>

#include "world/actor_fixture.h"

namespace {

// What the recording actors saw, in order: "E<event>:<state>" for state
// events and "M<message>" (with ":c<c>" when c is not 0 and "h" when the
// actor was hidden at the time) for messages.
std::vector<std::string>& seen() {
  static std::vector<std::string> s;
  return s;
}

// An actor class that records its slot 9 and 10 calls, then runs its base
// class's versions.
template <class Base>
class Recording : public Base {
 public:
  void onStateEvent(cActor* sender, jint event, jint a, jint b, jint state) override {
    seen().push_back("E" + std::to_string(event) + ":" + std::to_string(state));
    Base::onStateEvent(sender, event, a, b, state);
  }
  void handleMessage(cActor* sender, jint message, jint a, jint b, jint c) override {
    std::string m = "M" + std::to_string(message);
    if (c != 0) m += ":c" + std::to_string(c);
    if (this->hasFlag(cActor::kFlagHidden)) m += "h";
    seen().push_back(m);
    Base::handleMessage(sender, message, a, b, c);
  }
};
using RecActor = Recording<cActor>;
using RecHero = Recording<cHero>;

class ActorStateTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    seen().clear();
    cGame::clearStateStatics();
    // The quarter-wave cosine table (256 = 1.0) the start-up loads.
    IntArray* cosTable = IntArray::create(65);
    ASSERT_NE(cosTable, nullptr);
    for (jint i = 0; i <= 64; ++i) (*cosTable)[i] = jint(std::lround(256.0 * std::cos(i * M_PI / 128.0)));
    cGame::s_cosTable = cosTable;
    clearPendingException();
  }
  void TearDown() override {
    cGame::clearStateStatics();
    seen().clear();
    ActorTest::TearDown();
  }

  // A recording actor of the record's type in list 1, optionally in the
  // actor table.
  template <class T = RecActor>
  static T* rec(ShortArray* record, bool inTable = true) {
    auto* a = newObject<T>(T::kClassId);
    const bool ok = a && a->init();
    cActor* made = cActor::finishCreate(a, ok, "Recording", cActor::recordValueOf(record, 0), cActor::kListAll, record);
    EXPECT_NE(made, nullptr);
    if (made && inTable) addToTable(made);
    return static_cast<T*>(made);
  }
  static RecActor* rec(jint type, jint id, std::initializer_list<jint> params = {}) {
    return rec(record(type, id, 0, 0, 0, 0, 0, params));
  }

  // A player for the actor: over the test sprite, or without a sprite.
  static VXLibPlayer* givePlayer(cActor* a, bool withSprite = true) {
    VXLibPlayer* p = withSprite ? VXLibPlayer::VXLibPlayer_sprite(testSprite(), 0, 0) : VXLibPlayer::create();
    EXPECT_NE(p, nullptr);
    a->m_anim = p;
    return p;
  }
  static IntArray* giveParams(cActor* a, std::initializer_list<jint> values) {
    IntArray* p = IntArray::create(jint(values.size()));
    EXPECT_NE(p, nullptr);
    jint i = 0;
    for (jint v : values) (*p)[i++] = v;
    a->m_params = p;
    return p;
  }

  // A behaviour table of rows {state, animation, duration, speed, next}
  // published at index 29 (the empty table).
  static constexpr jint kTestTable = 29;
  static void publishTestTable(std::initializer_list<std::vector<jint>> rows) {
    ObjectArray* t = ObjectArray::create(0, jint(rows.size()));
    ASSERT_NE(t, nullptr);
    cGame::s_behaviourTables->set(kTestTable, t);
    jint r = 0;
    for (const auto& row : rows) {
      ShortArray* s = ShortArray::create(jint(row.size()));
      ASSERT_NE(s, nullptr);
      for (size_t i = 0; i < row.size(); ++i) (*s)[jint(i)] = jshort(row[i]);
      static_cast<ObjectArray*>(cGame::s_behaviourTables->get(kTestTable))->set(r++, s);
    }
  }

  static bool nothingPending() { return getPendingException() == nullptr; }
};

// ------------------------------------------------------------ states

TEST_F(ActorStateTest, TimedRowMovesOnAtItsDurationAndANegativeSpeedKeepsTheVelocity) {
  RecActor* a = rec(0, 1);
  a->m_behaviourTable = 30;  // (0, 3, 1000, -1, 4) (4, 4, 0, -1, 0)
  a->m_velX = 1234;
  a->m_velY = -55;
  a->m_accelX = 9;
  cGame::s_frameCounter = 40;
  a->setBehaviourState(0);
  EXPECT_EQ(seen(), (std::vector<std::string>{"E18:0", "E10:0"}));
  EXPECT_EQ(a->m_state, 0);
  EXPECT_EQ(a->m_behaviourRow, 0);
  EXPECT_EQ(a->m_speed, -256);
  EXPECT_EQ(a->m_velX, 1234);
  EXPECT_EQ(a->m_velY, -55);
  EXPECT_EQ(a->m_accelX, 9);
  EXPECT_EQ(a->m_stateStartFrame, 40);
  seen().clear();
  for (int tick = 1; tick <= 19; ++tick) a->updateStateClock();
  EXPECT_EQ(a->m_state, 0);
  EXPECT_EQ(a->m_stateTime, 950);
  EXPECT_TRUE(seen().empty());
  cGame::s_frameCounter = 77;
  a->updateStateClock();  // the 20th tick: 1000 ms
  EXPECT_EQ(a->m_state, 4);
  EXPECT_EQ(a->m_prevState, 0);
  EXPECT_EQ(a->m_behaviourRow, 1);
  EXPECT_EQ(a->m_stateTime, 0);
  EXPECT_EQ(a->m_stateStartFrame, 77);
  EXPECT_EQ(seen(), (std::vector<std::string>{"E18:0", "E10:4"}));
  // Duration 0 without a player: the state never ends by itself.
  for (int tick = 0; tick < 50; ++tick) a->updateStateClock();
  EXPECT_EQ(a->m_state, 4);
}

TEST_F(ActorStateTest, DurationZeroLoopsOrPlaysOnceByTheNextState) {
  cActor* a = create(0, 1);
  VXLibPlayer* p = givePlayer(a);
  a->m_behaviourTable = 11;  // (1, 0, 0, 0, -1) (5, 0, 200, 0, 0) (2, 2, 0, 0, 0)

  // No next state: endless, never over.
  a->setBehaviourState(1);
  EXPECT_EQ(p->m_anim, 0);
  EXPECT_LT(p->m_loops, 0);
  for (int tick = 0; tick < 40; ++tick) {
    p->update(1000);
    a->updateStateClock();
  }
  EXPECT_EQ(a->m_state, 1);
  EXPECT_FALSE(p->m_done);

  // A next state: played once, over when the player reports done.
  a->setBehaviourState(2);
  EXPECT_EQ(p->m_anim, 2);
  EXPECT_EQ(p->m_loops, 0);
  p->update(1000);
  a->updateStateClock();
  EXPECT_EQ(a->m_state, 2);
  EXPECT_FALSE(p->m_done);
  p->update(1000);
  EXPECT_TRUE(p->m_done);
  a->updateStateClock();
  EXPECT_EQ(a->m_state, 0);
  EXPECT_EQ(a->m_behaviourRow, -1);  // table 11 has no state 0
}

TEST_F(ActorStateTest, NegativeDurationPlaysOnceAndEndsAtTheFirstTick) {
  cActor* a = create(0, 1);
  VXLibPlayer* p = givePlayer(a, false);
  a->m_behaviourTable = 28;  // (167, 7, -1, -1, -1) ... (164, 1, 0, -1, 0)
  a->setBehaviourState(167);
  EXPECT_EQ(p->m_anim, 7);
  EXPECT_EQ(p->m_loops, 0);  // once
  a->updateStateClock();     // over, but no next state
  EXPECT_EQ(a->m_state, 167);
  a->setBehaviourState(167);
  a->m_nextState = 164;
  a->updateStateClock();
  EXPECT_EQ(a->m_state, 164);
  EXPECT_EQ(a->m_nextState, -1);
  EXPECT_EQ(a->m_stateTime, 0);
}

TEST_F(ActorStateTest, RowAnimationRulesInTheirOrder) {
  publishTestTable({{60, -2, 0, -1, -1}, {61, -3, 0, -1, -1}, {62, -4, 0, -1, -1}, {63, -1, 0, -1, -1},
                    {64, 3, 0, -1, 65}, {66, 3, 0, -1, -1}});
  struct Case {
    jint state;
    bool hiddenBefore;
    bool hiddenAfter;
    jint anim;   // the player's animation afterwards (1 was playing)
    jint loops;  // its remaining loops afterwards
  } cases[] = {
      {60, false, true, 1, -2},   // -2 hides, animation untouched
      {61, true, true, -3, -2},   // hidden: -3 given to the player, still hidden
      {61, false, false, 1, -2},  // -3 shows
      {62, true, true, -4, -2},   // hidden: rule 2 comes before "keep"
      {62, false, false, 1, -2},  // -4 keeps the animation
      {63, true, true, -1, -2},   // -1 sets no animation, hidden stays
      {64, true, true, 3, 0},     // hidden: animation set once (next state)
      {66, false, false, 3, -2},  // endless
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    cActor* a = create(0, 1, 0, 0, c.hiddenBefore ? cActor::kFlagHidden : 0);
    VXLibPlayer* p = givePlayer(a);
    p->setAnim(1, -1);
    a->m_behaviourTable = kTestTable;
    a->setBehaviourState(c.state);
    EXPECT_EQ(a->hasFlag(cActor::kFlagHidden), c.hiddenAfter);
    EXPECT_EQ(p->m_anim, c.anim);
    EXPECT_EQ(p->m_loops, c.loops);
  }
}

TEST_F(ActorStateTest, QueuedStateBeatsTheArgumentOfSetStateAndStays) {
  RecActor* a = rec(0, 1);
  a->m_behaviourTable = 11;
  a->m_nextState = 5;
  a->setState(1);
  EXPECT_EQ(a->m_state, 5);
  EXPECT_EQ(a->m_behaviourRow, 1);
  EXPECT_EQ(a->m_nextState, 5);
  EXPECT_EQ(seen(), (std::vector<std::string>{"E18:0", "E10:5"}));
  a->setBehaviourState(2);  // consumes the queue first
  EXPECT_EQ(a->m_state, 2);
  EXPECT_EQ(a->m_prevState, 5);
  EXPECT_EQ(a->m_nextState, -1);
  // A queued state also wins over the row's next state in the clock.
  a->m_behaviourTable = 30;
  a->setBehaviourState(0);
  a->m_nextState = 1;
  for (int tick = 0; tick < 20; ++tick) a->updateStateClock();
  EXPECT_EQ(a->m_state, 1);
}

TEST_F(ActorStateTest, SpeedOfTheRowOrStopWithoutOne) {
  cActor* a = create(0, 1);
  a->m_angle = 0;
  a->m_velX = 500;
  a->m_velY = 600;
  a->m_accelX = 77;
  a->setState(3);  // no table: speed and velocity 0, acceleration kept
  EXPECT_EQ(a->m_behaviourRow, -1);
  EXPECT_EQ(a->findBehaviourRow(3), -1);
  EXPECT_EQ(a->m_speed, 0);
  EXPECT_EQ(a->m_velX, 0);
  EXPECT_EQ(a->m_velY, 0);
  EXPECT_EQ(a->m_accelX, 77);
  a->m_behaviourTable = 1;  // (150, 1, 0, 400, -1)
  a->setState(150);
  EXPECT_EQ(a->m_speed, 400 * 256);
  EXPECT_EQ(a->m_velX, 400 * 256);
  EXPECT_EQ(a->m_velY, 0);
  EXPECT_EQ(a->getBehaviourValue(3), 400);
  a->m_behaviourTable = 29;  // empty: every search fails
  EXPECT_EQ(a->findBehaviourRow(150), -1);
}

TEST_F(ActorStateTest, RemovedStateWithoutRowHidesThenDeactivatesAndASpawnedActorLeavesTheTable) {
  // The spawned actor sits after entry 0, which the table removal never
  // searches.
  RecActor* other = rec(0, 7);
  RecActor* a = rec(0, 8);
  a->m_flags |= cActor::kFlagSpawned;
  a->activate();
  other->activate();
  seen().clear();
  a->setBehaviourState(-2);
  EXPECT_EQ(seen(), (std::vector<std::string>{"E18:0", "E10:-2", "M7h", "M8h"}));
  EXPECT_TRUE(a->hasFlag(cActor::kFlagHidden));
  EXPECT_TRUE(a->hasFlag(cActor::kFlagRemoved));
  EXPECT_FALSE(a->hasFlag(cActor::kFlagActive));
  EXPECT_EQ(cGame::getActorById(8), nullptr);
  EXPECT_EQ(tableIds(), (std::vector<jint>{7}));
  for (jint list = 0; list < cActor::kListCount; ++list) EXPECT_FALSE(a->isInList(list));
  EXPECT_EQ(listIds(cActor::kListActive), (std::vector<jint>{7}));
  // A level actor entering -2 is removed but stays in the table.
  other->setBehaviourState(-2);
  EXPECT_TRUE(other->hasFlag(cActor::kFlagRemoved));
  EXPECT_EQ(cGame::getActorById(7), other);
  EXPECT_TRUE(listIds(cActor::kListActive).empty());
}

// ------------------------------------------------------------ events

TEST_F(ActorStateTest, ChooseTableEventByType) {
  const std::pair<jint, jint> cases[] = {{7, 4},   {12, 5},  {24, 12}, {29, 17}, {30, 16}, {35, 18},
                                         {36, 21}, {39, 22}, {42, 23}, {1, -1},  {40, -1}, {0, -1}};
  for (auto [type, table] : cases) {
    cActor* a = create(type == 1 || type == 36 ? 0 : type, 1);
    a->onStateEvent(a, cActor::kEventChooseTable, 0, 0, type);
    EXPECT_EQ(a->m_behaviourTable, table) << "type " << type;
  }
  cActor* keeps = create(0, 1);
  keeps->m_behaviourTable = 9;
  keeps->onStateEvent(keeps, cActor::kEventChooseTable, 0, 0, 44);
  EXPECT_EQ(keeps->m_behaviourTable, 9);
}

TEST_F(ActorStateTest, EnterAndLeaveEventsOfTheStates) {
  // 245 hides, 246 shows, 272 falls and stops presenting its contact kind.
  struct Case {
    jint state, before, after;
  } cases[] = {
      {245, 0, cActor::kFlagHidden},
      {246, cActor::kFlagHidden | 0x80, 0x80},
      {272, cActor::kFlagContactKind | 0x80, cActor::kFlagGravity | 0x80},
      {273, 0x80, 0x80},
  };
  for (const Case& c : cases) {
    cActor* a = create(0, 1, 0, 0, c.before);
    a->setBehaviourState(c.state);
    EXPECT_EQ(a->m_flags, c.after) << c.state;
  }

  // 159: stops, tells the hero that holds it, falls.
  RecHero* hero = rec<RecHero>(record(1, 1, 0, 0));
  cActor* held = create(7, 2);
  held->m_behaviourTable = 4;
  held->m_velX = 900;
  held->m_speed = 900;
  hero->m_link = held;
  seen().clear();
  held->setBehaviourState(159);
  // The hero lets go into state 3 (its leave and enter events).
  EXPECT_EQ(seen(), (std::vector<std::string>{"M35:c3", "E18:0", "E10:3"}));
  EXPECT_TRUE(held->hasFlag(cActor::kFlagGravity));
  EXPECT_EQ(held->m_velX, 0);
  hero->m_link = nullptr;
  seen().clear();
  held->setBehaviourState(159);
  EXPECT_TRUE(seen().empty());
}

// 239 on entering and leaving moves the linked actor to 241 and 242; a
// type 30 lever gets there by a hit when its record value 7 is 1.
TEST_F(ActorStateTest, LeverHitPlaysItsAnimationAndEntersState239) {
  cActor* lever = create(record(30, 3, 0, 0, 0, 0, 0, {1}));
  lever->m_behaviourTable = 16;  // (239, 1, 0, 0, 238)
  VXLibPlayer* p = givePlayer(lever);
  cActor* gate = create(0, 4);
  lever->m_link = gate;
  lever->handleMessage(nullptr, 0, 0, 0, 10);
  EXPECT_EQ(lever->m_state, 239);
  EXPECT_EQ(p->m_anim, 1);  // the row's animation after the player's 2
  EXPECT_EQ(gate->m_state, 241);
  lever->setBehaviourState(238);
  EXPECT_EQ(gate->m_state, 242);

  cActor* idle = create(record(30, 5, 0, 0, 0, 0, 0, {0}));
  idle->m_behaviourTable = 16;
  idle->handleMessage(nullptr, 0, 0, 0, 10);
  EXPECT_EQ(idle->m_state, 0);
}

// ------------------------------------------------------------ messages

TEST_F(ActorStateTest, HitOnType39SetsState268AndItsLinkedIds) {
  cActor* t11 = add(0, 11);
  cActor* t12 = add(0, 12);
  cActor* t13 = add(0, 13);
  cActor* t14 = add(0, 14);
  cActor* sw = add(record(39, 5, 0, 0, 0, 0, 0, {11, 12, 0, 14}));
  sw->onStateEvent(sw, cActor::kEventChooseTable, 0, 0, 39);
  sw->handleMessage(nullptr, 0, 0, 0, 10);
  EXPECT_EQ(sw->m_state, 268);
  EXPECT_EQ(sw->m_behaviourRow, 1);
  EXPECT_EQ(t11->m_state, 272);
  EXPECT_EQ(t12->m_state, 272);
  EXPECT_EQ(t13->m_state, 0);
  EXPECT_EQ(t14->m_state, 276);
  EXPECT_EQ(cActor::s_tempActor, t14);
  // Already in 268: a second hit changes nothing.
  t11->setBehaviourState(0);
  sw->handleMessage(nullptr, 0, 0, 0, 10);
  EXPECT_EQ(t11->m_state, 0);
  EXPECT_TRUE(nothingPending());
}

TEST_F(ActorStateTest, HitOnTypes15And40And58) {
  RecHero* hero = rec<RecHero>(record(1, 1, 0, 0));
  VXLibPlayer* heroPlayer = givePlayer(hero, false);

  // 15 forwards the hit to the hero as message 36.
  cActor* spikes = add(15, 20);
  seen().clear();
  spikes->handleMessage(nullptr, 0, 0, 0, 10);
  EXPECT_EQ(seen(), (std::vector<std::string>{"M36"}));

  // 40, a station, in state 262: 263, linked both ways, the time limit.
  for (jint difficulty : {1, 2}) {
    cActor* station = add(record(40, 30 + difficulty, 0, 0, 0, 0, 0, {30}));
    cActor* sub = create(0, 40 + difficulty);
    station->m_state = 262;
    cGame::s_difficulty = difficulty;
    station->handleMessage(sub, 0, 0, 0, 0);
    EXPECT_EQ(station->m_state, 263);
    EXPECT_EQ(station->m_link, sub);
    EXPECT_EQ(sub->m_link, station);
    EXPECT_EQ(cSubmarine::s_timeMax, 30000 - difficulty * 10000 + 10000);
    station->m_link = nullptr;
    station->handleMessage(sub, 0, 0, 0, 0);  // not in 262 now
    EXPECT_EQ(station->m_link, nullptr);
  }

  // 58 on a type 59 pad, hit by the hero: the pad moves off, the links go,
  // and it is launched by the hero's facing.
  for (bool mirrored : {false, true}) {
    heroPlayer->m_flags = mirrored ? 1 : 0;
    cActor* ball = add(58, 50 + mirrored);
    givePlayer(ball, false);
    cActor* pad = add(59, 60 + mirrored);
    ball->m_link = pad;
    pad->m_link = ball;
    ball->handleMessage(hero, 0, 0, 0, 10);
    EXPECT_EQ(pad->m_velX, 200 * 256);
    EXPECT_EQ(pad->m_link, nullptr);
    EXPECT_EQ(ball->m_link, nullptr);
    EXPECT_EQ(ball->m_velX, mirrored ? -400 * 256 : 400 * 256);
    EXPECT_EQ(ball->m_velY, -400 * 256);
    EXPECT_EQ(ball->m_anim->m_flags & 2, 2);
    EXPECT_FALSE(ball->hasFlag(cActor::kFlagStands));
    EXPECT_TRUE(ball->hasFlag(cActor::kFlagGravity));
  }
  // Not on a pad and not standing: only flipped and falling.
  cActor* loose = add(58, 70);
  givePlayer(loose, false);
  loose->m_velX = 5;
  loose->handleMessage(hero, 0, 0, 0, 10);
  EXPECT_EQ(loose->m_velX, 5);
  EXPECT_EQ(loose->m_velY, 0);
  EXPECT_EQ(loose->m_anim->m_flags & 2, 2);
  EXPECT_TRUE(loose->hasFlag(cActor::kFlagGravity));
}

TEST_F(ActorStateTest, DeactivationMessageReleasesTheCameraZone) {
  RecActor* zone = rec(11, 5);
  RecActor* other = rec(11, 6);
  cGame::s_cameraZone = zone;
  cGame::s_cameraMode = 0;
  zone->m_state = 194;
  other->m_state = 194;
  other->activate();
  seen().clear();
  other->deactivate(false);
  EXPECT_EQ(other->m_state, 0);
  EXPECT_EQ(seen(), (std::vector<std::string>{"M7", "E18:194", "E10:0"}));
  EXPECT_EQ(cGame::s_cameraZone, zone);
  EXPECT_EQ(cGame::s_cameraMode, 0);
  seen().clear();
  zone->handleMessage(zone, 7, 0, 0, 0);
  EXPECT_EQ(seen(), (std::vector<std::string>{"M7", "E18:194", "E10:0", "M20"}));
  EXPECT_EQ(zone->m_state, 0);
  EXPECT_EQ(cGame::s_cameraMode, 2);
  EXPECT_EQ(cGame::s_cameraZone, nullptr);
}

TEST_F(ActorStateTest, HeldObjectMessages) {
  cHero* hero = static_cast<cHero*>(add(1, 1));
  VXLibPlayer* heroPlayer = givePlayer(hero, false);
  cActor* sender = create(0, 2);
  VXLibPlayer* senderPlayer = givePlayer(sender, false);

  // 102: thrown when it is not a moving one and the hero has no target.
  struct Throw {
    bool senderMirrored, heroMirrored;
    jint angle, velX, accelX;
  } throws[] = {
      {false, false, 128, -102400, 204800},
      {true, false, 256, -102400, 204800},
      {false, true, 128, 102400, -204800},
  };
  for (const Throw& t : throws) {
    cActor* box = create(7, 3);
    box->m_behaviourTable = 4;
    giveParams(box, {0, 0, 0, 0, 0});
    senderPlayer->m_flags = t.senderMirrored;
    heroPlayer->m_flags = t.heroMirrored;
    box->handleMessage(sender, 102, 0, 0, 0);
    EXPECT_EQ(box->m_state, 158);
    EXPECT_EQ(box->m_angle, t.angle);
    EXPECT_EQ(box->m_velX, t.velX);
    EXPECT_EQ(box->m_accelX, t.accelX);
  }
  cActor* targeted = create(7, 4);
  giveParams(targeted, {0, 0, 0, 0, 0});
  cHero::s_target = sender;
  targeted->handleMessage(sender, 102, 0, 0, 0);
  EXPECT_EQ(targeted->m_state, 0);
  cHero::s_target = nullptr;

  // 100 and 101 move a moving one (parameter 4 = 1) along its angle.
  cActor* lift = create(7, 5);
  giveParams(lift, {0, 0, 0, 0, 1});
  lift->m_angle = 64;
  lift->handleMessage(hero, 100, 0, 0, 0);
  EXPECT_EQ(lift->m_speed, 25600);
  EXPECT_EQ(lift->m_velX, 0);
  EXPECT_EQ(lift->m_velY, 25600);
  EXPECT_EQ(lift->m_accelY, 102400);
  lift->handleMessage(hero, 101, 0, 0, 0);
  EXPECT_EQ(lift->m_velY, 25600);
  EXPECT_EQ(lift->m_accelY, 0);
  lift->handleMessage(hero, 102, 0, 0, 0);  // a moving one is not thrown
  EXPECT_EQ(lift->m_state, 0);

  // An object without parameter 4 ignores all three.
  cActor* small = create(18, 6);
  giveParams(small, {0});
  small->m_velX = 3;
  for (jint m : {100, 101, 102}) small->handleMessage(hero, m, 0, 0, 0);
  EXPECT_EQ(small->m_velX, 3);
  EXPECT_EQ(small->m_state, 0);
  EXPECT_TRUE(nothingPending());
}

// ------------------------------------------------------------ activation

TEST_F(ActorStateTest, ActivationAndDeactivation) {
  RecActor* a = rec(0, 3);
  a->m_flags = cActor::kFlagRemoved | cActor::kFlagStands | cActor::kFlagNoActivationList;
  a->activate();
  EXPECT_EQ(seen(), (std::vector<std::string>{"M6"}));
  EXPECT_EQ(a->m_flags, cActor::kFlagActive | cActor::kFlagStands);
  EXPECT_EQ(listIds(cActor::kListActive), (std::vector<jint>{3}));
  a->activate();  // already active
  EXPECT_EQ(seen().size(), 1u);

  RecActor* held = rec(0, 4);
  held->m_flags = cActor::kFlagHeldInactive | cActor::kFlagNoActivationList;
  held->activate();
  EXPECT_FALSE(held->hasFlag(cActor::kFlagActive));
  EXPECT_FALSE(held->isInList(cActor::kListActive));

  RecActor* noStand = rec(0, 5);
  noStand->m_flags = cActor::kFlagNoActivationList;
  noStand->activate();
  EXPECT_TRUE(noStand->hasFlag(cActor::kFlagNoActivationList));

  seen().clear();
  a->deactivate(false);
  EXPECT_EQ(seen(), (std::vector<std::string>{"M7"}));
  EXPECT_EQ(a->m_flags, cActor::kFlagStands);
  EXPECT_FALSE(a->isInList(cActor::kListActive));
  EXPECT_EQ(cGame::getActorById(3), a);

  seen().clear();
  a->deactivate(true);  // not active: only the removal
  EXPECT_EQ(seen(), (std::vector<std::string>{"M8"}));
  EXPECT_TRUE(a->hasFlag(cActor::kFlagRemoved));
  a->activate();
  EXPECT_TRUE(a->hasFlag(cActor::kFlagActive));
  EXPECT_FALSE(a->hasFlag(cActor::kFlagRemoved));
}

TEST_F(ActorStateTest, ActorsThatStayActiveThroughDeactivation) {
  cActor* t51 = add(51, 1);
  t51->activate();
  t51->deactivate(false);
  EXPECT_TRUE(t51->hasFlag(cActor::kFlagActive));
  EXPECT_EQ(listIds(cActor::kListActive), (std::vector<jint>{1}));
  t51->deactivate(true);
  EXPECT_TRUE(t51->hasFlag(cActor::kFlagActive));
  EXPECT_TRUE(t51->hasFlag(cActor::kFlagRemoved));
  EXPECT_EQ(listIds(cActor::kListActive), (std::vector<jint>{1}));

  // Type 5 by record value 8 and the level (a short record reads 0).
  struct Case {
    std::vector<jint> params;  // record values from 7 on
    jint level;
    bool stays;
  } cases[] = {
      {{0, 2}, 1, true}, {{0, 0}, 9, true}, {{0, 0}, 1, false}, {{0, 1}, 9, false}, {{}, 9, true}, {{}, 3, false},
  };
  jint id = 10;
  for (const Case& c : cases) {
    std::vector<jint> v = {5, ++id, 0, 0, 0, 0, 0};
    v.insert(v.end(), c.params.begin(), c.params.end());
    ShortArray* r = ShortArray::create(jint(v.size()));
    for (size_t i = 0; i < v.size(); ++i) (*r)[jint(i)] = jshort(v[i]);
    cActor* obj = add(r);
    cGame::s_level = c.level;
    obj->activate();
    obj->deactivate(false);
    EXPECT_EQ(obj->hasFlag(cActor::kFlagActive), c.stays) << "actor " << id;
    EXPECT_EQ(obj->isInList(cActor::kListActive), c.stays) << "actor " << id;
  }
}

TEST_F(ActorStateTest, ActiveFlagWithoutListMembershipLeavesListThreeWhole) {
  cActor* listed = add(0, 1);
  listed->activate();
  // Record flags 0xFFFF: every high bit, active among them, never listed.
  cActor* odd = add(record(0, 2, 0, 0, 0xFFFF));
  ASSERT_TRUE(odd->hasFlag(cActor::kFlagActive));
  ASSERT_FALSE(odd->isInList(cActor::kListActive));
  odd->activate();  // held inactive: refused
  EXPECT_FALSE(odd->isInList(cActor::kListActive));
  odd->deactivate(false);
  EXPECT_FALSE(odd->hasFlag(cActor::kFlagActive));
  EXPECT_EQ(listIds(cActor::kListActive), (std::vector<jint>{1}));
  EXPECT_EQ(listIdsBackwards(cActor::kListActive), (std::vector<jint>{1}));
}

// ------------------------------------------------------------ records

TEST_F(ActorStateTest, ValuesPastAShortRecordReadAsZeroAndAMissingRecordSkipsTheStep) {
  // Type 39 with only value 7: the others read 0, only actor 11 follows.
  cActor* t11 = add(0, 11);
  cActor* sw = add(record(39, 5, 0, 0, 0, 0, 0, {11}));
  sw->m_behaviourTable = 22;
  sw->handleMessage(nullptr, 0, 0, 0, 10);
  EXPECT_EQ(sw->m_state, 268);
  EXPECT_EQ(t11->m_state, 272);
  EXPECT_TRUE(nothingPending());

  // State 214: parameter 0 = random in [value 10, value 11).
  struct Random {
    std::vector<jint> values;  // from 7 on
    jint expected;
  } randoms[] = {{{0, 0, 0, 30, 31}, 30}, {{0, 0, 0}, 0}, {{}, 0}};
  for (const Random& c : randoms) {
    std::vector<jint> v = {24, 1, 0, 0, 0, 0, 0};
    v.insert(v.end(), c.values.begin(), c.values.end());
    ShortArray* r = ShortArray::create(jint(v.size()));
    for (size_t i = 0; i < v.size(); ++i) (*r)[jint(i)] = jshort(v[i]);
    cActor* dropper = create(r);
    giveParams(dropper, {99});
    dropper->onStateEvent(dropper, cActor::kEventEnter, 0, 0, 214);
    EXPECT_EQ((*dropper->m_params)[0], c.expected);
  }

  // State 241: rises when below its recorded y less 160 px (value 3).
  struct Rise {
    jint recordLength;  // 3 leaves out value 3
    jint y;             // 8.8
    bool rises;
  } rises[] = {{4, 10240, false}, {4, 10241, true}, {3, 1, true}, {3, -40960, false}};
  for (const Rise& c : rises) {
    ShortArray* full = record(0, 1, 0, 200);
    ShortArray* r = ShortArray::create(c.recordLength);
    for (jint i = 0; i < c.recordLength; ++i) (*r)[i] = (*full)[i];
    cActor* gate = create(r);
    gate->m_y = c.y;
    gate->m_velY = 7;
    gate->onStateEvent(gate, cActor::kEventEnter, 0, 0, 241);
    EXPECT_EQ(gate->m_velY, c.rises ? -25600 : 7) << c.recordLength << " " << c.y;
  }

  // Type 40 without value 7: the limit from 0.
  cGame::s_difficulty = 2;
  cActor* station = add(record(40, 30, 0, 0));
  cActor* sub = create(0, 31);
  station->m_state = 262;
  station->handleMessage(sub, 0, 0, 0, 0);
  EXPECT_EQ(cSubmarine::s_timeMax, -10000);

  // Missing records: the steps that read them are skipped (logged).
  cActor* bare = create(0, 40);
  bare->m_record = nullptr;
  bare->m_y = 100;
  bare->m_velY = 7;
  giveParams(bare, {99});
  log.clear();
  bare->onStateEvent(bare, cActor::kEventEnter, 0, 0, 241);
  bare->onStateEvent(bare, cActor::kEventEnter, 0, 0, 214);
  EXPECT_EQ(bare->m_velY, 7);
  EXPECT_EQ((*bare->m_params)[0], 99);
  bare->m_type = 39;
  bare->m_behaviourTable = 22;
  t11->setBehaviourState(0);
  bare->handleMessage(nullptr, 0, 0, 0, 10);
  EXPECT_EQ(bare->m_state, 268);
  EXPECT_EQ(t11->m_state, 0);
  EXPECT_TRUE(log.contains("NullPointer"));
  EXPECT_TRUE(nothingPending());
}

}  // namespace
