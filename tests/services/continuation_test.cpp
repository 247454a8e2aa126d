/*
 * Tests Continuation, which runs a coroutine body step by step. Start runs the body up to its
 * first co_yield, the yielded Waiter is called with the continuation and arranges for Next, and
 * Next runs the following step. A body that reaches its end calls the complete callback, while
 * Exit calls the exit callback instead and cancels the pending wait. Waiters are built from
 * signals, timers, reset events and child bodies, and the signal and event types are tested on
 * their own too. Most tests record steps in a Log, whose order is the thing being checked.
 */
#include "services/continuation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// The co_return makes this a coroutine although it never pauses. Its name is taken by value, since
// parameters are copied into the coroutine frame and a reference could dangle; the Log behind the
// pointer must outlive the body.
StepBody Immediate(Log* log, std::string name) {
  log->push_back(name);
  co_return;
}

StepBody OnSignal(Log* log, std::string name, std::shared_ptr<OneTimeSignal<>> signal) {
  log->push_back(name + " start");
  Waiter wait = Continuation::WaitForSignal(signal);
  co_yield wait;
  log->push_back(name + " end");
}

// Yields an empty Waiter, which nothing could ever resume.
StepBody PresentsNone() {
  Waiter none;
  co_yield none;
}

// Takes the wait from outside, so one body serves to test every kind of Waiter as a parent.
StepBody WaitThen(Log* log, Waiter wait) {
  log->push_back("wait");
  co_yield wait;
  log->push_back("resumed");
}

// Completion happens before Start returns, so a complete callback can't yet use the variable that
// will receive the continuation.
TEST(Continuation, BodyWithoutPauseCompletesInsideStart) {
  Log log;
  auto c = Continuation::Start(
      Immediate(&log, "body"), [&] { log.push_back("complete"); }, [&] { log.push_back("exit"); });
  log.push_back("returned");
  EXPECT_TRUE(c->IsComplete());
  EXPECT_EQ(log, (Log{"body", "complete", "returned"}));
  c->Exit();  // exiting a completed continuation calls nothing
  EXPECT_EQ(log.back(), "returned");
}

// The error leaves through Start itself, because the bad yield is in the first step, and its text
// carries the name set by Named.
TEST(Continuation, BodyPresentingNoneThrowsWithItsName) {
  try {
    Continuation::Start(PresentsNone().Named("Boss fight"));
    FAIL() << "no error";
  } catch (const ContinuationError& e) {
    EXPECT_STREQ(e.what(), "Continuation yield return null : Boss fight");
  }
}

TEST(Continuation, SignalResumesAndCompletes) {
  Log log;
  auto signal = std::make_shared<OneTimeSignal<>>();
  auto c = Continuation::Start(OnSignal(&log, "a", signal), [&] { log.push_back("complete"); });
  EXPECT_FALSE(c->IsComplete());
  // The waiting body is connected to the signal, and that connection is what Call uses to resume
  // it.
  EXPECT_FALSE(signal->IsEmpty());
  signal->Call();
  EXPECT_TRUE(c->IsComplete());
  EXPECT_EQ(log, (Log{"a start", "a end", "complete"}));
}

// Exit takes the connection off the signal, so the later Call finds nothing and "a end" is never
// logged. Exiting again or exiting a null continuation has no effect.
TEST(Continuation, ExitWhileWaitingCancelsTheWaitAndCallsExitOnce) {
  Log log;
  auto signal = std::make_shared<OneTimeSignal<>>();
  auto c = Continuation::Start(
      OnSignal(&log, "a", signal), [&] { log.push_back("complete"); }, [&] { log.push_back("exit"); });
  c->Exit();
  EXPECT_TRUE(signal->IsEmpty());
  signal->Call();
  c->Exit();
  Continuation::ExitContinuation(nullptr);
  EXPECT_TRUE(c->IsComplete());
  EXPECT_EQ(log, (Log{"a start", "exit"}));
}

