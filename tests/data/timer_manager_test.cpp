/*
 * Exercises the manager that calls TimerUpdate on a list of records at a fixed interval. Some
 * tests call Run directly to look at a single walk over the list; the last one drives whole frames
 * through the Player to check when walks happen. Records carry stop and delete marks that a walk
 * acts on, so the effect of Stop, Remove and Resume shows only after Run.
 */
#include "data/timer_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"

namespace {

struct Counter : ITimerBehaviour {
  int calls = 0;
  // Lets a test act in the middle of a walk. It is checked before use because calling an empty
  // std::function throws.
  std::function<void()> during;
  void TimerUpdate() override {
    ++calls;
    if (during) during();
  }
};

// The record is given the Counter's address, so the Counter must live as long as walks can reach
// the record.
std::shared_ptr<TimerInfo> Record(Counter& c) { return std::make_shared<TimerInfo>("Counter", &c); }

// Frames of 0.25 s game time (exact in binary, so interval boundaries are exact).
class TimerManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { player = std::make_unique<engine::Player>(std::make_unique<engine::VirtualClock>(0.25)); }
  void TearDown() override { player.reset(); }
  TimerManager* Make() { return engine::GameObject::Create("timers")->AddComponent<TimerManager>(); }
  std::unique_ptr<engine::Player> player;
};

// Resume undoes a removal that has not been carried out yet, but not a stop. The expected calls
// also serve as the expected tick, since a served record counts one tick per walk. No frame runs
// here, so managers from earlier rows are not driven after their Counter is gone.
TEST_F(TimerManagerTest, StopRemoveResumeMarks) {
  struct Case {
    const char* what;
    std::function<void(TimerManager&, const std::shared_ptr<TimerInfo>&)> act;
    int calls;
    bool kept;
  };
  const Case cases[] = {
      {"plain record is served", [](auto&, auto&) {}, 1, true},
      {"stopped is skipped but kept", [](auto& m, auto& r) { m.StopTimerEvent(r); }, 0, true},
      {"stopped then resumed stays stopped",
       [](auto& m, auto& r) {
         m.StopTimerEvent(r);
         m.ResumeTimerEvent(r);
       },
       0, true},
      {"removed is skipped and dropped", [](auto& m, auto& r) { m.RemoveTimerEvent(r); }, 0, false},
      {"removed then resumed before the interval is kept",
       [](auto& m, auto& r) {
         m.RemoveTimerEvent(r);
         m.ResumeTimerEvent(r);
       },
       1, true},
  };
  for (const auto& c : cases) {
    TimerManager& m = *Make();
    Counter target;
    auto r = Record(target);
    m.AddTimerEvent(r);
    c.act(m, r);
    m.Run();
    EXPECT_EQ(target.calls, c.calls) << c.what;
    EXPECT_EQ(r->tick, c.calls) << c.what;
    EXPECT_EQ(m.objects().size(), c.kept ? 1u : 0u) << c.what;
  }
}

// Marks are set only on records found in the list, and adding the same record twice keeps one
// entry.
TEST_F(TimerManagerTest, OnlyRecordsInTheListAreTouched) {
  TimerManager& m = *Make();
  Counter target;
  auto outsider = Record(target);
  m.RemoveTimerEvent(outsider);
  m.StopTimerEvent(outsider);
  EXPECT_FALSE(outsider->delete_);
  EXPECT_FALSE(outsider->stop);

  auto r = Record(target);
  m.AddTimerEvent(r);
  m.AddTimerEvent(r);
  EXPECT_EQ(m.objects().size(), 1u);
}

// The list grows while it is being walked, so the walk must cope with an append and reach the new
// entry before it ends.
TEST_F(TimerManagerTest, RecordAddedWhileServingIsServedInTheSameWalk) {
  TimerManager& m = *Make();
  Counter first, second;
  auto late = Record(second);
  first.during = [&] { m.AddTimerEvent(late); };
  m.AddTimerEvent(Record(first));
  m.Run();
  EXPECT_EQ(second.calls, 1);
}

TEST_F(TimerManagerTest, RunsAtStartThenEverySecondUntilStopped) {
  Counter target;
  TimerManager& m = *Make();
  m.AddTimerEvent(Record(target));
  std::vector<int> seen;
  for (int frame = 0; frame < 9; ++frame) {
    player->RunFrame();
    seen.push_back(target.calls);
    // SetInterval changes what Interval reports but not the repeat in progress: calls still come
    // four frames, or 1 s, apart instead of in every frame.
    if (frame == 0) m.SetInterval(0.25f);  // the running rate is kept
  }
  EXPECT_EQ(m.Interval(), 0.25f);
  // Started in frame 1 (t = 0.25): runs then, at 1.25 and at 2.25.
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 1, 1, 2, 2, 2, 2, 3}));

  m.StopTimer();
  player->RunFrames(8);
  EXPECT_EQ(target.calls, 3);

  // An interval of 0 falls back to 1 s, and the restarted timer runs in the very next frame.
  m.StartTimer(0);
  EXPECT_EQ(m.Interval(), 1.0f);
  player->RunFrame();
  EXPECT_EQ(target.calls, 4);
}

}  // namespace
