/*
 * Runs a screen transition in two halves, each with a script callback called at its end. playAnim1
 * shows the object and starts the first half; Update waits for its end, calls func, and holds
 * there until playAnim2 has set play2. Then the second half plays, the object is hidden and fun2c
 * is called. play1 and play2 carry this state between the script calls and Update.
 */
#include "effects/qie_ping.h"

#include <exception>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "shell/base/my_debugger.h"
#include "ui/ui_manager.h"

namespace {

// Keeps `handle` in `slot`; a different handle already there is released without being called.
void Keep(engine::LuaFunction& slot, engine::LuaFunction handle) {
  // The same handle passed again is not released, because it is about to be stored.
  if (slot && !(slot == handle)) slot.Release();
  slot = std::move(handle);
}

// Empties `slot` before calling, so that the callback may hand in a new handle.
void CallOnce(engine::LuaFunction& slot) {
  engine::LuaFunction f = std::move(slot);
  slot = engine::LuaFunction();
  if (!f) return;
  try {
    f.Call();
  } catch (const std::exception& ex) {
    engine::Log::Error(std::string("QiePing: ") + ex.what());
  }
  f.Release();
}

}  // namespace

void QiePing::Awake() {
  RecordSingleton();
  engine::Transform* t = transform();
  if (auto* ui = AppFacade::Instance().GetManager<UIManager>(ManagerName::UI); ui && ui->UIFixedRoot)
    t->SetParent(ui->UIFixedRoot.get(), false);
  else
    engine::Log::Error("QiePing: no UIFixedRoot to show the transition under");
  if (engine::RectTransform* rt = engine::AsRect(t)) {
    rt->set_anchorMin({0, 0});
    // Anchors at the parent's corners with a zero size delta stretch the transition over the whole
    // parent.
    rt->set_anchorMax({1, 1});
    rt->set_sizeDelta({0, 0});
  }
  t->set_localPosition({0, 0, 0});
  t->set_localScale({1, 1, 1});
  if (engine::Transform* child = t->Find(kAnimatorPath)) animator = child->gameObject()->GetComponent<engine::Animator>();
  // Unscaled time keeps the transition moving while the game's time scale is 0.
  if (animator)
    animator->updateMode = engine::AnimatorUpdateMode::UnscaledTime;
  else
    engine::Log::Error(std::string("QiePing: no animator on \"") + kAnimatorPath + "\"; the transition shows no animation");
  Show(false);
}

void QiePing::Show(bool on) {
  if (gameObject()->activeSelf() != on) gameObject()->SetActive(on);
}

void QiePing::playAnim1(engine::LuaFunction handle) {
  Show(true);
  if (animator) animator->Play(kFirstHalf);
  play1 = true;
  play2 = false;
  Keep(func, std::move(handle));
}

void QiePing::playAnim2(engine::LuaFunction handle) {
  play2 = true;
  // With no first half under way there is nothing to wait for: the handle is called at once, and
  // one kept from before is released uncalled.
  if (!play1) {
    Keep(fun2c, engine::LuaFunction());
    engine::LuaFunction now = std::move(handle);
    CallOnce(now);
    return;
  }
  Keep(fun2c, std::move(handle));
}

void QiePing::Update() {
  engine::AnimatorStateInfo info;
  if (animator) {
    info = animator->GetCurrentAnimatorStateInfo(0);
    animator->updateMode = engine::AnimatorUpdateMode::UnscaledTime;
  } else {
    // Without an animation each half is over at once, so no caller waits forever.
    info.name = play1 ? kFirstHalf : kSecondHalf;
    info.normalizedTime = 1;
  }
  if (play1 && info.IsName(kFirstHalf) && info.normalizedTime >= 1) {
    // While the first half waits for playAnim2 this runs every frame, but the slot is empty after
    // the first call. A callback that calls playAnim2 sets play2 in time for the test below.
    CallOnce(func);
    if (play2) {
      play1 = false;
      MyDebugger::LogError("播放动画2");
      if (animator) animator->Play(kSecondHalf);
      tdelta = engine::Time::realtimeSinceStartup();
    }
  }
  // info was read before the second half started, so this test cannot pass until a later frame.
  if (!play1 && play2 && info.IsName(kSecondHalf) && info.normalizedTime >= 1) {
    MyDebugger::Log("动画2播放完毕:{0}", engine::Time::realtimeSinceStartup() - tdelta);
    // State and visibility are settled before the callback, so one that calls playAnim1 is not
    // hidden again or stopped by these lines.
    play2 = false;
    Show(false);
    CallOnce(fun2c);
  }
}

void QiePing::OnDestroy() {
  // Callbacks still waiting are released without being called.
  if (func) func.Release();
  if (fun2c) fun2c.Release();
}