TEST(Continuation, ExitFromInsideAStepEndsWithoutCallingTheWaiter) {
  Log log;
  // The extra level of pointer lets the body reach its own continuation, which exists only once
  // Start has returned. That is why the body first waits on a signal before it uses the holder.
  auto holder = std::make_shared<std::shared_ptr<Continuation>>();
  auto signal = std::make_shared<OneTimeSignal<>>();
  // Everything comes in as parameters, not captures: a coroutine lambda keeps its captures in the
  // lambda object, while its parameters are copied into the frame.
  auto body = [](Log* log, std::shared_ptr<std::shared_ptr<Continuation>> holder,
                 std::shared_ptr<OneTimeSignal<>> signal) -> StepBody {
    Waiter first = Continuation::WaitForSignal(signal);
    co_yield first;
    (*holder)->Exit();
    // Exit does not cut the running step short. The body goes on to its next co_yield, where the
    // waiter is dropped without being called and the rest of the body never runs.
    Waiter second = [log](Continuation&) { log->push_back("second waiter"); };
    co_yield second;
    log->push_back("never");
  };
  *holder = Continuation::Start(body(&log, holder, signal), nullptr, [&] { log.push_back("exit"); });
  signal->Call();
  EXPECT_TRUE((*holder)->IsComplete());
  EXPECT_EQ(log, (Log{"exit"}));
  // The body's frame holds the holder and the holder holds the continuation, so clearing it leaves
  // no ownership cycle behind.
  holder->reset();
}

TEST(Continuation, YieldCallbackGetsTheContinuation) {
  Log log;
  std::shared_ptr<Continuation> seen;
  Waiter wait = Continuation::Yield([&](Continuation& c) { seen = c.shared_from_this(); });
  auto c = Continuation::Start(WaitThen(&log, wait));
  EXPECT_EQ(seen, c);
  // The Yield callback only stored the continuation, so the body stays paused until Next is called
  // by hand.
  seen->Next();
  EXPECT_TRUE(c->IsComplete());
  EXPECT_EQ(log, (Log{"wait", "resumed"}));
}

TEST(Continuation, SignalWithValuesPassesThemToTheCallback) {
  auto signal = std::make_shared<OneTimeSignal<int, std::string>>();
  std::string got;
  Waiter wait =
      Continuation::WaitForSignal<int, std::string>(signal, [&](int n, std::string s) { got = s + std::to_string(n); });
  Log log;
  auto c = Continuation::Start(WaitThen(&log, wait));
  signal->Call(3, "x");
  EXPECT_EQ(got, "x3");
  EXPECT_TRUE(c->IsComplete());

  // Four is the largest number of signal values tried here. SignalTask is itself a body and can be
  // started directly, without a parent to yield a wait.
  auto four = std::make_shared<OneTimeSignal<int, int, int, int>>();
  int sum = 0;
  auto task = Continuation::Start(
      Continuation::SignalTask<int, int, int, int>(four, [&](int a, int b, int c2, int d) { sum = a + b + c2 + d; }));
  four->Call(1, 2, 3, 4);
  EXPECT_EQ(sum, 10);
  EXPECT_TRUE(task->IsComplete());
}

TEST(Continuation, SignalTaskCallsItsCallbackWhenResumed) {
  auto signal = std::make_shared<OneTimeSignal<>>();
  int calls = 0;
  auto c = Continuation::Start(Continuation::SignalTask(signal, [&] { ++calls; }));
  EXPECT_EQ(calls, 0);
  signal->Call();
  // The first Call used up the connection, so this one finds nothing to run.
  signal->Call();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(c->IsComplete());
}

// The first half lets the child finish, which resumes the parent inside the same signal call. The
// second half exits the parent while the child waits: the exit passes down, the child's exit
// callback runs, and neither body resumes.
TEST(Continuation, NextContinuationResumesParentAndExitReachesChild) {
  Log log;
  auto signal = std::make_shared<OneTimeSignal<>>();
  {
    Waiter wait = Continuation::WaitForNextContinuation(OnSignal(&log, "child", signal));
    auto c = Continuation::Start(WaitThen(&log, wait), [&] { log.push_back("parent done"); });
    signal->Call();
    EXPECT_EQ(log, (Log{"wait", "child start", "child end", "resumed", "parent done"}));
  }
  log.clear();
  Waiter wait =
      Continuation::WaitForNextContinuation(OnSignal(&log, "child", signal), [&] { log.push_back("child exit"); });
  auto c = Continuation::Start(WaitThen(&log, wait));
  c->Exit();
  signal->Call();
  EXPECT_EQ(log, (Log{"wait", "child start", "child exit"}));
}

