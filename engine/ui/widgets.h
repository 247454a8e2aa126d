// The interactive widgets: Selectable (the shared base), Button, Toggle, Slider and InputField. Each
// reports through listener lists (listener_list.h). A widget reacts only while it is active, enabled,
// interactable, and every CanvasGroup above it is interactable. Main thread only.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/listener_list.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

class GameObject;
class Graphic;
class RectTransform;
class Text;

class Selectable : public UIBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;

  bool IsInteractable() const;
  bool isPointerInside() const { return pointerInside_; }
  bool isPointerDown() const { return pointerDown_; }
  // Makes this the event system's selected object.
  void Select();

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnSelect(PointerEventData& e) override;
  void OnDeselect(PointerEventData& e) override;

 protected:
  bool selected_ = false;

 private:
  bool pointerInside_ = false;
  bool pointerDown_ = false;
};

// Besides its listeners, a button may carry one call set in a template: after the listeners, each
// click sends `onClickMethod` to `onClickTarget` as GameObject::SendMessage does (with
// `onClickArgument` as its text). The target is a plain reference field, so a clone calls its own
// copy of the target.
class Button : public Selectable, public IPointerClickHandler {
 public:
  ListenerList<> onClick;
  Ref<GameObject> onClickTarget;
  std::string onClickMethod;  // empty: no call
  std::string onClickArgument;

  void OnPointerClick(PointerEventData& e) override;
  // Clicks from code (as a tap would, interactable or not).
  void Press();
};

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  ListenerList<bool> onValueChanged;
  // Shown while on (its enabled flag follows isOn).
  Ref<Graphic> graphic;

  bool isOn() const { return isOn_; }
  // Notifies onValueChanged with the new state when it changes.
  void set_isOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(PointerEventData& e) override;

 protected:
  // A template sets isOn before it links the graphic, so the graphic is brought in line here.
  void Awake() override;

 private:
  void UpdateGraphic();
  bool isOn_ = true;
};

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
  ListenerList<float> onValueChanged;
  Ref<RectTransform> fillRect;    // its anchorMax follows the value
  Ref<RectTransform> handleRect;  // its anchors follow the value
  Direction direction = Direction::LeftToRight;

  float minValue() const { return min_; }
  void set_minValue(float v);
  float maxValue() const { return max_; }
  void set_maxValue(float v);
  bool wholeNumbers() const { return whole_; }
  void set_wholeNumbers(bool on);
  float value() const { return value_; }
  // Clamped (and rounded with wholeNumbers); notifies onValueChanged when it changes.
  void set_value(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void set_normalizedValue(float n);

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;

 private:
  void Set(float v, bool notify);
  void UpdateVisuals();
  void UpdateFromPointer(const PointerEventData& e);
  float min_ = 0, max_ = 1, value_ = 0;
  bool whole_ = false;
};

// Editing starts when the field is selected (clicked); each frame while selected it takes the frame's
// typed text (Input::inputString): characters are appended, '\b' deletes the last character, '\n' or
// '\r' ends the edit. Every change of the text notifies onValueChanged with the whole new text.
class InputField : public Selectable, public IUpdateSelectedHandler, public IPointerClickHandler {
 public:
  ListenerList<std::string> onValueChanged;
  ListenerList<std::string> onEndEdit;
  Ref<Text> textComponent;   // shows the text
  Ref<Graphic> placeholder;  // shown while the text is empty
  int characterLimit = 0;    // 0: no limit; counted in UTF-16 units
  bool readOnly = false;

  const std::string& text() const { return text_; }
  void set_text(std::string t);
  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  // Applies typed text as if it arrived this frame (what OnUpdateSelected does with the input).
  void ProcessTyped(const std::string& typed);

  void OnUpdateSelected(PointerEventData& e) override;
  void OnPointerClick(PointerEventData& e) override;
  void OnSelect(PointerEventData& e) override;
  void OnDeselect(PointerEventData& e) override;

 private:
  void Show();
  std::string text_;
  bool focused_ = false;
};

}  // namespace engine
