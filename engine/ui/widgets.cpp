/*
 * Turns pointer, drag, selection and typing events into widget state and listener calls. Event
 * handlers check IsInteractable before they change a value, while setters called from code skip
 * that check. Toggle, Slider and InputField follow one order: drop a change that changes nothing,
 * store the new value, bring the linked graphics in line, then notify, so a listener reads the new
 * state. Their graphics are optional references, looked up at each update.
 */
#include "engine/ui/widgets.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/text.h"
#include "engine/ui/utf16.h"

namespace engine {

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled() && GroupsInteractable(gameObject());
}

void Selectable::Select() {
  if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerDown(PointerEventData&) { pointerDown_ = true; }
void Selectable::OnPointerUp(PointerEventData&) { pointerDown_ = false; }
void Selectable::OnPointerEnter(PointerEventData&) { pointerInside_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { pointerInside_ = false; }
void Selectable::OnSelect(PointerEventData&) { selected_ = true; }
void Selectable::OnDeselect(PointerEventData&) { selected_ = false; }

void Button::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) Press();
}

void Button::Press() {
  // Taken first: a listener may destroy this button; a destroyed target reads as none.
  const Ref<GameObject> target = onClickTarget;
  const std::string method = onClickMethod, argument = onClickArgument;
  onClick.Invoke();
  if (target && !method.empty()) target->SendMessage(method, argument);
}

void Toggle::UpdateGraphic() {
  if (Graphic* g = graphic.get()) g->set_enabled(isOn_);
}

void Toggle::Awake() { UpdateGraphic(); }

void Toggle::SetIsOnWithoutNotify(bool on) {
  // Stored before set_isOn notifies, so a listener that sets the same state again returns early
  // instead of recursing.
  isOn_ = on;
  UpdateGraphic();
}

void Toggle::set_isOn(bool on) {
  if (on == isOn_) return;
  SetIsOnWithoutNotify(on);
  onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) set_isOn(!isOn_);
}

