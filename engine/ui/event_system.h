// EventSystem: turns the pointer state of each frame into UI events on the objects under the pointer.
//
// Hit test: raycast targets (Graphic::Raycast) of every enabled root canvas, topmost first (reverse
// drawing order); a CanvasGroup with blocksRaycasts off lets rays through its subtree. Events go to
// handler interfaces on the hit object or on its nearest ancestor that has one (press, click, drop,
// the drag target), except enter/exit, which reach every object between the old and the new hover
// target. Order per pointer and frame: a press (enter/exit, select, down, potential drag); else a
// move (enter/exit) and, while held, the drag (begin drag once past the threshold, then drag); a
// release (up, click or drop, end drag, enter/exit); last, update-selected for the selected object.
//
// The pointer is touch 0 when touches are present, else the mouse with button 0, read from Input each
// frame (Update), or given directly with ProcessPointer (tests). While the system is disabled nothing
// is processed. `current` is the most recently enabled one. Main thread only.
#pragma once
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {

class Camera;
class EventSystem;
class GameObject;
class Graphic;

struct RaycastResult {
  GameObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
  Ref<Camera> eventCamera;  // a Ref: scripts may set it on a record they keep
  Vector2 screenPosition;
  int sortingOrder = 0;
  bool isValid() const { return gameObject != nullptr; }
};

// The pointer event record. The event system keeps one per pointer and hands it to every handler;
// scripts build their own (PointerEventData.New(EventSystem.current)) to call handlers directly.
class PointerEventData {
 public:
  enum class InputButton { Left = 0, Right = 1, Middle = 2 };

  PointerEventData() = default;
  // The event system is not kept: a record outlives the system it was made for.
  explicit PointerEventData(EventSystem*) {}

  int pointerId = -1;
  InputButton button = InputButton::Left;
  Vector2 position;
  Vector2 delta;
  Vector2 pressPosition;
  Vector2 scrollDelta;
  float clickTime = 0;
  int clickCount = 0;
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;
  bool used = false;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  Ref<GameObject> pointerEnter;
  Ref<GameObject> pointerPress;     // receiver of the press (down or click handler)
  Ref<GameObject> rawPointerPress;  // the object hit at the press
  Ref<GameObject> pointerDrag;      // the dragged object (nearest drag handler)
  std::vector<Ref<GameObject>> hovered;

  Camera* pressEventCamera() const;
  void set_pressEventCamera(Camera* cam);
  Camera* enterEventCamera() const;
  bool IsPointerMoving() const { return delta.sqrMagnitude() > 0; }
  void Use() { used = true; }
};

// One pointer's state for a frame.
struct PointerFrame {
  int pointerId = -1;
  Vector2 position;
  bool pressed = false;   // went down this frame
  bool released = false;  // went up this frame
  bool held = false;      // down after this frame's changes
  Vector2 scroll;         // wheel movement this frame: sent to the nearest scroll handler under the pointer
};

class EventSystem : public Behaviour {
 public:
  ~EventSystem() override;
  static EventSystem* current();

  int pixelDragThreshold = 10;
  bool sendNavigationEvents = true;

  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  // Sends deselect to the old and select to the new object (none allowed).
  void SetSelectedGameObject(GameObject* go);
  // Hits at the screen point, topmost first.
  std::vector<RaycastResult> RaycastAll(Vector2 screenPosition) const;
  // The object under the point, or null.
  GameObject* RaycastTop(Vector2 screenPosition) const;
  bool IsPointerOverGameObject() const;

  // Runs one pointer's frame (does nothing while disabled), then update-selected.
  void ProcessPointer(const PointerFrame& f);
  // Reads Input and processes (Update calls this).
  void Process();
  PointerEventData& pointerData(int pointerId);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override { Process(); }

 private:
  void HandleEnterExit(PointerEventData& d, GameObject* newEnter);
  void HandlePress(PointerEventData& d, GameObject* hit);
  void HandleDrag(PointerEventData& d);
  void HandleRelease(PointerEventData& d, GameObject* hit);
  void SendUpdateSelected();

  Ref<GameObject> selected_;
  std::vector<PointerEventData> pointers_;
};

}  // namespace engine
