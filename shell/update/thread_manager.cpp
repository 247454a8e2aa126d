#include "shell/update/thread_manager.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <exception>
#include <mutex>
#include <string>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "shell/update/qam_web_client.h"

// Everything the worker, transfer and watchdog threads touch. Callbacks hold it through weak pointers,
// so it outlives the component while one of them runs.
struct ThreadManager::Core : std::enable_shared_from_this<ThreadManager::Core> {
  std::recursive_mutex queueMu;  // re-entrant: a callback run under it may queue the next job
  std::condition_variable_any queued;  // events or stopping changed
  std::deque<ThreadEvent> events;
  EventCallback func;

  mutable std::mutex mu;  // the fields below
  std::string currDownFile;
  std::shared_ptr<Calculagraph> timer;
  Calculagraph::CallerId timerCaller = 0;
  std::unique_ptr<engine::HttpTransfer> transfer;
  std::vector<std::unique_ptr<engine::HttpTransfer>> retired;  // ended outside the queue lock
  std::chrono::system_clock::time_point stopwatchStart;
  std::shared_ptr<WatchdogClock> clock = WatchdogClock::System();

  // Parallel transfers, by local file. Each runs under the watchdog of a lane; lanes are reused, so
  // there is at most one waiting thread per transfer in flight, however many files pass through.
  static constexpr size_t kNoLane = static_cast<size_t>(-1);
  struct Slot {
    std::unique_ptr<engine::HttpTransfer> transfer;
    size_t lane = kNoLane;  // none once its stall was reported
    std::chrono::system_clock::time_point start;
  };
  struct Lane {
    std::shared_ptr<Calculagraph> dog;
    Calculagraph::CallerId caller = 0;
    std::string path;  // the file it watches; empty: free
  };
  std::map<std::string, Slot> slots;  // guarded by mu
  std::vector<Lane> lanes;            // guarded by mu
  // Queued beyond the limit; each starts the moment a transfer ends, not at a frame. Guarded by mu.
  std::deque<std::pair<std::string, std::string>> waiting;  // url, path
  size_t parallelLimit = 1;
  size_t starting = 0;  // taken from `waiting`, slot not made yet
  size_t RunningLocked() const {
    size_t n = starting;
    for (const auto& [path, slot] : slots) n += slot.lane != kNoLane ? 1 : 0;
    return n;
  }

  std::atomic<int> timeOut{10};
  std::atomic<bool> stopping{false};

  void Loop();
  void Dispatch(const ThreadEvent& ev);
  void OnExtractThread(const ThreadEvent& ev);
  void OnDownloadFile(const ThreadEvent& ev);
  void QueueParallel(const std::string& url, const std::string& path, size_t limit);
  void StartWaiting();
  void OnDownloadParallel(const std::string& url, const std::string& path, bool fromWaiting = false);
  void OnSlotProgress(const std::string& path, int64_t received);
  void OnSlotCompleted(const std::string& path);
  void OnLaneTimeOver(size_t lane);
  // Stops the slot's watchdog; its transfer joins the retired ones. Under mu.
  void EndSlotLocked(const std::string& path);
  void OnProgress(int64_t received);
  void OnCompleted();
  void OnTimeOver();
  void OnSyncEvent(const NotiData& data);
  void StopTimer();
  std::string CurrentFile() const {
    std::lock_guard lock(mu);
    return currDownFile;
  }
};

namespace {
std::string Text(const std::any& v) {
  if (auto* s = std::any_cast<std::string>(&v)) return *s;
  if (auto* c = std::any_cast<const char*>(&v)) return *c;
  return {};
}
}  // namespace

void ThreadManager::Core::Loop() {
  for (;;) {
    {
      std::unique_lock lock(queueMu);
      queued.wait(lock, [this] { return stopping.load() || !events.empty(); });
      if (stopping.load()) return;
      ThreadEvent ev = std::move(events.front());
      events.pop_front();
      try {
        Dispatch(ev);
      } catch (const std::exception& e) {
        engine::Log::Error(e.what());
      }
    }
    // Only Dispatch retires transfers, so right after it is the time to end them.
    std::vector<std::unique_ptr<engine::HttpTransfer>> done;
    {
      std::lock_guard lock(mu);
      done.swap(retired);
    }
    done.clear();
  }
}

