// The UI test scene with a clock step that sums exactly (1/8 s), and helpers that count callbacks and
// tell whether a tween still holds them.
#pragma once
#include <memory>

#include "engine/anim/tween.h"
#include "engine/core/clock.h"
#include "tests/engine/ui/ui_scene.h"

namespace engine::animtest {

class TweenScene : public uitest::UiScene {
 protected:
  static constexpr double kStep = 0.125;
  void SetUp() override {
    UiScene::SetUp();
    static_cast<VirtualClock&>(player_->clock()).set_step(kStep);
  }
  void Seconds(double s) { player_->RunFrames(static_cast<int>(s / kStep + 0.5)); }

  // Counts calls; `held` expires once the tween dropped every copy of the callbacks.
  struct Probe {
    int completions = 0, updates = 0;
    std::shared_ptr<int> token = std::make_shared<int>(0);
    std::weak_ptr<int> held = token;
  };
  void Watch(Tween& t, Probe& p) {
    t.OnComplete([&p, k = p.token] { ++p.completions; });
    t.OnUpdate([&p, k = p.token] { ++p.updates; });
    p.token.reset();
  }
};

}  // namespace engine::animtest
