/*
 * Drives a Player by hand on a clock that moves a fixed amount per frame, so times, counts and
 * orders can be checked as exact numbers. Tests on the Frames fixture share its ready-made player
 * and clock: they set up state, run frames, then read the results. Tests written with plain TEST
 * build their own Player, because they need a particular clock or must see Player::Current() empty
 * beforehand.
 */
#include "engine/core/player.h"

#include <gtest/gtest.h>

#include <thread>

#include "player_fixture.h"

namespace engine::testing {
namespace {

using Frames = PlayerTest;

TEST_F(Frames, TimeAdvancesByTheVirtualStep) {
  EXPECT_EQ(Time::frameCount(), 0);
  player->RunFrames(50);
  EXPECT_EQ(Time::frameCount(), 50);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.02f);
  EXPECT_NEAR(Time::timeAsDouble(), 1.0, 1e-9);
  EXPECT_NEAR(Time::realtimeSinceStartupAsDouble(), 1.0, 1e-9);
  Time::set_timeScale(0.5f);
  player->RunFrames(10);
  EXPECT_NEAR(Time::timeAsDouble(), 1.1, 1e-9);
  EXPECT_NEAR(Time::unscaledTimeAsDouble(), 1.2, 1e-9);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.01f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.02f);
}

TEST_F(Frames, HitchIsCappedForGameTimeButNotRealTime) {
  player->RunFrame();
  // Two ordinary steps of 0.02 s around this jump bring real time to 2.04 s, while deltaTime stops
  // at maximumDeltaTime.
  clock->Advance(2.0);
  player->RunFrame();
  EXPECT_NEAR(Time::deltaTime(), Time::maximumDeltaTime(), 1e-6);
  EXPECT_NEAR(Time::realtimeSinceStartupAsDouble(), 2.04, 1e-9);
}

// Counts fixed steps per frame.
class FixedCounter : public Behaviour {
 public:
  int fixed = 0;
  float seenDelta = 0;

 protected:
  void FixedUpdate() override {
    ++fixed;
    // Inside a fixed step deltaTime reads as the fixed step, 0.02 s, although the frame itself is
    // 0.05 s long.
    seenDelta = Time::deltaTime();
  }
};

TEST_F(Frames, FixedStepsRunAsOftenAsTimeOwes) {
  auto* f = GameObject::Create("f")->AddComponent<FixedCounter>();
  clock->set_step(0.05);
  player->RunFrames(4);  // 0.2 s: ten fixed steps of 0.02 s
  EXPECT_EQ(f->fixed, 10);
  EXPECT_FLOAT_EQ(f->seenDelta, 0.02f);
  Time::set_timeScale(0);
  player->RunFrames(4);
  EXPECT_EQ(f->fixed, 10);
}

TEST_F(Frames, HooksRunAtTheirStage) {
  std::vector<std::string> order;
  GameObject::Create("a")->AddComponent<Recorder>();
  player->AddHook(FrameStage::FrameEnd, [&] { order.push_back("end"); });
  player->AddHook(FrameStage::Draw, [&] { order.push_back("draw"); });
  int input = player->AddHook(FrameStage::Input, [&] { order.push_back("input"); });
  player->AddHook(FrameStage::Layout, [&] { order.push_back("layout"); });
  TakeTrace();
  player->RunFrame();
  EXPECT_EQ(order, (std::vector<std::string>{"input", "layout", "draw", "end"}));
  EXPECT_EQ(TakeTrace(), (Events{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
  player->RemoveHook(input);
  order.clear();
  player->RunFrame();
  EXPECT_EQ(order, (std::vector<std::string>{"layout", "draw", "end"}));
}

TEST_F(Frames, JobsPostedFromSeveralThreadsRunOnTheMainThreadInPostingOrder) {
  constexpr int kThreads = 4, kJobs = 200;
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([t, &seen] {
      for (int i = 0; i < kJobs; ++i)
        Player::Post([t, i, &seen] {
          EXPECT_TRUE(MainThread::IsMainThread());
          // Jobs run one at a time on the main thread, so this list needs no lock; only the order
          // within one posting thread is compared.
          seen[t].push_back(i);
        });
    });
  for (auto& w : workers) w.join();
  for (auto& s : seen) EXPECT_TRUE(s.empty());  // nothing runs before the frame
  player->RunFrame();
  for (auto& s : seen) {
    ASSERT_EQ(s.size(), static_cast<size_t>(kJobs));
    for (int i = 0; i < kJobs; ++i) EXPECT_EQ(s[i], i);
  }
}

TEST_F(Frames, PostedJobRunsAfterDeferredDestruction) {
  GameObject* go = GameObject::Create("a");
  Ref<GameObject> ref(go);
  bool sawDestroyed = false;
  Destroy(go);
  // Destroy waits for the end of the frame, and the job runs later in that same frame, when the
  // Ref already tests false.
  Player::Post([&] { sawDestroyed = !ref; });
  player->RunFrame();
  EXPECT_TRUE(sawDestroyed);
}

// A clock that claims to be real and records pacing requests instead of sleeping.
class PacedClock : public VirtualClock {
 public:
  using VirtualClock::VirtualClock;
  bool IsReal() const override { return true; }
  void SleepUntil(double t) override { sleeps.push_back(t); }
  std::vector<double> sleeps;
};

TEST(FramePacing, RealClockSleepsToTheTargetRateOnly) {
  auto c = std::make_unique<PacedClock>(0.001);
  // Taken before the move, since the Player owns the clock from then on.
  PacedClock* clock = c.get();
  Player p(std::move(c));
  p.RunFrame();
  EXPECT_TRUE(clock->sleeps.empty());  // no target
  p.SetTargetFrameRate(50);
  p.RunFrame();
  ASSERT_EQ(clock->sleeps.size(), 1u);
  // The clock reads 0.002 s in the second frame and 50 frames per second allow 0.02 s each, so the
  // wait is for the absolute time 0.022 s.
  EXPECT_NEAR(clock->sleeps[0], 0.002 + 0.02, 1e-9);
}

TEST(FramePacing, VirtualClockNeverSleeps) {
  auto c = std::make_unique<VirtualClock>(0.02);
  Player p(std::move(c));
  p.SetTargetFrameRate(30);
  p.RunFrames(3);  // would block on a real clock; a virtual one returns at once
  EXPECT_EQ(Time::frameCount(), 3);
}

TEST(PlayerLifetime, CurrentTracksTheLivePlayerAndDestroyResetsState) {
  EXPECT_EQ(Player::Current(), nullptr);
  {
    Player p(std::make_unique<VirtualClock>());
    EXPECT_EQ(Player::Current(), &p);
    // Not destroyed by the test: ending the Player's lifetime has to clear it, along with the
    // frame count.
    GameObject::Create("left over");
    p.RunFrames(2);
  }
  EXPECT_EQ(Player::Current(), nullptr);
  EXPECT_EQ(Time::frameCount(), 0);
  EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);
}

}  // namespace
}  // namespace engine::testing