void ThreadManager::Core::Dispatch(const ThreadEvent& ev) {
  if (ev.Key == NotiConst::UPDATE_EXTRACT) {
    OnExtractThread(ev);
  } else if (ev.Key == NotiConst::UPDATE_DOWNLOAD) {
    OnDownloadFile(ev);
  }
}

void ThreadManager::Core::OnExtractThread(const ThreadEvent& ev) {
  engine::Log::Warning("Thread evParams: >>" + std::to_string(ev.evParams.size()));
  OnSyncEvent(NotiData(std::string(NotiConst::UPDATE_DOWNLOAD), {}));
}

void ThreadManager::Core::OnDownloadFile(const ThreadEvent& ev) {
  if (ev.evParams.size() < 2) throw std::runtime_error("UpdateDownload needs a URL and a local file path");
  std::string url = Text(ev.evParams[0]);
  std::string path = Text(ev.evParams[1]);
  if (ev.evParams.size() > 2) {
    if (auto* limit = std::any_cast<int>(&ev.evParams[2]); limit && *limit > 1) {
      QueueParallel(url, path, static_cast<size_t>(*limit));
      return;
    }
  }
  QAMWebClient client(10);
  std::weak_ptr<Core> weak = weak_from_this();
  std::shared_ptr<Calculagraph> dog;
  {
    std::lock_guard lock(mu);
    currDownFile = path;
    if (!timer) {
      timer = std::make_shared<Calculagraph>(std::any(this), clock);
      timer->SetTimeout(client.Timeout);
      timerCaller = timer->AddTimeOver([weak](const std::any&) {
        if (auto self = weak.lock()) self->OnTimeOver();
      });
    } else {
      timer->Reset();
    }
    dog = timer;
    stopwatchStart = clock->Now();
  }
  engine::Log::Info("开始下载:" + url);
  auto t = client.DownloadFileAsync(
      url, path,
      [weak](int64_t received, int64_t) {
        if (auto self = weak.lock()) self->OnProgress(received);
      },
      [weak](const engine::HttpResult& r) {
        // The MD5 check reports the failure; this line says why (a full disk, a 404) for whoever reads the log.
        if (!r.ok()) engine::Log::Error("download failed: " + r.error);
        if (auto self = weak.lock()) self->OnCompleted();
      });
  {
    std::lock_guard lock(mu);
    if (transfer) retired.push_back(std::move(transfer));
    transfer = std::move(t);
  }
  // One waiter per watchdog: a second one would report the same stall again.
  if (dog->HasStarted() && dog->WaitingThreads() > 0) {
    dog->Reset();
  } else {
    dog->Start();
  }
}

void ThreadManager::Core::QueueParallel(const std::string& url, const std::string& path, size_t limit) {
  {
    std::lock_guard lock(mu);
    parallelLimit = limit;
    EndSlotLocked(path);  // a retry replaces the stalled transfer of the same file
    std::erase_if(waiting, [&](const auto& w) { return w.second == path; });
    if (RunningLocked() >= parallelLimit) {
      waiting.emplace_back(url, path);
      return;
    }
  }
  OnDownloadParallel(url, path);
}

void ThreadManager::Core::StartWaiting() {
  for (;;) {
    std::pair<std::string, std::string> next;
    {
      std::lock_guard lock(mu);
      if (waiting.empty() || RunningLocked() >= parallelLimit) return;
      next = std::move(waiting.front());
      waiting.pop_front();
      ++starting;
    }
    OnDownloadParallel(next.first, next.second, true);
  }
}

