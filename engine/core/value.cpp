/*
 * Implements the registry's run-time value, its declared-type descriptions and its dictionary. The
 * index of the active variant alternative is the only tag: kind() turns it into a FieldKind, as()
 * tests it, and operator== compares it before any content. The list and dict accessors go through
 * as(), so a wrong kind ends in ThrowKind. Dictionary lookup rests on the same operator==, which
 * therefore decides what counts as a duplicate key.
 */
#include "engine/core/value.h"

#include "engine/core/reflect.h"

namespace engine {

const char* FieldKindName(FieldKind k) {
  switch (k) {
    case FieldKind::None: return "None";
    case FieldKind::Int: return "Int";
    case FieldKind::UInt8: return "UInt8";
    case FieldKind::Long: return "Long";
    case FieldKind::Float: return "Float";
    case FieldKind::Double: return "Double";
    case FieldKind::Bool: return "Bool";
    case FieldKind::String: return "String";
    case FieldKind::Enum: return "Enum";
    case FieldKind::Object: return "Object";
    case FieldKind::List: return "List";
    case FieldKind::Dict: return "Dict";
    case FieldKind::Vector2: return "Vector2";
    case FieldKind::Vector3: return "Vector3";
    case FieldKind::Color: return "Color";
    case FieldKind::Quaternion: return "Quaternion";
    case FieldKind::Rect: return "Rect";
    case FieldKind::ObjectRef: return "ObjectRef";
  }
  return "None";
}

std::string FieldType::ToString() const {
  switch (kind) {
    // Nested types recurse, so a list of string-to-int dictionaries prints as
    // List<Dict<String,Int>>; a part that was never set prints as a question mark.
    case FieldKind::List: return "List<" + (element ? element->ToString() : std::string("?")) + ">";
    case FieldKind::Dict:
      return "Dict<" + (key ? key->ToString() : std::string("?")) + "," +
             (element ? element->ToString() : std::string("?")) + ">";
    case FieldKind::Enum:
    case FieldKind::Object:
    case FieldKind::ObjectRef:
      if (type && type->registered()) return type->fullName;
      return FieldKindName(kind);
    default: return FieldKindName(kind);
  }
}

FieldType MakeListType(FieldType element) {
  FieldType t;
  t.kind = FieldKind::List;
  t.element = std::make_shared<const FieldType>(std::move(element));
  return t;
}

FieldType MakeDictType(FieldType key, FieldType value) {
  FieldType t;
  t.kind = FieldKind::Dict;
  t.key = std::make_shared<const FieldType>(std::move(key));
  t.element = std::make_shared<const FieldType>(std::move(value));
  return t;
}

Value::Value(std::shared_ptr<ValueList> v) {
  // A null pointer leaves the value absent, so a later list() throws instead of dereferencing
  // null.
  if (v) s_ = std::move(v);
}
Value::Value(std::shared_ptr<ValueDict> v) {
  if (v) s_ = std::move(v);
}

FieldKind Value::kind() const {
  // Order of the alternatives in Storage.
  static constexpr FieldKind kinds[] = {
      FieldKind::None,       FieldKind::Int,  FieldKind::UInt8,    FieldKind::Long,    FieldKind::Float,
      FieldKind::Double,     FieldKind::Bool, FieldKind::String,   FieldKind::Enum,    FieldKind::Object,
      FieldKind::List,       FieldKind::Dict, FieldKind::Vector2,  FieldKind::Vector3, FieldKind::Color,
      FieldKind::Quaternion, FieldKind::Rect, FieldKind::ObjectRef};
  // Catches an alternative added without a kind, but not two in the wrong order, which would
  // mislabel values silently.
  static_assert(std::size(kinds) == std::variant_size_v<Storage>);
  return kinds[s_.index()];
}

const ValueList& Value::list() const { return *as<std::shared_ptr<ValueList>>(); }
const ValueDict& Value::dict() const { return *as<std::shared_ptr<ValueDict>>(); }
ValueList& Value::list() { return *as<std::shared_ptr<ValueList>>(); }
ValueDict& Value::dict() { return *as<std::shared_ptr<ValueDict>>(); }

void Value::ThrowKind(const char* wanted) const {
  throw ReflectError(std::string("value holds ") + FieldKindName(kind()) + ", not " + wanted);
}

bool operator==(const Value& a, const Value& b) {
  // No numeric conversion takes place: Int 1 and Long 1 are unequal, so a ValueDict can hold both
  // as keys.
  if (a.s_.index() != b.s_.index()) return false;
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b.s_);
        if constexpr (std::is_same_v<T, std::monostate>) {
          return true;
        } else if constexpr (std::is_same_v<T, EnumValue>) {
          return x.type == y.type && x.value == y.value;
        } else if constexpr (std::is_same_v<T, ObjectValue>) {
          // Two handles to one instance are equal even when their type differs.
          return x.ptr == y.ptr;
        } else if constexpr (std::is_same_v<T, ObjectRefValue>) {
          return x.ref == y.ref;
        } else {
          // Lists and dictionaries land here as shared_ptr, so this compares addresses: two
          // separate lists with the same items are unequal.
          return x == y;
        }
      },
      a.s_);
}

// Scans in insertion order. The pointer returned leads into entries, so an Add that reallocates
// leaves it dangling.
const Value* ValueDict::Find(const Value& k) const {
  for (auto& e : entries)
    if (e.first == k) return &e.second;
  return nullptr;
}

void ValueDict::Add(Value k, Value v) {
  // The check comes before the change, so a throw leaves entries as they were. Each Add scans the
  // earlier entries, so filling a dictionary takes quadratic time.
  if (Find(k)) throw ReflectError("duplicate dictionary key");
  entries.emplace_back(std::move(k), std::move(v));
}

std::shared_ptr<ValueList> MakeList(FieldType element) {
  auto l = std::make_shared<ValueList>();
  l->element = std::move(element);
  return l;
}

std::shared_ptr<ValueDict> MakeDict(FieldType key, FieldType value) {
  auto d = std::make_shared<ValueDict>();
  d->key = std::move(key);
  d->value = std::move(value);
  return d;
}

}  // namespace engine
