/*
 * Boots a whole client inside the test process on scratch folders and drives it frame by frame. A
 * test first queues package contents; Boot() then writes the package, swaps in the host settings
 * and other process-wide state, attaches the observers and loads the start scene. From there the
 * Run functions advance the player, while the observers append to lists guarded by one mutex,
 * since messages may arrive from other threads. The destructor shuts the player down first, then
 * detaches the observers and puts back what InstallHost() saved.
 */
#include "tests/support/client_fixture.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "app/framework.h"
#include "data/qv_util.h"
#include "data/util.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/io/prefs.h"
#include "engine/platform/host_settings.h"
#include "sdk/vun_sdk_imp.h"
#include "shell/base/app_const.h"
#include "shell/base/app_facade.h"
#include "shell/update/game_manager.h"

namespace fs = std::filesystem;

namespace {

// The source tree, from this file's own place (tests/support/).
fs::path SourceRoot() { return fs::path(__FILE__).parent_path().parent_path().parent_path(); }

void WriteFile(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("ClientFixture: cannot write " + path.string());
}

// Left out of the list because files.txt cannot hold its own hash, and WritePackage() writes the
// two version files after the list is made. The whole relative path is compared, so
// "sub/version.txt" is listed like other files.
bool IsControlFile(const std::string& rel) {
  return rel == "files.txt" || rel == "version.txt" || rel == "buildversion.txt";
}

// The resource list the packer writes: name|md5|size|path, one line per packaged file, sorted.
std::string ResourceList(const fs::path& root) {
  std::vector<std::string> lines;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::string rel = fs::relative(e.path(), root).generic_string();
    if (IsControlFile(rel)) continue;
    lines.push_back(rel + "|" + Util::md5file(e.path().string()) + "|" + std::to_string(e.file_size()) + "|" + rel);
  }
  // Directory iteration has no fixed order; sorting gives the same text for the same files.
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

std::string Lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for most negative values, which
  // a plain char can hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::optional<std::string> BodyText(const std::any& body) {
  // The pointer form of any_cast yields null on a type mismatch instead of throwing, so other body
  // types fall through to nullopt.
  if (const auto* s = std::any_cast<std::string>(&body)) return *s;
  if (const auto* c = std::any_cast<const char*>(&body)) return std::string(*c);
  return std::nullopt;
}

}  // namespace

ClientFixture::ClientFixture(ClientOptions options)
    : options_(std::move(options)),
      temp_("qv_client"),
      app_(temp_.path() / "app"),
      persistent_(temp_.path() / "persistent"),
      server_(temp_.path() / "server"),
      lua_(app_ / "StreamingAssets") {
  for (const fs::path& dir : {packageRoot(), resourcesDir(), persistent_, server_}) fs::create_directories(dir);
  lua_.AddEngineLibrary(QV_LUA_LIB_DIR);
}

ClientFixture::~ClientFixture() {
  player_.reset();  // shutdown first: the managers' destruction still sees the host installed below
  AppFacade& app = AppFacade::Instance();
  if (messageObserver_ != 0) app.RemoveObserver(messageObserver_);
  if (managerObserver_ != 0) app.RemoveObserver(managerObserver_);
  app.Reset();
  // host_ is set only by InstallHost(). Without it nothing was saved, and the lines below would
  // put an empty preference store and empty search paths in place of the real ones.
  if (!host_) return;
  GameManager::ResetHooks();
  GameManager::initialize = false;
  Util::SetScriptCaller(nullptr);
  QvUtil::ResetState();
  QvUtil::SetDefaultUpdateUrl("");
  vunsdk::VunSdkImp::Instance().Reset();
  AppConst::ResetSettings();
  AppConst::IsUpdate = savedIsUpdate_;
  engine::Resources::ClearCache();
  engine::Resources::SetSearchPaths(savedSearchPaths_);
  engine::PlayerPrefs::Exchange(std::move(savedPrefs_));
  host_.reset();
}

// Kept in memory until WritePackage(), so a call after Boot() has no effect. With a path added
// twice, the later bytes win.
void ClientFixture::AddPackageFile(const std::string& rel, std::string_view bytes) {
  packageFiles_.emplace_back(rel, std::string(bytes));
}

void ClientFixture::AddServerFile(const std::string& rel, std::string_view bytes) { WriteFile(server_ / rel, bytes); }

fs::path ClientFixture::dataRoot() const { return persistent_ / Lower(std::string(AppConst::AppName)); }

