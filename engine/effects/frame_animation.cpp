/*
 * Derives the sprite index from the total time since Play rather than stepping it per update, so a
 * long delta skips sprites instead of falling behind.
 */
#include "engine/effects/frame_animation.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/effects/property_target.h"

namespace engine {

void FrameAnimation::Play() {
  playing_ = !sprites.empty();
  time_ = 0;
  frame_ = 0;
  Show();
}

void FrameAnimation::Advance(float seconds) {
  if (!playing_ || sprites.empty() || frameRate <= 0) return;
  time_ += seconds;
  const int n = static_cast<int>(sprites.size());
  // A small slack keeps a frame boundary reached by summed steps (1/12 + 1/12 + ...) on the new frame.
  long f = static_cast<long>(std::floor(time_ * frameRate + 1e-4f));
  // With 4 sprites at 12 per second, 0.5 s gives f = 6: looping shows index 2, while a one-shot
  // stays on 3 and stops playing.
  if (loop) {
    frame_ = static_cast<int>(f % n);
  } else if (f >= n - 1) {
    frame_ = n - 1;
    playing_ = false;
  } else {
    frame_ = static_cast<int>(f);
  }
  Show();
}

void FrameAnimation::Show() {
  if (frame_ < static_cast<int>(sprites.size())) WriteSprite(gameObject(), sprites[frame_]);
}

void FrameAnimation::OnEnable() {
  if (playOnEnable) Play();
}

void FrameAnimation::Update() { Advance(ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime()); }

}  // namespace engine
