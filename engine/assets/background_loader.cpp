/*
 * Runs queued jobs one after another on a single detached thread. Push and the loop share the
 * queue under one mutex, and a second condition variable wakes WaitIdle when a job ends.
 */
#include "engine/assets/background_loader.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace engine {

namespace {

class Worker {
 public:
  Worker() : thread_([this] { Loop(); }) { thread_.detach(); }

  void Push(std::function<void()> job) {
    std::lock_guard lock(mu_);
    jobs_.push_back(std::move(job));
    cv_.notify_all();
  }

  void WaitIdle() {
    std::unique_lock lock(mu_);
    idle_cv_.wait(lock, [this] { return jobs_.empty() && !busy_; });
  }

 private:
  void Loop() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [this] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
        // Set under the same lock as the pop, so WaitIdle cannot see an empty queue while the job
        // taken from it has yet to run.
        busy_ = true;
      }
      job();
      std::lock_guard lock(mu_);
      busy_ = false;
      idle_cv_.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_, idle_cv_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  // Declared last because the thread starts in the constructor and uses the members above at once.
  std::thread thread_;
};

// Never destroyed: the detached worker may still be waiting when static destructors run.
Worker& TheWorker() {
  static Worker* w = new Worker();
  return *w;
}

}  // namespace

void BackgroundLoader::Run(std::function<void()> job) { TheWorker().Push(std::move(job)); }
void BackgroundLoader::WaitIdle() { TheWorker().WaitIdle(); }

}  // namespace engine
