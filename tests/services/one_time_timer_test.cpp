/*
 * Checks timers that count down with each Update and call back once on reaching zero. A manager
 * steps the timers it started and drops those that have fired, been cleared or been paused, while
 * a lone timer is updated by hand with its step.
 */
#include "services/one_time_timer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(OneTimeTimerManager, FiresAtTheUpdateThatReachesZero) {
  struct Case {
    float duration;
    float scale;
    int fires_at;
  };
  // Each Update subtracts the scale: 1 at 0.25 takes four updates, and 2.5 goes 1.5, 0.5, -0.5 and
  // fires at the third. Durations of zero or less wait for the first Update instead of firing
  // inside Start.
  for (const Case& k : {Case{3, 1, 3}, Case{0, 1, 1}, Case{1, 0.25f, 4}, Case{-1, 1, 1}, Case{2.5f, 1, 3}}) {
    OneTimeTimerManager timers;
    timers.Scale(k.scale);
    int fired_at = 0;
    int update = 0;
    timers.Start(k.duration, [&] { fired_at = update; });
    // The callback reads update by reference, so fired_at gets the number of the running Update; 0
    // means not fired yet.
    for (update = 1; update <= 10 && fired_at == 0; ++update) timers.Update();
    EXPECT_EQ(fired_at, k.fires_at) << k.duration << " scale " << k.scale;
    EXPECT_EQ(timers.Count(), 0u);
  }
}

TEST(OneTimeTimerManager, DueTimersFireOldestFirst) {
  OneTimeTimerManager timers;
  std::vector<std::string> order;
  timers.Start(1, [&] { order.push_back("A"); });
  timers.Start(1, [&] { order.push_back("B"); });
  timers.Start(1, [&] { order.push_back("C"); });
  timers.Update();
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(OneTimeTimerManager, TimerStartedByACallbackWaitsForTheNextUpdate) {
  OneTimeTimerManager timers;
  std::vector<std::string> order;
  timers.Start(0, [&] {
    order.push_back("first");
    // Started during an Update, so that Update must pass it over even though it is already due.
    // Otherwise a callback that restarts itself with 0 could keep one Update going.
    timers.Start(0, [&] { order.push_back("second"); });
  });
  timers.Update();
  EXPECT_EQ(order, (std::vector<std::string>{"first"}));
  timers.Update();
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST(OneTimeTimerManager, PausedOrClearedTimersAreDroppedWithoutFiring) {
  OneTimeTimerManager timers;
  int fired = 0;
  auto paused = timers.Start(5, [&] { ++fired; });
  auto cleared = timers.Start(5, [&] { ++fired; });
  auto resumed = timers.Start(2, [&] { ++fired; });
  paused->Pause(true);
  cleared->Clear();
  resumed->Pause(true);
  // A pause costs a timer its place only if an Update sees it. This one is resumed before that, so
  // it alone survives the first Update and fires at the second.
  resumed->Pause(false);
  EXPECT_TRUE(paused->Pause());
  timers.Update();
  EXPECT_EQ(timers.Count(), 1u);
  timers.Update();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(timers.Count(), 0u);
}

// A timer holds one callback at a time, so a second Start is refused until the first has fired or
// been cleared. The function returned by Start does that clearing and also resets the countdown.
TEST(OneTimeTimer, StartWithPendingCallbackThrowsAndCancelClears) {
  auto timer = OneTimeTimer::Create();
  auto cancel = timer->Start(3, [] {});
  try {
    timer->Start(1, [] {});
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "一次性的定时器，回调非空");
  }
  cancel();
  EXPECT_FALSE(timer->IsRunning());
  EXPECT_EQ(timer->CountDown(), 0);
  int fired = 0;
  timer->Start(1, [&] { ++fired; });  // restartable once cleared
  EXPECT_TRUE(timer->Update(1));
  EXPECT_EQ(fired, 1);
  timer.reset();
  cancel();  // the timer is gone: nothing to clear
}

}  // namespace
