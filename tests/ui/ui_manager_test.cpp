/*
 * Drives the UI manager through building, resetting and using the UI roots of a scene, from C++
 * and from Lua. Init finds or makes the GUI camera, adopts the surface tagged "Canvas" as the
 * root, adds the click effect and puts three sub roots under it; most later calls depend on that,
 * and the tests also cover calls made before it or after it failed. The manager is reached through
 * the application facade, so its registration and removal are part of what is checked. Objects
 * that may be destroyed are watched through references that turn null.
 */
#include "ui/ui_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/assets/template.h"
#include "engine/core/layer_mask.h"
#include "engine/core/scene.h"
#include "services/object_pool_manager.h"
#include "shell/update/ui_loading.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

using engine::GameObject;
using engine::LogLevel;

// Tells whether the object is a root of the scene that survives scene changes; a child of such a
// root would not be found.
bool Kept(const GameObject* go) {
  const auto& kept = engine::SceneManager::DontDestroyOnLoadScene().GetRootGameObjects();
  return std::find(kept.begin(), kept.end(), go) != kept.end();
}

// A scene with the root surface (the built-in "Canvas", tagged so) and an event system, and the UI
// manager on the manager host object. `ui` in scripts.
class UIManagerTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    auto tpl = engine::Resources::Load<GameObject>("Canvas");
    ASSERT_TRUE(tpl);
    sceneCanvas = engine::Instantiate(tpl.get());
    GameObject* events = GameObject::Create("EventSystem");
    events->set_tag("EventSystem");
    eventSystem = events->AddComponent<engine::EventSystem>();
    ui = AppFacade::Instance().AddManager<UIManager>(ManagerName::UI);
    ASSERT_NE(ui, nullptr);
    SetGlobal("ui", ui);
  }
  // Managers are removed while the player still exists. The choose-time receiver and the loading
  // screen's hooks are static and would otherwise carry over into the next test; the receiver may
  // also refer to a finished test's local variable.
  void TearDown() override {
    AppFacade::Instance().RemoveManager(ManagerName::UI);
    AppFacade::Instance().RemoveManager(ManagerName::ObjectPool);
    UIManager::chooseTimeReceiver = nullptr;
    UILoading::ResetState();
    UiFixture::TearDown();
  }

  GameObject* sceneCanvas = nullptr;
  engine::EventSystem* eventSystem = nullptr;
  UIManager* ui = nullptr;
};

TEST_F(UIManagerTest, InitBuildsTheScaffolding) {
  engine::ScopedLogCapture log;
  ui->Init();
  // 1: no camera tagged "GuiCamera" in the scene: the built-in one, renamed.
  GameObject* cam = ui->GUICamera.get();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->name(), "GUICamera");
  EXPECT_EQ(cam->transform()->localPosition(), engine::Vector3::zero());
  ASSERT_NE(cam->GetComponent<engine::Camera>(), nullptr);
  // 2: the tagged surface becomes the root.
  ASSERT_EQ(ui->UIRoot.get(), sceneCanvas);
  EXPECT_EQ(sceneCanvas->name(), "Canvas");
  EXPECT_EQ(sceneCanvas->layer(), engine::LayerMask::NameToLayer("UI"));
  auto* canvas = sceneCanvas->GetComponent<engine::Canvas>();
  EXPECT_EQ(canvas->worldCamera.get(), cam->GetComponent<engine::Camera>());
  EXPECT_EQ(ui->UICanvas.get(), canvas);
  // 3: the click effect, inactive, under the root.
  GameObject* eff = ui->m_clickEff.get();
  ASSERT_NE(eff, nullptr);
  EXPECT_FALSE(eff->activeSelf());
  EXPECT_EQ(eff->transform()->parent(), sceneCanvas->transform());
  // The effect's scale after being placed under the root.
  EXPECT_EQ(eff->transform()->localScale(), engine::Vector3(200, 200, 200));
  // 4: both survive scene changes.
  EXPECT_TRUE(Kept(sceneCanvas));
  EXPECT_TRUE(Kept(cam));
  // 5: the sub roots in layer order, on the root's layer, each covering the root exactly.
  const char* names[] = {"UINormalRoot", "UIFixedRoot", "UIPopupRoot"};
  auto* rootRect = dynamic_cast<engine::RectTransform*>(sceneCanvas->transform());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    engine::RectTransform* sub = ui->getSubRoot(names[i]);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->gameObject()->name(), names[i]);
    EXPECT_EQ(sub->parent(), sceneCanvas->transform());
    // The sub roots take the first places among the root's children, so the click effect comes
    // after them although it shares the parent.
    EXPECT_EQ(sub->GetSiblingIndex(), i);
    EXPECT_EQ(sub->gameObject()->layer(), sceneCanvas->layer());
    EXPECT_EQ(sub->anchorMin(), engine::Vector2(0, 0));
    EXPECT_EQ(sub->anchorMax(), engine::Vector2(1, 1));
    EXPECT_EQ(sub->sizeDelta(), engine::Vector2(0, 0));
    // Stretched anchors with a zero size delta make the rectangle follow the root; comparing the
    // sizes confirms it in units.
    EXPECT_EQ(sub->rect().size(), rootRect->rect().size());
  }
  // 6 and 7.
  EXPECT_EQ(ui->mCamera.get(), cam->GetComponent<engine::Camera>());
  EXPECT_EQ(ui->UIEvent.get(), eventSystem);
  // The ratio is width over height: 1080 / 2400 = 0.45.
  EXPECT_TRUE(log.Contains(LogLevel::Info, "devWidth:1080  devHeight:2400 radio:0.45"));
  EXPECT_TRUE(log.texts(LogLevel::Error).empty());
}

