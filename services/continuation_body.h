// StepBody: the resumable body a Continuation runs, written as a coroutine that co_yields waiters.
//
//   StepBody Wait(std::shared_ptr<OneTimeSignal<>> s) {
//     Waiter w = Continuation::WaitForSignal(s);  // name the waiter first (GCC 12 coroutine temporaries)
//     co_yield w;
//     ...
//   }
//
// MoveNext runs the body to its next co_yield (true) or to its end (false); an error thrown by the body
// comes out of MoveNext and ends it. A body cannot be rewound. Move-only; an empty body is finished.
// Name gives the text form used in error messages. Single thread.
#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <string>
#include <utility>

class Continuation;

// A pause point: what resumes the continuation; it arranges the next Next() and registers its clean-up.
using Waiter = std::function<void(Continuation&)>;

class StepBody {
 public:
  struct promise_type {
    Waiter current;
    std::exception_ptr error;

    StepBody get_return_object() { return StepBody(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    std::suspend_always yield_value(const Waiter& w) {
      current = w;
      return {};
    }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  StepBody() = default;
  StepBody(StepBody&& o) noexcept : handle_(std::exchange(o.handle_, {})), name_(std::move(o.name_)) {}
  StepBody& operator=(StepBody&& o) noexcept {
    if (this != &o) {
      Destroy();
      handle_ = std::exchange(o.handle_, {});
      name_ = std::move(o.name_);
    }
    return *this;
  }
  StepBody(const StepBody&) = delete;
  StepBody& operator=(const StepBody&) = delete;
  ~StepBody() { Destroy(); }

  bool MoveNext() {
    if (!handle_ || handle_.done()) return false;
    handle_.promise().current = nullptr;
    handle_.resume();
    if (auto error = std::exchange(handle_.promise().error, nullptr)) std::rethrow_exception(error);
    return !handle_.done();
  }
  // The waiter presented at the last pause (empty when the body presented none).
  const Waiter& Current() const {
    static const Waiter none;
    return handle_ ? handle_.promise().current : none;
  }

  StepBody&& Named(std::string name) && {
    name_ = std::move(name);
    return std::move(*this);
  }
  const std::string& ToString() const { return name_; }

 private:
  explicit StepBody(Handle h) : handle_(h) {}
  void Destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }

  Handle handle_;
  std::string name_ = "StepBody";
};
