// ClientFixture: a whole client booted in process, for tests of the start-up, the update and the
// script start.
//
//   ClientFixture client;                                  // temp app, persistent and server folders
//   client.lua().AddScript("Main", "function Main() end"); // package Lua bundles (scrambled on Write)
//   client.Boot();                                         // package written, start scene loaded
//   ASSERT_TRUE(client.RunUntilNotified("ExtractFinish"));
//   EXPECT_TRUE(client.Notified("UpdateFailure"));
//
// The app folder holds StreamingAssets/ (the package root: Lua bundles, the manifest bundle, extra
// files, files.txt, version.txt, buildversion.txt) and Resources/ (every built-in template of the source tree's
// app/Resources, with the start scene). The update base URL is the file:// URL of server/ unless
// options say otherwise, so a test never reaches the network by accident. Host settings, the
// preference store, the built-in resource folders, the manager registry and the process-wide state of
// the game manager are installed at Boot and put back (or cleared) by the destructor. The framework is
// wired as qvclient wires it (qvclient::InstallFramework).
//
// Every notification routed by the registry is recorded, from any thread, with its body as text when
// it is one. One fixture at a time per process. Main thread, except the recording.
#pragma once
#include <any>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/assets/bundle_writer.h"
#include "engine/core/player.h"
#include "tests/support/lua_bundle_fixture.h"
#include "tests/support/scratch_dir.h"

namespace engine {
class ScopedHostSettings;
class PrefStore;
}  // namespace engine

struct ClientOptions {
  // Empty: the file:// URL of the fixture's server folder.
  std::string updateUrl;
  // AppConst.IsUpdate for the run.
  bool isUpdate = true;
  // Contents of the package's control files ("files.txt" is generated from the package's files).
  std::string version = "1|1000";
  std::string buildVersion = "build-1";
  double frameSeconds = 1.0 / 60.0;
  // The scene file of the built-in resources that Boot loads ("<startScene>.scene.json").
  std::string startScene = "Start";
};

struct RoutedMessage {
  std::string name;
  std::any body;
  std::optional<std::string> text;  // the body when it is text; none otherwise
  bool mainThread = true;
};

class ClientFixture {
 public:
  explicit ClientFixture(ClientOptions options = {});
  ~ClientFixture();
  ClientFixture(const ClientFixture&) = delete;
  ClientFixture& operator=(const ClientFixture&) = delete;

  // Package contents, written at Boot. `rel` is relative to the package root ("net/a.bin"). The Lua
  // bundles hold the engine's Lua library from the start, as every real package does.
  LuaBundleFixture& lua() { return lua_; }
  // The package's bundle manifest ("StreamingAssets"); empty unless a test adds bundles.
  engine::ManifestBuilder& manifest() { return manifest_; }
  void AddPackageFile(const std::string& rel, std::string_view bytes);
  // A file the update server offers ("version.txt", "1000/files.txt", ...), written at once.
  void AddServerFile(const std::string& rel, std::string_view bytes);

  // Writes the package, installs the host and loads the start scene (its objects are awake; Main
  // starts on the first frame). Throws std::runtime_error naming what failed.
  void Boot();

  engine::Player& player() { return *player_; }
  // Runs frames until `done` holds (checked after each frame); true when done. Gives up once `maxFrames`
  // ran and at least 30 s of real time passed: extraction and transfers run on the real clock while
  // frames on the virtual clock cost microseconds, so a frame count alone fails on a busy machine.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 600);
  bool RunUntilNotified(std::string_view name, int maxFrames = 600);
  void RunFrames(int n) { player_->RunFrames(n); }

  // Notifications routed since Boot, in routing order (a copy).
  std::vector<RoutedMessage> messages() const;
  std::vector<std::string> messageNames() const;
  bool Notified(std::string_view name) const;
  // Registry names in registration order, as the registry reported them.
  std::vector<std::string> managers() const;

  const std::filesystem::path& appDir() const { return app_; }
  std::filesystem::path packageRoot() const { return app_ / "StreamingAssets"; }
  std::filesystem::path resourcesDir() const { return app_ / "Resources"; }
  const std::filesystem::path& persistentDir() const { return persistent_; }
  const std::filesystem::path& serverDir() const { return server_; }
  // The data root the update works in (the desktop rule's root below the persistent folder).
  std::filesystem::path dataRoot() const;

 private:
  void WritePackage();
  void CopyBuiltInResources();
  void InstallHost();
  void Record(const struct Message& m);

  ClientOptions options_;
  qv_test::ScratchDir temp_;
  std::filesystem::path app_, persistent_, server_;
  LuaBundleFixture lua_;
  engine::ManifestBuilder manifest_;
  std::vector<std::pair<std::string, std::string>> packageFiles_;
  std::thread::id mainThread_ = std::this_thread::get_id();

  std::unique_ptr<engine::ScopedHostSettings> host_;
  std::unique_ptr<engine::PrefStore> savedPrefs_;
  std::vector<std::string> savedSearchPaths_;
  bool savedIsUpdate_ = true;
  std::unique_ptr<engine::Player> player_;
  int messageObserver_ = 0;
  int managerObserver_ = 0;

  mutable std::mutex mu_;
  std::vector<RoutedMessage> messages_;
  std::vector<std::string> managers_;
};
