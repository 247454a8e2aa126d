// MainThread: jobs posted from any thread, run on the main thread by the frame loop (after deferred
// destruction, DESIGN step 8). Worker threads never touch scene objects; they post a job instead.
#pragma once
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class MainThread {
 public:
  using Job = std::function<void()>;

  // Thread-safe. Jobs run in posting order on the next RunPending().
  static void Post(Job job);
  // Main thread: runs the jobs posted so far; jobs posted while running wait for the next call.
  // Returns how many ran. An exception escaping a job is logged as an error.
  static int RunPending();
  // Records the calling thread as the main thread (the Player does this at start-up).
  static void BindCurrentThread();
  static bool IsMainThread();
  // Drops pending jobs (tests, shutdown).
  static void Clear();
};

}  // namespace engine
