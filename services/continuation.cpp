/*
 * Drives step bodies on the main thread, where each step yields a Waiter that decides when the
 * next step runs. Next advances the body and hands the continuation to the Waiter, which arranges
 * a later Next and registers a cleanup for the case of an early Exit. Pending callbacks hold the
 * continuation strongly, while cleanups refer to signals, timers and children weakly. The combined
 * waits start child continuations and resume the parent from their completion callbacks.
 */
#include "services/continuation.h"

#include <algorithm>
#include <utility>

namespace {
// Started continuations not yet complete; main thread only, as the continuations themselves. Never
// destroyed: a continuation held by another static may end after this file's statics.
std::vector<Continuation*>& RunningList() {
  static auto* list = new std::vector<Continuation*>();
  return *list;
}
}  // namespace

std::vector<std::string> Continuation::Running() {
  std::vector<std::string> out;
  for (Continuation* c : RunningList()) out.push_back(c->enumerator_ ? c->enumerator_->ToString() : std::string());
  return out;
}

Continuation::~Continuation() { MarkComplete(); }

// Reached from Next, Exit and the destructor, so it must tolerate repetition; erasing an entry
// that is already gone changes nothing.
void Continuation::MarkComplete() {
  isComplete_ = true;
  auto& list = RunningList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::shared_ptr<Continuation> Continuation::Start(StepBody body, Callback onComplete, Callback onExit) {
  // The shared pointer must own the object before Next runs, because Next calls shared_from_this.
  std::shared_ptr<Continuation> c(new Continuation());
  c->enumerator_ = std::make_shared<StepBody>(std::move(body));
  c->onComplete_ = std::move(onComplete);
  c->onExit_ = std::move(onExit);
  // Listed before the first step, since a body that finishes at once removes itself during Next.
  RunningList().push_back(c.get());
  // Runs the first step before returning, so onComplete can fire before the caller has received
  // the pointer.
  c->Next();
  return c;
}

void Continuation::Next() {
  // A signal or timer that arrives after completion or Exit ends here without effect.
  if (isComplete_) return;
  // Keeps this object alive through the step, which may release the last other reference.
  auto self = shared_from_this();
  // Held locally: a step that exits this continuation must not destroy the running body.
  auto body = enumerator_;
  if (!body || !body->MoveNext()) {
    MarkComplete();
    // Called through a copy, because the callback may call Exit, which clears onComplete_ while it
    // would be running.
    if (auto done = onComplete_) done();
    return;
  }
  // The previous wait is over, so its cleanups must not run if the continuation exits during the
  // next one.
  onWaitExit_.clear();
  // The step itself may have called Exit, which resets the body; there is then nothing left to
  // wait for.
  if (!enumerator_) return;
  Waiter wait = body->Current();
  if (!wait) throw ContinuationError("Continuation yield return null : " + body->ToString());
  wait(*this);
}

// Ends the continuation without reporting completion: cleanups of the current wait run first, then
// the exit callback. After a normal completion or an earlier Exit, neither runs.
void Continuation::Exit() {
  auto self = shared_from_this();
  const bool wasComplete = isComplete_;
  MarkComplete();
  enumerator_.reset();
  onComplete_ = nullptr;
  // Moved out before anything is called, so a cleanup that calls back into this object cannot run
  // the list a second time.
  auto cleanups = std::exchange(onWaitExit_, {});
  if (!wasComplete) {
    for (const auto& cleanup : cleanups) cleanup();
  }
  auto exitCallback = std::exchange(onExit_, nullptr);
  if (!wasComplete && exitCallback) exitCallback();
}

Waiter Continuation::WaitForSignal(std::shared_ptr<OneTimeSignal<>> signal) {
  return [signal](Continuation& c) {
    auto self = c.shared_from_this();
    QvDelegate<> f([self] { self->Next(); });
    signal->Connect(f);
    std::weak_ptr<OneTimeSignal<>> weak = signal;
    // The delegate's identity is the key that removes exactly this connection; if the signal is
    // already gone, there is nothing to remove.
    c.AddWaitExit([weak, key = f.Identity()] {
      if (auto s = weak.lock()) s->Remove(key);
    });
  };
}

Waiter Continuation::WaitForSeconds(float t, OneTimeTimerManager& manager) {
  // Kept as a plain pointer, so the manager must still exist when the wait begins.
  OneTimeTimerManager* owner = &manager;
  return [t, owner](Continuation& c) {
    auto self = c.shared_from_this();
    auto timer = owner->Start(t, [self] {
      // The step that runs inside Next may call Exit; dropping the cleanup first keeps that from
      // clearing the timer that has just fired.
      self->ClearWaitExit();
      self->Next();
    });
    std::weak_ptr<OneTimeTimer> weak = timer;
    c.AddWaitExit([weak] {
      if (auto tm = weak.lock()) tm->Clear();
    });
  };
}

// The body is moved out when the wait begins, so the returned Waiter serves one wait only. The
// parent resumes when the child completes; a child ended by Exit does not resume it, because Exit
// drops the completion callback.
Waiter Continuation::WaitForNextContinuation(StepBody body, Callback onExit) {
  auto held = std::make_shared<StepBody>(std::move(body));
  return [held, onExit](Continuation& c) {
    auto self = c.shared_from_this();
    auto child = Start(
        std::move(*held), [self] { self->Next(); }, onExit);
    std::weak_ptr<Continuation> weak = child;
    c.AddWaitExit([weak] { ExitContinuation(weak.lock()); });
  };
}

namespace {
using Slots = std::vector<std::weak_ptr<Continuation>>;

// Passing the size as except spares none: with three slots, 1 exits slots 0 and 2, and 3 exits all
// of them.
void ExitAll(const Slots& slots, std::size_t except) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (i != except) Continuation::ExitContinuation(slots[i].lock());
  }
}
}  // namespace

