#include "services/delay.h"

#include <vector>

#include "engine/core/game_object.h"
#include "services/services_types.h"

namespace {
void SetSubtreeActive(engine::Transform* t, bool on) {
  t->gameObject()->SetActive(on);
  // A copy: activation callbacks may add or remove children.
  std::vector<engine::Ref<engine::Transform>> children(t->children().begin(), t->children().end());
  for (const auto& child : children) {
    if (child) SetSubtreeActive(child.get(), on);
  }
}
}  // namespace

void Delay::Start() {
  RegisterServicesTypes();  // the timed call finds DelayFunc by name
  SetSubtreeActive(transform(), false);
  Invoke("DelayFunc", delayTime);
}

void Delay::DelayFunc() { SetSubtreeActive(transform(), true); }
