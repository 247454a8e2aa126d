// The loading screen on a virtual-clock player: the built-in templates of app/Resources, a fixed UI
// root standing in for the UI manager's, an asset loader whose Initialize completes on the next frame,
// and recorders for the analytics, the hooks and the host observer.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/qv_asset_cache_mgr.h"
#include "assets/qv_iload_asset.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/platform/host_settings.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_types.h"
#include "shell/update/game_manager.h"
#include "shell/update/ui_loading.h"
#include "shell/update/update_types.h"

namespace loadingtest {

// Counts Initialize calls; the callback runs one frame later, as a manifest load would end.
class FakeLoader : public engine::Behaviour, public QvILoadAsset {
 public:
  int inits = 0;
  // The action is taken by value, so the coroutine frame owns it and it is still valid after the
  // suspension. Code following the call runs before the callback, as with a real load.
  engine::Task Initialize(std::function<void()> action) override {
    ++inits;
    engine::NextFrame frame;
    co_await frame;
    action();
  }
  // The loads below ignore their callbacks, so a screen that waited for one of them would wait
  // forever. Only Initialize reports back.
  void LoadAudio(std::string, std::string, AudioCallback) override {}
  void LoadMaterial(std::string, std::string, MaterialCallback) override {}
  void LoadSprite(std::string, std::string, SpriteCallback) override {}
  void LoadFont(std::string, std::string, FontCallback) override {}
  void LoadInstance(std::string, BundleCallback) override {}
  void LoadGameObject(std::string, std::string, GameObjectCallback) override {}
  void LoadDynSprite(std::string, SpriteCallback) override {}
  void LoadJson(std::string, TextCallback) override {}
  // co_return makes the empty body a coroutine, so a caller can still await the task.
  engine::Task AsynLoadAb(std::string, BundleCallback) override { co_return; }
  void SyncLoadStream(std::string, BytesCallback) override {}
  void SyncLoadInstance(std::string, BundleCallback) override {}
  void SyncLoadGameObject(std::string, std::string, GameObjectCallback) override {}
  engine::Task AsynUnloadAsset(std::string) override { co_return; }
};

struct Seen {
  std::vector<std::string> tips, messages, analytics, hookCalls;
  // Each pair holds the bar's value and the text passed along with it, in the order reported.
  std::vector<std::pair<float, std::string>> progress;
};

// SetUp replaces process-wide state (host settings, search paths, hooks, observer, asset manager)
// with versions that record into seen, and TearDown undoes it. Many of the callbacks capture this,
// so they must not outlive the fixture.
class LoadingFixture : public ::testing::Test {
 protected:
  // The screen decides QvUtil::AdpScreen's insets: 1080 x 2400 gives (0, 120).
  static engine::HostSettings Host() {
    // Starts from the machine's values and pins those the tests rely on, so results do not vary
    // with the computer.
    engine::HostSettings hs = engine::HostSettings::FromMachine();
    hs.screenWidth = 1080;
    hs.screenHeight = 2400;
    hs.version = "2.3.4";
    return hs;
  }

  // Override this to run on another host. It is called from SetUp, where virtual dispatch already
  // reaches the derived class; a constructor call would not.
  virtual engine::HostSettings MakeHost() { return Host(); }

  void SetUp() override {
    // The host settings are in place before the player and the objects exist, and TearDown
    // releases them after the player.
    host = std::make_unique<engine::ScopedHostSettings>(MakeHost());
    // A step of 1/60 second makes time depend only on the frames run: Frames(30) is half a virtual
    // second.
    player = std::make_unique<engine::Player>(std::make_unique<engine::VirtualClock>(1.0 / 60));
    engine::RegisterUiTypes();
    RegisterUpdateTypes();
    savedSearchPaths = engine::Resources::searchPaths();
    engine::Resources::SetSearchPaths({std::string(QV_SOURCE_DIR) + "/app/Resources"});
    UILoading::ResetState();
    auto* canvas = engine::GameObject::Create("Canvas");
    // The size is fixed to the default host's screen. An override of MakeHost with other
    // dimensions does not change the canvas.
    canvas->AddComponent<engine::RectTransform>()->set_sizeDelta({1080, 2400});
    auto* fixed = engine::GameObject::Create("UIFixedRoot", canvas->transform());
    fixedRoot = fixed->AddComponent<engine::RectTransform>();
    // Anchors from corner to corner make the root stretch with the canvas.
    fixedRoot->set_anchorMin({0, 0});
    fixedRoot->set_anchorMax({1, 1});
    UILoading::Hooks().initUi = [this] { seen.hookCalls.push_back("Init"); };
    UILoading::Hooks().getSubRoot = [this](std::string_view name) -> engine::Transform* {
      seen.hookCalls.push_back("getSubRoot " + std::string(name));
      // The request is recorded first, so asking for an unknown root is visible in hookCalls even
      // though it gets a null pointer.
      return name == "UIFixedRoot" ? fixedRoot : nullptr;
    };
    auto& obs = UILoading::Observer();
    obs.tips = [this](const std::string& t) { seen.tips.push_back(t); };
    obs.message = [this](const std::string& t) { seen.messages.push_back(t); };
    obs.progress = [this](float v, const std::string& t) { seen.progress.push_back({v, t}); };
    // Reset before installing the recorder, so hooks left from elsewhere do not take part.
    GameManager::ResetHooks();
    GameManager::Hooks().analyze = [this](const std::string& action, const std::string& p) {
      // Other actions are dropped, so analytics holds only the payloads of this one.
      if (action == "shushu") seen.analytics.push_back(p);
    };
    loader = engine::GameObject::Create("Loader")->AddComponent<FakeLoader>();
    QvAssetCacheMgr::set_AssetMgr(loader);
  }

  void TearDown() override {
    // The cache manager holds a raw pointer to the loader, so it is cleared before the player goes
    // away.
    QvAssetCacheMgr::set_AssetMgr(nullptr);
    UILoading::ResetState();
    GameManager::ResetHooks();
    player.reset();
    engine::Resources::ClearCache();
    // Search paths are global, so the saved ones are put back for whatever runs next in the same
    // process.
    engine::Resources::SetSearchPaths(savedSearchPaths);
    host.reset();
  }

  std::vector<std::string> savedSearchPaths;

  // The game manager's creation step 4: the template cloned.
  UILoading* CloneScreen() {
    auto tpl = engine::Resources::Load<engine::GameObject>("UILoading");
    // ASSERT_TRUE would not compile in a function that returns a value, so the failure is recorded
    // and null is returned. Callers must check the result.
    EXPECT_TRUE(tpl) << "UILoading template";
    if (!tpl) return nullptr;
    engine::GameObject* go = engine::Instantiate(tpl.get());
    return go->GetComponent<UILoading>();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) player->RunFrame();
  }

  std::unique_ptr<engine::ScopedHostSettings> host;
  std::unique_ptr<engine::Player> player;
  // Plain pointers to components owned by their game objects; do not use them after
  // player.reset().
  engine::RectTransform* fixedRoot = nullptr;
  FakeLoader* loader = nullptr;
  Seen seen;
};

}  // namespace loadingtest
