// A small UI scene for tests: a Player on a virtual clock, a fixed screen, an overlay canvas (world
// space = screen pixels), helpers that build laid-out UI objects, and input (real and simulated) reset
// around each test.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/platform/host_settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_simulator.h"
#include "engine/ui/rect_transform.h"

namespace engine::uitest {

class UiScene : public ::testing::Test {
 protected:
  void SetUp() override {
    HostSettings h = HostSettings::FromMachine();
    h.screenWidth = kW;
    h.screenHeight = kH;
    host_ = std::make_unique<ScopedHostSettings>(h);
    player_ = std::make_unique<Player>(std::make_unique<VirtualClock>());
    Input::Reset();
    InputSimulator::Reset();
    canvasGo_ = GameObject::Create("Canvas");
    canvas_ = canvasGo_->AddComponent<Canvas>();
    canvas_->renderMode = RenderMode::ScreenSpaceOverlay;
    Canvas::ForceUpdateCanvases();
  }
  void TearDown() override {
    player_.reset();
    InputSimulator::Reset();
    Input::Reset();
    host_.reset();
  }

  // An object under `parent` (the canvas by default) whose rectangle spans [x0,x1] x [y0,y1] of the
  // parent's rectangle measured from its bottom-left corner.
  GameObject* Box(const char* name, float x0, float y0, float x1, float y1, Transform* parent = nullptr) {
    GameObject* go = GameObject::Create(name, parent ? parent : canvasGo_->transform());
    auto* rt = go->AddComponent<RectTransform>();
    RectLayout l;
    l.anchorMin = l.anchorMax = {0, 0};
    l.pivot = {0, 0};
    l.anchoredPosition = {x0, y0};
    l.sizeDelta = {x1 - x0, y1 - y0};
    rt->set_layout(l);
    return go;
  }
  // A Box that pointer rays hit.
  GameObject* ImageBox(const char* name, float x0, float y0, float x1, float y1, Transform* parent = nullptr) {
    GameObject* go = Box(name, x0, y0, x1, y1, parent);
    go->AddComponent<Image>();
    return go;
  }
  RectTransform* Rt(GameObject* go) { return AsRect(go->transform()); }

  static constexpr int kW = 400, kH = 300;
  std::unique_ptr<ScopedHostSettings> host_;
  std::unique_ptr<Player> player_;
  GameObject* canvasGo_ = nullptr;
  Canvas* canvas_ = nullptr;
};

}  // namespace engine::uitest
