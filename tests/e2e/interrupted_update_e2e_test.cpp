// A client killed (SIGKILL) in the middle of a slow download, then started again against a fast
// server: the second start finishes the update and every file ends up correct, with one transfer at a
// time and with eight in flight.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <thread>

#include "tests/e2e/support/e2e_fixture.h"
#include "tests/e2e/support/nginx_server.h"

namespace e2e {
namespace {

using qvpack_test::ReadFile;

constexpr size_t kBlobBytes = 1 << 20;

// True once the event log shows the blob's transfer under way: its download announced, then a
// progress report from the worker.
bool BlobTransferRunning(const fs::path& eventLog) {
  bool announced = false;
  const EventLog log = EventLog::Read(eventLog);
  for (const auto& e : log.events()) {
    const std::string kind = e.value("kind", "");
    if (kind == "log" && e.value("text", "").find("blob.assetbundle") != std::string::npos) announced = true;
    if (announced && kind == "notify" && e.value("name", "") == "UpdateProcess") return true;
  }
  return false;
}

std::map<std::string, std::string> Md5sByPath(const std::string& filesTxt) {
  std::map<std::string, std::string> out;
  for (const auto& f : ParseFilesTxt(filesTxt)) out[f.path] = f.md5;
  return out;
}

class InterruptedUpdateTest : public E2eTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    if (!HaveClient()) QV_SKIP_OR_FAIL(qv_test::kMissingClient);
    if (!NginxServer::Binary()) QV_SKIP_OR_FAIL(qv_test::kMissingNginx);
    v1_ = BuildGame("v1", {1, "1000", "b1", "v1", 0});
    v2_ = BuildGame("v2", {2, "1001", "b1", "v2", kBlobBytes});
    ASSERT_FALSE(HasFailure());
    app_ = PackageDesktop(v1_, "app");
    www_ = PublishUpdate(v2_, "www");
    ASSERT_FALSE(HasFailure());
  }

  NginxOptions Server(const std::string& prefix, bool slow) const {
    NginxOptions o;
    o.root = www_;
    o.prefix = scratch_ / prefix;
    if (slow) {
      o.slowPathRegex = "blob\\.assetbundle$";
      o.slowAfterBytes = 64 * 1024;
      o.slowBytesPerSecond = 32 * 1024;
    }
    return o;
  }

  std::vector<std::string> Args(const std::string& url, const std::string& log) const {
    std::vector<std::string> args = ClientArgs(app_, scratch_ / "persistent", url, scratch_ / log);
    args.insert(args.end(), {"--update-parallel", std::to_string(GetParam())});
    return args;
  }

  // Starts the client and kills it once the blob is partly transferred.
  void RunAndKillDuringBlob(const std::string& url) {
    std::vector<std::string> args = Args(url, "killed.jsonl");
    args.insert(args.end(), {"--virtual-clock", "--max-seconds", "60"});
    ChildProcess client(ClientBinary(), args, scratch_ / "killed.out", scratch_ / "killed.err", scratch_.path());
    ASSERT_TRUE(client.started());
    bool running = false;
    for (int i = 0; i < 3000 && !running && !client.Poll(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      running = BlobTransferRunning(scratch_ / "killed.jsonl");
    }
    ASSERT_TRUE(running) << "the blob download never started\n"
                         << EventLog::Read(scratch_ / "killed.jsonl").Summary() << client.Errors();
    client.Signal(SIGKILL);
    EXPECT_EQ(client.Wait(10), 128 + SIGKILL);
  }

  fs::path v1_, v2_, app_, www_;
};

TEST_P(InterruptedUpdateTest, RestartAfterKillCompletesTheUpdate) {
  const fs::path data = scratch_ / "persistent/quelt_windows";
  const auto oldMd5 = Md5sByPath(ReadFile(v1_ / "files.txt"));
  {
    NginxServer slow(Server("nginx-slow", true));
    ASSERT_TRUE(slow.running()) << slow.error();
    ASSERT_NO_FATAL_FAILURE(RunAndKillDuringBlob(slow.url()));
  }

  // The interrupted run changed no control file and left no partial file at a target path.
  EXPECT_EQ(ReadFile(data / "version.txt"), "1|1000");
  EXPECT_EQ(ReadFile(data / "files.txt"), ReadFile(v1_ / "files.txt"));
  std::vector<std::string> stillMissing;
  long long missingBytes = 0;
  for (const auto& f : ParseFilesTxt(ReadFile(v2_ / "files.txt"))) {
    if (oldMd5.count(f.path) && oldMd5.at(f.path) == f.md5) continue;
    if (fs::exists(data / f.path)) {
      const std::string md5 = Md5Hex(ReadFile(data / f.path));
      EXPECT_TRUE(md5 == f.md5 || (oldMd5.count(f.path) && md5 == oldMd5.at(f.path)))
          << f.path << " holds neither the old nor the new content";
      if (md5 == f.md5) continue;
    }
    stillMissing.push_back(f.path);
    missingBytes += f.size;
  }
  ASSERT_THAT(stillMissing, ::testing::Contains("blob.assetbundle")) << "the kill came too late to test anything";

  NginxServer fast(Server("nginx-fast", false));
  ASSERT_TRUE(fast.running()) << fast.error();
  ClientRun run = RunClient(Args(fast.url(), "restart.jsonl"), "restart");
  const std::string trace = run.events.Summary() + run.err;
  EXPECT_EQ(run.code, 0) << trace;
  EXPECT_TRUE(run.events.Bodies("ExtractStart").empty()) << trace;
  // Only what the killed run had not finished is fetched again.
  EXPECT_THAT(run.events.Bodies("UpdateStart"),
              ::testing::ElementsAre(std::to_string(stillMissing.size()) + "|" + std::to_string(missingBytes)))
      << trace;
  EXPECT_TRUE(run.events.Notified("UpdateFinish", "")) << trace;
  EXPECT_TRUE(run.events.Logged("Game.OnInitOK v2")) << trace;
  EXPECT_EQ(ReadFile(data / "version.txt"), "2|1001");
  EXPECT_EQ(ReadFile(data / "files.txt"), ReadFile(www_ / "1001/files.txt"));
  ExpectUpToDate(data, app_ / "StreamingAssets", www_ / "1001",
                 ChangedPaths(ReadFile(v1_ / "files.txt"), ReadFile(v2_ / "files.txt")));
}

INSTANTIATE_TEST_SUITE_P(Transfers, InterruptedUpdateTest, ::testing::Values(1, 8));

}  // namespace
}  // namespace e2e
