// A Player on a virtual clock stepping 1/8 s (sums exactly), with the effect types registered.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/clock.h"
#include "engine/core/player.h"
#include "engine/core/time.h"
#include "engine/effects/effects_types.h"
#include "engine/ui/ui_types.h"

namespace engine::effectstest {

class EffectsScene : public ::testing::Test {
 protected:
  static constexpr double kStep = 0.125;
  void SetUp() override {
    RegisterUiTypes();
    RegisterEffectsTypes();
    player_ = std::make_unique<Player>(std::make_unique<VirtualClock>(kStep));
  }
  void TearDown() override { player_.reset(); }
  void Seconds(double s) { player_->RunFrames(static_cast<int>(s / kStep + 0.5)); }

  std::unique_ptr<Player> player_;
};

}  // namespace engine::effectstest
