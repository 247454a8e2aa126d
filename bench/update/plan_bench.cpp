// The update decision on long server lists (10,000 to 1,000,000 lines, a third already current by the
// local list): frames and wall time until the size question (most frames spin while the list is
// fetched), the longest frame, which must stay short however long the list, and the ratio to reading
// the same list text once (ParseResourceList) in the same run. The frame loop runs on a virtual clock
// without pacing, so wall time is what the work itself costs.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "assets/control_files.h"
#include "data/qv_util.h"
#include "data/util.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/extras/crash_reporter.h"
#include "engine/io/file_util.h"
#include "engine/platform/host_settings.h"
#include "shell/base/app_facade.h"
#include "shell/update/game_manager.h"
#include "shell/update/thread_manager.h"
#include "tests/support/http_test_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  if (!engine::WriteAtomic(p, text)) {
    std::fprintf(stderr, "cannot write %s\n", p.c_str());
    std::exit(1);
  }
}

struct Run {
  int frames = 0;
  double seconds = 0;
  double longestFrame = 0;
};

// Boots a game manager on a complete data root and runs frames until the size question.
Run RunDecision() {
  std::mutex mu;
  bool asked = false;
  int id = AppFacade::Instance().ObserveMessages([&](const Message& m) {
    std::lock_guard lock(mu);
    asked = asked || m.Name == "UpdateAsk" || m.Name == "UpdateFailure";
  });
  engine::Player player(std::make_unique<engine::VirtualClock>(1.0 / 60));
  auto start = Clock::now();
  auto* go = engine::GameObject::Create("GameManager");
  AppFacade::Instance().AddManager<ThreadManager>("ThreadManager");
  AppFacade::Instance().AddManager<GameManager>("GameManager");
  Run r;
  for (;;) {
    auto frame = Clock::now();
    player.RunFrame();
    r.longestFrame = std::max(r.longestFrame, Since(frame));
    ++r.frames;
    std::lock_guard lock(mu);
    if (asked) break;
  }
  r.seconds = Since(start);
  AppFacade::Instance().RemoveObserver(id);
  engine::DestroyImmediate(go);
  player.RunFrame();
  return r;
}

}  // namespace

int main() {
  fs::path tmp = fs::temp_directory_path() / ("qv_bench_plan_" + std::to_string(::getpid()));
  fs::remove_all(tmp);
  engine::HostSettings hs = engine::HostSettings::FromMachine();
  hs.persistentDataPath = (tmp / "persist").string();
  hs.dataPath = (tmp / "app").string();
  engine::ScopedHostSettings host(hs);
  engine::ScopedLogCapture quiet;
  fs::path data = tmp / "persist" / "quelt_windows";
  qvtest::HttpTestServer server;
  QvUtil::SetDefaultUpdateUrl(server.base());
  const std::string build = "bench";
  Write(tmp / "app" / "StreamingAssets" / "buildversion.txt", build);

  for (int lines : {10'000, 100'000, 1'000'000}) {
    std::string remote, local;
    for (int i = 0; i < lines; ++i) {
      std::string path = "ui/d" + std::to_string(i % 64) + "/f" + std::to_string(i) + ".assetbundle";
      std::string line = path + "|" + Util::md5(std::to_string(i)) + "|1000|" + path + "\n";
      remote += line;
      if (i % 3 == 0) local += line;
    }
    fs::remove_all(data);
    Write(data / ".qvdataroot", "");
    Write(data / "lua" / "main.bytes", "");
    Write(data / "files.txt", local);
    Write(data / "version.txt", "1|1000");
    Write(data / "buildversion.txt", build);
    server.SetFile("/version.txt", "2|v2");
    server.SetFile("/v2/files.txt", remote);

    auto start = Clock::now();
    size_t parsed = ParseResourceList(remote).size();
    double baseline = Since(start);
    Run r = RunDecision();
    std::printf(
        "%7d lines: %d frames, %.3f s, longest frame %.1f ms; reading the list once (%zu entries) %.3f s; "
        "ratio %.1f\n",
        lines, r.frames, r.seconds, r.longestFrame * 1000, parsed, baseline, r.seconds / baseline);
  }
  engine::CrashReporter::SetExceptionHandler(false);
  fs::remove_all(tmp);
  return 0;
}