TEST_F(UIManagerTest, InitTakesTheTaggedCameraAsItIs) {
  GameObject* mine = GameObject::Create("MyCamera");
  mine->set_tag("GuiCamera");
  mine->AddComponent<engine::Camera>();
  ui->Init();
  EXPECT_EQ(ui->GUICamera.get(), mine);
  EXPECT_EQ(mine->name(), "MyCamera");
  // Finding nothing under this name shows that the built-in camera was not created beside the
  // tagged one.
  EXPECT_EQ(GameObject::Find("GUICamera"), nullptr);
}

TEST_F(UIManagerTest, InitWithoutASurfaceTaggedCanvasSaysSoAndBuildsNoRoots) {
  // The canvas stays in the scene; losing the tag alone is enough for Init not to find it.
  sceneCanvas->set_tag("Untagged");
  engine::ScopedLogCapture log;
  ui->Init();
  EXPECT_TRUE(log.Contains(LogLevel::Error,
                           "UIManager.Init: the scene has no object tagged \"Canvas\"; the UI roots are not built"));
  EXPECT_EQ(ui->UIRoot.get(), nullptr);
  EXPECT_EQ(ui->getSubRoot("UIFixedRoot"), nullptr);
  ui->SetClickEffect({1, 1, 0});  // nothing to show
  EXPECT_EQ(ui->GetRootWidth(), 0);
}

