// ThreadManager: the download worker, registered as "ThreadManager". One background thread takes
// queued jobs (ThreadEvent) in order: "UpdateDownload" fetches a URL into a local file over HTTP under
// a watchdog, "UpdateExtract" only reports; other keys are dropped.
//
// Every notification (NotiData) goes first to the callback of the most recently queued job, then to the
// registry (AppFacade) under its name, on the thread that raised it: the worker thread (extract), the
// transfer's thread ("UpdateProcess", "UpdateDownload") or the watchdog's thread ("ThreadFailure").
// Receivers must hand anything that touches the scene to the main thread.
//
// Watchdog: one Calculagraph, made on the first download and reused; progress resets it. It keeps at
// most one waiting thread: a download that finds one already waiting resets its count instead of
// starting another, so each stall is reported once. On expiry the stalled transfer is cancelled (a
// cancelled transfer reports nothing), "ThreadFailure" is raised with "Error", and the watchdog is
// forgotten. A transfer that fails at the HTTP level still reports "UpdateDownload": the update's MD5
// check rejects the file.
//
// Parallel jobs: an "UpdateDownload" whose third parameter is an int N > 1 runs beside the transfers
// already in flight, at most N at once (the rest wait and start as soon as one ends), each under a
// watchdog of its own (same timeout), with its own file in "UpdateProcess" and "UpdateDownload". Its stall cancels only that transfer; the registry hears "ThreadFailure" "Error" as
// always, while the job's callback gets a StalledTransfer naming the file. Queuing the same file again
// replaces its stalled transfer. StopTimer stops every watchdog and drops the waiting jobs.
//
// Lifetime: the thread starts with the manager and is stopped when it is destroyed (after StopTimer);
// the in-flight transfer is then cancelled. AddEvent, StopTimer and Timeout are thread-safe.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "services/calculagraph.h"
#include "shell/base/base.h"
#include "shell/base/thread_event.h"

class ThreadManager : public Manager {
 public:
  using EventCallback = std::function<void(const NotiData&)>;

  ThreadManager();
  ~ThreadManager() override;

  // Under the lock: `func` becomes the current callback and `ev` joins the queue.
  void AddEvent(ThreadEvent ev, EventCallback func);
  // Stops the watchdog (if any), detaches the worker's expiry handler and forgets it.
  void StopTimer();
  // Script-visible as Timeout; a value of 0 or less stores 10. Not read by the downloads.
  int Timeout() const;
  void SetTimeout(int seconds);

  // The clock of the watchdog and of the download stopwatch (tests use a fake one).
  void SetClock(std::shared_ptr<WatchdogClock> clock);
  // The current watchdog, or none.
  std::shared_ptr<Calculagraph> watchdog() const;

  // The "UpdateProcess" text: kilobytes ("{0}"), "|", file, "|", speed ("0.0" + " Mb/s").
  static std::string ProgressText(int64_t received, const std::string& file, double elapsedSeconds);

  struct Core;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void StopWorker();

  std::shared_ptr<Core> core_;
  std::thread worker_;
};