void Slider::set_minValue(float v) {
  min_ = v;
  // The old value is fitted into the new range, which can notify: with value 0 and max 1, a min of
  // 5 gives value 1.
  Set(value_, true);
}
void Slider::set_maxValue(float v) {
  max_ = v;
  Set(value_, true);
}
void Slider::set_wholeNumbers(bool on) {
  whole_ = on;
  Set(value_, true);
}
void Slider::set_value(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

// An empty range reads as 0 instead of dividing by zero.
float Slider::normalizedValue() const { return max_ == min_ ? 0 : (value_ - min_) / (max_ - min_); }
void Slider::set_normalizedValue(float n) { set_value(min_ + (max_ - min_) * n); }

void Slider::Set(float v, bool notify) {
  // The bounds may be given in reverse: min 10 and max 0 clamp to 0..10, and normalized 0.25 then
  // means 7.5.
  float lo = std::min(min_, max_), hi = std::max(min_, max_);
  v = Mathf::Clamp(v, lo, hi);
  if (whole_) v = std::round(v);
  if (v == value_) {
    // An unchanged value can still need a redraw, since its share of the range may differ: 5 is
    // half of 0..10 but a quarter of 0..20.
    UpdateVisuals();
    return;
  }
  value_ = v;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(v);
}

void Slider::UpdateVisuals() {
  float n = normalizedValue();
  bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
  bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  if (RectTransform* f = fillRect.get()) {
    Vector2 mn{0, 0}, mx{1, 1};
    float& lo = vertical ? mn.y : mn.x;
    float& hi = vertical ? mx.y : mx.x;
    // The fill grows from the starting edge: at n = 0.25 it spans 0 to 0.25, or 0.75 to 1 when
    // reversed.
    if (reversed)
      lo = 1 - n;
    else
      hi = n;
    f->set_anchorMin(mn);
    f->set_anchorMax(mx);
  }
  if (RectTransform* h = handleRect.get()) {
    Vector2 mn{0, 0}, mx{1, 1};
    // Both anchors get the same position along the axis, so the handle moves with the value
    // without stretching.
    float pos = reversed ? 1 - n : n;
    (vertical ? mn.y : mn.x) = pos;
    (vertical ? mx.y : mx.x) = pos;
    h->set_anchorMin(mn);
    h->set_anchorMax(mx);
  }
}

void Slider::UpdateFromPointer(const PointerEventData& e) {
  RectTransform* area = rectTransform();
  // The fill's anchors are fractions of its parent, so the pointer is measured in that parent to
  // match; without one, the slider's own rectangle serves.
  if (RectTransform* f = fillRect.get(); f && AsRect(f->parent())) area = AsRect(f->parent());
  Vector2 local;
  if (!area || !RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, e.pressEventCamera(), local))
    return;
  Rect r = area->rect();
  bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
  bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  float len = vertical ? r.height : r.width;
  if (len <= 0) return;
  // Measured from the rectangle's low edge: r.x = -50, width 200 and local.x = 0 give 0.25.
  // Pointers beyond either end clamp to 0 or 1.
  float n = Mathf::Clamp01(((vertical ? local.y - r.y : local.x - r.x)) / len);
  set_normalizedValue(reversed ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& e) {
  // The base runs first, so the pressed state is recorded even when the slider may not move.
  Selectable::OnPointerDown(e);
  if (IsInteractable()) UpdateFromPointer(e);
}
void Slider::OnDrag(PointerEventData& e) {
  if (IsInteractable()) UpdateFromPointer(e);
}
void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void InputField::Show() {
  if (Text* t = textComponent.get()) t->set_text(text_);
  if (Graphic* p = placeholder.get()) p->set_enabled(text_.empty());
}

void InputField::set_text(std::string t) {
  if (characterLimit > 0) {
    std::u16string u = utf16::FromUtf8(t);
    if (static_cast<int>(u.size()) > characterLimit) t = utf16::ToUtf8(u.substr(0, characterLimit));
  }
  if (t == text_) return;
  text_ = std::move(t);
  Show();
  onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() {
  if (IsInteractable()) focused_ = true;
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the listeners run, so a nested call from one of them returns at once and
  // onEndEdit isn't sent twice.
  focused_ = false;
  onEndEdit.Invoke(text_);
}

void InputField::ProcessTyped(const std::string& typed) {
  if (!focused_ || readOnly) return;
  std::u16string u = utf16::FromUtf8(text_);
  for (char16_t c : utf16::FromUtf8(typed)) {
    if (c == u'\n' || c == u'\r') {
      set_text(utf16::ToUtf8(u));
      // Ends the edit, and characters after the line break are dropped.
      DeactivateInputField();
      return;
    }
    if (c == u'\b') {
      if (!u.empty()) u.pop_back();
      // A character outside the basic plane takes two units; once its low half is gone, the high
      // half must follow.
      if (!u.empty() && utf16::IsHighSurrogate(u.back())) u.pop_back();
    } else if (characterLimit <= 0 || static_cast<int>(u.size()) < characterLimit) {
      u.push_back(c);
    }
    // Stored per character, so typing "ab" notifies twice, with "a" and then "ab" appended.
    set_text(utf16::ToUtf8(u));
  }
}

void InputField::OnUpdateSelected(PointerEventData&) {
  std::string typed = Input::inputString();
  // Key presses go after the frame's typed characters, so a return ends the edit only once those
  // are in.
  if (Input::GetKeyDown("backspace")) typed += '\b';
  if (Input::GetKeyDown("return")) typed += '\n';
  if (!typed.empty()) ProcessTyped(typed);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

void InputField::OnSelect(PointerEventData& e) {
  Selectable::OnSelect(e);
  ActivateInputField();
}

void InputField::OnDeselect(PointerEventData& e) {
  Selectable::OnDeselect(e);
  DeactivateInputField();
}

}  // namespace engine
