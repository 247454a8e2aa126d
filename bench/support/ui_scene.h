// What the UI benchmarks build their screens from: a phone-sized screen, objects laid out in their
// parent's pixels, and lines of rich text.
#pragma once
#include <string>

#include "engine/core/game_object.h"
#include "engine/platform/host_settings.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace bench {

// This machine's settings on a 1080 x 2160 screen.
inline engine::HostSettings PhoneScreen() {
  engine::HostSettings h = engine::HostSettings::FromMachine();
  h.screenWidth = 1080;
  h.screenHeight = 2160;
  return h;
}

// Lower-left corner at (x, y), size w x h.
inline engine::RectTransform* Place(engine::GameObject* go, float x, float y, float w, float h) {
  auto* rt = go->AddComponent<engine::RectTransform>();
  engine::RectLayout l;
  l.anchorMin = l.anchorMax = {0, 0};
  l.pivot = {0, 0};
  l.anchoredPosition = {x, y};
  l.sizeDelta = {w, h};
  rt->set_layout(l);
  return rt;
}

// `count` lines of mixed Chinese and coloured text, 100 pixels apart.
inline void AddTextLines(engine::Transform* parent, int count) {
  for (int i = 0; i < count; ++i) {
    engine::GameObject* go = engine::GameObject::Create("txt", parent);
    Place(go, 20, static_cast<float>(i * 100), 1000, 90);
    auto* t = go->AddComponent<engine::Text>();
    t->set_fontSize(36);
    t->set_text("第" + std::to_string(i) + "行 <color=yellow>Level up!</color> 你获得了一件装备");
  }
}

}  // namespace bench