// Bodies start in order, and b0 completes within its own start, which already satisfies the wait.
// So b1 never connects to the signal and b2 logs nothing.
TEST(Continuation, AnyWithImmediateFirstBodyNeverStartsTheRest) {
  Log log;
  auto signal = std::make_shared<OneTimeSignal<>>();
  std::vector<StepBody> bodies;
  bodies.push_back(Immediate(&log, "b0"));
  bodies.push_back(OnSignal(&log, "b1", signal));
  bodies.push_back(Immediate(&log, "b2"));
  Waiter wait = Continuation::WaitForAnyContinuation(std::move(bodies));
  auto c = Continuation::Start(WaitThen(&log, wait));
  EXPECT_TRUE(c->IsComplete());
  EXPECT_EQ(log, (Log{"wait", "b0", "resumed"}));
  EXPECT_TRUE(signal->IsEmpty());
}

TEST(Continuation, AnyResumesOnFirstCompletionAndExitsTheOthers) {
  Log log;
  auto s1 = std::make_shared<OneTimeSignal<>>();
  auto s2 = std::make_shared<OneTimeSignal<>>();
  std::vector<StepBody> bodies;
  bodies.push_back(OnSignal(&log, "b1", s1));
  bodies.push_back(OnSignal(&log, "b2", s2));
  Waiter wait = Continuation::WaitForAnyContinuation(std::move(bodies));
  auto c = Continuation::Start(WaitThen(&log, wait));
  // Completes the second body first, to show that the winner is whichever finishes, not whichever
  // was started first.
  s2->Call();
  EXPECT_TRUE(c->IsComplete());
  EXPECT_TRUE(s1->IsEmpty());  // b1 was exited, its wait cancelled
  s1->Call();
  EXPECT_EQ(log, (Log{"wait", "b1 start", "b2 start", "b2 end", "resumed"}));
}

TEST(Continuation, AllResumesAfterEveryChild) {
  Log log;
  auto s1 = std::make_shared<OneTimeSignal<>>();
  auto s2 = std::make_shared<OneTimeSignal<>>();
  std::vector<StepBody> bodies;
  bodies.push_back(OnSignal(&log, "b1", s1));
  bodies.push_back(Immediate(&log, "b2"));
  bodies.push_back(OnSignal(&log, "b3", s2));
  Waiter wait = Continuation::WaitForAllContinuation(std::move(bodies));
  auto c = Continuation::Start(WaitThen(&log, wait));
  // Finishing order is free: b2 completes while starting, b3 ends here, and the parent resumes
  // only after b1, the last one left.
  s2->Call();
  EXPECT_FALSE(c->IsComplete());
  s1->Call();
  EXPECT_TRUE(c->IsComplete());
  EXPECT_EQ(log, (Log{"wait", "b1 start", "b2", "b3 start", "b3 end", "b1 end", "resumed"}));
}

TEST(Continuation, ExitDuringAllExitsTheWaitingChildren) {
  Log log;
  auto s1 = std::make_shared<OneTimeSignal<>>();
  std::vector<StepBody> bodies;
  bodies.push_back(OnSignal(&log, "b1", s1));
  Waiter wait = Continuation::WaitForAllContinuation(std::move(bodies));
  auto c = Continuation::Start(WaitThen(&log, wait));
  c->Exit();
  EXPECT_TRUE(s1->IsEmpty());
}

// With no child to finish, nothing ever resumes the parent. This holds for the "all" form too,
// which does not treat an empty list as done, so callers must avoid empty lists or be ready to
// call Exit.
TEST(Continuation, EmptyFanInNeverResumesUntilExit) {
  for (bool any : {true, false}) {
    Log log;
    Waiter wait = any ? Continuation::WaitForAnyContinuation({}) : Continuation::WaitForAllContinuation({});
    auto c = Continuation::Start(WaitThen(&log, wait), nullptr, [&] { log.push_back("exit"); });
    EXPECT_FALSE(c->IsComplete()) << any;
    c->Exit();
    EXPECT_EQ(log, (Log{"wait", "exit"})) << any;
  }
}

TEST(Continuation, SecondsWaitUsesTheManagerAndExitClearsTheTimer) {
  OneTimeTimerManager timers;
  int done = 0;
  // Each Update takes 1 off at the default scale, so a wait of 2 ends at the second Update.
  auto c = Continuation::Start(Continuation::WaitForSecondsTask(2, timers, [&] { ++done; }));
  timers.Update();
  EXPECT_EQ(done, 0);
  timers.Update();
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(c->IsComplete());
  EXPECT_EQ(timers.Count(), 0u);

  auto exited = Continuation::Start(Continuation::WaitForSecondsTask(2, timers, [&] { ++done; }));
  // Clears the timer behind the wait. The two updates that would have fired it leave done at 1,
  // and the manager holds no timer afterwards.
  exited->Exit();
  timers.Update();
  timers.Update();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(timers.Count(), 0u);
}

