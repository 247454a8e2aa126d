// The task scheduler: owns started coroutine frames and resumes them at the frame loop's resume points.
//
// Invariants:
//  - a frame is destroyed only while not executing (a task that stops itself, or has its owner
//    destroyed from inside its own body, is finished after it suspends);
//  - a wait made during a resume pass is not considered by that pass (epoch), so a task resumes at most
//    once per resume point;
//  - time waits never resume in the frame they were made in.
#include "engine/core/task.h"

#include <algorithm>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine {

namespace detail {

// Bookkeeping for one started task. Live() holds it strongly until Finish, and Coroutine handles
// may keep it longer, after the frame itself is destroyed.
struct TaskState : std::enable_shared_from_this<TaskState> {
  Task::Handle h;
  Ref<Behaviour> owner;
  // Only compared, not dereferenced, so tasks can still be matched to their behaviour once the
  // owner Ref no longer resolves.
  const Behaviour* ownerKey = nullptr;
  std::string method;

  WaitKind wait = WaitKind::None;
  // Measured on the game clock or the realtime clock, depending on the wait kind.
  double until = 0;
  int wakeFrame = 0;
  uint64_t epoch = 0;
  std::function<bool()> predicate;
  bool negate = false;
  // Raw pointer used for polling. opKeep holds the operation alive when it was awaited as a
  // shared_ptr; one awaited by reference must outlive the wait.
  AsyncOperation* op = nullptr;
  std::shared_ptr<AsyncOperation> opKeep;
  std::shared_ptr<TaskState> inner;
  // Set when this task launched inner itself by awaiting a Task; Stop then carries over to inner.
  bool innerNested = false;
  // Weak, because a waiter already holds this state through inner and strong links both ways would
  // form a cycle.
  std::vector<std::weak_ptr<TaskState>> waiters;

