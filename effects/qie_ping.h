// QiePing: the full-screen black transition between scenes, one per client (ComponentSingleton).
//
// At creation it moves under the UI manager's UIFixedRoot, stretches over it, hides itself and takes the
// animator of its child "heiping/heiping" (states "heiping": to black, "heiping2": back from black).
// playAnim1 shows it and plays "heiping"; its handle is called once the screen is fully black.
// playAnim2 lifts it again: called during the first half, "heiping2" follows that half; called while
// nothing is shown, its handle is called at once. Between the end of "heiping" and playAnim2 the screen
// stays black. Both halves run on unscaled time, so a paused game still finishes its transition.
//
// Handles are called at most once and released after the call; one replaced before its call is
// released uncalled. Main thread only.
#pragma once
#include "engine/core/object.h"
#include "engine/effects/animator.h"
#include "engine/lua/lua_handle.h"
#include "shell/base/component_singleton.h"

class QiePing : public ComponentSingleton<QiePing> {
 public:
  static constexpr const char* kFirstHalf = "heiping";
  static constexpr const char* kSecondHalf = "heiping2";
  static constexpr const char* kAnimatorPath = "heiping/heiping";

  engine::Ref<engine::Animator> animator;
  bool play1 = false;
  bool play2 = false;
  engine::LuaFunction func;
  engine::LuaFunction fun2c;
  float tdelta = 0;  // real time when the second half started

  void playAnim1(engine::LuaFunction handle);
  void playAnim2(engine::LuaFunction handle);

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Show(bool on);
};
