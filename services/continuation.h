// Continuation: runs a StepBody step by step. Nothing polls it: at each pause the body presents a Waiter,
// and the waiter decides what calls Next() again (a signal, a timer, the end of child continuations).
// The first step runs inside Start.
//
// Lifetime: continuations are shared; the signals, timers and child continuations a continuation waits
// on hold it, and nothing else does (keep the pointer Start returns to be able to Exit it). Clean-ups
// of a wait hold what they cancel weakly. A body that owns the signal it waits on keeps itself alive
// until the wait ends or Exit is called.
// Errors: a body presenting no waiter throws ContinuationError("Continuation yield return null : " +
// body name); errors from bodies and callbacks reach whoever called Next() (the starter, a signal's
// Call, a timer manager's Update). Single thread, no locking.
#pragma once
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "services/continuation_body.h"
#include "services/one_time_signal.h"
#include "services/one_time_timer.h"

class ContinuationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Continuation : public std::enable_shared_from_this<Continuation> {
 public:
  using Callback = std::function<void()>;
  using YieldCallback = std::function<void(Continuation&)>;

  static std::shared_ptr<Continuation> Start(StepBody body, Callback onComplete = nullptr, Callback onExit = nullptr);
  // Runs the body to its next pause and hands this continuation to the waiter it presents; on the
  // body's end marks it complete and calls the complete callback. No-op once complete or exited.
  void Next();
  // Ends the continuation: cancels the current wait and calls the exit callback, unless it had already
  // completed (then nothing is called).
  void Exit();
  static void ExitContinuation(const std::shared_ptr<Continuation>& c) {
    if (c) c->Exit();
  }
  bool IsComplete() const { return isComplete_; }
  // The bodies (their ToString) of the continuations started and neither complete nor exited, oldest
  // first: what tools show as running.
  static std::vector<std::string> Running();
  ~Continuation();
  // For waiters: clean-up that cancels the current wait if the continuation is exited while waiting.
  void AddWaitExit(Callback cleanup) { onWaitExit_.push_back(std::move(cleanup)); }
  void ClearWaitExit() { onWaitExit_.clear(); }

  static Waiter Yield(YieldCallback callback) { return Waiter(std::move(callback)); }

  // Waiters.
  static Waiter WaitForSignal(std::shared_ptr<OneTimeSignal<>> signal);
  // Resumes with the signal's values, calling `callback` (may be empty) with them first.
  template <class... Args>
  requires(sizeof...(Args) > 0) static Waiter
      WaitForSignal(std::shared_ptr<OneTimeSignal<Args...>> signal,
                    std::type_identity_t<std::function<void(Args...)>> callback = nullptr);
  // The manager must outlive the wait.
  static Waiter WaitForSeconds(float t, OneTimeTimerManager& manager);
  static Waiter WaitForNextContinuation(StepBody body, Callback onExit = nullptr);
  // Resumes when the first child completes and exits the others; children after an immediately
  // completing one are never started. An empty list never resumes.
  static Waiter WaitForAnyContinuation(std::vector<StepBody> bodies);
  // Resumes when every child has completed. An empty list never resumes.
  static Waiter WaitForAllContinuation(std::vector<StepBody> bodies);
  static Waiter WaitForManualResetEvent(std::shared_ptr<ManualResetEvent> event);

  // Bodies.
  static StepBody SignalTask(std::shared_ptr<OneTimeSignal<>> signal, Callback callback = nullptr);
  template <class... Args>
  requires(sizeof...(Args) > 0) static StepBody SignalTask(std::shared_ptr<OneTimeSignal<Args...>> signal,
                                                           std::type_identity_t<std::function<void(Args...)>> callback);
  // The manager must outlive the body.
  static StepBody WaitForSecondsTask(float t, OneTimeTimerManager& manager, Callback callback = nullptr);
  static StepBody WaitForManualResetEventTask(std::shared_ptr<ManualResetEvent> event, Callback callback = nullptr);

 private:
  Continuation() = default;

  static StepBody SignalTaskSteps(std::shared_ptr<OneTimeSignal<>> signal, Callback callback);
  template <class... Args>
  static StepBody SignalTaskSteps(std::shared_ptr<OneTimeSignal<Args...>> signal,
                                  std::function<void(Args...)> callback);
  static StepBody SecondsSteps(float t, OneTimeTimerManager* manager, Callback callback);
  static StepBody EventSteps(std::shared_ptr<ManualResetEvent> event, Callback callback);

  std::shared_ptr<StepBody> enumerator_;
  bool isComplete_ = false;
  void MarkComplete();  // isComplete_ set and the continuation gone from the running list
  Callback onComplete_;
  std::vector<Callback> onWaitExit_;
  Callback onExit_;
};

template <class... Args>
requires(sizeof...(Args) >
         0) Waiter Continuation::WaitForSignal(std::shared_ptr<OneTimeSignal<Args...>> signal,
                                               std::type_identity_t<std::function<void(Args...)>> callback) {
  return [signal, callback](Continuation& c) {
    auto self = c.shared_from_this();
    QvDelegate<Args...> f([self, callback](Args... values) {
      if (callback) callback(values...);
      self->Next();
    });
    signal->Connect(f);
    std::weak_ptr<OneTimeSignal<Args...>> weak = signal;
    c.AddWaitExit([weak, key = f.Identity()] {
      if (auto s = weak.lock()) s->Remove(key);
    });
  };
}

template <class... Args>
requires(sizeof...(Args) >
         0) StepBody Continuation::SignalTask(std::shared_ptr<OneTimeSignal<Args...>> signal,
                                              std::type_identity_t<std::function<void(Args...)>> callback) {
  return SignalTaskSteps<Args...>(std::move(signal), std::move(callback)).Named("SignalTask");
}

template <class... Args>
StepBody Continuation::SignalTaskSteps(std::shared_ptr<OneTimeSignal<Args...>> signal,
                                       std::function<void(Args...)> callback) {
  Waiter wait = WaitForSignal<Args...>(signal, callback);
  co_yield wait;
}
