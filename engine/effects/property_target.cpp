/*
 * Reads and writes component fields by registered name and kind instead of by class. Each accessor
 * has FindField pair an object address with a field description, then goes through that field's
 * get or set; a null field pointer means no component matched.
 */
#include "engine/effects/property_target.h"

#include <typeindex>

#include "engine/assets/sprite.h"
#include "engine/core/game_object.h"
#include "engine/core/reflect.h"

namespace engine {
namespace {

struct Slot {
  void* self = nullptr;
  const FieldInfo* field = nullptr;
};

// Only exactly registered runtime types: a field bound to a base would need the base's pointer.
Slot FindField(GameObject* go, const char* name, FieldKind kind) {
  if (!go) return {};
  for (const auto& c : go->components()) {
    const TypeInfo* t = TypeRegistry::OfObject(*c);
    if (!t || TypeRegistry::Find(std::type_index(typeid(*c))) != t) continue;
    const FieldInfo* f = t->FindField(name);
    // A name match of another kind does not end the search, so a later component can still match.
    // The cast to void* yields the complete object's address, in line with the exact type checked
    // above.
    if (f && f->type.kind == kind) return {dynamic_cast<void*>(c.get()), f};
  }
  return {};
}

}  // namespace

std::optional<Color> ReadColor(GameObject* go) {
  Slot s = FindField(go, "color", FieldKind::Color);
  if (!s.field) return std::nullopt;
  return s.field->get(s.self).as<Color>();
}

bool WriteColor(GameObject* go, Color c) {
  Slot s = FindField(go, "color", FieldKind::Color);
  if (!s.field) return false;
  s.field->set(s.self, Value(c));
  return true;
}

bool WriteSprite(GameObject* go, const std::shared_ptr<Sprite>& sprite) {
  Slot s = FindField(go, "sprite", FieldKind::ObjectRef);
  if (!s.field) return false;
  s.field->set(s.self, detail::RefValue(sprite.get(), sprite));
  return true;
}

}  // namespace engine
