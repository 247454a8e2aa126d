// The whole update through the game manager on a virtual-clock player, against an in-process HTTP
// server: a package root and a data root in a scratch folder, recorders for the notifications sent on
// the main thread, the analytics and the progress bar. Downloads run on real threads, so RunUntil spins
// frames until they report.
#pragma once
#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/qv_util.h"
#include "data/util.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/extras/crash_reporter.h"
#include "engine/io/file_util.h"
#include "engine/io/prefs.h"
#include "engine/platform/host_settings.h"
#include "shell/base/app_const.h"
#include "shell/base/app_facade.h"
#include "shell/update/game_manager.h"
#include "shell/update/hot_update.h"
#include "shell/update/thread_manager.h"
#include "tests/support/http_test_server.h"
#include "tests/support/scratch_dir.h"

namespace qv_hot_update_test {

namespace fs = std::filesystem;

inline std::string Md5(const std::string& s) { return Util::md5(s); }

// One file of a list: its content, and what the list claims.
struct Res {
  std::string path;
  std::string content;
  int64_t claimedSize = -1;  // -1: the real size
  std::string Line() const {
    return path + "|" + Md5(content) + "|" + std::to_string(claimedSize < 0 ? (int64_t)content.size() : claimedSize) +
           "|" + path;
  }
};

inline std::string ListOf(const std::vector<Res>& files, const char* eol = "\n") {
  std::string out;
  for (const Res& r : files) out += r.Line() + eol;
  return out;
}

// The notifications the update sent on the main thread, with their bodies as text.
struct Noti {
  std::string name;
  std::string body;
  bool operator==(const Noti&) const = default;
};

class HotUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::HostSettings hs = engine::HostSettings::FromMachine();
    hs.platform = engine::PlatformKind::windows;
    hs.isEditor = false;
    hs.persistentDataPath = (tmp / "persist").string();
    hs.dataPath = (tmp / "app").string();
    host = std::make_unique<engine::ScopedHostSettings>(hs);
    player = std::make_unique<engine::Player>(std::make_unique<engine::VirtualClock>(1.0 / 60));
    AppConst::ResetSettings();
    QvUtil::ResetState();
    savedUrl = QvUtil::DefaultUpdateUrl();
    QvUtil::SetDefaultUpdateUrl(server.base());
    engine::PlayerPrefs::DeleteAll();
    GameManager::ResetHooks();
    GameManager::initialize = false;
    auto& h = GameManager::Hooks();
    h.initSdk = [] {};
    h.analyze = [this](const std::string& action, const std::string& p) {
      if (action == "shushu") analytics.push_back(p);
    };
    h.hideProgress = [this](bool show) { progressShown.push_back(show); };
    h.assetInitialize = [this](std::function<void()> done) -> engine::Task {
      ++assetInits;
      done();
      co_return;
    };
    h.luaInitStart = [this] { scriptsStarted = true; };
    observer = AppFacade::Instance().ObserveMessages([this](const Message& m) {
      if (!engine::MainThread::IsMainThread()) return;
      std::string body;
      if (auto* s = std::any_cast<std::string>(&m.Body)) body = *s;
      if (auto* f = std::any_cast<float>(&m.Body)) body = "float:" + std::to_string(*f);
      std::lock_guard lock(mu);
      seen.push_back({m.Name, body});
    });
    Package({{"lua/main.bytes", "print(1)"}, {"net/proto.bytes", "pb"}, {"ui/panel.assetbundle", "bundle"}}, "1|1000",
            "build-1");
  }

  void TearDown() override {
    AppFacade::Instance().RemoveObserver(observer);
    player.reset();
    engine::CrashReporter::SetExceptionHandler(false);
    GameManager::ResetHooks();
    AppConst::ResetSettings();
    QvUtil::ResetState();
    QvUtil::SetDefaultUpdateUrl(savedUrl);
    host.reset();
  }

  fs::path PackageRoot() const { return tmp / "app" / "StreamingAssets"; }
  fs::path DataRoot() const { return tmp / "persist" / "quelt_windows"; }

  static void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(engine::WriteAtomic(p, text).ok()) << p;
  }
  static std::string Read(const fs::path& p) { return engine::ReadAllText(p).value_or("<missing>"); }
  // Every file below `dir` with its content: what "nothing changed on disk" compares.
  static std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = Read(e.path());
    return out;
  }

  void Package(const std::vector<Res>& files, const std::string& version, const std::string& build) {
    packageFiles = files;
    for (const Res& r : files) Write(PackageRoot() / r.path, r.content);
    Write(PackageRoot() / "files.txt", ListOf(files));
    Write(PackageRoot() / "version.txt", version);
    Write(PackageRoot() / "buildversion.txt", build);
  }

  // A data root as a finished extraction leaves it.
  void ExtractedDataRoot(const std::string& version = "1|1000", const std::string& build = "build-1") {
    Write(DataRoot() / std::string(HotUpdate::kDataRootMarker), "");
    for (const Res& r : packageFiles)
      if (r.path.find("lua/") != std::string::npos || r.path.find("net/") != std::string::npos)
        Write(DataRoot() / r.path, r.content);
    Write(DataRoot() / "files.txt", ListOf(packageFiles));
    Write(DataRoot() / "version.txt", version);
    Write(DataRoot() / "buildversion.txt", build);
  }

  void Serve(const std::string& version, const std::string& gameVersion, const std::vector<Res>& files,
             const char* eol = "\n") {
    server.SetFile("/version.txt", version);
    server.SetFile("/" + gameVersion + "/files.txt", ListOf(files, eol));
    for (const Res& r : files) server.SetFile("/" + gameVersion + "/" + r.path, r.content);
  }

  void Boot() {
    auto* go = engine::GameObject::Create("GameManager");
    threads = AppFacade::Instance().AddManager<ThreadManager>("ThreadManager");
    if (watchdogClock) threads->SetClock(watchdogClock);
    gm = AppFacade::Instance().AddManager<GameManager>("GameManager");
    hostObject = go;
  }
  // The previous client goes away as a process would, and a new one starts on the same disk.
  void Restart() {
    engine::DestroyImmediate(hostObject.get());
    player->RunFrame();
    ClearSeen();
    Boot();
  }
  // A table's first case boots the client, every later one restarts it on the disk the last one left.
  void StartClient() {
    if (gm) {
      Restart();
    } else {
      Boot();
    }
  }

  bool Saw(const std::string& name) const {
    std::lock_guard lock(mu);
    for (const Noti& n : seen)
      if (n.name == name) return true;
    return false;
  }
  std::vector<Noti> Named(const std::string& name) const {
    std::lock_guard lock(mu);
    std::vector<Noti> out;
    for (const Noti& n : seen)
      if (n.name == name) out.push_back(n);
    return out;
  }
  // Update notifications, without the extraction's and the worker's.
  std::vector<Noti> UpdateSeen() const {
    std::lock_guard lock(mu);
    std::vector<Noti> out;
    for (const Noti& n : seen)
      if (n.name.rfind("Update", 0) == 0 && n.name != "UpdateProcess" && n.name != "UpdateDownload") out.push_back(n);
    return out;
  }
  void ClearSeen() {
    std::lock_guard lock(mu);
    seen.clear();
  }
  // The stage is over: a final notification, or the question.
  bool Settled() const { return Saw("UpdateFinish") || Saw("UpdateFailure") || Saw("UpdateAsk"); }

  // Frames until `done`; downloads run on real threads, so frames are spun until they report.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 3'000'000) {
    for (int i = 0; i < maxFrames; ++i) {
      player->RunFrame();
      if (done()) return true;
      std::this_thread::yield();
    }
    return false;
  }
  bool RunToEnd() {
    return RunUntil([this] { return Settled(); });
  }

  qv_test::ScratchDir tmp{"qv_hot_update"};
  std::unique_ptr<engine::ScopedHostSettings> host;
  std::unique_ptr<engine::Player> player;
  qvtest::HttpTestServer server;
  std::shared_ptr<WatchdogClock> watchdogClock;
  std::vector<Res> packageFiles;
  engine::Ref<engine::GameObject> hostObject;
  ThreadManager* threads = nullptr;
  GameManager* gm = nullptr;
  int observer = 0;
  mutable std::mutex mu;
  std::vector<Noti> seen;
  std::vector<std::string> analytics;
  std::vector<bool> progressShown;
  int assetInits = 0;
  bool scriptsStarted = false;
  std::string savedUrl;
};

}  // namespace qv_hot_update_test
