// Behaviour: a component with an enabled flag and the lifecycle calls; the base of game logic.
//
// Lifecycle (frame steps in player.h):
//   Awake      once, when the object is first active in the hierarchy (at once in AddComponent when it is)
//   OnEnable   each time it becomes enabled and active (right after Awake the first time)
//   Start      once, at step 2 of the first frame after it became enabled and active, before any Update
//   FixedUpdate / Update / LateUpdate / OnGUI   each fixed step / frame while enabled and active, once started
//   OnDisable  when disabled, deactivated or destroyed while enabled and active
//   OnDestroy  once, when destroyed, if Awake ran
//   OnApplicationFocus / OnApplicationPause / OnApplicationQuit   Player notifications, to enabled active ones
// Deactivating the object (or destroying) stops the behaviour's stepwise tasks; enabled = false alone
// does not. Timed calls (Invoke) keep running and end only with CancelInvoke or destruction.
// An exception escaping any of these calls is logged as an error and the frame goes on.
// The per-frame callbacks are empty here. A behaviour whose override is missing is dropped from that
// frame list the first time the empty base runs, so do not call the base version from an override.
// Main thread only.
#pragma once
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/task.h"

namespace engine {

namespace detail {
struct Lifecycle;
struct FrameLists;
}  // namespace detail

class Behaviour : public Component {
 public:
  ~Behaviour() override;

  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  bool isActiveAndEnabled() const;

  // Runs `task` now up to its first wait; the task ends with the object's deactivation or destruction.
  // On an object inactive in the hierarchy nothing runs: logs an error and returns an empty handle.
  Coroutine StartCoroutine(Task task);
  // Starts the registered task method `method` (reflect.h; one that returns Task).
  Coroutine StartCoroutine(std::string_view method);
  void StopCoroutine(const Coroutine& c);
  // Stops every task started by name `method`.
  void StopCoroutine(std::string_view method);
  void StopAllCoroutines();

  // Calls the registered method `method` after `delay` seconds of game time (step 4).
  void Invoke(std::string_view method, float delay);
  // As Invoke, then every `rate` seconds (rate <= 0: once).
  void InvokeRepeating(std::string_view method, float delay, float rate);
  void CancelInvoke();
  void CancelInvoke(std::string_view method);
  bool IsInvoking() const;
  bool IsInvoking(std::string_view method) const;

 protected:
  Behaviour() = default;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate();
  virtual void Update();
  virtual void LateUpdate();
  virtual void OnGUI();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

 private:
  friend struct detail::Lifecycle;
  friend struct detail::FrameLists;

  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_enabled_ = false;  // OnEnable ran and OnDisable has not
  bool start_queued_ = false;
  unsigned skip_ = 0;               // frame lists this behaviour has no override for
  int slot_[4] = {-1, -1, -1, -1};  // index in each frame list
};

}  // namespace engine
