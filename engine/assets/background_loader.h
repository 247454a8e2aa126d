// BackgroundLoader: one worker thread for asset work off the main thread (bundle opening, audio decode).
//
// Jobs never touch scene objects or create engine::Objects; they hand results back with
// MainThread::Post. The worker starts on first use and lives until the process ends.
#pragma once
#include <functional>

namespace engine {

class BackgroundLoader {
 public:
  // Thread-safe. Jobs run in submission order on the worker.
  static void Run(std::function<void()> job);
  // Blocks until every job submitted so far has finished (tests, shutdown); their posted results still
  // wait for the main thread's next MainThread::RunPending.
  static void WaitIdle();
};

}  // namespace engine
