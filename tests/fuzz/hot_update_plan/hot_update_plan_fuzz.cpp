// The hot update's planning from a served resource list: part 0 is the server's "files.txt", part 1 the
// data root's "files.txt", part 2 (optional) the server's "version.txt" (default "2|v2"). The update runs
// in process over file:// URLs in the scratch folder, from the resource check to the download plan; the
// download itself is never started. Every planned path must stay below the data root.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/control_files.h"
#include "data/qv_util.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/io/file_util.h"
#include "engine/io/prefs.h"
#include "engine/platform/host_settings.h"
#include "shell/base/app_const.h"
#include "shell/update/hot_update.h"
#include "tests/fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

class UpdateOwner : public engine::Behaviour {};

void Put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

struct World {
  std::unique_ptr<engine::ScopedHostSettings> host;
  std::unique_ptr<engine::Player> player;
  World() {
    engine::HostSettings s = engine::HostSettings::FromMachine();
    s.platform = engine::PlatformKind::windows;
    s.isEditor = false;
    s.persistentDataPath = (qvfuzz::ScratchDir() / "persist").string();
    s.dataPath = (qvfuzz::ScratchDir() / "app").string();
    host = std::make_unique<engine::ScopedHostSettings>(s);
    player = std::make_unique<engine::Player>(std::make_unique<engine::VirtualClock>(1.0 / 60));
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  std::vector<std::string> parts = qvfuzz::SplitParts(qvfuzz::AsText(data, size));
  const std::string serverList = parts[0];
  const std::string localList = parts.size() > 1 ? parts[1] : "";
  const std::string version = parts.size() > 2 ? parts[2] : "2|v2";
  // The game version names a folder of the server: it may not lead the file:// reads elsewhere.
  if (version.find("..") != std::string::npos || version.find('\0') != std::string::npos) return 0;
  std::optional<VersionInfo> served = ParseVersionFile(version);

  const fs::path top = qvfuzz::ScratchDir() / "update";
  fs::remove_all(top);
  const fs::path package = top / "package", dataRoot = top / "data", server = top / "server";
  Put(package / "buildversion.txt", "b1");
  Put(dataRoot / std::string(HotUpdate::kDataRootMarker), "");
  Put(dataRoot / "lua" / "main.bytes", "print(1)");
  Put(dataRoot / "files.txt", localList);
  Put(dataRoot / "version.txt", "1|1000");
  Put(dataRoot / "buildversion.txt", "b1");
  Put(server / "version.txt", version);
  if (served) Put(server / served->gameVersion / "files.txt", serverList);

  AppConst::ResetSettings();
  QvUtil::ResetState();
  QvUtil::SetDefaultUpdateUrl("file://" + server.string() + "/");
  engine::PlayerPrefs::DeleteAll();

  bool settled = false;
  UpdateHooks hooks;
  hooks.stamp = [] { return std::string("20240101120000"); };
  hooks.notify = [&](std::string_view name, const std::any&) {
    settled |= name == "UpdateFinish" || name == "UpdateFailure" || name == "UpdateAsk" || name == "UpdateStart";
  };
  hooks.beginDownload = [](const std::string&, const std::string&) {};
  engine::GameObject* go = engine::GameObject::Create("GameManager");
  auto* owner = go->AddComponent<UpdateOwner>();
  auto update = std::make_unique<HotUpdate>(*owner, UpdateRoots{dataRoot.string() + "/", package.string() + "/", false},
                                            std::move(hooks));
  update->CheckExtractResource();
  // The list reads run on real threads: frames are spun until the stage settles.
  for (int frame = 0; frame < 200000 && !settled; ++frame) {
    world.player->RunFrame();
    std::this_thread::yield();
  }

  qvfuzz::Check(settled, "the update settles");
  for (const auto& [path, value] : update->mustUpdateFiles)
    qvfuzz::Check(engine::IsSafeRelativePath(TrimEnd(path)), "a planned path stays below the data root");
  qvfuzz::Check(update->mustNum >= static_cast<int>(update->mustUpdateFiles.size()), "each planned file counted");

  // The tasks run on the owner: they end with it, before the update they point at.
  engine::DestroyImmediate(go);
  update.reset();
  world.player->RunFrame();
  fs::remove_all(top);
  return 0;
}
