/*
 * Runs a Calculagraph watchdog against a fake clock, so long timeouts pass without real waiting.
 * Start launches a waiter that sleeps through the clock, and the onSleep hook lets a test reset or
 * stop the watchdog between those sleeps. When the time is up or Stop is called, the waiter passes
 * the data given at construction to the attached callbacks. Results are read after WaitForWaiters,
 * when the waiters have ended.
 */
#include "services/calculagraph.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/fake_watchdog_clock.h"

namespace {

using namespace std::chrono;

using FakeClock = qvtest::FakeWatchdogClock;

// The counters are atomic because callbacks run on the waiter's thread. Those callbacks capture
// the fixture, so a test must let its waiters finish before the fixture goes. The clock is
// declared first because dog and t0 are initialized from it.
struct Fixture {
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  Calculagraph dog{std::any(42), clock};
  std::atomic<int> calls{0};
  std::atomic<int64_t> firedAt{-1};
  int64_t t0 = clock->Seconds();

  void AttachHolder() {
    dog.AddTimeOver([this](const std::any& data) {
      EXPECT_EQ(std::any_cast<int>(data), 42);
      // Stored relative to t0, so expected values are plain seconds since the fixture was built;
      // -1 means nothing fired.
      firedAt = clock->Seconds() - t0;
      ++calls;
    });
  }
  void RunToEnd() {
    dog.Start();
    dog.WaitForWaiters();
  }
};

TEST(Calculagraph, ExpiresOnceAfterTheTimeout) {
  Fixture f;
  f.AttachHolder();
  EXPECT_FALSE(f.dog.HasStarted());
  f.RunToEnd();
  EXPECT_EQ(f.calls.load(), 1);
  EXPECT_EQ(f.firedAt.load(), 10);
  EXPECT_FALSE(f.dog.HasStarted());  // cleared by OnTimeOver
}

// Zero and negative settings fall back to the default of 10 seconds, while 1 is kept as given.
TEST(Calculagraph, TimeoutSetting) {
  struct Case {
    int set;
    int expect;
  };
  for (auto c : {Case{90, 90}, Case{0, 10}, Case{-3, 10}, Case{1, 1}}) {
    Fixture f;
    f.AttachHolder();
    f.dog.SetTimeout(c.set);
    EXPECT_EQ(f.dog.Timeout(), c.expect) << c.set;
    f.RunToEnd();
    EXPECT_EQ(f.firedAt.load(), c.expect) << c.set;
  }
}

TEST(Calculagraph, ResetsKeepItAlive) {
  Fixture f;
  f.AttachHolder();
  f.clock->onSleep = [&](int64_t s) {
    // The last reset comes at second 30 and starts a full 10 second timeout again, hence the
    // expiry at 40.
    if (s - f.t0 <= 30) f.dog.Reset();  // progress every second for 30 s
  };
  f.RunToEnd();
  EXPECT_EQ(f.calls.load(), 1);
  EXPECT_EQ(f.firedAt.load(), 40);
}

// Stop ends the wait early but does not silence the callbacks: the holder is called at second 2
// instead of second 10.
TEST(Calculagraph, StopWithHolderAttachedStillCallsItOnce) {
  Fixture f;
  f.AttachHolder();
  f.clock->onSleep = [&](int64_t s) {
    if (s - f.t0 == 2) f.dog.Stop();
  };
  f.RunToEnd();
  EXPECT_EQ(f.calls.load(), 1);
  EXPECT_EQ(f.firedAt.load(), 2);
}

TEST(Calculagraph, RemovedHolderIsNotCalled) {
  Fixture f;
  auto id = f.dog.AddTimeOver([&](const std::any&) { ++f.calls; });
  f.clock->onSleep = [&](int64_t) {
    // The waiter is already running here, so the test shows that callbacks are looked up when it
    // ends, not when it starts.
    f.dog.RemoveTimeOver(id);
    f.dog.Stop();
  };
  f.RunToEnd();
  EXPECT_EQ(f.calls.load(), 0);
}

TEST(Calculagraph, EachStartIsAnotherWaiter) {
  Fixture f;
  f.AttachHolder();
  f.dog.Start();
  f.dog.Start();
  f.dog.WaitForWaiters();
  EXPECT_EQ(f.calls.load(), 2);
}

TEST(Calculagraph, ThrowingCallbackEndsTheWaiterQuietly) {
  Fixture f;
  // Callbacks run in the order they were added, and an exception ends the round for those behind
  // it. It must not leave the waiter's thread, where it would terminate the process.
  f.dog.AddTimeOver([](const std::any&) { throw std::runtime_error("boom"); });
  f.AttachHolder();  // after the throwing one: never reached
  f.RunToEnd();
  EXPECT_EQ(f.calls.load(), 0);
  EXPECT_FALSE(f.dog.HasStarted());
  EXPECT_EQ(f.dog.WaitingThreads(), 0);
}

TEST(Calculagraph, CallbacksAddedAndRemovedFromManyThreads) {
  Fixture f;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        f.dog.AddTimeOver([&](const std::any&) { ++f.calls; });
        // Weighs 1000 so that a single failed removal shows: the 4 threads keep 200 callbacks
        // each, which gives exactly 800.
        auto gone = f.dog.AddTimeOver([&](const std::any&) { f.calls += 1000; });
        f.dog.RemoveTimeOver(gone);
      }
    });
  }
  for (auto& t : threads) t.join();
  f.RunToEnd();
  EXPECT_EQ(f.calls.load(), 800);
}

// The waiter is held in its sleep until the watchdog is gone. A regression either blocks the destructor on
// that waiter or loses the callback; both fail after a bound instead of hanging until the ctest timeout.
TEST(Calculagraph, DestroyedWhileWaitingIsSafe) {
  constexpr auto kBound = 5s;
  auto clock = std::make_shared<FakeClock>();
  auto fired = std::make_shared<std::promise<void>>();  // shared: a late waiter may outlive a failed test
  std::future<void> firedFuture = fired->get_future();
  std::promise<void> destroyed;
  auto dog = std::make_unique<Calculagraph>(std::any(), clock);
  dog->AddTimeOver([fired](const std::any&) { fired->set_value(); });
  // The hook holds a shared_future because std::function needs a copyable callable and a plain
  // future can't be copied.
  clock->onSleep = [f = destroyed.get_future().share()](int64_t) { f.wait(); };
  dog->Start();
  // Destruction runs on another thread so that a blocking destructor can be timed.
  std::future<void> reset = std::async(std::launch::async, [&dog] { dog.reset(); });
  const bool resetReturned = reset.wait_for(kBound) == std::future_status::ready;
  // Must come before the assertion. A failed ASSERT returns at once, and the future from
  // std::async then blocks in its destructor until dog.reset() ends, which could need this waiter
  // released.
  destroyed.set_value();
  ASSERT_TRUE(resetReturned) << "destroying the watchdog waited " << kBound.count() << " s for its sleeping waiter";
  EXPECT_EQ(firedFuture.wait_for(kBound), std::future_status::ready)
      << "the waiter did not call TimeOver within " << kBound.count() << " s after its watchdog was destroyed";
}

}  // namespace
