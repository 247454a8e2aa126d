// QvInputMgr: picks scene objects in a match. While choose mode is on, a tap or mouse click that neither
// starts nor ends on the UI casts a ray from the world camera (layer 9 only, up to 10000 units) and hands
// the name of the object hit to the script function BattlePanel.SelectEnemy. It also projects screen
// points onto the base ground plane z = 0.
//
// UI here means a collider on the layer "UI" under the UI manager's camera, not any widget.
// Input: on a phone platform the single touch (nothing while two or more fingers are down), elsewhere
// mouse button 0. A press that starts on the UI ends with no pick wherever it is released; a release
// over the UI picks nothing either; a release picks what is under the release point.
//
// The start-up attaches it (unregistered) to the manager host object. Its creation takes the world
// camera from the object tagged "GuiCamera" and connects UIManager.BattleStart (choose mode) and
// QvUtil.SetBattleCamera (the world camera) to it; its destruction disconnects them. The UI manager is
// taken when it starts: until then, or without one, nothing counts as UI. Without a world camera
// nothing is picked and the ground projection reads zero.
// Component singleton: found through Instance(). Main thread only.
#pragma once
#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "engine/render/camera.h"
#include "shell/base/component_singleton.h"

class UIManager;

class QvInputMgr : public ComponentSingleton<QvInputMgr> {
 public:
  static constexpr float kMaxDistance = 10000;
  static constexpr int kPickMask = 512;  // layer 9

  bool bChooseTime = false;
  static inline engine::Ref<engine::Camera> mWorlCamera;
  static inline engine::Ref<UIManager> mgr;
  static inline engine::Plane mPlane{engine::Vector3(0, 0, -1), engine::Vector3::zero()};
  engine::Ref<engine::GameObject> obj;  // the UI object under the last press or release
  bool isDownEndOnUI = false;
  bool isOnUI = false;
  engine::Vector2 touchPos;
  engine::Vector3 _NowPos;

  engine::GameObject* StoredObject() const { return _storedObjc.get(); }
  void set_StoredObject(engine::GameObject* go) { _storedObjc = go; }
  void ReleaseStoredObject() { _storedObjc = nullptr; }
  // Nothing sets the stored press position, so this reads (0, 0) unless native code does.
  engine::Vector2 MouseDownPos() const { return {_StoredPos.x, _StoredPos.y}; }

  // The object of the "UI"-layer collider under the screen point; none without a UI manager or camera.
  static engine::GameObject* GetUIOnScreen(engine::Vector3 screenPos);
  // Picks on layer 9 from the world camera and reports a hit to BattlePanel.SelectEnemy; the object or none.
  static engine::GameObject* GetObjectOnScreenPosition(engine::Vector3 screenPos);
  // Where the world camera's ray through the point meets z = 0; zero when it misses or there is no camera.
  static engine::Vector3 GetPositionOnBaseLand(engine::Vector3 screenPos);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void UpdateTouch();
  void UpdateMouse();

  engine::Ref<engine::GameObject> _storedObjc;
  engine::Vector3 _StoredPos;
  static inline engine::Ref<QvInputMgr> connected_;  // the one the receivers feed
};
