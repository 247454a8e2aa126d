#include "engine/anim/tween.h"

#include <algorithm>
#include <exception>

#include "engine/anim/tween_runner.h"
#include "engine/core/log.h"

namespace engine {
namespace {
// A failing callback is logged; the other tweens of the frame still run.
void Guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Log::Error(e.what());
  } catch (...) {
    Log::Error("unknown exception in a tween callback");
  }
}
}  // namespace

Tween::Tween(const Object* target, float duration)
    : bound_(target != nullptr), duration_(std::max(0.0f, duration)), target_(target ? target->link() : nullptr) {}

Tween& Tween::OnComplete(std::function<void()> fn) {
  onComplete_ = std::move(fn);
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
  onUpdate_ = std::move(fn);
  return *this;
}

void Tween::Kill() {
  if (state_ == State::Running) Finish(State::Killed);
}

void Tween::Finish(State s) {
  state_ = s;
  TweenRunner::NoteFinished();
  if (!inCallback_) Release();
}

void Tween::Release() {
  onComplete_ = nullptr;
  onUpdate_ = nullptr;
  target_.reset();
}

void Tween::Step(float dt) {
  if (state_ != State::Running) return;
  if (bound_ && (!target_ || !target_->object)) return Finish(State::Killed);
  // Frame deltas summed in float miss exact ends (60 x 1/60 s): a step this close to the end is the end.
  constexpr float kEndTolerance = 1e-5f;
  elapsed_ = std::min(elapsed_ + dt, duration_);
  const bool done = elapsed_ >= duration_ - kEndTolerance;
  if (done) elapsed_ = duration_;
  Apply(Evaluate(ease_, done ? 1.0f : elapsed_ / duration_));
  if (onUpdate_) {
    inCallback_ = true;
    Guarded(onUpdate_);
    inCallback_ = false;
  }
  if (state_ != State::Running) return Release();  // killed from its own update
  if (!done) return;
  state_ = State::Completed;
  TweenRunner::NoteFinished();
  // Moved out first: the callback may drop the last handle on this tween or start new ones.
  std::function<void()> complete = std::move(onComplete_);
  Release();
  if (complete) Guarded(complete);
}

}  // namespace engine
