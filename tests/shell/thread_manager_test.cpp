#include "shell/update/thread_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/player.h"
#include "engine/lua/bind/engine_lua.h"
#include "engine/lua/lua_state.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "shell/framework.h"
#include "tests/support/fake_watchdog_clock.h"
#include "tests/support/http_test_server.h"
#include "tests/support/scratch_dir.h"

namespace {

TEST(ThreadManagerText, ProgressLine) {
  struct Case {
    int64_t received;
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {2048, 1.0, "2|f.bin|0.0 Mb/s"},
      {1536, 0.5, "1.5|f.bin|0.0 Mb/s"},
      {10485760, 2.0, "10240|f.bin|5.0 Mb/s"},
  };
  for (const auto& c : cases) EXPECT_EQ(ThreadManager::ProgressText(c.received, "f.bin", c.seconds), c.text);
}

// Notifications as they arrive on the worker's threads; tests block until the one they need.
class Inbox {
 public:
  void Add(const NotiData& d) {
    std::lock_guard lock(mu_);
    std::string param;
    if (auto* s = std::any_cast<std::string>(&d.evParam)) param = *s;
    items_.emplace_back(d.evName, param);
    cv_.notify_all();
  }
  // The parameter of the nth notification named `name`, waiting for it.
  std::string Wait(const std::string& name, int nth = 1) {
    std::unique_lock lock(mu_);
    std::string out;
    cv_.wait(lock, [&] {
      int seen = 0;
      for (const auto& [n, p] : items_) {
        if (n == name && ++seen == nth) {
          out = p;
          return true;
        }
      }
      return false;
    });
    return out;
  }
  // Waits for a notification named `name` beyond the `seen` ones of that name, or for any named in
  // `ends`.
  void WaitNext(const std::string& name, int seen, const std::vector<std::string>& ends) {
    std::unique_lock lock(mu_);
    bool more = false;
    cv_.wait(lock, [&] {
      int n = 0;
      for (const auto& item : items_) {
        if (std::find(ends.begin(), ends.end(), item.first) != ends.end()) return true;
        if (item.first == name && ++n > seen) more = true;
      }
      return more;
    });
  }
  // The first of `names` to arrive, waiting for one.
  std::string First(const std::vector<std::string>& names) {
    std::unique_lock lock(mu_);
    std::string out;
    cv_.wait(lock, [&] {
      for (const auto& item : items_) {
        if (std::find(names.begin(), names.end(), item.first) != names.end()) {
          out = item.first;
          return true;
        }
      }
      return false;
    });
    return out;
  }
  int Count(const std::string& name) const {
    std::lock_guard lock(mu_);
    int n = 0;
    for (const auto& item : items_) n += item.first == name;
    return n;
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::pair<std::string, std::string>> items_;
};

// Records what the registry forwards, to check the second destination of every notification.
struct Listener : View {
  Inbox* inbox = nullptr;
  void OnMessage(const Message& m) override { inbox->Add(NotiData(m.Name, m.Body)); }
};

class ThreadManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player = std::make_unique<engine::Player>(std::make_unique<engine::VirtualClock>(0.02));
    auto* host = engine::GameObject::Create("GameManager");
    mgr = host->AddComponent<ThreadManager>();
    listener = host->AddComponent<Listener>();
    listener->inbox = &routed;
    AppFacade::Instance().RegisterMessage(listener, {"UpdateDownload", "UpdateProcess", "ThreadFailure"});
    player->RunFrame();  // the manager starts its thread
  }
  void TearDown() override {
    player.reset();  // destroys the manager: its thread and transfer end here
  }
  void Download(const std::string& url, const std::string& file) {
    ThreadEvent ev{std::string(NotiConst::UPDATE_DOWNLOAD), {url, file}};
    mgr->AddEvent(ev, [this](const NotiData& d) { got.Add(d); });
  }
  std::string Local(const std::string& name) const { return (dir / name).string(); }

  engine::ScopedLogCapture quiet;
  qv_test::ScratchDir dir{"qv_thread"};
  std::unique_ptr<engine::Player> player;
  ThreadManager* mgr = nullptr;
  Listener* listener = nullptr;
  Inbox got, routed;
  qvtest::HttpTestServer server;
};

TEST_F(ThreadManagerTest, TimeoutProperty) {
  EXPECT_EQ(mgr->Timeout(), 10);
  for (auto [set, want] : {std::pair{-5, 10}, {30, 30}, {0, 10}}) {
    mgr->SetTimeout(set);
    EXPECT_EQ(mgr->Timeout(), want) << set;
  }
}

TEST_F(ThreadManagerTest, DownloadReportsProgressAndCompletionToCallbackAndRegistry) {
  engine::ScopedLogCapture log;
  server.SetFile("/v1/a.bin", std::string(5000, 'a'));
  std::string file = Local("a.bin");
  Download(server.Url("/v1/a.bin?v=1"), file);

  EXPECT_EQ(got.Wait("UpdateDownload"), file);
  EXPECT_EQ(routed.Wait("UpdateDownload"), file);
  std::string progress = got.Wait("UpdateProcess");
  EXPECT_NE(progress.find("|" + file + "|"), std::string::npos) << progress;
  EXPECT_EQ(std::filesystem::file_size(file), 5000u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "开始下载:" + server.Url("/v1/a.bin?v=1")));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "文件下载完成:" + file));
}

