// Fixture of the loader tests: a virtual-clock player, a scratch data root and package root with bundles
// built by BundleWriter and a manifest by ManifestBuilder, the loader on a "GameManager" host object,
// and the client log captured. Header-only so the pool tests can use it too.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/client_log.h"
#include "assets/qv_asset_cache_mgr.h"
#include "assets/qv_assetbundle_load.h"
#include "engine/assets/background_loader.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/lua/bind/engine_lua.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_state.h"
#include "shell/base/base.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wav_builder.h"

namespace loader_test {

using engine::Bytes;

inline engine::Texture2D Picture(int w, int h) { return engine::Texture2D(w, h, engine::TextureFormat::RGBA32, false); }

inline Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A template tree with one node.
inline engine::BundleWriter::Json Node(const std::string& name) { return {{"name", name}}; }

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(base_ / "data");
    std::filesystem::create_directories(base_ / "pkg");
    roots.dataRoot = (base_ / "data").string() + "/";
    roots.packageRoot = (base_ / "pkg").string() + "/";
    roots.dataRootUrl = "file://" + roots.dataRoot;
    QvAssetbundleLoad::SetRootsOverride(roots);
    ClientLog::SetObserver(
        [this](bool error, std::string_view text) { (error ? clientErrors : clientInfos).emplace_back(text); });
    player = std::make_unique<engine::Player>(std::make_unique<engine::VirtualClock>(1.0 / 60));
    host = engine::GameObject::Create("GameManager");
  }

  void TearDown() override {
    player.reset();
    for (auto& b : engine::AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
    QvAssetCacheMgr& mgr = QvAssetCacheMgr::Instance();
    mgr.loadlist.clear();
    mgr._mload = false;
    mgr.Clips.clear();
    QvAssetCacheMgr::set_AssetMgr(nullptr);
    QvAssetbundleLoad::SetRootsOverride(std::nullopt);
    ClientLog::SetObserver({});
  }

  // Writes a bundle file `name` into the data root (or the package root).
  void Write(const engine::BundleWriter& writer, const std::string& name, bool inPackage = false) {
    const std::string path = (inPackage ? roots.packageRoot : roots.dataRoot) + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::string error;
    ASSERT_TRUE(writer.WriteToFile(path, error)) << error;
  }
  // A bundle holding one template node named after `resName`.
  void WriteTemplateBundle(const std::string& name, const std::string& resName = "Hero") {
    engine::BundleWriter w(name);
    w.AddTemplate(resName, Node(resName));
    Write(w, name);
  }
  void WritePlainBundle(const std::string& name, bool inPackage = false) {
    engine::BundleWriter w(name);
    w.AddText("readme", name);
    Write(w, name, inPackage);
  }
  void WriteManifest(const engine::ManifestBuilder& builder) {
    std::string error;
    ASSERT_TRUE(builder.WriteManifestBundle(roots.dataRoot + "StreamingAssets", error)) << error;
  }
  // The A / D / E graph: A needs D and E, D needs E.
  void WriteGraph() {
    engine::ManifestBuilder m;
    m.AddBundle("e.assetbundle");
    m.AddBundle("d.assetbundle", {"e.assetbundle"});
    m.AddBundle("a.assetbundle", {"d.assetbundle", "e.assetbundle"});
    WriteManifest(m);
    for (const char* n : {"a.assetbundle", "d.assetbundle", "e.assetbundle"}) WritePlainBundle(n);
  }

  // Adds the loader to the host and runs Initialize; a manifest must be written first.
  QvAssetbundleLoad* StartLoader() {
    auto* l = host->AddComponent<QvAssetbundleLoad>();
    l->StartCoroutine(l->Initialize({}));
    EXPECT_TRUE(l->m_AssetBundleManifest) << "manifest did not load";
    return l;
  }
  int Count(QvAssetbundleLoad* l, const std::string& name) {
    const AssetbundleOpt* r = l->FindRecord(name);
    return r ? r->m_bundleRef : 0;
  }
  // Runs frames until `done`. Bundle opens are drained before each frame; URL reads run on their own
  // threads, so the loop also yields to them, giving up after a bound so a lost completion fails.
  bool RunUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < giveUp) {
      engine::BackgroundLoader::WaitIdle();
      player->RunFrame();
      if (done()) return true;
      std::this_thread::yield();
    }
    return false;
  }

  qv_test::ScratchDir base_{"qv_loader"};
  StorageRoots roots;
  std::unique_ptr<engine::Player> player;
  engine::GameObject* host = nullptr;
  std::vector<std::string> clientErrors, clientInfos;
};

// A loader test with a script host holding the engine bindings and the Manager base; each test checks
// that no script function handle leaks.
class LoaderLuaTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    lua = std::make_unique<engine::LuaState>();
    lua->AddSearchPath(QV_LUA_LIB_DIR);
    lua->Start();
    engine::RegisterEngineBindings(*lua);
    engine::LuaClass<Manager>(*lua, "Manager").Base<engine::Behaviour>();
  }
  void TearDown() override {
    lua->Collect();
    EXPECT_EQ(lua->LiveHandleCount(), 0) << "script function handles leaked";
    lua.reset();
    LoaderTest::TearDown();
  }
  std::string Global(const char* name) {
    lua_getglobal(lua->L(), name);
    std::string v = lua_isstring(lua->L(), -1) ? lua_tostring(lua->L(), -1) : "<not a string>";
    lua_pop(lua->L(), 1);
    return v;
  }
  std::unique_ptr<engine::LuaState> lua;
};

}  // namespace loader_test
