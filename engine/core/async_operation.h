// AsyncOperation: something that completes on the main thread on a later frame (a bundle opening, a
// URL request, an asset load). Stepwise tasks can wait for one; callers may also poll isDone().
// Main thread only; subclasses flip `done` from the main thread (a posted job or a frame tick).
#pragma once
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;

  bool isDone() const { return done_; }
  float progress() const { return done_ ? 1.0f : progress_; }

  // Runs `cb` when the operation completes (at once when it already has).
  void OnCompleted(std::function<void()> cb) {
    if (done_) {
      cb();
      return;
    }
    completed_.push_back(std::move(cb));
  }

 protected:
  void SetProgress(float p) { progress_ = p; }
  // Marks the operation done and runs the completion callbacks once.
  void Complete() {
    if (done_) return;
    done_ = true;
    auto cbs = std::move(completed_);
    completed_.clear();
    for (auto& cb : cbs) cb();
  }

 private:
  bool done_ = false;
  float progress_ = 0;
  std::vector<std::function<void()>> completed_;
};

}  // namespace engine
