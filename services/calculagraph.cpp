/*
 * Runs a timeout on detached threads that share one reference-counted state with the watchdog
 * object. Start stamps the time and launches a waiter, which polls the clock until the timeout or
 * a stop and then calls the current callback list. The timing fields are atomics, the list is
 * swapped as a whole, and two separate mutexes guard the owner pointer and the waiter count.
 * Destroying the watchdog clears the owner pointer, while running waiters keep the state alive.
 */
#include "services/calculagraph.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class SystemClock final : public WatchdogClock {
 public:
  std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }
  void Sleep(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d); }
};

struct Caller {
  Calculagraph::CallerId id;
  Calculagraph::TimeoutCaller fn;
};

// One published version of the callback list. Versions are immutable and kept (chained through
// `older`) until the watchdog's state goes, so a waiter may read any version it loaded without a lock.
struct CallerList {
  std::vector<Caller> items;
  const CallerList* older = nullptr;
};

// The time is kept as an integer so that it fits in a lock-free style atomic field shared with the
// waiters.
int64_t ToNs(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

}  // namespace

std::shared_ptr<WatchdogClock> WatchdogClock::System() { return std::make_shared<SystemClock>(); }

struct Calculagraph::Shared {
  std::shared_ptr<WatchdogClock> clock;
  std::any userdata;  // immutable after construction
  std::atomic<int64_t> startNs{0};
  std::atomic<int64_t> timeoutSeconds{10};
  std::atomic<bool> hasStarted{false};
  std::atomic<const CallerList*> callers{new CallerList};
  std::atomic<CallerId> nextId{1};

  // Guards `owner` so OnTimeOver never runs on a destroyed watchdog.
  std::mutex ownerMu;
  // Cleared by the destructor; the built-in first callback checks it under ownerMu before using
  // it.
  Calculagraph* owner = nullptr;

  mutable std::mutex waitMu;
  mutable std::condition_variable waitCv;
  int waiters = 0;

  // Compares completed seconds: with a timeout of 10, 9.999 s counts as 9 and is not over, while
  // 10.0 s is. A clock set back behind the start gives -1, which never reaches a timeout, as
  // SetTimeout accepts only positive values.
  bool TimedOut() const {
    int64_t elapsedNs = ToNs(clock->Now()) - startNs.load();
    int64_t whole = elapsedNs >= 0 ? elapsedNs / 1'000'000'000 : -1;
    return whole >= timeoutSeconds.load();
  }

  // Runs when the last holder, watchdog or waiter, lets go, so no thread can still be reading a
  // version.
  ~Shared() {
    for (const CallerList* l = callers.load(); l != nullptr;) {
      const CallerList* older = l->older;
      delete l;
      l = older;
    }
  }

  // Copy, edit, publish by compare-and-swap; retried when another thread published in between.
  template <class Edit>
  void EditCallers(Edit edit) {
    // A failed exchange below reloads current, so the next round copies the newest list and no
    // other thread's edit is lost. The edit may therefore run several times and must depend only
    // on the list it is given.
    const CallerList* current = callers.load(std::memory_order_acquire);
    for (;;) {
      auto* next = new CallerList{current->items, current};
      edit(next->items);
      if (callers.compare_exchange_weak(current, next, std::memory_order_acq_rel, std::memory_order_acquire)) return;
      // This version was never published, so no reader can hold it and it can be deleted at once.
      delete next;
    }
  }

  // Takes the shared pointer by value, which keeps the state alive after the watchdog is
  // destroyed.
  static void Wait(std::shared_ptr<Shared> self) {
    while (self->hasStarted.load() && !self->TimedOut()) self->clock->Sleep(std::chrono::milliseconds(1000));
    // Loaded after the wait, so callbacks added or removed meanwhile are respected. An edit made
    // once the calls have begun does not affect this round.
    const CallerList* list = self->callers.load(std::memory_order_acquire);
    try {
      for (const auto& c : list->items) c.fn(self->userdata);
    } catch (...) {
      // The exception leaves the loop, so the callbacks after the throwing one are skipped for
      // this waiter.
      self->hasStarted = false;
    }
    std::lock_guard lock(self->waitMu);
    if (--self->waiters == 0) self->waitCv.notify_all();
  }
};

Calculagraph::Calculagraph(std::any userdata, std::shared_ptr<WatchdogClock> clock)
    : shared_(std::make_shared<Shared>()) {
  shared_->clock = clock ? std::move(clock) : WatchdogClock::System();
  shared_->userdata = std::move(userdata);
  shared_->owner = this;
  // A raw pointer, because a shared pointer stored in the state's own callback list would keep the
  // state alive forever.
  Shared* s = shared_.get();  // waiters keep it alive while they call back
  AddTimeOver([s](const std::any& data) {
    std::lock_guard lock(s->ownerMu);
    if (s->owner != nullptr) s->owner->OnTimeOver(data);
  });
}

Calculagraph::~Calculagraph() {
  // Blocks while a waiter is inside OnTimeOver, so an override must not destroy its own watchdog:
  // that thread already holds the mutex.
  std::lock_guard lock(shared_->ownerMu);
  shared_->owner = nullptr;
}

Calculagraph::CallerId Calculagraph::AddTimeOver(TimeoutCaller caller) {
  CallerId id = shared_->nextId.fetch_add(1);
  shared_->EditCallers([&](std::vector<Caller>& l) { l.push_back(Caller{id, caller}); });
  return id;
}

void Calculagraph::RemoveTimeOver(CallerId id) {
  shared_->EditCallers([&](std::vector<Caller>& l) { std::erase_if(l, [&](const Caller& c) { return c.id == id; }); });
}

int Calculagraph::Timeout() const { return static_cast<int>(shared_->timeoutSeconds.load()); }

void Calculagraph::SetTimeout(int seconds) {
  if (seconds > 0) shared_->timeoutSeconds = seconds;
}

bool Calculagraph::HasStarted() const { return shared_->hasStarted.load(); }

void Calculagraph::Start() {
  // The start time is renewed before the flag is set, so a waiter does not measure from an older
  // start.
  Reset();
  shared_->hasStarted = true;
  {
    std::lock_guard lock(shared_->waitMu);
    // Counted before the thread exists, so WaitForWaiters called right after Start cannot see zero
    // too early.
    ++shared_->waiters;
  }
  std::thread(&Shared::Wait, shared_).detach();
}

void Calculagraph::Reset() { shared_->startNs = ToNs(shared_->clock->Now()); }

// Only lowers the flag. A Start before the old waiter's next check raises it again, and both
// waiters go on.
void Calculagraph::Stop() { shared_->hasStarted = false; }

bool Calculagraph::checkTimeout() const { return shared_->TimedOut(); }

int Calculagraph::WaitingThreads() const {
  std::lock_guard lock(shared_->waitMu);
  return shared_->waiters;
}

void Calculagraph::WaitForWaiters() const {
  std::unique_lock lock(shared_->waitMu);
  shared_->waitCv.wait(lock, [&] { return shared_->waiters == 0; });
}

void Calculagraph::OnTimeOver(const std::any& userdata) {
  (void)userdata;
  shared_->hasStarted = false;
}
