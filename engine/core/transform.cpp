/*
 * Keeps local placement as the stored truth and derives world values by recursing up the parent
 * chain. World setters convert into the parent's space and end in the local setters, which stamp
 * the change before calling the placement hook. SetParent relinks the tree, keeping child lists,
 * scene root lists and scene_ in agreement. Sibling and path lookups read those same lists.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

using detail::Lifecycle;

namespace {
Vector3 Divide(Vector3 a, Vector3 b) {
  // A zero divisor gives 0 instead of infinity, so a parent flattened on one axis leaves a finite
  // local scale.
  auto d = [](float x, float y) { return y == 0 ? 0.0f : x / y; };
  return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
}
}  // namespace

void Transform::set_localPosition(Vector3 p) {
  localPosition_ = p;
  Touched();
  OnPlacementChanged();
}
void Transform::set_localRotation(Quaternion q) {
  localRotation_ = q;
  Touched();
  OnPlacementChanged();
}
void Transform::set_localScale(Vector3 s) {
  localScale_ = s;
  Touched();
  OnPlacementChanged();
}

// Copies local values only, leaving the parent alone, and stamps the change without calling
// OnPlacementChanged().
void Transform::CopyPlacementFrom(const Transform& o) {
  localPosition_ = o.localPosition_;
  localRotation_ = o.localRotation_;
  localScale_ = o.localScale_;
  Touched();
}

Matrix4x4 Transform::localToWorldMatrix() const {
  Matrix4x4 m = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->localToWorldMatrix() * m : m;
}

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void Transform::set_position(Vector3 p) { set_localPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void Transform::set_rotation(Quaternion q) {
  // Solves rotation() = parent * local for local, hence the parent's inverse on the left.
  set_localRotation(parent_ ? (parent_->rotation().inverse() * q).normalized() : q);
}

Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  set_rotation(q);
  set_position(p);
}

void Transform::Translate(Vector3 d, Space relativeTo) {
  // TransformDirection applies rotation only, so a Self move covers the given distance whatever
  // the object's scale.
  set_position(position() + (relativeTo == Space::Self ? TransformDirection(d) : d));
}

void Transform::Rotate(Vector3 eulers, Space relativeTo) {
  Quaternion r = Quaternion::Euler(eulers);
  if (relativeTo == Space::Self) {
    // Multiplying on the right turns about the object's own axes; the World branch multiplies on
    // the left to turn about world axes.
    set_localRotation((localRotation_ * r).normalized());
  } else {
    set_rotation((r * rotation()).normalized());
  }
}

void Transform::Rotate(Vector3 axis, float degrees, Space relativeTo) {
  if (axis.sqrMagnitude() == 0) return;
  Quaternion r = Quaternion::AngleAxis(degrees, axis.normalized());
  if (relativeTo == Space::Self) {
    set_localRotation((localRotation_ * r).normalized());
  } else {
    set_rotation((r * rotation()).normalized());
  }
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
  Vector3 f = (target - position()).normalized();
  // With the target at this position there is no direction to face, so the rotation stays as it
  // was.
  if (f.sqrMagnitude() == 0) return;
  Vector3 r = Vector3::Cross(worldUp, f).normalized();
  // Looking along worldUp makes the cross product zero, so the world right axis stands in.
  if (r.sqrMagnitude() == 0) r = Vector3::right();
  Vector3 u = Vector3::Cross(f, r);
  // Rotation whose columns are r, u, f.
  float m00 = r.x, m01 = u.x, m02 = f.x, m10 = r.y, m11 = u.y, m12 = f.y, m20 = r.z, m21 = u.z, m22 = f.z;
  // Converts the matrix to a quaternion, dividing by four times a component chosen to be well away
  // from zero. For identity axes tr is 3, s is 4 and w is 1; facing straight back with the default
  // up, tr is -1 and the m11 branch gives y = 1.
  float tr = m00 + m11 + m22;
  Quaternion q;
  if (tr > 0) {
    float s = std::sqrt(tr + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  set_rotation(q.normalized());
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) {
    Log::Error("Transform child out of bounds: " + std::to_string(index));
    return nullptr;
  }
  return children_[index];
}

namespace {
// The list `t` sits in: its parent's children, or its scene's roots (as transforms, via the game objects).
std::vector<GameObject*>* RootList(const Transform* t) {
  Scene* s = t->gameObject()->scene();
  // Null for a child, and for a parentless object that is in no scene.
  if (t->parent() || !s) return nullptr;
  return const_cast<std::vector<GameObject*>*>(&s->GetRootGameObjects());
}
}  // namespace

int Transform::GetSiblingIndex() const {
  if (parent_) {
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
  }
  if (auto* roots = RootList(this)) {
    auto it = std::find(roots->begin(), roots->end(), gameObject());
    return static_cast<int>(it - roots->begin());
  }
  return 0;
}

namespace {
template <class V, class T>
void MoveTo(V& v, T item, int index) {
  auto it = std::find(v.begin(), v.end(), item);
  if (it == v.end()) return;
  // Erasing first makes index the final position: moving A to 1 in [A, B, C] leaves [B, C], then
  // gives [B, A, C].
  v.erase(it);
  index = std::clamp(index, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + index, item);
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
  if (parent_) {
    MoveTo(parent_->children_, this, index);
    Lifecycle::NotifyChildrenChanged(parent_);
  } else if (auto* roots = RootList(this)) {
    MoveTo(*roots, gameObject(), index);
  }
}

// The huge index is clamped to the end of the list by MoveTo.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

void Transform::SetParent(Transform* p, bool worldPositionStays) {
  // A parentless object without a scene passes this check even for a null parent, so that it can
  // join the active scene below.
  if (p == parent_ && (p || gameObject()->scene())) return;
  if (p && p->IsChildOf(this)) {
    Log::Error("SetParent: " + name() + " cannot become a child of itself or of its own descendant");
    return;
  }
  GameObject* go = gameObject();
  // World placement, activity and scene are read before unlinking, since they depend on the old
  // parent or scene.
  Vector3 wp = position(), ws = lossyScale();
  Quaternion wr = rotation();
  bool was = go->activeInHierarchy();
  Scene* home = go->scene();
  Transform* old = parent_;
  if (old) {
    std::erase(old->children_, this);
  } else if (go->scene_) {
    std::erase(go->scene_->roots_, go);
    // Only a root holds scene_; it is cleared here and set again below if the object stays a root.
    go->scene_ = nullptr;
  }
  parent_ = p;
  Touched();
  if (p) {
    p->children_.push_back(this);
  } else {
    go->scene_ = home ? home : &SceneManager::GetActiveScene();
    go->scene_->roots_.push_back(go);
  }
  if (worldPositionStays) {
    // Recomputes local values against the new parent: a world scale of 2 under a parent scale of 4
    // becomes 0.5. The fields are written directly so the hook runs once, after all three are set.
    localRotation_ = p ? (p->rotation().inverse() * wr).normalized() : wr;
    localPosition_ = p ? p->InverseTransformPoint(wp) : wp;
    localScale_ = p ? Divide(ws, p->lossyScale()) : ws;
    OnPlacementChanged();
  }
  // Hooks run only after both lists and parent_ agree, so they see the finished tree; `was`
  // carries the activity from before the move.
  OnParentChanged();
  if (old) old->OnChildrenChanged();
  if (p) p->OnChildrenChanged();
  Lifecycle::HierarchyChanged(go, was);
}

void Transform::DetachChildren() {
  // SetParent erases from children_, so the loop walks a copy.
  auto copy = children_;
  for (Transform* ch : copy) ch->SetParent(nullptr, true);
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view seg = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    const Transform* next = nullptr;
    // Takes the first child with that name and never backtracks: if two children are called "a",
    // "a/b" searches only the first.
    for (Transform* ch : cur->children_)
      if (ch->name() == seg) {
        next = ch;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  // An empty path never descends, so it yields null rather than this transform.
  return cur == this ? nullptr : const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform* p) const {
  // Starts at this transform itself, which lets SetParent refuse self-parenting with the same
  // test.
  for (const Transform* t = this; t; t = t->parent_)
    if (t == p) return true;
  return false;
}

}  // namespace engine
