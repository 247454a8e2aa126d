// OneTimeSignal<Args...>: callbacks that fire once. Call empties the signal before calling what it held,
// so a callback connected during a Call waits for the next one. ManualResetEvent: a flag that fires its
// signal whenever it is set to true.
//
// Both are shared by the waits that hold them: make them with std::make_shared. Errors thrown by
// callbacks reach whoever calls Call. Single thread, no locking.
#pragma once
#include <memory>
#include <vector>

#include "services/qv_delegate.h"

template <class... Args>
class OneTimeSignal {
 public:
  using Callback = QvDelegate<Args...>;

  void Connect(Callback callback) { callback_.push_back(std::move(callback)); }
  // Takes out the last occurrence; no-op when absent.
  void Remove(const Callback& callback) {
    for (auto it = callback_.rbegin(); it != callback_.rend(); ++it) {
      if (*it == callback) {
        callback_.erase(std::next(it).base());
        return;
      }
    }
  }
  bool IsEmpty() const { return callback_.empty(); }
  void Clear() { callback_.clear(); }

  void Call(Args... args) {
    if (callback_.empty()) return;
    auto taken = std::move(callback_);
    callback_.clear();
    for (const auto& cb : taken) cb(args...);
  }

 private:
  std::vector<Callback> callback_;
};

class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool set = false) : set_(set) {}

  bool IsSet() const { return set_; }
  // Setting true fires whatever is connected to the signal; setting false fires nothing.
  void IsSet(bool value) {
    set_ = value;
    if (value) signal_->Call();
  }
  const std::shared_ptr<OneTimeSignal<>>& Signal() const { return signal_; }

 private:
  bool set_;
  std::shared_ptr<OneTimeSignal<>> signal_ = std::make_shared<OneTimeSignal<>>();
};