void ThreadManager::Core::OnDownloadParallel(const std::string& url, const std::string& path, bool fromWaiting) {
  QAMWebClient client(10);
  std::weak_ptr<Core> weak = weak_from_this();
  std::shared_ptr<Calculagraph> dog;
  {
    std::lock_guard lock(mu);
    if (fromWaiting) --starting;
    EndSlotLocked(path);  // a retry replaces the stalled transfer of the same file
    size_t lane = 0;
    while (lane < lanes.size() && !lanes[lane].path.empty()) ++lane;
    if (lane == lanes.size()) {
      Lane& made = lanes.emplace_back();
      made.dog = std::make_shared<Calculagraph>(std::any(this), clock);
      made.dog->SetTimeout(client.Timeout);
      made.caller = made.dog->AddTimeOver([weak, lane](const std::any&) {
        if (auto self = weak.lock()) self->OnLaneTimeOver(lane);
      });
    }
    lanes[lane].path = path;
    dog = lanes[lane].dog;
    Slot& slot = slots[path];
    slot.lane = lane;
    slot.start = clock->Now();
  }
  // Before the transfer starts, so its end always finds the watchdog counting.
  if (dog->HasStarted() && dog->WaitingThreads() > 0) {
    dog->Reset();
  } else {
    dog->Start();
  }
  engine::Log::Info("开始下载:" + url);
  auto t = client.DownloadFileAsync(
      url, path,
      [weak, path](int64_t received, int64_t) {
        if (auto self = weak.lock()) self->OnSlotProgress(path, received);
      },
      [weak, path](const engine::HttpResult& r) {
        if (!r.ok()) engine::Log::Error("download failed: " + r.error);
        if (auto self = weak.lock()) self->OnSlotCompleted(path);
      });
  std::lock_guard lock(mu);
  auto it = slots.find(path);
  if (it != slots.end())
    it->second.transfer = std::move(t);
  else
    retired.push_back(std::move(t));  // already completed and ended
}

void ThreadManager::Core::EndSlotLocked(const std::string& path) {
  auto it = slots.find(path);
  if (it == slots.end()) return;
  // The lane's watchdog keeps waiting; the next transfer on it resets it.
  if (const size_t lane = it->second.lane; lane < lanes.size() && lanes[lane].path == path) lanes[lane].path.clear();
  if (it->second.transfer) retired.push_back(std::move(it->second.transfer));
  slots.erase(it);
}

void ThreadManager::Core::OnSlotProgress(const std::string& path, int64_t received) {
  std::shared_ptr<Calculagraph> dog;
  double elapsed = 0;
  {
    std::lock_guard lock(mu);
    auto it = slots.find(path);
    if (it == slots.end()) return;
    if (it->second.lane < lanes.size()) dog = lanes[it->second.lane].dog;
    elapsed = std::chrono::duration<double>(clock->Now() - it->second.start).count();
  }
  if (dog) dog->Reset();
  OnSyncEvent(NotiData(std::string(NotiConst::UPDATE_PROGRESS), ThreadManager::ProgressText(received, path, elapsed)));
}

void ThreadManager::Core::OnSlotCompleted(const std::string& path) {
  {
    std::lock_guard lock(mu);
    EndSlotLocked(path);
  }
  engine::Log::Info("文件下载完成:" + path);
  OnSyncEvent(NotiData(std::string(NotiConst::UPDATE_DOWNLOAD), path));
  StartWaiting();
}

void ThreadManager::Core::OnLaneTimeOver(size_t lane) {
  std::string path;
  engine::HttpTransfer* stalled = nullptr;
  {
    std::lock_guard lock(mu);
    if (lane >= lanes.size() || lanes[lane].path.empty()) return;  // expired while idle: nothing stalled
    path = std::move(lanes[lane].path);
    lanes[lane].path.clear();
    auto it = slots.find(path);
    if (it == slots.end()) return;
    it->second.lane = kNoLane;
    stalled = it->second.transfer.get();
  }
  engine::Log::Info("计时器过期");
  // Outside the lock: Cancel waits for a running progress callback, which takes it. The transfer stays
  // in its slot until the retry replaces it, so it is not destroyed while being cancelled.
  if (stalled != nullptr) stalled->Cancel();
  // The update learns which file stalled; the registry hears the same "Error" as for a single transfer.
  EventCallback cb;
  {
    std::lock_guard lock(queueMu);
    cb = func;
  }
  if (cb) cb(NotiData(std::string(NotiConst::THREAD_FAILURE), StalledTransfer{path}));
  AppFacade::Instance().SendMessageCommand(std::string(NotiConst::THREAD_FAILURE), std::string("Error"));
  StartWaiting();
}

void ThreadManager::Core::OnProgress(int64_t received) {
  std::shared_ptr<Calculagraph> dog;
  std::string file;
  double elapsed;
  {
    std::lock_guard lock(mu);
    dog = timer;
    file = currDownFile;
    elapsed = std::chrono::duration<double>(clock->Now() - stopwatchStart).count();
  }
  if (dog) dog->Reset();
  OnSyncEvent(NotiData(std::string(NotiConst::UPDATE_PROGRESS), ThreadManager::ProgressText(received, file, elapsed)));
}

