// FrameAnimation: shows a sequence of sprites at a frame rate on its object's Image or sprite renderer
// (whatever component has a "sprite" field). Plays when enabled (`playOnEnable`); a looping one wraps,
// a one-shot one stops on its last frame. Advances on scaled time, or unscaled with `ignoreTimeScale`.
// Main thread only.
#pragma once
#include <memory>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/core/behaviour.h"

namespace engine {

class FrameAnimation : public Behaviour {
 public:
  std::vector<std::shared_ptr<Sprite>> sprites;
  float frameRate = 12;
  bool loop = true;
  bool playOnEnable = true;
  bool ignoreTimeScale = false;

  // From the first frame.
  void Play();
  void Stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }
  int frame() const { return frame_; }
  // Moves by `seconds`; Update calls this with the frame's delta.
  void Advance(float seconds);

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void Show();

  bool playing_ = false;
  float time_ = 0;
  int frame_ = 0;
};

}  // namespace engine
