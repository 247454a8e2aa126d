// Transform: placement of a GameObject (local position, rotation, scale) and its place in the tree.
//
// Every GameObject has exactly one, always its first component. A transform owns its children's
// objects: destroying an object destroys its subtree. World placement is computed from the parent chain
// on demand. Derived transforms (the UI's RectTransform) replace the plain one through AddComponent and
// hear about changes through the protected hooks.
// Main thread only.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

namespace detail {
struct Lifecycle;
}

enum class Space { World, Self };

class Transform : public Component {
 public:
  Transform() = default;

  Vector3 localPosition() const { return localPosition_; }
  void set_localPosition(Vector3 p);
  Quaternion localRotation() const { return localRotation_; }
  void set_localRotation(Quaternion q);
  Vector3 localScale() const { return localScale_; }
  void set_localScale(Vector3 s);
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void set_localEulerAngles(Vector3 e) { set_localRotation(Quaternion::Euler(e)); }

  Vector3 position() const;
  void set_position(Vector3 p);
  Quaternion rotation() const;
  void set_rotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void set_eulerAngles(Vector3 e) { set_rotation(Quaternion::Euler(e)); }
  // World scale, ignoring skew from rotated non-uniform parents.
  Vector3 lossyScale() const;
  void SetPositionAndRotation(Vector3 p, Quaternion q);

  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  Vector3 forward() const { return rotation() * Vector3::forward(); }

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
  Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint(p); }
  Vector3 InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint(p); }
  Vector3 TransformVector(Vector3 v) const { return localToWorldMatrix().MultiplyVector(v); }
  Vector3 InverseTransformVector(Vector3 v) const { return worldToLocalMatrix().MultiplyVector(v); }
  // Rotation only.
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(Vector3 d) const { return rotation().inverse() * d; }

  void Translate(Vector3 d, Space relativeTo = Space::Self);
  void Rotate(Vector3 eulers, Space relativeTo = Space::Self);
  // About `axis` (the object's own axis in Self, a world axis in World) by `degrees`.
  void Rotate(Vector3 axis, float degrees, Space relativeTo = Space::Self);
  void LookAt(Vector3 target, Vector3 worldUp = Vector3::up());

  Transform* parent() const { return parent_; }
  void set_parent(Transform* p) { SetParent(p, true); }
  // Moves under `p` (null: a root of the scene this object lives in), last among its siblings.
  // worldPositionStays keeps world placement; otherwise the local values are kept.
  // Refused with an error when `p` is this transform or one of its descendants.
  void SetParent(Transform* p, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const { return static_cast<int>(children_.size()); }
  // Null (and an error) when out of range.
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  void DetachChildren();

  // Index among siblings (children of the parent, or roots of the scene).
  int GetSiblingIndex() const;
  // Clamped to the sibling range.
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  // Child by name, "a/b/c" descending; inactive children are found too. Null when absent.
  Transform* Find(std::string_view path) const;
  // True when `p` is this transform or an ancestor.
  bool IsChildOf(const Transform* p) const;

  // Counts changes of any transform's placement or parent, so caches of world placement (the physics
  // queries) know when to recompute without a per-object hook.
  static uint64_t placementVersion() { return placementVersion_; }
  // The placementVersion() this transform's own placement or parent last changed at (0: never). A
  // world placement cached at version v is stale when some transform on the way to the root has a
  // later stamp.
  uint64_t placementStamp() const { return placementStamp_; }

 protected:
  virtual void OnPlacementChanged() {}  // local position, rotation or scale set
  virtual void OnParentChanged() {}
  virtual void OnChildrenChanged() {}

 private:
  friend class GameObject;
  friend struct detail::Lifecycle;
  void CopyPlacementFrom(const Transform& o);
  void Touched() { placementStamp_ = ++placementVersion_; }

  Vector3 localPosition_;
  Quaternion localRotation_ = Quaternion::identity();
  Vector3 localScale_ = Vector3::one();
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  uint64_t placementStamp_ = 0;
  static inline uint64_t placementVersion_ = 0;
};

}  // namespace engine
