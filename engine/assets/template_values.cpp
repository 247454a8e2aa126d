/*
 * Converts JSON to typed values as the declared field type directs, and writes them into objects
 * through the type registry. SetFields finds each member and hands its JSON to JsonToValue, which
 * recurses for lists, dictionaries and nested objects, the last by way of SetFields again. A
 * mismatch throws, and each SetFields it passes adds its field and type, so the message reads from
 * the outermost field inwards. Fields set before the throw stay set, so the caller has to discard
 * the object.
 */
#include "engine/assets/template_values.h"

#include <limits>

#include "engine/assets/asset_ref.h"
#include "engine/io/json_limits.h"

namespace engine {

using Json = nlohmann::ordered_json;

namespace {

// Being noreturn lets callers carry on as if their check had passed, and lets JsonToValue end in
// this call without a return.
[[noreturn]] void Fail(const FieldType& t, const Json& j) {
  throw TemplateError("expected " + t.ToString() + ", got " + JsonExcerpt(j));
}

float Num(const Json& j, const FieldType& t) {
  if (!j.is_number()) Fail(t, j);
  return j.get<float>();
}

std::vector<float> Numbers(const Json& j, const FieldType& t, size_t min, size_t max) {
  if (!j.is_array() || j.size() < min || j.size() > max) Fail(t, j);
  std::vector<float> out;
  for (const auto& e : j) out.push_back(Num(e, t));
  return out;
}

Value IntValue(const Json& j, const FieldType& t) {
  // A literal such as 1.0 parses as a float and is refused here, although its value is whole.
  if (!j.is_number_integer()) Fail(t, j);
  const int64_t v = j.get<int64_t>();
  if (t.kind == FieldKind::Long) return Value(v);
  // 2147483648 fits a Long but is one past the int32 maximum, so here it fails instead of wrapping
  // to a negative number.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) Fail(t, j);
  return Value(static_cast<int32_t>(v));
}

// Accepts a member's name or its number. A number has to match a declared member, so a combination
// of flags passes only if some member has that very value.
Value EnumFromJson(const Json& j, const FieldType& t) {
  const EnumMember* m = nullptr;
  if (j.is_string() && t.type) m = t.type->FindMember(j.get<std::string>());
  if (j.is_number_integer() && t.type) m = t.type->FindMember(j.get<int64_t>());
  if (!m) Fail(t, j);
  return EnumValue{t.type, m->value};
}

Value ListFromJson(const Json& j, const FieldType& t, const TemplateValueContext& ctx) {
  if (!j.is_array() || !t.element) Fail(t, j);
  auto list = MakeList(*t.element);
  for (const auto& e : j) list->items.push_back(JsonToValue(e, *t.element, ctx));
  return list;
}

Value DictFromJson(const Json& j, const FieldType& t, const TemplateValueContext& ctx) {
  if (!j.is_object() || !t.element || !t.key) Fail(t, j);
  auto dict = MakeDict(*t.key, *t.element);
  for (const auto& [k, v] : j.items()) {
    Json key = k;
    // JSON object keys are always strings, so integer keys are parsed first: "12" becomes 12 and
    // then passes the same range check as any other integer. Other key kinds convert from the
    // string itself.
    if (t.key->kind == FieldKind::Int || t.key->kind == FieldKind::Long) {
      try {
        key = std::stoll(k);
      } catch (const std::exception&) {
        Fail(*t.key, key);
      }
    }
    dict->Add(JsonToValue(key, *t.key, ctx), JsonToValue(v, *t.element, ctx));
  }
  return dict;
}

Value ObjectFromJson(const Json& j, const FieldType& t, const TemplateValueContext& ctx) {
  if (!j.is_object() || !t.type) Fail(t, j);
  const TypeInfo* rt = t.type;
  if (j.contains("$type")) {
    rt = j["$type"].is_string() ? TypeRegistry::FindAny(j["$type"].get<std::string>()) : nullptr;
    if (!rt || !rt->IsA(t.type)) throw TemplateError("unknown or unfitting \"$type\" " + JsonExcerpt(j["$type"]));
  }
  ObjectValue obj = rt->CreateObject();
  if (!obj.ptr) throw TemplateError("type " + rt->fullName + " cannot be created");
  Json fields = j;
  // "$type" is not a member of the class, and SetFields would reject it as an unknown field.
  fields.erase("$type");
  // One pass is enough: HasSceneRef also searches nested values, so an outer field with a
  // reference anywhere inside has already been put off to the second pass as a whole.
  SetFields(obj.ptr.get(), *rt, fields, ctx, FieldPass::All);
  return obj;
}

Value RefFromJson(const Json& j, const FieldType& t, const TemplateValueContext& ctx) {
  if (j.is_object() && j.contains("$object")) {
    if (!ctx.findObject) throw TemplateError("scene reference " + JsonExcerpt(j) + " outside a template");
    // Scene objects carry no owner here, as the tree holds them. The asset case below passes its
    // shared_ptr along, which keeps the asset alive as long as the value.
    return ObjectRefValue{Ref<Object>(ctx.findObject(j, t.type)), nullptr};
  }
  const Json& ref = j.is_object() && j.contains("$asset") ? j["$asset"] : j;
  const std::string expected = t.type && t.type->registered() ? t.type->shortName : "";
  std::string error;
  auto obj = ResolveAssetRef(ref, expected, ctx.bundle, error);
  if (!obj) throw TemplateError(error);
  return ObjectRefValue{Ref<Object>(obj.get()), obj};
}

}  // namespace

Value JsonToValue(const Json& j, const FieldType& t, const TemplateValueContext& ctx) {
  // Null is taken for every kind and becomes an empty Value, before any check by kind.
  if (j.is_null()) return Value();
  switch (t.kind) {
    case FieldKind::Int:
    case FieldKind::UInt8:
    case FieldKind::Long: return IntValue(j, t);
    case FieldKind::Float: return Value(Num(j, t));
    case FieldKind::Double:
      if (!j.is_number()) Fail(t, j);
      return Value(j.get<double>());
    case FieldKind::Bool:
      if (!j.is_boolean()) Fail(t, j);
      return Value(j.get<bool>());
    case FieldKind::String:
      if (!j.is_string()) Fail(t, j);
      return Value(j.get<std::string>());
    case FieldKind::Enum: return EnumFromJson(j, t);
    case FieldKind::Vector2: {
      auto v = Numbers(j, t, 2, 2);
      return Value(Vector2(v[0], v[1]));
    }
    case FieldKind::Vector3: {
      auto v = Numbers(j, t, 3, 3);
      return Value(Vector3(v[0], v[1], v[2]));
    }
    case FieldKind::Color: {
      auto v = Numbers(j, t, 3, 4);
      // Three numbers give an opaque colour: [1, 0, 0] is red with alpha 1.
      return Value(Color(v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0f));
    }
    case FieldKind::Quaternion: {
      auto v = Numbers(j, t, 4, 4);
      return Value(Quaternion(v[0], v[1], v[2], v[3]));
    }
    case FieldKind::Rect: {
      auto v = Numbers(j, t, 4, 4);
      return Value(Rect(v[0], v[1], v[2], v[3]));
    }
    case FieldKind::List: return ListFromJson(j, t, ctx);
    case FieldKind::Dict: return DictFromJson(j, t, ctx);
    case FieldKind::Object: return ObjectFromJson(j, t, ctx);
    case FieldKind::ObjectRef: return RefFromJson(j, t, ctx);
    case FieldKind::None: break;
  }
  Fail(t, j);
}

// Iterative: a field value may nest as deep as the parser allows.
bool HasSceneRef(const Json& j) {
  // Holds pointers into j, not copies. The key alone counts, whatever its value, so a malformed
  // reference also waits for the second pass and is reported there.
  std::vector<const Json*> todo{&j};
  while (!todo.empty()) {
    const Json* n = todo.back();
    todo.pop_back();
    if (n->is_object() && n->contains("$object")) return true;
    if (n->is_structured())
      for (const auto& e : *n) todo.push_back(&e);
  }
  return false;
}

void SetFields(void* self, const TypeInfo& type, const Json& fields, const TemplateValueContext& ctx, FieldPass pass) {
  if (!fields.is_object()) throw TemplateError("\"fields\" of " + type.fullName + " is not an object");
  for (const auto& [name, j] : fields.items()) {
    // Names are checked before the pass filter, so a misspelled field fails in the first pass even
    // if its value holds a scene reference.
    const FieldInfo* f = type.FindField(name);
    if (!f || f->isStatic) throw TemplateError(type.fullName + " has no field \"" + name + "\"");
    // The two filters are exact opposites, so a Plain pass followed by a SceneRefs pass sets each
    // field once.
    if (pass == FieldPass::Plain && HasSceneRef(j)) continue;
    if (pass == FieldPass::SceneRefs && !HasSceneRef(j)) continue;
    try {
      f->set(self, JsonToValue(j, f->type, ctx));
    } catch (const std::exception& e) {
      throw TemplateError("field \"" + name + "\" of " + type.fullName + ": " + e.what());
    }
  }
}

}  // namespace engine
