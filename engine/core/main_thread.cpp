/*
 * Hands work from any thread to the main one through a single mutex-guarded queue, which also
 * records which thread counts as main. Posting appends; the frame loop takes the whole batch and
 * runs it.
 */
#include "engine/core/main_thread.h"

#include <exception>

#include "engine/core/log.h"

namespace engine {

namespace {
struct Queue {
  std::mutex mu;
  std::vector<MainThread::Job> jobs;
  // Until BindCurrentThread runs, the first thread to touch the queue counts as main.
  std::thread::id main_id = std::this_thread::get_id();
};
Queue& Q() {
  static Queue* q = new Queue();  // outlives static destructors of worker owners
  return *q;
}
}  // namespace

void MainThread::Post(Job job) {
  std::lock_guard lock(Q().mu);
  Q().jobs.push_back(std::move(job));
}

int MainThread::RunPending() {
  std::vector<Job> batch;
  {
    std::lock_guard lock(Q().mu);
    // The mutex is not recursive, so jobs run after it is released; otherwise a job that posts
    // would deadlock.
    batch.swap(Q().jobs);
  }
  // A failing job is logged; the jobs after it still run.
  for (auto& j : batch) {
    try {
      j();
    } catch (const std::exception& e) {
      Log::Error(e.what());
    } catch (...) {
      Log::Error("unknown exception in a main-thread job");
    }
  }
  return static_cast<int>(batch.size());
}

void MainThread::BindCurrentThread() {
  std::lock_guard lock(Q().mu);
  Q().main_id = std::this_thread::get_id();
}

bool MainThread::IsMainThread() {
  std::lock_guard lock(Q().mu);
  return Q().main_id == std::this_thread::get_id();
}

void MainThread::Clear() {
  std::lock_guard lock(Q().mu);
  Q().jobs.clear();
}

}  // namespace engine
