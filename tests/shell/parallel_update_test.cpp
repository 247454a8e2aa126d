// The hot update with eight transfers in flight: the fault cases end as they do one file at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <any>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "shell/base/app_const.h"
#include "shell/base/app_facade.h"
#include "shell/update/game_manager.h"
#include "shell/update/hot_update.h"
#include "tests/shell/hot_update_fixture.h"
#include "tests/support/fake_watchdog_clock.h"
#include "tests/support/http_test_server.h"

namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using qv_hot_update_test::Noti;
using qv_hot_update_test::Res;

// Reruns the hot update's fault cases with eight transfers at a time. Since finish order varies,
// worker notifications are collected under a lock and compared as sorted lists.
class ParallelUpdate : public qv_hot_update_test::HotUpdateTest {
 protected:
  void SetUp() override {
    HotUpdateTest::SetUp();
    // Up to 8 watchdogs sleep on this one virtual clock and each sleep advances it for all of them, so
    // each pauses 8 times as long as the one-at-a-time tests' 5 ms to give a transfer the same real time.
    watchdogClock = std::make_shared<qvtest::FakeWatchdogClock>(std::chrono::milliseconds(40));
    // Set after the base SetUp and before a test starts its client.
    AppConst::UpdateParallel = 8;
    ExtractedDataRoot();
    // The worker's notifications come on the transfer and watchdog threads.
    workerObserver = AppFacade::Instance().ObserveMessages([this](const Message& m) {
      if (m.Name != "UpdateDownload" && m.Name != "ThreadFailure") return;
      std::string body;
      if (auto* s = std::any_cast<std::string>(&m.Body)) body = *s;
      // Several transfer threads may get here at once. The body is read before the lock is taken,
      // so it is held just for the push.
      std::lock_guard lock(workerMu);
      worker.push_back({m.Name, body});
    });
  }
  void TearDown() override {
    // The observer captures this fixture, while the facade outlives it, so it is taken out before
    // the base class tears the client down.
    AppFacade::Instance().RemoveObserver(workerObserver);
    HotUpdateTest::TearDown();
  }
  // Returns a copy made under the lock, so a test can go through it while transfers still report.
  std::vector<Noti> FromWorker(const std::string& name) const {
    std::lock_guard lock(workerMu);
    std::vector<Noti> out;
    for (const Noti& n : worker)
      if (n.name == name) out.push_back(n);
    return out;
  }
  // Every file gets its own size and letter: the first is 100 times a, the second 101 times b.
  // With this a file stored under another's name, or a size counted twice, shows up.
  static std::vector<Res> Files(int n) {
    std::vector<Res> files;
    for (int i = 0; i < n; ++i) files.push_back({"ui/f" + std::to_string(i) + ".assetbundle", std::string(100 + i, 'a' + i % 26)});
    return files;
  }
  // Sorted like LocalPaths below, so the two compare equal whatever the finish order. Duplicates
  // are kept, and a file reported twice makes the lists differ.
  std::vector<std::string> Downloaded() const {
    std::vector<std::string> out;
    for (const Noti& n : FromWorker("UpdateDownload")) out.push_back(n.body);
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> LocalPaths(const std::vector<Res>& files) const {
    std::vector<std::string> out;
    for (const Res& r : files) out.push_back((DataRoot() / r.path).string());
    std::sort(out.begin(), out.end());
    return out;
  }

  int workerObserver = 0;
  // Mutable so that the const readers can lock it.
  mutable std::mutex workerMu;
  std::vector<Noti> worker;
};

TEST_F(ParallelUpdate, EveryFileArrivesCheckedAndTheControlFilesComeLast) {
  std::vector<Res> files = Files(20);
  Serve("2|v2", "v2", files);
  Boot();
  ASSERT_TRUE(RunToEnd());
  int64_t total = 0;
  for (const Res& r : files) total += static_cast<int64_t>(r.content.size());
  // For 20 files the total is 20 * 100 + (0 + 1 + ... + 19) = 2190 bytes, so the start message
  // reads 20|2190.
  EXPECT_EQ(UpdateSeen(), (std::vector<Noti>{{"UpdateCheck", ""},
                                             {"UpdateStart", "20|" + std::to_string(total)},
                                             {"UpdateFinish", ""}}));
  EXPECT_EQ(Downloaded(), LocalPaths(files));  // one each, in whatever order they finished
  EXPECT_EQ(gm->update()->downloadFileNums, 20);
  EXPECT_EQ(gm->update()->downloadFileSize, total);
  // One request per file shows that parallel transfers did not fetch a file twice, which equal
  // contents alone would not reveal.
  for (const Res& r : files) {
    EXPECT_EQ(Read(DataRoot() / r.path), r.content);
    EXPECT_EQ(server.CountRequests("/v2/" + r.path), 1);
  }
  EXPECT_EQ(Read(DataRoot() / "version.txt"), "2|v2");
}

// Both faults end alike: one request, one MD5 error and one failure message. A retry is kept for
// stalls, as the tests below show.
TEST_F(ParallelUpdate, WrongBytesOrAMissingFileFailOnceWithoutRetry) {
  for (qvtest::HttpFault fault : {qvtest::HttpFault::Wrong(), qvtest::HttpFault::NotFound()}) {
    engine::ScopedLogCapture log;
    // The last case's transfers still in flight write into the data root: that client ends first (its
    // manager cancels and waits for them), as a process would before the next start.
    if (hostObject) {
      // Destroying the object is immediate; the frame after it lets the player finish before the
      // data root is deleted and built anew.
      engine::DestroyImmediate(hostObject.get());
      player->RunFrame();
    }
    fs::remove_all(DataRoot());
    ExtractedDataRoot();
    std::vector<Res> files = Files(12);
    Serve("2|v2", "v2", files);
    server.SetFault("/v2/" + files[3].path, fault);
    // The server counts over its whole life, so the second round starts from zero to expect one
    // request again.
    server.ClearRequests();
    StartClient();
    ASSERT_TRUE(RunToEnd());
    // Let the transfers still in flight end: they must not turn the failure into anything else.
    for (int i = 0; i < 50; ++i) player->RunFrame();
    EXPECT_EQ(Named("UpdateFailure"), (std::vector<Noti>{{"UpdateFailure", "Error"}}));
    EXPECT_FALSE(Saw("UpdateFinish"));
    EXPECT_EQ(server.CountRequests("/v2/" + files[3].path), 1);
    EXPECT_EQ(log.Count("MD5错误，下载失败。"), 1);
    // The old version and list stay in place after a failure, so the next start still sees an
    // update to do. Writing either before all files had arrived would hide the missing one.
    EXPECT_EQ(Read(DataRoot() / "version.txt"), "1|1000");
    EXPECT_EQ(Read(DataRoot() / "files.txt"), qv_hot_update_test::ListOf(packageFiles));
    server.ClearFault("/v2/" + files[3].path);
  }
}

TEST_F(ParallelUpdate, AStalledFileIsRetriedAloneWhileTheOthersFinish) {
  engine::ScopedLogCapture log;
  std::vector<Res> files = Files(6);
  Serve("2|v2", "v2", files);
  // The fault applies to one request, so the first attempt stalls and the second is served: two
  // requests for this file, one for its neighbour.
  server.SetFault("/v2/" + files[2].path, qvtest::HttpFault::StallAfter(0).Times(1));
  Boot();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Named("UpdateFinish"), (std::vector<Noti>{{"UpdateFinish", ""}}));
  EXPECT_EQ(server.CountRequests("/v2/" + files[2].path), 2);
  EXPECT_EQ(server.CountRequests("/v2/" + files[0].path), 1);
  EXPECT_EQ(log.Count("下载失败，重新下载"), 1);
  // The stalled attempt is reported by the worker but does not reach the player as an
  // UpdateFailure; the update goes on to its finish.
  EXPECT_EQ(FromWorker("ThreadFailure"), (std::vector<Noti>{{"ThreadFailure", "Error"}}));
  EXPECT_EQ(Downloaded(), LocalPaths(files));
  for (const Res& r : files) EXPECT_EQ(Read(DataRoot() / r.path), r.content);
  server.ReleaseStalls();
}

