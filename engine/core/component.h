// Component: a part of a GameObject (the Transform, behaviours, renderers, UI widgets...).
//
// Lifetime: owned by its GameObject; made with GameObject::AddComponent, ended with Destroy or
// DestroyImmediate (scene.h) or with its object. Its name and tag are its object's.
// Main thread only.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class GameObject;
class Transform;
namespace detail {
struct Lifecycle;
}

class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;

  const std::string& name() const override;
  void set_name(std::string n) override;
  const std::string& tag() const;
  bool CompareTag(std::string_view t) const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // Calls `method` on every behaviour of this object that registered it (see GameObject::SendMessage).
  void SendMessage(std::string_view method, std::string_view text = {}) const;

 protected:
  Component() = default;

 private:
  friend class GameObject;
  friend struct detail::Lifecycle;
  GameObject* gameObject_ = nullptr;
};

}  // namespace engine
