// Reaching a component's colour, alpha or sprite by its registered fields, so the animators drive any
// renderer (UI graphics, scene renderers) without knowing its class. Main thread only.
#pragma once
#include <memory>
#include <optional>

#include "engine/math/color.h"

namespace engine {

class GameObject;
class Sprite;

// The first component of `go` with a Color field "color" (a CanvasGroup's alpha is not one).
std::optional<Color> ReadColor(GameObject* go);
bool WriteColor(GameObject* go, Color c);
// Sets the first component's "sprite" field; false when `go` has none.
bool WriteSprite(GameObject* go, const std::shared_ptr<Sprite>& sprite);

}  // namespace engine