TEST_F(UIManagerTest, MatchWeightFollowsTheScreenRatio) {
  struct Case {
    int w, h;
    float weight;
  };
  // Width over height is 0.45, about 0.417 and about 2.22. The narrowest one gets 0.71, and the
  // last case shows that a later Init puts the weight back to 1 on the same scaler.
  const Case cases[] = {{1080, 2400, 1.0f}, {1000, 2400, 0.71f}, {2400, 1080, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    engine::HostSettings hs = Host();
    hs.screenWidth = c.w;
    hs.screenHeight = c.h;
    // Lies on top of the fixture's own override and ends with each pass, so the cases do not stack
    // up.
    engine::ScopedHostSettings screen(hs);
    ui->Init();
    EXPECT_FLOAT_EQ(sceneCanvas->GetComponent<engine::CanvasScaler>()->matchWidthOrHeight, c.weight);
  }
}

// The root is 1024 units wide, so each side is inset by (1024 - 810) / 2 = 107; the right offset
// is negative because it is measured inward from the right anchor. Width and height both give
// scale 2, so the match weight does not change these numbers.
TEST_F(UIManagerTest, TabletScreenInsetsEachSubRootTo810Units) {
  engine::HostSettings hs = Host();
  hs.screenWidth = 2048;
  hs.screenHeight = 1536;
  hs.screenDpi = 264;  // about 9.7 inches
  engine::ScopedHostSettings screen(hs);
  auto* scaler = sceneCanvas->GetComponent<engine::CanvasScaler>();
  scaler->referenceResolution = {1024, 768};
  scaler->matchWidthOrHeight = 1;  // scale 2: the root is 1024 units wide
  ui->Init();
  ASSERT_FLOAT_EQ(ui->GetRootWidth(), 1024);
  for (const char* name : {"UINormalRoot", "UIFixedRoot", "UIPopupRoot"}) {
    SCOPED_TRACE(name);
    engine::RectTransform* sub = ui->getSubRoot(name);
    EXPECT_EQ(sub->offsetMin(), engine::Vector2(107, 0));
    EXPECT_EQ(sub->offsetMax(), engine::Vector2(-107, 0));
  }
}

// Differences in case, a trailing space and an empty name all give null instead of a near match.
TEST_F(UIManagerTest, SubRootNamesAreExact) {
  ui->Init();
  struct Case {
    const char* name;
    engine::RectTransform* want;
  };
  const Case cases[] = {{"UINormalRoot", ui->UINormalRoot.get()},
                        {"UIFixedRoot", ui->UIFixedRoot.get()},
                        {"UIPopupRoot", ui->UIPopupRoot.get()},
                        {"uifixedroot", nullptr},
                        {"UIFixedRoot ", nullptr},
                        {"", nullptr}};
  for (const Case& c : cases) EXPECT_EQ(ui->getSubRoot(c.name), c.want) << "'" << c.name << "'";
}

// A repeated Init does not reuse or remove the earlier sub roots. The new set goes in front of the
// old one, so the new fixed root is again at index 1, while the manager's fields point to the new
// set.
TEST_F(UIManagerTest, SecondInitBuildsAnotherSetOfSubRoots) {
  ui->Init();
  engine::RectTransform* first = ui->UIFixedRoot.get();
  ui->Init();
  EXPECT_NE(ui->UIFixedRoot.get(), first);
  EXPECT_EQ(ui->UIFixedRoot->GetSiblingIndex(), 1);
  int fixedRoots = 0;
  for (engine::Transform* t : sceneCanvas->transform()->children())
    fixedRoots += t->gameObject()->name() == "UIFixedRoot";
  EXPECT_EQ(fixedRoots, 2);
}

TEST_F(UIManagerTest, ResetRebuildsTheRootWithoutTheSurviveMarkOrClickEffect) {
  ui->Init();
  // A raw pointer could not show that the old root is gone; this reference turns false once the
  // object is destroyed.
  engine::Ref<GameObject> oldRoot(sceneCanvas);
  ui->Reset();
  ui->SetClickEffect({10, 10, 0});  // the effect went with the old root
  EXPECT_EQ(ui->m_clickEff.get(), nullptr);
  // The old root's destruction is checked after a frame has run, while the click effect is already
  // gone for the manager before it.
  Frames(1);
  EXPECT_FALSE(oldRoot);
  GameObject* root = ui->UIRoot.get();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name(), "Canvas");
  EXPECT_FALSE(Kept(root));
  EXPECT_EQ(root->GetComponent<engine::Canvas>()->worldCamera.get(), ui->mCamera.get());
  EXPECT_EQ(ui->UIFixedRoot->parent(), root->transform());
  // Three children are the sub roots alone, so no new click effect was made.
  EXPECT_EQ(root->transform()->childCount(), 3);
  EXPECT_EQ(ui->UICanvas.get(), nullptr);  // still the destroyed surface: Reset does not set it
}

TEST_F(UIManagerTest, ClickEffectReplaysAtTheTouchedPointOnTheRootPlane) {
  ui->SetClickEffect({1, 1, 0});  // before Init: nothing
  ui->Init();
  // The middle of the 1080 x 2400 screen. The effect becomes active and takes its x and y from the
  // position the manager stored, with z 0.
  ui->SetClickEffect({540, 1200, 0});
  GameObject* eff = ui->m_clickEff.get();
  EXPECT_TRUE(eff->activeSelf());
  EXPECT_EQ(eff->transform()->localPosition().z, 0);
  EXPECT_EQ(eff->transform()->localPosition().x, ui->curPos.x);
  EXPECT_EQ(eff->transform()->localPosition().y, ui->curPos.y);
}

// The argument is the event system's new enabled state: false turns event handling off and true
// turns it back on.
TEST_F(UIManagerTest, IgnoreEventSwitchesTheEventSystem) {
  ui->Init();
  ui->IgnoreEvent(false);
  EXPECT_FALSE(eventSystem->enabled());
  ui->IgnoreEvent(true);
  EXPECT_TRUE(eventSystem->enabled());
}

