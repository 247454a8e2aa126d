// AudioListener: the ears of the scene. Its statics are the master controls the mixer applies to the
// sum: volume (0..1) and pause. Sounds are not placed in space, so a scene without a listener still
// hears everything; the component only marks where a device sink would listen from.
#pragma once
#include "engine/core/behaviour.h"

namespace engine {

class AudioListener : public Behaviour {
 public:
  static float volume() { return volume_; }
  static void set_volume(float v) { volume_ = v < 0 ? 0 : v > 1 ? 1 : v; }
  static bool pause() { return pause_; }
  static void set_pause(bool p) { pause_ = p; }

 private:
  static inline float volume_ = 1;
  static inline bool pause_ = false;
};

}  // namespace engine
