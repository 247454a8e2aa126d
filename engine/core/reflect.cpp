/*
 * Stores one entry per C++ type and answers lookups by type, full name or short name. Registration
 * creates an entry through Slot and names it through Publish; lookups first make sure the core
 * types are registered. Inherited members are merged with an entry's own on first use, wrapped so
 * that a pointer to the derived type works. GetField and SetField join these parts: they find the
 * object's runtime type, then the field, then call its accessor, and throw ReflectError when a
 * step fails.
 */
#include "engine/core/reflect.h"

#include <map>
#include <mutex>

#include "engine/core/world.h"

namespace engine {

namespace {

struct Registry {
  std::recursive_mutex mu;
  std::map<std::type_index, std::unique_ptr<TypeInfo>> byType;
  std::vector<TypeInfo*> ordered;  // registration order
  std::map<std::string, TypeInfo*, std::less<>> byName;
};

// Raw() never triggers core registration, so registration itself can use it.
Registry& Raw() {
  static Registry* r = new Registry();  // read from other threads until exit; never destroyed
  return *r;
}

Registry& Reg() {
  static const bool core = [] {
    detail::RegisterCoreTypes();
    return true;
  }();
  (void)core;
  return Raw();
}

std::string ShortName(const std::string& full) {
  // "Demo.Outer+Inner" gives "Inner"; a name with neither separator is returned whole.
  size_t p = full.find_last_of(".+");
  return p == std::string::npos ? full : full.substr(p + 1);
}

}  // namespace

TypeInfo& TypeRegistry::Slot(std::type_index t) {
  Registry& r = Raw();
  std::lock_guard lock(r.mu);
  auto& p = r.byType[t];
  if (!p) p = std::make_unique<TypeInfo>(t);
  return *p;
}

bool TypeRegistry::Publish(TypeInfo& t, std::string fullName, TypeKind kind) {
  Registry& r = Raw();
  std::lock_guard lock(r.mu);
  if (t.registered()) return false;
  r.ordered.push_back(&t);
  t.fullName = std::move(fullName);
  t.shortName = ShortName(t.fullName);
  t.kind = kind;
  r.byName[t.fullName] = &t;
  return true;
}

const TypeInfo* TypeRegistry::Find(std::string_view fullName) {
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  auto it = r.byName.find(fullName);
  return it == r.byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::FindShort(std::string_view shortName) {
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  for (TypeInfo* t : r.ordered)
    if (t->shortName == shortName) return t;
  return nullptr;
}

const TypeInfo* TypeRegistry::FindAny(std::string_view name) {
  const TypeInfo* t = Find(name);
  return t ? t : FindShort(name);
}

// May return an entry that Slot made but nothing has published yet, so callers check registered().
const TypeInfo* TypeRegistry::Find(std::type_index t) {
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  auto it = r.byType.find(t);
  return it == r.byType.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::OfObject(const Object& o) {
  // typeid on the reference gives the runtime class, and only that exact class is looked up.
  const TypeInfo* t = Find(std::type_index(typeid(o)));
  return t && t->registered() ? t : nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
  Registry& r = Reg();
  std::lock_guard lock(r.mu);
  return {r.ordered.begin(), r.ordered.end()};
}

// Own members come first, so FindField and FindMethod return a type's own member before an
// inherited one of the same name. base->fields() flattens the base in turn, so its list already
// covers the chain above it.
void TypeInfo::Flatten() const {
  allFields_ = ownFields;
  allMethods_ = ownMethods;
  if (!base) return;
  auto up = toBase;
  for (const FieldInfo& bf : base->fields()) {
    FieldInfo f = bf;
    if (!f.isStatic) {
      // With three levels, a grandparent's field read through the grandchild passes the
      // grandchild's toBase, then the parent's, then reaches the original accessor.
      f.get = [up, g = bf.get](const void* self) { return g(up(const_cast<void*>(self))); };
      f.set = [up, s = bf.set](void* self, const Value& v) { s(up(self), v); };
    }
    allFields_.push_back(std::move(f));
  }
  for (const MethodInfo& bm : base->methods()) {
    MethodInfo m = bm;
    // An empty call or start stays empty; wrapping it would make it look callable.
    if (m.call) m.call = [up, c = bm.call](void* self, std::string_view x) { c(up(self), x); };
    if (m.start) m.start = [up, s = bm.start](void* self, std::string_view x) { return s(up(self), x); };
    allMethods_.push_back(std::move(m));
  }
}

const std::vector<FieldInfo>& TypeInfo::fields() const {
  // Both lists are built once, together. Members a builder adds after the first fields() or
  // methods() call do not show up, so registration must be complete before use.
  std::call_once(flattened_, [this] { Flatten(); });
  return allFields_;
}

const std::vector<MethodInfo>& TypeInfo::methods() const {
  std::call_once(flattened_, [this] { Flatten(); });
  return allMethods_;
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
  for (const FieldInfo& f : fields())
    if (f.name == name) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view name) const {
  for (const MethodInfo& m : methods())
    if (m.name == name) return &m;
  return nullptr;
}

const EnumMember* TypeInfo::FindMember(std::string_view name) const {
  for (const EnumMember& m : members)
    if (m.name == name) return &m;
  return nullptr;
}

const EnumMember* TypeInfo::FindMember(int64_t value) const {
  // When two members share a value, the one registered first wins.
  for (const EnumMember& m : members)
    if (m.value == value) return &m;
  return nullptr;
}

bool TypeInfo::IsA(const TypeInfo* other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == other) return true;
  return false;
}

void* TypeInfo::CastTo(void* p, const TypeInfo* target) const {
  for (const TypeInfo* t = this; t && p; t = t->base) {
    if (t == target) return p;
    // The base part may sit at a different address, so each step up converts the pointer; a
    // missing toBase ends the walk with null.
    p = t->toBase ? t->toBase(p) : nullptr;
  }
  return nullptr;
}

namespace detail {

void ThrowMismatch(const FieldType& want, const Value& got) {
  std::string have = FieldKindName(got.kind());
  if (got.is<ObjectValue>() && got.as<ObjectValue>().type) have = got.as<ObjectValue>().type->fullName;
  if (got.is<EnumValue>() && got.as<EnumValue>().type) have = got.as<EnumValue>().type->fullName;
  throw ReflectError("cannot store a " + have + " value into a " + want.ToString() + " field");
}

int64_t ToInt64(const Value& v, const FieldType& want) {
  if (v.is<int32_t>()) {
    // An Int is range-checked just for UInt8: 255 passes, 256 throws. For an enum field it need
    // not match a registered member.
    int64_t x = v.as<int32_t>();
    if (want.kind == FieldKind::UInt8 && (x < 0 || x > 255))
      throw ReflectError("value " + std::to_string(x) + " does not fit a UInt8 field");
    return x;
  }
  if (want.kind == FieldKind::UInt8 && v.is<uint8_t>()) return v.as<uint8_t>();
  if (want.kind == FieldKind::Long && v.is<int64_t>()) return v.as<int64_t>();
  // Comparing pointers is enough, since Slot keeps one entry per C++ type.
  if (want.kind == FieldKind::Enum && v.is<EnumValue>() && v.as<EnumValue>().type == want.type)
    return v.as<EnumValue>().value;
  ThrowMismatch(want, v);
}

double ToDouble(const Value& v, const FieldType& want) {
  if (v.is<int32_t>()) return v.as<int32_t>();
  if (v.is<float>()) return v.as<float>();
  // A Double value is not narrowed into a Float field; it falls through to the mismatch error.
  if (want.kind == FieldKind::Double && v.is<double>()) return v.as<double>();
  ThrowMismatch(want, v);
}

const TypeInfo& SlotFor(std::type_index t) { return TypeRegistry::Slot(t); }

void* CastObject(const ObjectValue& v, const TypeInfo* target, const FieldType& want) {
  // A missing type, a null instance and an unrelated class all end in the same mismatch error.
  void* p = v.type && v.ptr ? v.type->CastTo(v.ptr.get(), target) : nullptr;
  if (!p) ThrowMismatch(want, Value(v));
  return p;
}

ObjectRefValue RefValue(Object* o, std::shared_ptr<Object> keep) { return {Ref<Object>(o), std::move(keep)}; }

}  // namespace detail

namespace {
std::pair<const TypeInfo*, void*> Resolve(const Object& obj) {
  const TypeInfo* t = TypeRegistry::OfObject(obj);
  if (!t) throw ReflectError(std::string("type ") + typeid(obj).name() + " is not registered");
  // dynamic_cast to void* gives the start of the most derived object, which the runtime type's
  // accessors expect; the Object part may lie elsewhere inside it.
  return {t, dynamic_cast<void*>(const_cast<Object*>(&obj))};
}
const FieldInfo& FieldOf(const TypeInfo* t, std::string_view field) {
  const FieldInfo* f = t->FindField(field);
  if (!f) throw ReflectError(t->fullName + " has no field " + std::string(field));
  return *f;
}
}  // namespace

Value GetField(const Object& obj, std::string_view field) {
  auto [t, p] = Resolve(obj);
  return FieldOf(t, field).get(p);
}

void SetField(Object& obj, std::string_view field, const Value& v) {
  auto [t, p] = Resolve(obj);
  FieldOf(t, field).set(p, v);
}

}  // namespace engine