// The handle runs in the next frame, not inside the call, and gets no arguments. The live count
// returns to its earlier value, so the handle is not kept after its one use.
TEST_F(UIManagerTest, PreLoadCallsTheHandleOneFrameLaterAndReleasesIt) {
  auto* pools = AppFacade::Instance().AddManager<ObjectPoolManager>(ManagerName::ObjectPool);
  const int before = LiveHandles();
  lua->DoString("ui:PreLoad(function(...) log[#log + 1] = 'loaded' .. select('#', ...) end)");
  EXPECT_EQ(Calls(), "");
  Frames(1);
  EXPECT_EQ(Calls(), "loaded0");
  EXPECT_EQ(LiveHandles(), before);
  EXPECT_EQ(ui->mgrPool.get(), pools);
  EXPECT_EQ(ui->Pool(), pools);
}

// A click handle added through the manager belongs to neither its lifetime nor its cleanup: the
// count stays the same after the manager is destroyed, and the button still reaches the script.
// Removing the manager from the facade after its component is gone must also work.
TEST_F(UIManagerTest, ItsDestructionReleasesNoHandle) {
  ui->Init();
  GameObject* btn = GameObject::Create("Btn");
  btn->AddComponent<engine::Button>();
  SetGlobal("Btn", btn);
  lua->DoString("ui:AddClick(Btn, function(go) log[#log + 1] = go.name end, true)");
  const int held = LiveHandles();
  engine::DestroyImmediate(ui);
  AppFacade::Instance().RemoveManager(ManagerName::UI);
  EXPECT_EQ(LiveHandles(), held);
  btn->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(Calls(), "Btn");
}

TEST_F(UIManagerTest, ScriptsReachOperationsAndProperties) {
  std::vector<bool> chooseTime;
  UIManager::chooseTimeReceiver = [&](bool b) { chooseTime.push_back(b); };
  // The two list lengths are joined without a separator: lists of 2 and 1 entries log "21", and
  // after Clear they log "00".
  lua->DoString(R"(
    ui:Init()
    log[#log + 1] = ui:getSubRoot("UIPopupRoot").name
    log[#log + 1] = tostring(ui:getSubRoot("uipopuproot"))
    log[#log + 1] = ui:getRoot().name
    log[#log + 1] = ui:getMainCamera().name
    log[#log + 1] = tostring(ui.UICamera == ui:getMainCamera():GetComponent("engine.Camera"))
    log[#log + 1] = tostring(ui:GetRootWidth() > 0)
    ui.BtList = {"a", "b"}
    ui.ListComplete = {1}
    log[#log + 1] = #ui.BtList .. #ui.ListComplete
    ui:Clear()
    log[#log + 1] = #ui.BtList .. #ui.ListComplete
    log[#log + 1] = tostring(ui.towerCamera)
    ui:BattleStart(true)
  )");
  EXPECT_EQ(Calls(), "UIPopupRoot;nil;Canvas;GUICamera;true;true;21;00;nil");
  EXPECT_EQ(chooseTime, std::vector<bool>{true});
}

// The lookup gives null both without a tower and with a tower that has no such child, and finds
// the camera as soon as the child exists, so nothing is remembered from the earlier misses.
TEST_F(UIManagerTest, TowerCameraIsTheCameraOfTheTowersChildNamedCamera) {
  GameObject* tower = GameObject::Create("Tower");
  EXPECT_EQ(ui->towerCamera(), nullptr);
  ui->mTower = tower;
  EXPECT_EQ(ui->towerCamera(), nullptr);
  auto* cam = GameObject::Create("Camera", tower->transform())->AddComponent<engine::Camera>();
  EXPECT_EQ(ui->towerCamera(), cam);
}

TEST_F(UIManagerTest, LoadingScreenHooksReachTheRegisteredManager) {
  ConnectLoadingScreenToUIManager();
  UILoading::Hooks().initUi();
  EXPECT_NE(ui->UIFixedRoot.get(), nullptr);
  EXPECT_EQ(UILoading::Hooks().getSubRoot("UIFixedRoot"), ui->UIFixedRoot.get());
  AppFacade::Instance().RemoveManager(ManagerName::UI);
  // The hook looks the manager up at the time of the call, so after removal it answers null
  // instead of using the old manager.
  EXPECT_EQ(UILoading::Hooks().getSubRoot("UIFixedRoot"), nullptr);
}

}  // namespace
}  // namespace uitest