void ClientFixture::WritePackage() {
  lua_.Write();
  std::string error;
  if (!manifest_.WriteManifestBundle((packageRoot() / engine::AssetBundleManifest::kBundleName).string(), error))
    throw std::runtime_error("ClientFixture: " + error);
  for (const auto& [rel, bytes] : packageFiles_) WriteFile(packageRoot() / rel, bytes);
  // The list must come after the bundles and the extra files, since it records the hash and size
  // of what is on disk at that moment.
  WriteFile(packageRoot() / "files.txt", ResourceList(packageRoot()));
  WriteFile(packageRoot() / "version.txt", options_.version);
  WriteFile(packageRoot() / "buildversion.txt", options_.buildVersion);
}

void ClientFixture::CopyBuiltInResources() {
  fs::path from = SourceRoot() / "app" / "Resources";
  if (!fs::exists(from / "Start.scene.json"))
    throw std::runtime_error("ClientFixture: no start scene in " + from.string());
  fs::copy(from, resourcesDir(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void ClientFixture::InstallHost() {
  engine::HostSettings settings;
  settings.platform = engine::PlatformKind::windows;
  settings.persistentDataPath = persistent_.generic_string();
  settings.dataPath = app_.generic_string();
  settings.deviceModel = "ClientFixture";
  settings.deviceUniqueIdentifier = "client-fixture";
  host_ = std::make_unique<engine::ScopedHostSettings>(settings);

  // Exchange() installs the fresh store and hands back the old one, which the destructor returns.
  savedPrefs_ = engine::PlayerPrefs::Exchange(std::make_unique<engine::PrefStore>());
  savedSearchPaths_ = engine::Resources::searchPaths();
  engine::Resources::ClearCache();
  engine::Resources::SetSearchPaths({resourcesDir().generic_string()});

  savedIsUpdate_ = AppConst::IsUpdate;
  AppConst::IsUpdate = options_.isUpdate;
  QvUtil::ResetState();
  GameManager::initialize = false;
  qvclient::FrameworkSettings framework;
  framework.updateUrl = options_.updateUrl.empty() ? "file://" + server_.generic_string() + "/" : options_.updateUrl;
  qvclient::InstallFramework(framework);
}

void ClientFixture::Record(const Message& m) {
  // Built before the lock is taken, so copying the body does not hold up other threads.
  RoutedMessage r{m.Name, m.Body, BodyText(m.Body), std::this_thread::get_id() == mainThread_};
  std::lock_guard lock(mu_);
  messages_.push_back(std::move(r));
}

void ClientFixture::Boot() {
  if (player_) throw std::runtime_error("ClientFixture: booted twice");
  WritePackage();
  CopyBuiltInResources();
  InstallHost();

  AppFacade& app = AppFacade::Instance();
  // The observers go in after Reset() and before the scene loads, so messages and managers from
  // the start itself are recorded.
  app.Reset();
  messageObserver_ = app.ObserveMessages([this](const Message& m) { Record(m); });
  managerObserver_ = app.ObserveManagers([this](const std::string& name) {
    std::lock_guard lock(mu_);
    managers_.push_back(name);
  });

  player_ = std::make_unique<engine::Player>(std::make_unique<engine::VirtualClock>(options_.frameSeconds));
  std::string error;
  // player_ is already set here, so a failed scene load still counts as booted: a second Boot()
  // throws, and the destructor still undoes InstallHost().
  if (!engine::SceneFile::Instantiate((resourcesDir() / (options_.startScene + ".scene.json")).string(), error))
    throw std::runtime_error("ClientFixture: " + error);
}

bool ClientFixture::RunUntil(const std::function<bool()>& done, int maxFrames) {
  const auto floor = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int i = 0;; ++i) {
    player_->RunFrame();
    if (done()) return true;
    // At least one frame runs, even with maxFrames 0. With 600, i is 599 after the 600th frame,
    // and from then on only the 30 s floor keeps the loop going.
    if (i + 1 >= maxFrames && std::chrono::steady_clock::now() >= floor) return false;
    if (i + 1 >= maxFrames) std::this_thread::yield();  // past the frame budget: let the workers run
  }
}

bool ClientFixture::RunUntilNotified(std::string_view name, int maxFrames) {
  // The record is never cleared, so a name routed earlier satisfies the wait after a single frame.
  return RunUntil([&] { return Notified(name); }, maxFrames);
}

std::vector<RoutedMessage> ClientFixture::messages() const {
  std::lock_guard lock(mu_);
  return messages_;
}

std::vector<std::string> ClientFixture::messageNames() const {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  for (const auto& m : messages_) out.push_back(m.name);
  return out;
}

bool ClientFixture::Notified(std::string_view name) const {
  std::lock_guard lock(mu_);
  return std::any_of(messages_.begin(), messages_.end(), [&](const RoutedMessage& m) { return m.name == name; });
}

std::vector<std::string> ClientFixture::managers() const {
  std::lock_guard lock(mu_);
  return managers_;
}