Waiter Continuation::WaitForAnyContinuation(std::vector<StepBody> bodies) {
  auto held = std::make_shared<std::vector<StepBody>>(std::move(bodies));
  return [held](Continuation& c) {
    auto self = c.shared_from_this();
    // Sized up front, so a child that finishes early can walk the list while later slots are still
    // empty.
    auto slots = std::make_shared<Slots>(held->size());
    auto stop = std::make_shared<bool>(false);
    for (std::size_t i = 0; i < held->size(); ++i) {
      auto child = Start(std::move((*held)[i]), [self, slots, stop, i] {
        // The losers are stopped before the parent moves on, so none of them can complete into its
        // next step.
        ExitAll(*slots, i);
        *stop = true;
        self->Next();
      });
      // The child finished inside Start and the parent has already advanced. Later bodies are not
      // started, and a cleanup added now would attach to the parent's next wait. With A, B and C,
      // if B finishes at once, A is exited and C never starts.
      if (*stop) return;
      (*slots)[i] = child;
    }
    c.AddWaitExit([slots] { ExitAll(*slots, slots->size()); });
  };
}

Waiter Continuation::WaitForAllContinuation(std::vector<StepBody> bodies) {
  auto held = std::make_shared<std::vector<StepBody>>(std::move(bodies));
  return [held](Continuation& c) {
    auto self = c.shared_from_this();
    const std::size_t endCount = held->size();
    auto slots = std::make_shared<Slots>(endCount);
    auto stop = std::make_shared<bool>(false);
    auto count = std::make_shared<std::size_t>(0);
    for (std::size_t i = 0; i < endCount; ++i) {
      auto child = Start(std::move((*held)[i]), [self, stop, count, endCount] {
        // The order of completion does not matter. With three bodies, the second completion gives
        // 2 and keeps waiting, and the third gives 3 and resumes the parent.
        if (++*count >= endCount) {
          *stop = true;
          self->Next();
        }
      });
      // True only when the last child finished inside Start with the others already done; the
      // parent has advanced, so no cleanup may be added.
      if (*stop) return;
      (*slots)[i] = child;
    }
    c.AddWaitExit([slots] { ExitAll(*slots, slots->size()); });
  };
}

Waiter Continuation::WaitForManualResetEvent(std::shared_ptr<ManualResetEvent> event) {
  return WaitForNextContinuation(WaitForManualResetEventTask(std::move(event), nullptr));
}

// The steps live in their own coroutine so that this wrapper can name the body before handing it
// out.
StepBody Continuation::SignalTask(std::shared_ptr<OneTimeSignal<>> signal, Callback callback) {
  return SignalTaskSteps(std::move(signal), std::move(callback)).Named("SignalTask");
}

StepBody Continuation::SignalTaskSteps(std::shared_ptr<OneTimeSignal<>> signal, Callback callback) {
  Waiter wait = WaitForSignal(signal);
  co_yield wait;
  // Reached only when the signal resumes the body; an Exit during the wait skips the callback.
  if (callback) callback();
}

StepBody Continuation::WaitForSecondsTask(float t, OneTimeTimerManager& manager, Callback callback) {
  return SecondsSteps(t, &manager, std::move(callback)).Named("WaitForSecondsTask");
}

// Takes the manager as a pointer that the coroutine keeps, so the manager must outlive the body's
// start.
StepBody Continuation::SecondsSteps(float t, OneTimeTimerManager* manager, Callback callback) {
  Waiter wait = WaitForSeconds(t, *manager);
  co_yield wait;
  if (callback) callback();
}

StepBody Continuation::WaitForManualResetEventTask(std::shared_ptr<ManualResetEvent> event, Callback callback) {
  return EventSteps(std::move(event), std::move(callback)).Named("WaitForManualResetEventTask");
}

StepBody Continuation::EventSteps(std::shared_ptr<ManualResetEvent> event, Callback callback) {
  // An event that is already set skips the yield, and the callback follows in the same step.
  if (!event->IsSet()) {
    Waiter wait = WaitForSignal(event->Signal());
    co_yield wait;
  }
  if (callback) callback();
}
