/*
 * Opens and closes panels through PanelManager, using an asset bundle written to a scratch
 * directory for each test. A script call to CreatePanel goes through the resource manager to the
 * bundle, and the clone appears under the parent after one frame, with the script callback one
 * frame later. The tests therefore advance frames explicitly and check the children, the script
 * log and the handle count in between. The storage roots and the loaded bundles are shared by the
 * process, so TearDown has to restore both.
 */
#include "ui/panel_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "assets/qv_assetbundle_load.h"
#include "assets/resource_manager.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/core/scene.h"
#include "tests/support/scratch_dir.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::LogLevel;

// A data root holding "shop.assetbundle" with the template "ShopPanel", the resource manager, and a
// panel manager with `parent` set to "PanelRoot" (`pm` in scripts).
class PanelManagerTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    StorageRoots roots;
    // The trailing slash matters because file names are appended to the root directly, as in the
    // WriteToFile call below.
    roots.dataRoot = dir.path().string() + "/";
    roots.packageRoot = roots.dataRoot;
    roots.dataRootUrl = "file://" + roots.dataRoot;
    QvAssetbundleLoad::SetRootsOverride(roots);
    engine::BundleWriter w("shop.assetbundle");
    // The template uses layer 5 so that a panel found on layer 0 proves that the manager set the
    // layer itself.
    w.AddTemplate("ShopPanel", {{"name", "ShopPanel"}, {"layer", 5}});
    std::string error;
    ASSERT_TRUE(w.WriteToFile(roots.dataRoot + "shop.assetbundle", error)) << error;
    AppFacade::Instance().AddManager<ResourceManager>(ManagerName::Resource);
    pm = managerHost->AddComponent<PanelManager>();
    parentObject = GameObject::Create("PanelRoot");
    pm->parent = parentObject->transform();
    SetGlobal("pm", pm);
    lua->DoString(
        "function opened(go) log[#log + 1] = 'opened ' .. go.name .. ' under ' .. go.transform.parent.name end");
  }
  void TearDown() override {
    AppFacade::Instance().RemoveManager(ManagerName::Resource);
    // Loaded bundles outlive the manager, so they are unloaded here to let the next test load its
    // own "shop.assetbundle".
    for (auto& b : engine::AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
    UiFixture::TearDown();
    QvAssetbundleLoad::SetRootsOverride(std::nullopt);
  }
  // Counts direct children of the parent by exact name; each comparison adds 0 or 1.
  int Panels(const char* name) const {
    int n = 0;
    for (engine::Transform* t : parentObject->transform()->children()) n += t->gameObject()->name() == name;
    return n;
  }

  qv_test::ScratchDir dir{"qv_panels"};
  PanelManager* pm = nullptr;
  GameObject* parentObject = nullptr;
};

TEST_F(PanelManagerTest, CreatePanelClonesAtTheFrameEndAndCallsBackAtTheNext) {
  engine::ScopedLogCapture log;
  const int before = LiveHandles();
  lua->DoString("pm:CreatePanel('Shop', opened)");
  EXPECT_EQ(Panels("ShopPanel"), 0);
  Frames(1);
  ASSERT_EQ(Panels("ShopPanel"), 1);
  GameObject* panel = parentObject->transform()->Find("ShopPanel")->gameObject();
  EXPECT_EQ(panel->layer(), 0);  // "Default"
  EXPECT_EQ(Calls(), "");
  Frames(1);
  EXPECT_EQ(Calls(), "opened ShopPanel under PanelRoot");
  EXPECT_TRUE(log.Contains(LogLevel::Info, "StartCreatePanel------>>>>ShopPanel"));
  // The callback's handle is released once it has run, which brings the count back to the start.
  EXPECT_EQ(LiveHandles(), before);
}

TEST_F(PanelManagerTest, NothingIsCreatedForAnExistingPanelOrAMissingTemplate) {
  lua->DoString("pm:CreatePanel('Shop', opened)");
  Frames(2);
  // Discards the record of the first opening, so that the loop sees only new calls.
  Calls();
  const char* again[] = {"pm:CreatePanel('Shop', opened)", "pm:CreatePanel('Bag', opened)"};
  for (const char* call : again) {
    SCOPED_TRACE(call);
    lua->DoString(call);
    // Creation and callback take two frames together, so a third leaves room for anything late to
    // show up.
    Frames(3);
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(Panels("ShopPanel"), 1);
    EXPECT_EQ(parentObject->transform()->childCount(), 1);
  }
}

TEST_F(PanelManagerTest, ClosePanelAppendsTheSuffixOnce) {
  // A nil callback is allowed; the panel is created all the same.
  lua->DoString("pm:CreatePanel('Shop', nil)");
  Frames(2);
  pm->ClosePanel("ShopPanel");  // looks for "ShopPanelPanel"
  Frames(1);
  EXPECT_EQ(Panels("ShopPanel"), 1);
  pm->ClosePanel("Shop");
  Frames(1);
  EXPECT_EQ(Panels("ShopPanel"), 0);
}

TEST_F(PanelManagerTest, WithoutAParentBothOperationsSayWhyAndDoNothing) {
  pm->parent = nullptr;
  engine::ScopedLogCapture log;
  const int before = LiveHandles();
  lua->DoString("pm:CreatePanel('Shop', opened)");
  pm->ClosePanel("Shop");
  Frames(3);
  EXPECT_EQ(Calls(), "");
  // The refused call must also give up the handle of the callback it was passed.
  EXPECT_EQ(LiveHandles(), before);
  EXPECT_EQ(log.texts(LogLevel::Error),
            (std::vector<std::string>{"PanelManager.CreatePanel(Shop): no parent to create panels under",
                                      "PanelManager.ClosePanel(Shop): no parent to look for panels under"}));
}

}  // namespace
}  // namespace uitest
