// The hot update of 1000 files of 10 KB through the game manager (the real download worker, one file in
// flight, MD5 checks, one poll per frame) against fetching the same files one after another with one
// `curl` over one kept-alive connection and hashing them with `md5sum`; and a first-start extraction of 1000 files. Prints frames, wall
// time and the ratio to the baseline measured in the same run. The frame loop runs on a virtual clock
// without pacing, so wall time is what the work itself costs.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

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

constexpr int kFiles = 1000;
constexpr size_t kSize = 10 * 1024;

std::string Name(int i) { return "ui/f" + std::to_string(i) + ".assetbundle"; }

std::string RandomBytes(std::mt19937& rng) {
  std::string s(kSize, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xff);
  return s;
}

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
};

// Boots a game manager on the prepared disk and runs frames until `notification` is routed.
Run RunClient(const std::string& notification) {
  std::mutex mu;
  bool done = false;
  int id = AppFacade::Instance().ObserveMessages([&](const Message& m) {
    if (m.Name != notification) return;
    std::lock_guard lock(mu);
    done = true;
  });
  engine::Player player(std::make_unique<engine::VirtualClock>(1.0 / 60));
  auto start = Clock::now();
  engine::GameObject::Create("GameManager");
  AppFacade::Instance().AddManager<ThreadManager>("ThreadManager");
  AppFacade::Instance().AddManager<GameManager>("GameManager");
  Run r;
  for (;;) {
    player.RunFrame();
    ++r.frames;
    std::lock_guard lock(mu);
    if (done) break;
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  AppFacade::Instance().RemoveObserver(id);
  return r;
}

double RunBaseline(const qvtest::HttpTestServer& server, const fs::path& out) {
  fs::path config = out / "curl.cfg";
  {
    std::ofstream cfg(config);
    for (int i = 0; i < kFiles; ++i)
      cfg << "url = \"" << server.Url("v2/" + Name(i)) << "\"\noutput = \""
          << (out / ("f" + std::to_string(i))).string() << "\"\n";
  }
  // One curl keeps its connection open across the files (keep-alive), as the client's transfers do.
  std::string fetch = "curl --silent --show-error --fail --config '" + config.string() + "'";
  std::string hash = "cd '" + out.string() + "' && md5sum f* > /dev/null";
  auto start = Clock::now();
  if (std::system(fetch.c_str()) != 0 || std::system(hash.c_str()) != 0) {
    std::fprintf(stderr, "baseline failed\n");
    std::exit(1);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  fs::path tmp = fs::temp_directory_path() / ("qv_bench_update_" + std::to_string(::getpid()));
  fs::remove_all(tmp);
  engine::HostSettings hs = engine::HostSettings::FromMachine();
  hs.persistentDataPath = (tmp / "persist").string();
  hs.dataPath = (tmp / "app").string();
  engine::ScopedHostSettings host(hs);
  engine::ScopedLogCapture quiet;
  fs::path pkg = tmp / "app" / "StreamingAssets", data = tmp / "persist" / "quelt_windows", srv = tmp / "server";

  std::mt19937 rng(7);
  std::string list, luaList;
  for (int i = 0; i < kFiles; ++i) {
    std::string bytes = RandomBytes(rng);
    Write(srv / "v2" / Name(i), bytes);
    list += Name(i) + "|" + Util::md5(bytes) + "|" + std::to_string(kSize) + "|" + Name(i) + "\n";
    std::string lua = "lua/m" + std::to_string(i) + ".bytes";
    Write(pkg / lua, bytes);
    luaList += lua + "|" + Util::md5(bytes) + "|" + std::to_string(kSize) + "|" + lua + "\n";
  }
  Write(srv / "v2" / "files.txt", list);
  Write(srv / "version.txt", "2|v2");
  Write(pkg / "files.txt", luaList);
  Write(pkg / "version.txt", "1|1000");
  Write(pkg / "buildversion.txt", "bench");
  qvtest::HttpTestServer server;
  server.ServeFolder(srv.string());
  QvUtil::SetDefaultUpdateUrl(server.base());

  // First start: nothing in the data root; 1000 "lua/" files are extracted, one per frame.
  Run extract = RunClient("ExtractFinish");
  std::printf("extraction of %d files: %d frames, %.3f s (%.1f files/s)\n", kFiles, extract.frames, extract.seconds,
              kFiles / extract.seconds);

  // The data root is now complete at version 1; the server offers version 2 with 1000 new files.
  Run update = RunClient("UpdateFinish");
  fs::create_directories(tmp / "curl");
  double baseline = RunBaseline(server, tmp / "curl");
  std::printf("hot update of %d files of %zu KB: %d frames, %.3f s\n", kFiles, kSize / 1024, update.frames,
              update.seconds);
  std::printf("curl (keep-alive) + md5sum, one after another: %.3f s\n", baseline);
  std::printf("ratio (game manager / baseline): %.2f\n", update.seconds / baseline);
  engine::CrashReporter::SetExceptionHandler(false);
  fs::remove_all(tmp);
  return 0;
}
