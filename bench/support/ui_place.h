// Lays a benchmark's UI object out in its parent's pixels: lower-left corner at (x, y), size w x h.
#pragma once
#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace bench {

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

}  // namespace bench