// An event that is already set lets the body run through inside Start. One that is not set keeps
// it waiting, and only setting it to true resumes it; setting false changes nothing.
TEST(Continuation, ManualResetEventTask) {
  int calls = 0;
  auto set = std::make_shared<ManualResetEvent>(true);
  auto c = Continuation::Start(Continuation::WaitForManualResetEventTask(set, [&] { ++calls; }));
  EXPECT_EQ(calls, 1);  // within the first step
  EXPECT_TRUE(c->IsComplete());

  auto unset = std::make_shared<ManualResetEvent>(false);
  Log log;
  Waiter wait = Continuation::WaitForManualResetEvent(unset);
  auto parent = Continuation::Start(WaitThen(&log, wait));
  unset->IsSet(false);
  EXPECT_FALSE(parent->IsComplete());
  unset->IsSet(true);
  EXPECT_TRUE(parent->IsComplete());
}

// Call runs only what was connected when it began. The second Call runs late alone and records 100
// + 2; the callback that reconnects it was used up by the first, so the third Call adds nothing.
TEST(OneTimeSignal, CallbackConnectedDuringCallWaitsForNextCall) {
  OneTimeSignal<int> signal;
  std::vector<int> got;
  QvDelegate<int> late([&](int n) { got.push_back(100 + n); });
  signal.Connect([&](int n) {
    got.push_back(n);
    signal.Connect(late);
  });
  signal.Call(1);
  EXPECT_EQ(got, (std::vector<int>{1}));
  signal.Call(2);
  EXPECT_EQ(got, (std::vector<int>{1, 102}));
  signal.Call(3);
  EXPECT_EQ(got.size(), 2u);
}

TEST(OneTimeSignal, RemoveTakesTheLastOccurrence) {
  OneTimeSignal<> signal;
  Log log;
  // Named delegates are needed here, because Remove has to recognize the same callback among those
  // connected.
  QvDelegate<> a([&] { log.push_back("a"); });
  QvDelegate<> b([&] { log.push_back("b"); });
  signal.Connect(a);
  signal.Connect(b);
  signal.Connect(a);
  // The list a, b, a becomes a, b. Taking the first occurrence instead would log b before a.
  signal.Remove(a);
  signal.Call();
  EXPECT_EQ(log, (Log{"a", "b"}));
}

TEST(ManualResetEvent, SettingTrueFiresEachTimeWhatWasConnected) {
  ManualResetEvent ev(false);
  int calls = 0;
  ev.Signal()->Connect([&] { ++calls; });
  ev.IsSet(false);
  EXPECT_EQ(calls, 0);
  ev.IsSet(true);
  EXPECT_TRUE(ev.IsSet());
  // Setting true again signals again, but the callback was used up the first time, so the count
  // stays at 1. The one connected next fires although the event never went back to false.
  ev.IsSet(true);
  EXPECT_EQ(calls, 1);
  ev.Signal()->Connect([&] { ++calls; });
  ev.IsSet(true);
  EXPECT_EQ(calls, 2);
}

}  // namespace

// What tools list as running: a body while it waits, gone however it ends (a freed one must not stay
// behind as a dangling entry).
TEST(Continuation, RunningListsWaitingBodiesUntilTheyEnd) {
  struct Case {
    const char* how;
    std::function<void(std::shared_ptr<Continuation>&, OneTimeSignal<>&)> end;
  };
  const Case cases[] = {
      {"resumed to its end", [](auto&, OneTimeSignal<>& s) { s.Call(); }},
      {"exited", [](auto& c, OneTimeSignal<>&) { c->Exit(); }},
      {"dropped with its signal",
       [](auto& c, OneTimeSignal<>& s) {
         // Both steps are needed to free the continuation: the signal's connection keeps it alive
         // as well as c does.
         s.Clear();
         c.reset();
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.how);
    Log log;
    auto signal = std::make_shared<OneTimeSignal<>>();
    auto c = Continuation::Start(OnSignal(&log, "a", signal).Named("Quest step"));
    // Completes inside Start, so it is missing from the list below even though done still holds
    // it.
    auto done = Continuation::Start(Immediate(&log, "b").Named("Instant"));
    EXPECT_EQ(Continuation::Running(), std::vector<std::string>{"Quest step"});
    k.end(c, *signal);
    EXPECT_TRUE(Continuation::Running().empty());
  }
}
