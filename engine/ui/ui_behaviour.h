// UIBehaviour: the base of UI components; hears when its object's rectangle changes size.
// Main thread only.
#pragma once
#include "engine/core/behaviour.h"

namespace engine {

class RectTransform;

class UIBehaviour : public Behaviour {
 public:
  // The object's RectTransform, or null when it has a plain Transform.
  RectTransform* rectTransform() const;

  // Called by RectTransform when the rectangle's size or pivot changed.
  virtual void OnRectTransformDimensionsChange() {}
  // Called when the object moved to another parent.
  virtual void OnTransformParentChanged() {}
  // Called when a child was added, removed or reordered.
  virtual void OnTransformChildrenChanged() {}
};

}  // namespace engine
