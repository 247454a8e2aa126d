// TweenRunner: the list of running tweens, advanced once per frame at FrameStage::Animate (after Update,
// tasks and timed calls, before LateUpdate, so LateUpdate and the layout stage see this frame's values).
// Scaled tweens advance by Time::deltaTime, unscaled ones by Time::unscaledDeltaTime.
//
// Installs itself on Player::Current() when the first tween is added; when that Player shuts down its
// tweens are killed. A tween added during a step (from a callback) takes its first step next frame.
// Steady state allocates nothing: the list is walked by index and compacted in place.
// Main thread only.
#pragma once
#include <memory>
#include <vector>

#include "engine/anim/tween.h"

namespace engine {

class TweenRunner {
 public:
  // Starts running `t` (the tween functions call this).
  static void Add(TweenPtr t);
  // Kills every running tween (no completion calls).
  static void KillAll();
  // Tweens still running.
  static int ActiveCount();
  // One step of every tween; the frame hook calls it.
  static void Update(float deltaTime, float unscaledDeltaTime);

 private:
  friend class Tween;
  // A tween left the running state; the next Update drops it from the list.
  static void NoteFinished();
};

}  // namespace engine
