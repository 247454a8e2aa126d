/*
 * Turns a press and its release into a pick of a world object, using rays from two cameras. Update
 * picks the touch or the mouse path; both record at the press whether it hit the UI, and on
 * release test the UI again before calling GetObjectOnScreenPosition. Choose mode and the world
 * camera arrive through receivers that Awake installs on UIManager and QvUtil. The cameras and the
 * UI manager are static and shared by all instances.
 */
#include "ui/qv_input_mgr.h"

#include <exception>

#include "data/qv_util.h"
#include "engine/core/layer_mask.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/application.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "shell/script/lua_manager.h"
#include "ui/ui_manager.h"

using engine::GameObject;
using engine::Input;
using engine::Vector3;

void QvInputMgr::Awake() {
  if (GameObject* cam = GameObject::FindWithTag("GuiCamera")) mWorlCamera = cam->GetComponent<engine::Camera>();
  // The receivers reach the instance through this static Ref instead of capturing it, so a call
  // that comes when no instance is connected does nothing. If several instances wake, the last one
  // gets the choose mode.
  connected_ = this;
  UIManager::chooseTimeReceiver = [](bool on) {
    if (QvInputMgr* m = connected_.get()) m->bChooseTime = on;
  };
  QvUtil::worldCameraReceiver = [](engine::Camera* c) { mWorlCamera = c; };
}

void QvInputMgr::Start() { mgr = AppFacade::Instance().GetManager<UIManager>(ManagerName::UI); }

void QvInputMgr::OnDestroy() {
  // Only the connected instance may clear the receivers; otherwise destroying an older one would
  // cut off its successor.
  if (connected_.get() != this) return;
  connected_ = nullptr;
  UIManager::chooseTimeReceiver = nullptr;
  QvUtil::worldCameraReceiver = nullptr;
}

GameObject* QvInputMgr::GetUIOnScreen(Vector3 screenPos) {
  UIManager* m = mgr.get();
  // The UI manager's own camera is used here, not mWorlCamera. A null result also means that no UI
  // test was possible, and callers then treat the point as off the UI.
  engine::Camera* cam = m ? m->mCamera.get() : nullptr;
  if (!cam) return nullptr;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(cam->ScreenPointToRay(screenPos), hit, kMaxDistance,
                                engine::LayerMask::GetMask({"UI"})))
    return nullptr;
  return hit.gameObject();
}

GameObject* QvInputMgr::GetObjectOnScreenPosition(Vector3 screenPos) {
  engine::Camera* cam = mWorlCamera.get();
  if (!cam) return nullptr;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(cam->ScreenPointToRay(screenPos), hit, kMaxDistance, kPickMask)) return nullptr;
  GameObject* picked = hit.gameObject();
  engine::Ref<GameObject> keep = picked;
  // A script error is logged and goes no further, so the picked object is still returned.
  try {
    CallScriptMethod("BattlePanel", "SelectEnemy", {engine::LuaValue(picked->name())});
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
  return keep.get();  // the script may have destroyed it
}

Vector3 QvInputMgr::GetPositionOnBaseLand(Vector3 screenPos) {
  engine::Camera* cam = mWorlCamera.get();
  // Zero stands for failure here and below, so a caller cannot tell it from a real hit at the
  // origin.
  if (!cam) return Vector3::zero();
  engine::Ray ray = cam->ScreenPointToRay(screenPos);
  float enter = 0;
  if (!mPlane.Raycast(ray, enter)) return Vector3::zero();
  return ray.GetPoint(enter);
}

void QvInputMgr::Update() {
  if (!bChooseTime) return;
  engine::PlatformKind p = engine::Application::platform();
  if (p == engine::PlatformKind::android || p == engine::PlatformKind::ios)
    UpdateTouch();
  else
    UpdateMouse();
}

void QvInputMgr::UpdateTouch() {
  if (Input::touchCount() != 1) return;
  engine::Touch t = Input::GetTouch(0);
  Vector3 at(t.position.x, t.position.y, 0);
  if (t.phase == engine::TouchPhase::Began) {
    obj = GetUIOnScreen(at);
    isDownEndOnUI = obj.get() != nullptr;
    touchPos = t.position;
  } else if (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled) {
    // isDownEndOnUI still holds the answer from the Began phase, so a drag that started on the UI
    // never picks.
    if (isDownEndOnUI) return;
    // On a phone the pointer is the touch: where it lifted.
    obj = GetUIOnScreen(at);
    isOnUI = obj.get() != nullptr;
    if (isOnUI) return;
    GetObjectOnScreenPosition(at);
  }
}

void QvInputMgr::UpdateMouse() {
  Vector3 at = Input::mousePosition();
  if (Input::GetMouseButtonDown(0)) {
    obj = GetUIOnScreen(at);
    isDownEndOnUI = obj.get() != nullptr;
    _NowPos = at;
  } else if (Input::GetMouseButtonUp(0) && !Input::GetMouseButton(0) && !isDownEndOnUI) {
    obj = GetUIOnScreen(at);
    if (!obj) GetObjectOnScreenPosition(at);
  }
}
