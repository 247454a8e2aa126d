/*
 * Describes the collider classes to the type registry, each shape with the getter and setter pairs
 * behind its named properties.
 */
#include "engine/physics/physics_types.h"

#include <mutex>

#include "engine/core/reflect.h"
#include "engine/physics/collider.h"

namespace engine {

void RegisterPhysicsTypes() {
  static std::once_flag once;
  // Later calls return without registering again; if the lambda throws, the next call runs it
  // anew.
  std::call_once(once, [] {
    Reflect<Collider>("engine.Collider").Base<Behaviour>();
    Reflect<BoxCollider>("engine.BoxCollider")
        .Base<Collider>()
        .Property("center", &BoxCollider::center, &BoxCollider::set_center)
        .Property("size", &BoxCollider::size, &BoxCollider::set_size);
    Reflect<SphereCollider>("engine.SphereCollider")
        .Base<Collider>()
        .Property("center", &SphereCollider::center, &SphereCollider::set_center)
        .Property("radius", &SphereCollider::radius, &SphereCollider::set_radius);
  });
}

}  // namespace engine
