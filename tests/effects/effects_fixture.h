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

#include "engine/assets/material.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_renderers.h"
#include "tests/engine/ui/ui_scene.h"

namespace effectstest {

// The 400 × 300 screen of the engine's UI scene (overlay canvas, 1/60 s frames) seen through an
// orthographic camera of 100 pixels per unit, the world origin at pixel (200, 150).
class RenderedScene : public engine::uitest::UiScene {
 protected:
  void SetUp() override {
    UiScene::SetUp();
    RegisterEffectsFrameworkTypes();
    engine::SortingLayer::Reset();
    camGo = GameObject::Create("cam");
    cam = camGo->AddComponent<engine::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 1.5f;
    camGo->transform()->set_position({0, 0, -10});
  }
  void TearDown() override {
    engine::Time::set_timeScale(1);
    engine::SortingLayer::Reset();
    UiScene::TearDown();
  }
  void Frames(int n) { player_->RunFrames(n); }
  engine::FrameBuffer Render() {
    engine::FrameBuffer fb;
    engine::UIRuntime::RenderFrame(fb);
    return fb;
  }
  // A texture of w × h texels given row by row from the bottom, sampled nearest.
  static std::shared_ptr<engine::Texture2D> Tex(int w, int h, const std::vector<engine::Color>& texels) {
    auto t = std::make_shared<engine::Texture2D>(w, h, engine::TextureFormat::RGBA32, false);
    for (int i = 0; i < w * h; ++i) t->SetPixel(i % w, i / w, texels[static_cast<size_t>(i)]);
    t->filterMode = engine::FilterMode::Point;
    return t;
  }
  // A quad mesh of `size` units centred at (x, y) with `material`; created inactive when `inactive`, so
  // that components added to it see their fields set before they wake.
  engine::MeshRenderer* Quad(const char* name, float x, float y, float size, std::shared_ptr<engine::Material> material,
                             bool inactive = false) {
    GameObject* go = GameObject::Create(name);
    if (inactive) go->SetActive(false);
    go->transform()->set_position({x, y, 0});
    go->transform()->set_localScale({size, size, 1});
    go->AddComponent<engine::MeshFilter>()->mesh = engine::Mesh::Quad();
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->set_sharedMaterial(std::move(material));
    return r;
  }
  static std::shared_ptr<engine::Material> Mat(std::shared_ptr<engine::Texture2D> tex = nullptr,
                                               const char* shader = "Sprites/Default") {
    auto m = std::make_shared<engine::Material>(shader);
    if (tex) m->set_mainTexture(std::move(tex));
    return m;
  }

  GameObject* camGo = nullptr;
  engine::Camera* cam = nullptr;
};

}  // namespace effectstest
