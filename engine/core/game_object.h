// GameObject: a node of the scene: name, tag, layer, own active flag, components (Transform first).
//
// Lifetime: made with Create (owned by the scene or by its parent's transform) or CreateTemplate (a tree
// outside any scene, owned by whoever holds the shared_ptr: a bundle's template asset). Lifecycle calls
// run only for objects in a scene; templates stay asleep until Instantiate (scene.h) clones them into one.
// Ended with Destroy / DestroyImmediate (scene.h); Refs read as none afterwards.
// Main thread only.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;
namespace detail {
struct Lifecycle;
}
struct TypeInfo;

inline constexpr std::string_view kUntagged = "Untagged";

class GameObject final : public Object {
 public:
  ~GameObject() override;

  // A new active object under `parent`, or a root of the active scene.
  static GameObject* Create(std::string name = "New Game Object", Transform* parent = nullptr);
  // A new root of a template tree: outside every scene; its lifecycle never runs. The returned owner
  // destroys the tree when released; do not reparent a template root (Instantiate it instead).
  static std::shared_ptr<GameObject> CreateTemplate(std::string name);
  // Shared ownership of this template root, so a holder that was handed only the pointer (a pool, a
  // script) can keep the tree alive; none for scene objects and template trees no longer owned.
  std::shared_ptr<GameObject> templateOwner() const { return owner_.lock(); }

  // First object active in the hierarchy with this name, in every loaded scene. A name with '/' is a
  // path from a root ("/UI/Panel" or "UI/Panel"). Null when none.
  static GameObject* Find(std::string_view nameOrPath);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

  Transform* transform() const { return transform_; }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  // 0..31; other values are refused with an error.
  void set_layer(int layer);
  // Counts layer changes of any object (caches of layers compare it, as with Transform::placementVersion).
  static uint64_t layerVersion() { return layerVersion_; }

  bool activeSelf() const { return activeSelf_; }
  // Active itself and every ancestor, and in a scene (never for templates).
  bool activeInHierarchy() const;
  // Runs Awake/OnEnable or OnDisable on the subtree whose hierarchy activity changes, parents first.
  void SetActive(bool on);
  bool isTemplate() const;
  // The scene the root of this object lives in; null for templates.
  Scene* scene() const;

  // Adds a component; Awake and OnEnable run at once when the object is active in the hierarchy.
  // A Transform subclass replaces the plain Transform (keeping placement, parent and children).
  template <class T, class... A>
  T* AddComponent(A&&... args) {
    return static_cast<T*>(AddComponent(std::unique_ptr<Component>(new T(std::forward<A>(args)...))));
  }
  // Null when `c` is null, or a second Transform subclass is added (error logged).
  Component* AddComponent(std::unique_ptr<Component> c);
  // Creates a registered component type by full or short name; null with an error when unknown.
  Component* AddComponent(std::string_view typeName);
  Component* AddComponent(const TypeInfo& type);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // By registered full or short name (including base types).
  Component* GetComponent(std::string_view typeName) const;
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth first, this object first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy() && !isTemplate()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* ch : transform_->children())
      if (auto* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // This object, then its ancestors.
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
      if (auto* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls the registered method `method` on each behaviour of this object that has it, passing `text`
  // when the method takes a string. Logs "SendMessage <method> has no receiver!" when none has it.
  void SendMessage(std::string_view method, std::string_view text = {});

 private:
  friend struct detail::Lifecycle;
  friend class Scene;
  friend class Transform;
  explicit GameObject(std::string name);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy() && !isTemplate()) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Transform* ch : transform_->children()) ch->gameObject()->CollectInChildren<T>(out, includeInactive);
  }

  std::string tag_{kUntagged};
  int layer_ = 0;
  bool activeSelf_ = true;
  bool destroying_ = false;
  Transform* transform_ = nullptr;
  Scene* scene_ = nullptr;  // set on roots of a scene only; null on template roots
  std::vector<std::unique_ptr<Component>> components_;
  std::weak_ptr<GameObject> owner_;  // set on template roots only
  static inline uint64_t layerVersion_ = 0;
};

template <class T>
T* Component::GetComponent() const {
  return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return gameObject_ ? gameObject_->GetComponents<T>() : std::vector<T*>{};
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_ ? gameObject_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_ ? gameObject_->GetComponentInParent<T>() : nullptr;
}

}  // namespace engine
