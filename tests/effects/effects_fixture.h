// Fixtures of the effect-component tests.
//
// UiRootsScene: the UI fixture's client (virtual clock at 1/60 s, script host) with the UI manager
// initialised on a small phone screen, so the fixed and normal UI roots exist and frames can be drawn.
// Transition() builds the black transition as the game's template does: "QiePing" over a child
// "heiping/heiping" holding a black image and the animator with the two halves.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "effects/effects_lua.h"
#include "effects/effects_types.h"
#include "effects/qie_ping.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/effects/animator.h"
#include "engine/render/frame_buffer.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_runtime.h"
#include "tests/ui/ui_fixture.h"
#include "ui/ui_manager.h"

namespace effectstest {

using engine::GameObject;

inline engine::RectTransform* Stretched(GameObject* go) {
  auto* rt = go->AddComponent<engine::RectTransform>();
  rt->set_anchorMin({0, 0});
  rt->set_anchorMax({1, 1});
  rt->set_sizeDelta({0, 0});
  return rt;
}

class UiRootsScene : public uitest::UiFixture {
 protected:
  static constexpr int kW = 270, kH = 600;
  engine::HostSettings Host() override {
    engine::HostSettings hs = UiFixture::Host();
    hs.screenWidth = kW;
    hs.screenHeight = kH;
    return hs;
  }
  void SetUp() override {
    UiFixture::SetUp();
    RegisterEffectsFrameworkTypes();
    RegisterEffectsFrameworkLua(*lua);
    auto tpl = engine::Resources::Load<GameObject>("Canvas");
    ASSERT_TRUE(tpl);
    engine::Instantiate(tpl.get());
    GameObject* events = GameObject::Create("EventSystem");
    events->set_tag("EventSystem");
    events->AddComponent<engine::EventSystem>();
    ui = AppFacade::Instance().AddManager<UIManager>(ManagerName::UI);
    ASSERT_NE(ui, nullptr);
    ui->Init();
    ASSERT_TRUE(ui->UIFixedRoot);
  }
  void TearDown() override {
    engine::Time::set_timeScale(1);
    AppFacade::Instance().RemoveManager(ManagerName::UI);
    AppFacade::Instance().RemoveManager(ManagerName::ObjectPool);
    UIManager::chooseTimeReceiver = nullptr;
    UiFixture::TearDown();
  }

  // Half lengths in seconds: 0.5 to black, 0.5 back.
  QiePing* Transition() {
    GameObject* root = GameObject::Create("QiePing");
    root->AddComponent<engine::RectTransform>();
    GameObject* mid = GameObject::Create("heiping", root->transform());
    Stretched(mid);
    GameObject* black = GameObject::Create("heiping", mid->transform());
    Stretched(black);
    black->AddComponent<engine::Image>()->set_color(engine::Color(0, 0, 0, 0));
    auto* anim = black->AddComponent<engine::Animator>();
    anim->states = {{"heiping", 0.5f, false, {{"", "alpha", {{0, 0}, {0.5f, 1}}}}},
                    {"heiping2", 0.5f, false, {{"", "alpha", {{0, 1}, {0.5f, 0}}}}}};
    return root->AddComponent<QiePing>();
  }
  engine::FrameBuffer Render() {
    engine::FrameBuffer fb;
    engine::UIRuntime::RenderFrame(fb);
    return fb;
  }

  UIManager* ui = nullptr;
};

}  // namespace effectstest
