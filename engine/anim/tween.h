// Tween: one running animation of a value over a duration, advanced by the TweenRunner once per frame
// (see player.h, FrameStage::Animate). Made by the functions of tweens.h, text_reveal.h and path_tween.h,
// which add it to the runner at once; callers keep the shared_ptr as the tween's handle.
//
// Lifetime: running -> completed (reached its end: the completion callback ran once) or killed (Kill,
// KillAll, or its target destroyed: no completion call). Either way the callbacks are released at once
// (after the completion call returns), so nothing a callback holds outlives the tween's run, even while
// a handle on the finished tween is kept. A tween bound to a target object checks the target before
// each step and never touches it once destroyed.
// Main thread only.
#pragma once
#include <functional>
#include <memory>

#include "engine/anim/ease.h"
#include "engine/core/object.h"

namespace engine {

class Tween {
 public:
  virtual ~Tween() = default;
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  Tween& SetEase(Ease e) {
    ease_ = e;
    return *this;
  }
  // Unscaled tweens run on real time: they keep their speed whatever Time::timeScale says.
  Tween& SetUnscaled(bool unscaled = true) {
    unscaled_ = unscaled;
    return *this;
  }
  Tween& OnComplete(std::function<void()> fn);
  // Called after every step's value is applied, the last step included.
  Tween& OnUpdate(std::function<void()> fn);

  bool IsActive() const { return state_ == State::Running; }
  bool IsComplete() const { return state_ == State::Completed; }
  // Stops a running tween where it stands, without the completion call. Nothing once finished.
  void Kill();

  Ease ease() const { return ease_; }
  bool unscaled() const { return unscaled_; }
  float duration() const { return duration_; }
  float elapsed() const { return elapsed_; }

 protected:
  // `target` (may be null: unbound) is the object Apply writes to.
  Tween(const Object* target, float duration);
  // Writes the value at eased progress k (may leave [0, 1] for overshooting eases).
  virtual void Apply(float k) = 0;

 private:
  friend class TweenRunner;
  enum class State : unsigned char { Running, Completed, Killed };
  // One frame: checks the target, advances by dt, applies, calls back, completes at the end.
  void Step(float dt);
  void Finish(State s);
  void Release();

  // What every step reads comes first, so a step touches as few cache lines as it can.
  State state_ = State::Running;
  bool bound_ = false;
  bool unscaled_ = false;
  bool inCallback_ = false;  // a Kill from inside a callback must not free the running callback
  Ease ease_ = Ease::Unset;
  float duration_;
  float elapsed_ = 0;
  std::shared_ptr<detail::ObjectLink> target_;
  std::function<void()> onUpdate_, onComplete_;
};

using TweenPtr = std::shared_ptr<Tween>;

}  // namespace engine
