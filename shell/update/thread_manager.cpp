#include "shell/update/thread_manager.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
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

  std::atomic<int> timeOut{10};
  std::atomic<bool> stopping{false};

  void Loop();
  void Dispatch(const ThreadEvent& ev);
  void OnExtractThread(const ThreadEvent& ev);
  void OnDownloadFile(const ThreadEvent& ev);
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
  }
  // Cancelled and waited for here, so nothing reports after the manager is gone. All are cancelled
  // before any is waited for: the transfer thread may be inside one while another is waited for.
  if (last) last->Cancel();
  for (auto& t : retired) t->Cancel();
  last.reset();
  retired.clear();
}