TEST_F(ThreadManagerTest, HttpFailureStillReportsTheFile) {
  server.SetFault("/v1/missing.bin", qvtest::HttpFault::NotFound());
  std::string file = Local("missing.bin");
  Download(server.Url("/v1/missing.bin"), file);
  EXPECT_EQ(got.Wait("UpdateDownload"), file);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ThreadManagerTest, ConsecutiveDownloadsShareOneWaiter) {
  server.SetFile("/a", "1");
  server.SetFile("/b", "2");
  Download(server.Url("/a"), Local("a"));
  got.Wait("UpdateDownload");
  Download(server.Url("/b"), Local("b"));
  EXPECT_EQ(got.Wait("UpdateDownload", 2), Local("b"));
  auto dog = mgr->watchdog();
  ASSERT_NE(dog, nullptr);
  EXPECT_EQ(dog->WaitingThreads(), 1);
}

TEST_F(ThreadManagerTest, StallIsReportedOnceAndTheTransferCancelled) {
  engine::ScopedLogCapture log;
  // Each watchdog second passes in 2 ms of real time, so the stall is seen at once.
  auto clock = std::make_shared<qvtest::FakeWatchdogClock>(std::chrono::milliseconds(2));
  mgr->SetClock(clock);
  server.SetFile("/big", std::string(200000, 'b'));
  server.SetFault("/big", qvtest::HttpFault::StallAfter(1000));
  Download(server.Url("/big"), Local("big"));

  EXPECT_EQ(got.Wait("ThreadFailure"), "Error");
  EXPECT_EQ(routed.Wait("ThreadFailure"), "Error");
  EXPECT_EQ(mgr->watchdog(), nullptr);  // forgotten after expiry
  server.ReleaseStalls();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "计时器过期"));

  // A second job proves the worker goes on; by its completion the cancelled one has had every chance
  // to report, and must not have.
  mgr->SetClock(nullptr);
  server.SetFile("/next", "n");
  Download(server.Url("/next"), Local("next"));
  EXPECT_EQ(got.Wait("UpdateDownload"), Local("next"));
  EXPECT_EQ(got.Count("UpdateDownload"), 1);
  EXPECT_EQ(got.Count("ThreadFailure"), 1);
}

TEST_F(ThreadManagerTest, SteadyProgressKeepsTheWatchdogQuiet) {
  // Each watchdog second waits for a fresh progress report, so the transfer spans many more watchdog
  // seconds than the timeout while always having just reported.
  auto clock = std::make_shared<qvtest::FakeWatchdogClock>();
  const std::vector<std::string> ends = {"UpdateDownload", "ThreadFailure"};
  clock->onSleep = [this, ends](int64_t) { got.WaitNext("UpdateProcess", got.Count("UpdateProcess"), ends); };
  mgr->SetClock(clock);
  mgr->SetTimeout(3);
  server.SetFile("/slow", std::string(4000, 's'));
  server.SetFault("/slow", qvtest::HttpFault::DripSlowly(100, std::chrono::milliseconds(5)));
  Download(server.Url("/slow"), Local("slow"));

  const std::string first = got.First(ends);
  // The waiter must be gone before the inbox its hook reads: stopped here, since the idle time after
  // the last file would expire it in the end.
  if (std::shared_ptr<Calculagraph> dog = mgr->watchdog()) {
    mgr->StopTimer();
    dog->WaitForWaiters();
  } else {
    routed.Wait("ThreadFailure");
  }
  EXPECT_EQ(first, "UpdateDownload");
  EXPECT_GT(got.Count("UpdateProcess"), 3);
  EXPECT_EQ(std::filesystem::file_size(Local("slow")), 4000u);
}

TEST_F(ThreadManagerTest, ExtractItemsOnlyReportAndBadItemsAreLogged) {
  engine::ScopedLogCapture log;
  mgr->AddEvent(ThreadEvent{"Unknown", {}}, [this](const NotiData& d) { got.Add(d); });
  mgr->AddEvent(ThreadEvent{std::string(NotiConst::UPDATE_DOWNLOAD), {std::string("only-a-url")}},
                [this](const NotiData& d) { got.Add(d); });
  mgr->AddEvent(ThreadEvent{std::string(NotiConst::UPDATE_EXTRACT), {std::string("x"), std::string("y")}},
                [this](const NotiData& d) { got.Add(d); });
  EXPECT_EQ(got.Wait("UpdateDownload"), "");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Thread evParams: >>2"));
  EXPECT_EQ(log.texts(engine::LogLevel::Error).size(), 1u);
}

// The worker reports on its own threads; a script's callback must still only run on the main thread.
TEST_F(ThreadManagerTest, ScriptCallbackRunsOnTheMainThread) {
  engine::LuaState lua;
  RegisterAllBindings(lua);
  lua.DoString(R"(
    seen = {}
    function Queue(mgr)
      local ev = ThreadEvent.New()
      ev.Key = "UpdateExtract"
      ev.evParams = {"x", "y"}
      mgr:AddEvent(ev, function(d) seen[#seen + 1] = d.evName .. "=" .. tostring(d.evParam) end)
    end
  )");
  lua.GetFunction("Queue").Call(mgr);
  routed.Wait("UpdateDownload");  // the registry hears it after the callback did
  lua.DoString("assert(#seen == 0, 'called on the worker thread')");
  engine::MainThread::RunPending();
  lua.DoString("assert(#seen == 1 and seen[1] == 'UpdateDownload=nil', seen[1])");
  mgr->AddEvent(ThreadEvent{"Unknown", {}}, {});  // the script's handle is dropped on this thread
  EXPECT_THROW(lua.DoString("ThreadManager.AddEvent(...)"), engine::LuaError);
}

}  // namespace