  // True while the frame is executing or has called into other code; destroying it then would pull
  // the body out from under itself.
  bool running = false;
  bool finished = false;
  bool stopped = false;
};

namespace {

constexpr double kTimeTolerance = 1e-6;

std::vector<std::shared_ptr<TaskState>>& Live() {
  // Allocated once and not deleted, so the list remains usable while static objects are destroyed
  // at exit.
  static auto* live = new std::vector<std::shared_ptr<TaskState>>();
  return *live;
}

void Step(const std::shared_ptr<TaskState>& s);

// Destroys the frame, then resumes tasks waiting on this one straight away instead of at the next
// resume point. This also happens when the task was stopped or ended by an exception.
void Finish(const std::shared_ptr<TaskState>& s) {
  if (s->finished) return;
  // Set before the frame is destroyed, so destructors of its locals that reach Finish or Stop
  // again return at once.
  s->finished = true;
  if (s->h) {
    s->h.destroy();
    s->h = {};
  }
  s->predicate = nullptr;
  s->opKeep.reset();
  s->inner.reset();
  std::erase(Live(), s);
  auto waiters = std::move(s->waiters);
  for (auto& w : waiters) {
    auto p = w.lock();
    // A waiter may have ended or moved on to another wait since it registered.
    if (!p || p->finished || p->stopped || p->wait != WaitKind::Task || p->inner != s) continue;
    p->wait = WaitKind::None;
    p->inner.reset();
    Step(p);
  }
}

void Stop(const std::shared_ptr<TaskState>& s) {
  if (s->finished || s->stopped) return;
  // Set before stopping inner: when inner finishes, Finish sees this waiter as stopped and does
  // not resume it.
  s->stopped = true;
  if (s->inner && s->innerNested) Stop(s->inner);
  // A running task is only flagged here; Step finishes it once resume() returns.
  if (!s->running) Finish(s);
}

void Step(const std::shared_ptr<TaskState>& s) {
  if (s->finished || s->stopped || !s->h) return;
  s->running = true;
  s->h.resume();
  s->running = false;
  if (s->stopped || s->h.done()) Finish(s);
}

// Takes ownership of the frame but does not run it; the caller follows with Step. The promise's
// raw pointer is valid because Live() keeps the state until Finish destroys the frame.
std::shared_ptr<TaskState> Launch(Task::Handle h, Behaviour* owner, std::string method) {
  auto s = std::make_shared<TaskState>();
  s->h = h;
  s->owner = owner;
  s->ownerKey = owner;
  s->method = std::move(method);
  h.promise().state = s.get();
  Live().push_back(s);
  return s;
}

std::shared_ptr<TaskState> Shared(TaskState* raw) { return raw && !raw->finished ? raw->shared_from_this() : nullptr; }

// Frame-point waits test wakeFrame first, so a predicate is not called in the frame its wait
// began. FixedStep and EndOfFrame ignore wakeFrame and can resume within the same frame.
bool Ready(TaskState& s, ResumePoint p) {
  const TimeState& t = TimeStateRef();
  switch (s.wait) {
    case WaitKind::NextFrame: return p == ResumePoint::Frame && t.frameCount >= s.wakeFrame;
    case WaitKind::GameTime:
      return p == ResumePoint::Frame && t.frameCount >= s.wakeFrame && t.time + kTimeTolerance >= s.until;
    case WaitKind::RealTime:
      return p == ResumePoint::Frame && t.frameCount >= s.wakeFrame && t.realtime + kTimeTolerance >= s.until;
    case WaitKind::Predicate:
      // WaitUntil has negate false and resumes on true; WaitWhile has it true and resumes on
      // false.
      return p == ResumePoint::Frame && t.frameCount >= s.wakeFrame && s.predicate() != s.negate;
    case WaitKind::Async: return p == ResumePoint::Frame && t.frameCount >= s.wakeFrame && s.op->isDone();
    case WaitKind::FixedStep: return p == ResumePoint::FixedStep;
    case WaitKind::EndOfFrame: return p == ResumePoint::EndOfFrame;
    // Not polled: Finish of the awaited task wakes these.
    case WaitKind::Task:
    case WaitKind::None: return false;
  }
  return false;
}

}  // namespace

void ResumeTasks(ResumePoint p) {
  uint64_t pass = ++W().epoch;
  // A copy, since resumed bodies can start and finish tasks and so change Live().
  auto snapshot = Live();
  for (auto& s : snapshot) {
    // A wait made during pass 7 carries epoch 7 and is skipped by it; pass 8 is the first to
    // consider it.
    if (s->finished || s->stopped || s->running || s->epoch >= pass) continue;
    bool ready = false;
    try {
      ready = Ready(*s, p);
    } catch (const std::exception& e) {
      Log::Error(e.what());
      // A throwing predicate ends its own task; the loop goes on with the others.
      Stop(s);
      continue;
    }
    if (!ready) continue;
    // The old wait is cleared before Step, because the body may set up its next wait during that
    // call.
    s->wait = WaitKind::None;
    s->predicate = nullptr;
    s->opKeep.reset();
    s->op = nullptr;
    Step(s);
  }
}

void StopTasksOf(const Behaviour* b) {
  auto snapshot = Live();
  for (auto& s : snapshot)
    if (s->ownerKey == b) Stop(s);
}

// Nested tasks carry the method name of the task that awaited them, so they match too.
void StopTasksNamed(const Behaviour* b, std::string_view method) {
  auto snapshot = Live();
  for (auto& s : snapshot)
    if (s->ownerKey == b && s->method == method) Stop(s);
}

Coroutine StartOwnedTask(Behaviour* owner, Task task, std::string method) {
  if (!task.valid()) return {};
  auto s = Launch(task.release(), owner, std::move(method));
  // Runs the body up to its first wait before returning, so the Coroutine may already be done.
  Step(s);
  return Coroutine(s);
}

void ResetTasks() {
  auto snapshot = Live();
  for (auto& s : snapshot) Stop(s);
  Live().clear();
}

size_t TaskCount() { return Live().size(); }

}  // namespace detail

std::vector<TaskSummary> RunningTasks() {
  // Indexed by the numeric value of WaitKind, so the order must match the enum.
  static constexpr const char* kWaitNames[] = {"None",     "NextFrame", "EndOfFrame", "FixedStep", "GameTime",
                                               "RealTime", "Predicate", "Async",      "Task"};
  std::vector<TaskSummary> out;
  for (const auto& s : detail::Live()) {
    if (s->finished) continue;
    Behaviour* owner = s->owner.get();
    GameObject* go = owner ? owner->gameObject() : nullptr;
    out.push_back({go ? go->name() : std::string(), s->method, kWaitNames[static_cast<int>(s->wait)]});
  }
  return out;
}

using detail::TaskState;
using detail::WaitKind;

Task& Task::operator=(Task&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = std::exchange(o.h_, {});
  }
  return *this;
}

Task::~Task() {
  if (h_) h_.destroy();
}

// Rethrows to get at the message. After logging, the coroutine ends normally and Step finishes it.
void Task::promise_type::unhandled_exception() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(e.what());
  } catch (...) {
    Log::Error("unknown exception in a task");
  }
}