TEST_F(ParallelUpdate, FourStallsOfOneFileTimeOutAndTheRetryButtonStillWorks) {
  engine::ScopedLogCapture log;
  std::vector<Res> files = Files(4);
  Serve("2|v2", "v2", files);
  // Without a Times limit the stall repeats for each attempt: the first try and three retries make
  // the 4 requests expected below.
  server.SetFault("/v2/" + files[1].path, qvtest::HttpFault::StallAfter(0));
  Boot();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Named("UpdateFailure"), (std::vector<Noti>{{"UpdateFailure", "Timed out"}}));
  EXPECT_EQ(server.CountRequests("/v2/" + files[1].path), 4);
  EXPECT_EQ(log.Count("下载超过3次，更新失败。"), 1);
  EXPECT_EQ(Read(DataRoot() / "version.txt"), "1|1000");
  server.ReleaseStalls();

  // The fault must be gone before ResetUpdate, or the new attempts would stall as well. Clearing
  // what was seen keeps the first round's failure out of the second round's checks.
  server.ClearFault("/v2/" + files[1].path);
  ClearSeen();
  gm->ResetUpdate();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Named("UpdateFinish"), (std::vector<Noti>{{"UpdateFinish", ""}}));
  // Request counts run on over both rounds: 4 stalled attempts plus the one that succeeds.
  EXPECT_EQ(server.CountRequests("/v2/" + files[1].path), 5);
  EXPECT_EQ(server.CountRequests("/v2/" + files[0].path), 1);  // already current: not fetched again
  EXPECT_EQ(Read(DataRoot() / "version.txt"), "2|v2");
}

TEST_F(ParallelUpdate, InterruptedUpdateResumesWithWhatIsMissing) {
  std::vector<Res> files = Files(10);
  Serve("2|v2", "v2", files);
  // Wrong bytes for one request fail the first run at once; the server is healthy again by the
  // time of the restart.
  server.SetFault("/v2/" + files[4].path, qvtest::HttpFault::Wrong().Times(1));
  Boot();
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(Named("UpdateFailure"), (std::vector<Noti>{{"UpdateFailure", "Error"}}));

  Restart();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Named("UpdateFinish"), (std::vector<Noti>{{"UpdateFinish", ""}}));
  // One failed and one good request for the faulty file. The others are not counted, because how
  // many had arrived when the first run ended depends on timing; their contents are compared
  // instead.
  EXPECT_EQ(server.CountRequests("/v2/" + files[4].path), 2);
  for (const Res& r : files) EXPECT_EQ(Read(DataRoot() / r.path), r.content);
  EXPECT_EQ(Read(DataRoot() / "version.txt"), "2|v2");
}

}  // namespace
