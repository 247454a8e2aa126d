// Object: the base of everything the scene and the asset system hand out (name, instance id, liveness).
//
// Lifetime: whoever owns an object (the scene, a parent transform, a bundle) deletes it; everyone else
// holds a Ref<T>, which reads as none once the object is destroyed. Destruction is marked before the
// memory goes (MarkDestroyed), so an asset unloaded while a shared_ptr still holds it also reads as none.
// Main thread only.
#pragma once
#include <memory>
#include <string>

namespace engine {

class Object;
void DestroyImmediate(Object* obj);

namespace detail {
// Shared between an object and its Refs; `object` is cleared when the object is destroyed.
struct ObjectLink {
  Object* object = nullptr;
};
}  // namespace detail

class Object {
 public:
  Object();
  explicit Object(std::string name);
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Virtual: a component reads and writes its game object's name.
  virtual const std::string& name() const { return name_; }
  virtual void set_name(std::string n) { name_ = std::move(n); }
  int GetInstanceID() const { return instance_id_; }
  bool IsDestroyed() const { return link_->object == nullptr; }

  // The link Refs share; stays valid (pointing at nothing) after destruction.
  const std::shared_ptr<detail::ObjectLink>& link() const { return link_; }

 protected:
  // Makes every Ref read as none from now on. Idempotent.
  void MarkDestroyed() { link_->object = nullptr; }

 private:
  friend void DestroyImmediate(Object* obj);
  std::string name_;
  int instance_id_;
  std::shared_ptr<detail::ObjectLink> link_;
};

// "Is this object alive?" for raw pointers that may be null.
inline bool IsAlive(const Object* o) { return o != nullptr && !o->IsDestroyed(); }

// Weak handle to an Object; reads as none (nullptr, false) once the object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}                               // NOLINT
  Ref(T* obj) : link_(obj ? obj->link() : nullptr) {}  // NOLINT: a Ref is made wherever a T* is given
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : link_(o.link_) {}  // NOLINT

  T* get() const {
    if (!link_ || !link_->object) return nullptr;
    return static_cast<T*>(link_->object);
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { link_.reset(); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  template <class U>
  friend class Ref;
  std::shared_ptr<detail::ObjectLink> link_;
};

// Checked downcast of a Ref (none when the object is not a U).
template <class U, class T>
Ref<U> RefCast(const Ref<T>& r) {
  return Ref<U>(dynamic_cast<U*>(r.get()));
}

}  // namespace engine
