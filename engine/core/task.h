// Task: a stepwise task as a C++20 coroutine, resumed by the frame loop.
//
//   Task Blink(Light* l) {
//     for (;;) {
//       WaitForSeconds w(0.5f);
//       co_await w;            // name the awaited object first: GCC 12 mishandles temporaries here
//       l->Toggle();
//     }
//   }
//   Coroutine c = behaviour->StartCoroutine(Blink(light));
//
// Lifetime: a Task owns its coroutine frame until it is started; starting moves the frame into the
// scheduler, which runs it at once up to its first wait and destroys the frame when the body ends or
// the task is stopped. A task started on a behaviour belongs to it: deactivating or destroying the
// behaviour's object, StopCoroutine and StopAllCoroutines end it. Free tasks (StartTask) belong to the
// frame loop. Disabling a behaviour (enabled = false) alone leaves its tasks running while its object
// stays active. Stopping a task also stops the task it runs nested (co_await of a Task); a task
// waiting for one that was stopped continues as if it had ended. A Coroutine is a handle to a started
// task; it stays valid (reading done) after the end.
//
// Where each wait resumes (see player.h for the frame steps):
//   NextFrame            step 4 of the next frame, after Update
//   WaitForSeconds       step 4 of the first later frame where Time::time() reached start + seconds
//   WaitForSecondsRealtime  same, with realtimeSinceStartup
//   WaitUntil/WaitWhile  predicate checked at step 4 of each later frame
//   AsyncOperation       step 4 of the first later frame where it is done
//   WaitForFixedUpdate   after the FixedUpdate calls of the next fixed step
//   WaitForEndOfFrame    step 7 of the current frame
//   another Task         runs the inner task at once (nested); continues as soon as it ends
//   a Coroutine          continues as soon as that task ends (at once when it already has)
// Times compare with a tolerance of 1e-6 s, so waits that are multiples of a virtual step land exactly.
// An exception escaping a task body is logged as an error and ends that task.
// Main thread only.
#pragma once
#include <coroutine>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/async_operation.h"

namespace engine {

class Behaviour;
class Task;
class Coroutine;

namespace detail {
struct TaskState;
enum class WaitKind { None, NextFrame, EndOfFrame, FixedStep, GameTime, RealTime, Predicate, Async, Task };
}  // namespace detail

struct NextFrame {};
struct WaitForEndOfFrame {};
struct WaitForFixedUpdate {};
struct WaitForSeconds {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
};
struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  float seconds;
};
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
};
struct WaitWhile {
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
};

class Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  // Suspends the running task with a wait; every co_await in a task body goes through here.
  struct Awaiter {
    bool await_ready() const noexcept { return ready; }
    bool await_suspend(Handle h);
    void await_resume() const noexcept {}

    detail::WaitKind kind = detail::WaitKind::None;
    double seconds = 0;
    std::function<bool()> predicate;
    bool negate = false;
    AsyncOperation* op = nullptr;
    std::shared_ptr<AsyncOperation> opKeep;
    std::shared_ptr<detail::TaskState> inner;  // started child or awaited task
    Handle nested;                             // a not-yet-started Task to run nested
    bool ready = false;
  };

  struct promise_type {
    Task get_return_object() noexcept { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;

    Awaiter await_transform(NextFrame) noexcept;
    Awaiter await_transform(WaitForEndOfFrame) noexcept;
    Awaiter await_transform(WaitForFixedUpdate) noexcept;
    Awaiter await_transform(WaitForSeconds w) noexcept;
    Awaiter await_transform(WaitForSecondsRealtime w) noexcept;
    Awaiter await_transform(const WaitUntil& w);
    Awaiter await_transform(const WaitWhile& w);
    Awaiter await_transform(AsyncOperation& op);
    Awaiter await_transform(std::shared_ptr<AsyncOperation> op);
    template <class Op, class = std::enable_if_t<std::is_base_of_v<AsyncOperation, Op>>>
    Awaiter await_transform(const std::shared_ptr<Op>& op) {
      return await_transform(std::static_pointer_cast<AsyncOperation>(op));
    }
    Awaiter await_transform(Task& inner);
    Awaiter await_transform(Task&& inner);
    Awaiter await_transform(const Coroutine& started);

    detail::TaskState* state = nullptr;  // set when the task is started
  };

  Task() = default;
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept;
  ~Task();

  // True while the task holds a frame that has not been started.
  bool valid() const { return static_cast<bool>(h_); }
  // Gives up the frame (the scheduler takes it).
  Handle release() { return std::exchange(h_, {}); }

 private:
  explicit Task(Handle h) : h_(h) {}
  Handle h_;
};

// Handle to a started task.
class Coroutine {
 public:
  Coroutine() = default;
  explicit Coroutine(std::shared_ptr<detail::TaskState> s) : state_(std::move(s)) {}

  explicit operator bool() const { return static_cast<bool>(state_); }
  // Ended: its body returned, it threw, or it was stopped.
  bool done() const;
  bool stopped() const;
  void Stop() const;
  const std::shared_ptr<detail::TaskState>& state() const { return state_; }
  friend bool operator==(const Coroutine& a, const Coroutine& b) { return a.state_ == b.state_; }

 private:
  std::shared_ptr<detail::TaskState> state_;
};

// Starts a task owned by the frame loop (no behaviour); runs it to its first wait.
Coroutine StartTask(Task task);

// A started task that has not ended, as tools show it (the inspector): its owner's object name (empty
// for free tasks), the method name it was started by (may be empty) and what it waits for.
struct TaskSummary {
  std::string owner;
  std::string method;
  const char* wait;  // "NextFrame", "GameTime", ... ("None" while it runs)
};
std::vector<TaskSummary> RunningTasks();

}  // namespace engine
