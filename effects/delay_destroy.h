// delayDestroy: ends an effect object `duration` seconds (game time) after each enabling: destroys it
// (`needDes`), or deactivates it and gives it back to the object pool named `cachName`.
//
// The name is cleared once the object is back, so it does not return itself again until a new name is
// set. An unknown pool leaves the object deactivated and keeps the name. An empty name without
// `needDes` does nothing. Each enabling schedules one "QvD"; enabling again before it ran moves it.
// Main thread only.
#pragma once
#include <string>

#include "engine/core/behaviour.h"

class delayDestroy : public engine::Behaviour {
 public:
  float duration = 0.2f;
  std::string cachName;
  bool needDes = false;

  void QvD();

 protected:
  void OnEnable() override;
};
