/*
 * Checks QvTimerManager and the Delay component by stepping a player whose clock advances 0.25 s
 * per frame. Timers belong to the manager, which walks its pending ones each frame and fires those
 * whose elapsed game time has passed the delay. Callbacks write to `fired`, so the tests can
 * compare both which timers ran and in what order. The manager must have started before a test
 * sets timers, which is why SetUp runs one frame.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "services/delay.h"
#include "services/qv_timer_manager.h"
#include "services/services_types.h"

namespace {

// Frames of 0.25 s game time, exact in binary, so "more than time_" boundaries are exact.
class QvTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player = std::make_unique<engine::Player>(std::make_unique<engine::VirtualClock>(0.25));
    mgr = engine::GameObject::Create("GameManager")->AddComponent<QvTimerManager>();
    player->RunFrame();  // the manager starts
  }
  void TearDown() override { player.reset(); }
  std::unique_ptr<engine::Player> player;
  QvTimerManager* mgr = nullptr;
  std::vector<std::string> fired;
  QvTimer::TimerFunc Note(std::string what) {
    return [this, what](const std::any&) { fired.push_back(what); };
  }
};

TEST_F(QvTimerTest, FiresOnceWhenGameTimeExceedsTheDelayStrictly) {
  EXPECT_EQ(QvTimerManager::Instance(), mgr);
  // The payload is wrapped as a std::string on purpose: any_cast needs the exact stored type, and
  // a bare literal would be stored as a C string pointer. The timer fires in the third frame, at
  // 0.75 s.
  mgr->SetTimer(
      0.5f, [this](const std::any& obj) { fired.push_back(std::any_cast<std::string>(obj)); }, std::string("payload"));
  player->RunFrames(2);  // elapsed 0.5: not more than 0.5
  EXPECT_TRUE(fired.empty());
  player->RunFrame();
  EXPECT_EQ(fired, (std::vector<std::string>{"payload"}));
  player->RunFrames(4);
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_EQ(mgr->PendingCount(), 0u);
}

TEST_F(QvTimerTest, ZeroDelaySetDuringTheWalkWaitsForTheNextFrame) {
  mgr->SetTimer(0, [this](const std::any&) {
    fired.push_back("outer");
    // Added while the manager is walking its timers. Even with no delay it must wait for the next
    // walk, or a callback that keeps setting such timers could hold up the frame forever.
    mgr->SetTimer(0, Note("inner"));
  });
  player->RunFrame();
  EXPECT_EQ(fired, (std::vector<std::string>{"outer"}));
  player->RunFrame();
  EXPECT_EQ(fired, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(QvTimerTest, ReleaseAndExecution) {
  QvTimer* released = mgr->SetTimer(0, Note("released"));
  QvTimer* now = mgr->SetTimer(100, Note("now"));
  mgr->ReleaseTimer(released);
  // Runs the callback at once, whatever is left of the 100 s, and uses the timer up: after the
  // next frame it has neither fired again nor stayed pending.
  now->Execution();
  EXPECT_EQ(fired, (std::vector<std::string>{"now"}));
  player->RunFrame();
  EXPECT_EQ(fired, (std::vector<std::string>{"now"}));
  EXPECT_EQ(mgr->PendingCount(), 0u);
  mgr->ReleaseTimer(released);  // a dropped handle is ignored
}

TEST_F(QvTimerTest, NoCallbackSimplyExpiresAndZeroTimeScaleHoldsTimers) {
  mgr->SetTimer(0, nullptr);
  // After one frame its elapsed time equals the delay, which is not enough, so it is the one still
  // pending. The four frames at time scale 0 add nothing, and the next normal frame brings it to
  // 0.5 s.
  mgr->SetTimer(0.25f, Note("scaled"));
  player->RunFrame();
  EXPECT_EQ(mgr->PendingCount(), 1u);  // the one without a callback expired
  engine::Time::set_timeScale(0);
  player->RunFrames(4);
  EXPECT_TRUE(fired.empty());  // game time stood still
  engine::Time::set_timeScale(1);
  player->RunFrame();
  EXPECT_EQ(fired, (std::vector<std::string>{"scaled"}));
}

TEST_F(QvTimerTest, ThrowingCallbackStaysPendingAndEndsThatFramesWalk) {
  engine::ScopedLogCapture log;
  int attempts = 0;
  // Frames 1 and 2 throw, which leaves this timer pending and keeps the one behind it from being
  // reached. In frame 3 the call returns, so this timer is dropped and "behind" gets its turn. Two
  // throws make two log entries.
  mgr->SetTimer(0, [&](const std::any&) {
    if (++attempts < 3) throw std::runtime_error("not yet");
  });
  mgr->SetTimer(0, Note("behind"));
  player->RunFrame();
  EXPECT_EQ(attempts, 1);
  EXPECT_TRUE(fired.empty());  // the walk ended at the error
  player->RunFrames(2);
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(fired, (std::vector<std::string>{"behind"}));
  player->RunFrame();
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(mgr->PendingCount(), 0u);
  EXPECT_EQ(log.Count("not yet"), 2);
}

TEST_F(QvTimerTest, DelayHidesTheSubtreeThenShowsAllOfIt) {
  RegisterServicesTypes();
  auto* root = engine::GameObject::Create("popup");
  auto* shown = engine::GameObject::Create("shown", root->transform());
  auto* hidden = engine::GameObject::Create("hidden", root->transform());
  // Inactive before Delay starts, yet active at the end: Delay does not restore earlier states but
  // switches the whole subtree on.
  hidden->SetActive(false);
  root->AddComponent<Delay>()->delayTime = 0.5f;

  player->RunFrame();  // Delay starts
  EXPECT_FALSE(root->activeSelf());
  EXPECT_FALSE(shown->activeSelf());
  player->RunFrame();
  EXPECT_FALSE(root->activeSelf());
  // The root is itself inactive during the wait, so its return cannot depend on updates of the
  // hidden object.
  player->RunFrames(2);
  EXPECT_TRUE(root->activeSelf());
  EXPECT_TRUE(shown->activeSelf());
  EXPECT_TRUE(hidden->activeSelf());
}

}  // namespace