void ThreadManager::Core::OnCompleted() {
  std::string file;
  {
    std::lock_guard lock(mu);
    file = currDownFile;
    stopwatchStart = clock->Now();
  }
  engine::Log::Info("文件下载完成:" + file);
  OnSyncEvent(NotiData(std::string(NotiConst::UPDATE_DOWNLOAD), file));
}

void ThreadManager::Core::OnTimeOver() {
  engine::Log::Info("计时器过期");
  StopTimer();
  engine::HttpTransfer* stalled = nullptr;
  {
    std::lock_guard lock(mu);
    stalled = transfer.get();
  }
  // Outside the lock: Cancel waits for a running progress callback, which takes it.
  if (stalled != nullptr) stalled->Cancel();
  OnSyncEvent(NotiData(std::string(NotiConst::THREAD_FAILURE), std::string("Error")));
}

void ThreadManager::Core::StopTimer() {
  std::shared_ptr<Calculagraph> dog;
  Calculagraph::CallerId caller;
  {
    std::lock_guard lock(mu);
    dog = std::move(timer);
    timer.reset();
    caller = timerCaller;
  }
  std::vector<Lane> idle;
  {
    std::lock_guard lock(mu);
    idle.swap(lanes);
    for (auto& [path, slot] : slots) slot.lane = kNoLane;
    waiting.clear();  // an update that ended starts nothing more
  }
  for (Lane& l : idle) {
    l.dog->RemoveTimeOver(l.caller);
    l.dog->Stop();
  }
  if (!dog) return;
  dog->Stop();
  dog->RemoveTimeOver(caller);
}

void ThreadManager::Core::OnSyncEvent(const NotiData& data) {
  EventCallback cb;
  {
    std::lock_guard lock(queueMu);
    cb = func;
  }
  if (cb) cb(data);
  AppFacade::Instance().SendMessageCommand(data.evName, data.evParam);
}

std::string ThreadManager::ProgressText(int64_t received, const std::string& file, double elapsedSeconds) {
  double kb = static_cast<double>(received) * 0.0009765625;
  std::string speed = engine::Format("{0} Mb/s", engine::FormatNumber(kb / elapsedSeconds * 0.0009765625, "0.0"));
  return engine::Format("{0}", kb) + "|" + file + "|" + speed;
}

ThreadManager::ThreadManager() : core_(std::make_shared<Core>()) {}

ThreadManager::~ThreadManager() { StopWorker(); }

void ThreadManager::AddEvent(ThreadEvent ev, EventCallback func) {
  std::lock_guard lock(core_->queueMu);
  core_->func = std::move(func);
  core_->events.push_back(std::move(ev));
  core_->queued.notify_one();
}

void ThreadManager::StopTimer() { core_->StopTimer(); }

int ThreadManager::Timeout() const { return core_->timeOut.load(); }

void ThreadManager::SetTimeout(int seconds) { core_->timeOut = seconds <= 0 ? 10 : seconds; }

void ThreadManager::SetClock(std::shared_ptr<WatchdogClock> clock) {
  std::lock_guard lock(core_->mu);
  core_->clock = clock ? std::move(clock) : WatchdogClock::System();
}

std::shared_ptr<Calculagraph> ThreadManager::watchdog() const {
  std::lock_guard lock(core_->mu);
  return core_->timer;
}

void ThreadManager::Start() {
  if (!worker_.joinable()) worker_ = std::thread(&Core::Loop, core_);
}

void ThreadManager::OnDestroy() { StopWorker(); }

void ThreadManager::StopWorker() {
  StopTimer();
  {
    std::lock_guard lock(core_->queueMu);
    core_->stopping = true;
  }
  core_->queued.notify_all();
  if (worker_.joinable()) worker_.join();
  std::unique_ptr<engine::HttpTransfer> last;
  std::vector<std::unique_ptr<engine::HttpTransfer>> retired;
  {
    std::lock_guard lock(core_->mu);
    last = std::move(core_->transfer);
    retired.swap(core_->retired);
    for (auto& [path, slot] : core_->slots)
      if (slot.transfer) retired.push_back(std::move(slot.transfer));
    core_->slots.clear();
  }
  // Cancelled and waited for here, so nothing reports after the manager is gone. All are cancelled
  // before any is waited for: the transfer thread may be inside one while another is waited for.
  if (last) last->Cancel();
  for (auto& t : retired) t->Cancel();
  last.reset();
  retired.clear();
}
