// Registration of the engine's own types: the scene classes and the math value types.
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace engine::detail {

// Registers each type under a text name that is separate from the C++ identifier, so renaming a
// member leaves its registered name unchanged. Field takes a pointer to a data member, while
// Property takes a getter and a setter.
void RegisterCoreTypes() {
  Reflect<Vector2>("engine.Vector2").Field("x", &Vector2::x).Field("y", &Vector2::y);
  Reflect<Vector3>("engine.Vector3").Field("x", &Vector3::x).Field("y", &Vector3::y).Field("z", &Vector3::z);
  Reflect<Vector4>("engine.Vector4")
      .Field("x", &Vector4::x)
      .Field("y", &Vector4::y)
      .Field("z", &Vector4::z)
      .Field("w", &Vector4::w);
  Reflect<Color>("engine.Color")
      .Field("r", &Color::r)
      .Field("g", &Color::g)
      .Field("b", &Color::b)
      .Field("a", &Color::a);
  Reflect<Quaternion>("engine.Quaternion")
      .Field("x", &Quaternion::x)
      .Field("y", &Quaternion::y)
      .Field("z", &Quaternion::z)
      .Field("w", &Quaternion::w);
  Reflect<Rect>("engine.Rect")
      .Field("x", &Rect::x)
      .Field("y", &Rect::y)
      .Field("width", &Rect::width)
      .Field("height", &Rect::height);

  // From here on, a type passed to Base is registered before the types that name it.
  Reflect<Object>("engine.Object");
  Reflect<Component>("engine.Component").Base<Object>();
  Reflect<Transform>("engine.Transform")
      .Base<Component>()
      .Property("localPosition", &Transform::localPosition, &Transform::set_localPosition)
      .Property("localRotation", &Transform::localRotation, &Transform::set_localRotation)
      .Property("localScale", &Transform::localScale, &Transform::set_localScale);
  // Going through set_enabled means a change made by name also reaches Lifecycle::EnableChanged,
  // which writing the flag directly would skip.
  Reflect<Behaviour>("engine.Behaviour")
      .Base<Component>()
      .Property("enabled", &Behaviour::enabled, &Behaviour::set_enabled);
  Reflect<GameObject>("engine.GameObject").Base<Object>();
}

}  // namespace engine::detail
