#include "services/delay.h"

#include <mutex>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"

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

void Delay::RegisterType() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::Reflect<Delay>("Delay")
        .Base<engine::Behaviour>()
        .Field("delayTime", &Delay::delayTime)
        .Method("DelayFunc", &Delay::DelayFunc);
  });
}

void Delay::Start() {
  RegisterType();
  SetSubtreeActive(transform(), false);
  Invoke("DelayFunc", delayTime);
}

void Delay::DelayFunc() { SetSubtreeActive(transform(), true); }
