// UIManager: the UI scaffolding every screen is built into, the manager registered as "UIManager".
//
// Init finds (or builds from the built-in template "GuiCamera") the UI camera, takes the object tagged
// "Canvas" as the root surface, adds the click effect (built-in "click_effect"), keeps root and camera
// across scene changes, builds the three sub roots "UINormalRoot", "UIFixedRoot", "UIPopupRoot" (each
// covering the root exactly; sibling indices 0, 1, 2: pop-ups draw above fixed elements, which draw
// above normal panels), takes the UI camera and the event dispatcher (object tagged "EventSystem"),
// logs the screen and sets the scaler's match weight (0.71 below a width / height of 0.43, else 1).
// Without an object tagged "Canvas" it logs an error naming it and stops. A further Init builds
// another set of sub roots.
//
// On a tablet-sized screen (QvUtil::Flag_PadScreen) each sub root is inset to 810 units, centred.
// Reset rebuilds the root from the built-in "Canvas" (without the survive mark, click effect, UICanvas
// or scaler rule) and the sub roots.
//
// It is a LuaBehaviour, but its destruction releases nothing. Lifetime: created by the start-up
// sequence on the manager host object. Main thread only.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/lua_handle.h"
#include "engine/math/math.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "services/object_pool_manager.h"
#include "ui/lua_behaviour.h"

class UIManager : public LuaBehaviour {
 public:
  // Where BattleStart goes: the input manager's choose-time flag. The input manager owns that flag;
  // whoever builds both connects them. Empty: BattleStart does nothing.
  static inline std::function<void(bool)> chooseTimeReceiver;

  engine::Ref<engine::GameObject> UIRoot;  // the root surface object, named "Canvas"
  engine::Ref<engine::GameObject> GUICamera;
  engine::Ref<engine::RectTransform> UINormalRoot, UIFixedRoot, UIPopupRoot;
  engine::Ref<engine::Transform> ModelRoot;  // scripts only
  engine::Ref<engine::GameObject> m_clickEff;
  engine::Ref<engine::Camera> mCamera;
  engine::Ref<engine::Camera> mWorldCamera, mClanCamera;  // scripts only
  engine::Ref<engine::GameObject> mTower;                 // nothing assigns it; scripts may
  engine::Ref<engine::EventSystem> UIEvent;
  engine::Ref<engine::Canvas> UICanvas;
  engine::Vector3 curPos;
  engine::Ref<ObjectPoolManager> mgrPool;
  std::vector<std::string> BtList;
  std::vector<int> ListComplete;

  void Init();
  void Reset();
  // Replays the click effect at a screen point; nothing without a click effect.
  void SetClickEffect(engine::Vector3 screenPos);
  // Calls `func` with no arguments one frame later, then releases it.
  void PreLoad(engine::LuaFunction func);
  float GetRootWidth() const;  // size delta x of the root's rectangle; 0 without a root
  void IgnoreEvent(bool b);    // false stops all UI input, true lets it through
  void BattleStart(bool b);
  engine::Transform* getRoot() const;
  engine::GameObject* getMainCamera() const { return GUICamera.get(); }
  // Exact, case-sensitive: "UINormalRoot", "UIFixedRoot", "UIPopupRoot"; none for any other name.
  engine::RectTransform* getSubRoot(std::string_view name) const;
  void Clear();

  engine::Camera* towerCamera() const;  // camera of mTower's child "Camera"
  ObjectPoolManager* Pool();            // registry "ObjectPoolManager", looked up once

 protected:
  void OnDestroy() override {}

 private:
  void FindOrMakeCamera();
  void PrepareRoot(engine::GameObject* root);
  void AddClickEffect();
  void CreateSubRoots();
  engine::RectTransform* CreateSubRoot(const char* name, int index);
  void ApplyMatchRule(float width, float height);
  engine::Task PreLoadTask(engine::LuaFunction func);
};