// Returning false lets the body continue without suspending; true hands control back to Step.
bool Task::Awaiter::await_suspend(Handle h) {
  TaskState* raw = h.promise().state;
  auto self = detail::Shared(raw);
  if (!self) return false;         // not started by the scheduler: nothing would ever resume it
  if (self->stopped) return true;  // stopped from inside its own body: end at this wait
  const detail::TimeState& t = detail::TimeStateRef();
  self->epoch = detail::W().epoch;
  // Even a zero-second wait made in frame 20 resumes in frame 21 at the earliest.
  self->wakeFrame = t.frameCount + 1;
  switch (kind) {
    case WaitKind::GameTime: self->until = t.time + seconds; break;
    case WaitKind::RealTime: self->until = t.realtime + seconds; break;
    case WaitKind::Predicate:
      self->predicate = std::move(predicate);
      self->negate = negate;
      break;
    case WaitKind::Async:
      self->op = op;
      self->opKeep = std::move(opKeep);
      break;
    case WaitKind::Task: {
      std::shared_ptr<TaskState> target = inner;
      if (nested) {
        target = detail::Launch(nested, self->owner.get(), self->method);
        // Launch derives the key from owner, which may already be null; copying it keeps
        // StopTasksOf able to find the nested task.
        target->ownerKey = self->ownerKey;
        nested = {};
        // Linked before the first step, so stopping the outer task from inside the inner body
        // reaches both.
        self->inner = target;
        self->innerNested = true;
        detail::Step(target);
        if (self->stopped) return true;
      }
      // An inner task that completed in its first step has no waiter registered yet, so the outer
      // one simply carries on here.
      if (!target || target->finished) {
        self->inner.reset();
        self->innerNested = false;
        return false;
      }
      self->inner = target;
      target->waiters.push_back(self);
      break;
    }
    default: break;
  }
  self->wait = kind;
  return true;
}

namespace {
Task::Awaiter Make(WaitKind k) {
  Task::Awaiter a;
  a.kind = k;
  return a;
}
}  // namespace

Task::Awaiter Task::promise_type::await_transform(NextFrame) noexcept { return Make(WaitKind::NextFrame); }
Task::Awaiter Task::promise_type::await_transform(WaitForEndOfFrame) noexcept { return Make(WaitKind::EndOfFrame); }
Task::Awaiter Task::promise_type::await_transform(WaitForFixedUpdate) noexcept { return Make(WaitKind::FixedStep); }
Task::Awaiter Task::promise_type::await_transform(WaitForSeconds w) noexcept {
  Awaiter a = Make(WaitKind::GameTime);
  a.seconds = w.seconds;
  return a;
}
Task::Awaiter Task::promise_type::await_transform(WaitForSecondsRealtime w) noexcept {
  Awaiter a = Make(WaitKind::RealTime);
  a.seconds = w.seconds;
  return a;
}
Task::Awaiter Task::promise_type::await_transform(const WaitUntil& w) {
  Awaiter a = Make(WaitKind::Predicate);
  a.predicate = w.predicate;
  // An empty predicate cannot be called, so the wait counts as already satisfied.
  a.ready = !a.predicate;
  return a;
}
Task::Awaiter Task::promise_type::await_transform(const WaitWhile& w) {
  Awaiter a = Make(WaitKind::Predicate);
  a.predicate = w.predicate;
  a.negate = true;
  a.ready = !a.predicate;
  return a;
}
Task::Awaiter Task::promise_type::await_transform(AsyncOperation& op) {
  Awaiter a = Make(WaitKind::Async);
  a.op = &op;
  return a;
}
Task::Awaiter Task::promise_type::await_transform(std::shared_ptr<AsyncOperation> op) {
  Awaiter a = Make(WaitKind::Async);
  // Read before the move below empties op.
  a.op = op.get();
  a.opKeep = std::move(op);
  a.ready = !a.op;
  return a;
}
Task::Awaiter Task::promise_type::await_transform(Task& inner) {
  Awaiter a = Make(WaitKind::Task);
  // Takes the frame out of the Task, whose destructor would otherwise destroy it.
  a.nested = inner.release();
  a.ready = !a.nested;
  return a;
}
// A named parameter is an lvalue, so this picks the Task& overload and does not call itself.
Task::Awaiter Task::promise_type::await_transform(Task&& inner) { return await_transform(inner); }
Task::Awaiter Task::promise_type::await_transform(const Coroutine& started) {
  Awaiter a = Make(WaitKind::Task);
  a.inner = started.state();
  a.ready = !a.inner || a.inner->finished;
  return a;
}

// An empty handle counts as done but not as stopped. A task that stopped itself reports stopped
// first and done only after it suspends.
bool Coroutine::done() const { return !state_ || state_->finished; }
bool Coroutine::stopped() const { return state_ && state_->stopped; }
void Coroutine::Stop() const {
  if (state_) detail::Stop(state_);
}

Coroutine StartTask(Task task) { return detail::StartOwnedTask(nullptr, std::move(task), {}); }

}  // namespace engine
