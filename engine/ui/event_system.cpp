/*
 * Turns pointer input into handler calls. Process reads Input into a PointerFrame; ProcessPointer
 * stores the position and topmost hit in that pointer's record, then runs the press, hover, drag
 * and release steps, which deliver through ExecuteEvents. The record carries a gesture from one
 * frame to the next: HandlePress fills in the press and drag targets, HandleDrag and HandleRelease
 * act on them, and HandleRelease clears them. Selection is shared by all pointers of a system.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_runtime.h"

namespace engine {

namespace {
// Enabled systems, oldest first. The back is the current one, so with A then B enabled, disabling
// B makes A current again.
std::vector<EventSystem*>& Systems() {
  static std::vector<EventSystem*> s;
  return s;
}
}  // namespace

// The press camera stays that of the object pressed, while the enter camera follows the latest
// hit; the two can differ once a drag crosses onto another canvas.
Camera* PointerEventData::pressEventCamera() const { return pointerPressRaycast.eventCamera.get(); }
void PointerEventData::set_pressEventCamera(Camera* cam) { pointerPressRaycast.eventCamera = cam; }
Camera* PointerEventData::enterEventCamera() const { return pointerCurrentRaycast.eventCamera.get(); }

EventSystem::~EventSystem() { std::erase(Systems(), this); }

EventSystem* EventSystem::current() { return Systems().empty() ? nullptr : Systems().back(); }

void EventSystem::OnEnable() {
  // Erasing first keeps a system from being listed twice and moves a re-enabled one to the back.
  std::erase(Systems(), this);
  Systems().push_back(this);
  UIRuntime::EnsureInstalled();
}
void EventSystem::OnDisable() { std::erase(Systems(), this); }

// Creates the record on first use of an id. Adding one can move the others in the vector, so a
// returned reference holds only until a new id is requested.
PointerEventData& EventSystem::pointerData(int id) {
  for (auto& p : pointers_)
    if (p.pointerId == id) return p;
  pointers_.emplace_back();
  pointers_.back().pointerId = id;
  return pointers_.back();
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 sp) const {
  std::vector<RaycastResult> out;
  std::vector<Canvas*> canvases = Canvas::RootCanvasesInOrder();
  // Both loops run backwards through drawing order, so what is drawn last comes first and front()
  // is the topmost hit.
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Canvas* c = *it;
    // Only the root canvas's raycaster is consulted; graphics of nested canvases are tested along
    // with it and report the root's sortingOrder.
    if (auto* gr = c->GetComponent<GraphicRaycaster>(); gr && !gr->enabled()) continue;
    Camera* cam = c->eventCamera();
    std::vector<Graphic*> gs = c->GraphicsInOrder();
    for (auto g = gs.rbegin(); g != gs.rend(); ++g) {
      if ((*g)->Raycast(sp, cam)) out.push_back({(*g)->gameObject(), *g, cam, sp, c->sortingOrder});
    }
  }
  return out;
}

GameObject* EventSystem::RaycastTop(Vector2 sp) const {
  auto hits = RaycastAll(sp);
  return hits.empty() ? nullptr : hits.front().gameObject;
}

bool EventSystem::IsPointerOverGameObject() const {
  for (const auto& p : pointers_)
    if (p.pointerEnter) return true;
  return false;
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
  if (selected_.get() == go) return;
  PointerEventData e;
  // The old object hears OnDeselect while it is still the current selection; the new one is stored
  // before its OnSelect, so selecting it again from there returns at once.
  if (GameObject* old = selected_.get()) {
    ExecuteEvents::Execute<IDeselectHandler>(old, [&](IDeselectHandler& h) { h.OnDeselect(e); });
  }
  selected_ = go;
  if (go) ExecuteEvents::Execute<ISelectHandler>(go, [&](ISelectHandler& h) { h.OnSelect(e); });
}

static bool Contains(const std::vector<Ref<GameObject>>& v, GameObject* go) {
  return std::any_of(v.begin(), v.end(), [&](const Ref<GameObject>& r) { return r.get() == go; });
}

void EventSystem::HandleEnterExit(PointerEventData& d, GameObject* newEnter) {
  GameObject* old = d.pointerEnter.get();
  if (old == newEnter && old) return;
  if (!newEnter || !old) {
    // Iterates over a copy because handlers receive the record and may change its hovered list.
    for (auto& r : std::vector<Ref<GameObject>>(d.hovered)) {
      if (GameObject* h = r.get())
        ExecuteEvents::Execute<IPointerExitHandler>(h, [&](IPointerExitHandler& x) { x.OnPointerExit(d); });
    }
    d.hovered.clear();
    if (!newEnter) {
      d.pointerEnter = nullptr;
      return;
    }
  }
  // Leave everything from the old target up to (not including) the first common ancestor.
  Transform* common = nullptr;
  // With A and B under Panel, moving from A to B finds Panel as common: A exits, B enters, and
  // Panel hears nothing. Without a live old target common stays null, so everything up to the root
  // is entered.
  for (Transform* t = newEnter->transform(); t && !common; t = t->parent()) {
    if (old && old->transform()->IsChildOf(t)) common = t;
  }
  for (Transform* t = old ? old->transform() : nullptr; t && t != common; t = t->parent()) {
    GameObject* g = t->gameObject();
    ExecuteEvents::Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& x) { x.OnPointerExit(d); });
    std::erase_if(d.hovered, [&](const Ref<GameObject>& r) { return r.get() == g || !r; });
  }
  d.pointerEnter = newEnter;
  for (Transform* t = newEnter->transform(); t && t != common; t = t->parent()) {
    GameObject* g = t->gameObject();
    if (Contains(d.hovered, g)) continue;
    ExecuteEvents::Execute<IPointerEnterHandler>(g, [&](IPointerEnterHandler& x) { x.OnPointerEnter(d); });
    d.hovered.push_back(g);
  }
}

void EventSystem::HandlePress(PointerEventData& d, GameObject* hit) {
  d.eligibleForClick = true;
  d.delta = {};
  d.dragging = false;
  // Reset on each press, before the potential-drag call below, where a handler may turn the
  // threshold off for this gesture.
  d.useDragThreshold = true;
  d.pressPosition = d.position;
  d.pointerPressRaycast = d.pointerCurrentRaycast;
  HandleEnterExit(d, hit);
  GameObject* selectTarget = ExecuteEvents::GetEventHandler<ISelectHandler>(hit);
  // Pressing where no select handler exists passes null and so clears the selection.
  if (selectTarget != selected_.get()) SetSelectedGameObject(selectTarget);
  GameObject* press =
      ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(hit, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
  // Without a down handler, the nearest click handler becomes the press receiver, so it can still
  // be clicked on release.
  if (!press) press = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
  float now = Time::unscaledTime();
  d.clickCount = (press && press == d.pointerPress.get() && now - d.clickTime < 0.3f) ? d.clickCount + 1 : 1;
  d.clickTime = now;
  d.pointerPress = press;
  d.rawPointerPress = hit;
  d.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(hit);
  if (GameObject* drag = d.pointerDrag.get()) {
    ExecuteEvents::Execute<IInitializePotentialDragHandler>(
        drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
  }
}

void EventSystem::HandleDrag(PointerEventData& d) {
  GameObject* drag = d.pointerDrag.get();
  if (!drag) return;
  if (!d.dragging) {
    float t = static_cast<float>(pixelDragThreshold);
    // Compares squares to avoid a root. At the default 10, a move of (6, 7) gives 85 and waits,
    // while (6, 8) gives 100 and starts the drag.
    if (d.useDragThreshold && (d.position - d.pressPosition).sqrMagnitude() < t * t) return;
    ExecuteEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
    d.dragging = true;
  }
  // A drag owned by another object takes the press away: the pressed object gets its up now and no
  // click later. If both are the same object, the click stays possible.
  if (GameObject* press = d.pointerPress.get(); press && press != drag) {
    ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    d.eligibleForClick = false;
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
  }
  // Read again because the handlers called above may have destroyed or replaced the drag target.
  if ((drag = d.pointerDrag.get())) ExecuteEvents::Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::HandleRelease(PointerEventData& d, GameObject* hit) {
  if (GameObject* press = d.pointerPress.get()) {
    ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
  }
  GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
  GameObject* press = d.pointerPress.get();
  // A click needs the release to resolve to the very object that took the press. A drop is tried
  // only when no click was sent.
  if (press && press == clickHandler && d.eligibleForClick) {
    ExecuteEvents::Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
  } else if (d.pointerDrag && d.dragging) {
    ExecuteEvents::ExecuteHierarchy<IDropHandler>(hit, [&](IDropHandler& h) { h.OnDrop(d); });
  }
  d.eligibleForClick = false;
  d.pointerPress = nullptr;
  d.rawPointerPress = nullptr;
  // End drag is sent only if begin drag was, and after any drop; dragging is still true while the
  // handlers run.
  if (GameObject* drag = d.pointerDrag.get(); drag && d.dragging) {
    ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
  }
  d.dragging = false;
  d.pointerDrag = nullptr;
  if (hit != d.pointerEnter.get()) HandleEnterExit(d, hit);
}

void EventSystem::ProcessPointer(const PointerFrame& f) {
  if (!isActiveAndEnabled()) return;
  PointerEventData& d = pointerData(f.pointerId);
  // Must precede the position update, which overwrites the previous point.
  d.delta = f.position - d.position;
  d.position = f.position;
  d.used = false;
  auto hits = RaycastAll(f.position);
  d.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
  GameObject* hit = d.pointerCurrentRaycast.gameObject;
  // A press and release in one frame run both steps, so a quick tap still clicks, with no drag
  // step between.
  if (f.pressed) HandlePress(d, hit);
  if (f.released) {
    HandleRelease(d, hit);
  } else {
    if (!f.pressed) HandleEnterExit(d, hit);
    if (f.held) HandleDrag(d);
  }
  if (f.scroll.sqrMagnitude() > 0) {
    d.scrollDelta = f.scroll;
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(hit, [&](IScrollHandler& h) { h.OnScroll(d); });
  }
  SendUpdateSelected();
}

void EventSystem::SendUpdateSelected() {
  GameObject* sel = selected_.get();
  if (!sel) return;
  // A blank record, so handlers learn nothing about the pointer from it.
  PointerEventData e;
  ExecuteEvents::Execute<IUpdateSelectedHandler>(sel, [&](IUpdateSelectedHandler& h) { h.OnUpdateSelected(e); });
}

void EventSystem::Process() {
  if (!isActiveAndEnabled()) return;
  if (Input::touchCount() > 0) {
    Touch t = Input::GetTouch(0);
    PointerFrame f;
    f.pointerId = t.fingerId;
    f.position = t.position;
    f.pressed = t.phase == TouchPhase::Began;
    f.released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    // Began counts as both pressed and held, so the drag step already runs in the press frame,
    // where zero distance normally stops it.
    f.held = !f.released;
    ProcessPointer(f);
    return;
  }
  Vector3 m = Input::mousePosition();
  PointerFrame f;
  f.pointerId = -1;
  f.position = {m.x, m.y};
  f.pressed = Input::GetMouseButtonDown(0);
  f.released = Input::GetMouseButtonUp(0);
  f.held = Input::GetMouseButton(0);
  f.scroll = Input::mouseScrollDelta();
  ProcessPointer(f);
}

}  // namespace engine
