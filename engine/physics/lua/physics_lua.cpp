/*
 * Exposes ray picking to Lua by binding small adapter functions and the colliders' own accessors
 * to script classes. A script gets a ray from a camera or the Ray constructor, passes it to
 * Physics.Raycast and reads the returned hit's properties. Rays and hits made by the adapters are
 * held by shared pointers, so each cast yields a hit object of its own. The three Raycast forms
 * end in Cast, which does the query.
 */
#include "engine/physics/lua/physics_lua.h"

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/layer_mask.h"
#include "engine/lua/lua_class.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_types.h"
#include "engine/render/camera.h"

namespace engine {
namespace {

using RayPtr = std::shared_ptr<Ray>;
using HitPtr = std::shared_ptr<RaycastHit>;

// Copies the camera's ray into a shared object, so later camera movement doesn't alter a ray the
// script keeps.
RayPtr ScreenRay(const Camera& c, Vector3 p) { return std::make_shared<Ray>(c.ScreenPointToRay(p)); }
RayPtr ViewportRay(const Camera& c, Vector3 p) { return std::make_shared<Ray>(c.ViewportPointToRay(p)); }

Vector3 Origin(const Ray& r) { return r.origin; }
void SetOrigin(Ray& r, Vector3 o) { r.origin = o; }
Vector3 Direction(const Ray& r) { return r.direction; }
// Keeps the direction at unit length, as Ray's constructor does, so GetPoint(5) lies 5 world units
// away. A zero vector stays zero, and casting such a ray misses.
void SetDirection(Ray& r, Vector3 d) { r.direction = d.normalized(); }

// A missing ray is a script error and throws, while a miss is an ordinary result and returns null.
HitPtr Cast(const RayPtr& ray, float maxDistance, int layerMask) {
  if (!ray) throw LuaArgError("Physics.Raycast: no ray");
  auto hit = std::make_shared<RaycastHit>();
  if (!Physics::Raycast(*ray, *hit, maxDistance, layerMask)) return nullptr;
  return hit;
}
// Fills in the default layers for calls without a mask.
HitPtr CastFar(const RayPtr& ray, float maxDistance) { return Cast(ray, maxDistance, Physics::DefaultRaycastLayers); }
// Casts without a distance limit against the default layers. Like the other forms it gives the
// nearest hit, not a list.
HitPtr CastAll(const RayPtr& ray) { return Cast(ray, Mathf::Infinity, Physics::DefaultRaycastLayers); }

Collider* HitCollider(const RaycastHit& h) { return h.collider.get(); }
// Null when the hit's collider reference is empty, as is the game object below.
Transform* HitTransform(const RaycastHit& h) { return h.transform(); }
GameObject* HitObject(const RaycastHit& h) { return h.gameObject(); }
Vector3 HitPoint(const RaycastHit& h) { return h.point; }
Vector3 HitNormal(const RaycastHit& h) { return h.normal; }
float HitDistance(const RaycastHit& h) { return h.distance; }

// The constants are wrapped in functions because the binding below is given getters.
int DefaultLayers() { return Physics::DefaultRaycastLayers; }
int AllLayers() { return Physics::AllLayers; }
int NameToLayer(std::string_view n) { return LayerMask::NameToLayer(n); }
std::string LayerToName(int l) { return LayerMask::LayerToName(l); }

}  // namespace

// Ray is the one class here given a constructor; colliders and hits reach scripts by other routes.
void RegisterPhysicsBindings(LuaState& lua) {
  RegisterPhysicsTypes();
  LuaClass<Ray>(lua, "Ray")
      .Ctor<Ray(Vector3, Vector3)>()
      .Property<&Origin, &SetOrigin>("origin")
      .Property<&Direction, &SetDirection>("direction")
      .Method<&Ray::GetPoint>("GetPoint");
  LuaClass<Camera>(lua, "Camera").Method<&ScreenRay>("ScreenPointToRay").Method<&ViewportRay>("ViewportPointToRay");
  LuaClass<Collider>(lua, "Collider").Base<Behaviour>();
  // Writes go through the setters, so a script's change to a collider also reaches the cached
  // queries.
  LuaClass<BoxCollider>(lua, "BoxCollider")
      .Base<Collider>()
      .Property<&BoxCollider::center, &BoxCollider::set_center>("center")
      .Property<&BoxCollider::size, &BoxCollider::set_size>("size");
  LuaClass<SphereCollider>(lua, "SphereCollider")
      .Base<Collider>()
      .Property<&SphereCollider::center, &SphereCollider::set_center>("center")
      .Property<&SphereCollider::radius, &SphereCollider::set_radius>("radius");
  // Bound with getters alone, so scripts can read a hit but not change it.
  LuaClass<RaycastHit>(lua, "RaycastHit")
      .Property<&HitCollider>("collider")
      .Property<&HitTransform>("transform")
      .Property<&HitObject>("gameObject")
      .Property<&HitPoint>("point")
      .Property<&HitNormal>("normal")
      .Property<&HitDistance>("distance");
  // The three functions share one script name and take one, two and three arguments.
  LuaClass<Physics>(lua, "Physics")
      .Static<&CastAll, &CastFar, &Cast>("Raycast")
      .StaticProperty<&DefaultLayers>("DefaultRaycastLayers")
      .StaticProperty<&AllLayers>("AllLayers");
  LuaClass<LayerMask>(lua, "LayerMask").Static<&NameToLayer>("NameToLayer").Static<&LayerToName>("LayerToName");
}

}  // namespace engine
