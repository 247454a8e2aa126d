// The type registry: what the program's types look like at run time.
//
// Each registered type has a full name ("Demo.Item"; "." between namespaces, "+" for nested types), a
// short name (after the last '.' or '+'), a factory, fields in declaration order (own before inherited,
// static fields included), enumeration members, and methods by name (SendMessage, Invoke,
// StartCoroutine by name). Templates create components through it and set their fields; the JSON text
// form reads and writes data objects through it; Instantiate copies components field by field.
//
// Registration is a short builder next to each class, run once at start-up:
//   Reflect<Item>("Demo.Item").Field("a", &Item::a).Field("s", &Item::s);
//   Reflect<Mode>("Demo.Mode").Value("Slow", Mode::Slow).Value("Fast", Mode::Fast);
//   Reflect<Door>("Demo.Door").Base<Behaviour>().Field("speed", &Door::speed).Method("Open", &Door::Open);
// Keep it in a function that start-up calls (one per folder), not only in a static initializer: a static
// library drops object files nobody references, and with them their initializers.
//
// Threading: register on the main thread before use; afterwards the registry is read-only and may be
// read from any thread.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/task.h"
#include "engine/core/value.h"

namespace engine {

class Component;

enum class TypeKind { Unregistered, Class, Enum };

struct FieldInfo {
  std::string name;
  FieldType type;
  bool isStatic = false;
  const TypeInfo* declaringType = nullptr;
  // `self` points at an instance of the type the field list was taken from (ignored for static fields).
  std::function<Value(const void* self)> get;
  // Throws ReflectError when the value does not fit (see ValueTraits::Set for what converts).
  std::function<void(void* self, const Value& v)> set;
};

struct MethodInfo {
  std::string name;
  bool takesText = false;    // receives SendMessage's text
  bool returnsTask = false;  // a stepwise task: use `start`
  std::function<void(void* self, std::string_view text)> call;
  std::function<Task(void* self, std::string_view text)> start;
};

struct EnumMember {
  std::string name;
  int64_t value;
};

struct TypeInfo {
  TypeInfo(const TypeInfo&) = delete;
  TypeInfo& operator=(const TypeInfo&) = delete;
  explicit TypeInfo(std::type_index t) : cpp(t) {}

  bool registered() const { return kind != TypeKind::Unregistered; }
  // Own fields then the base's, each bound to a pointer to this type.
  const std::vector<FieldInfo>& fields() const;
  const FieldInfo* FindField(std::string_view name) const;
  // Own methods then the base's, bound to a pointer to this type.
  const std::vector<MethodInfo>& methods() const;
  const MethodInfo* FindMethod(std::string_view name) const;
  const EnumMember* FindMember(std::string_view name) const;
  const EnumMember* FindMember(int64_t value) const;
  // This type or one of its bases.
  bool IsA(const TypeInfo* other) const;
  // Converts a pointer to this type into a pointer to base `target`; null when `target` is not a base.
  void* CastTo(void* p, const TypeInfo* target) const;
  // A default instance (null for types without a factory: abstract classes, components, enums).
  std::shared_ptr<void> CreateInstance() const { return create ? create() : nullptr; }
  ObjectValue CreateObject() const { return {this, CreateInstance()}; }
  bool isComponent() const { return static_cast<bool>(createComponent) || componentAbstract; }

  std::string fullName, shortName;
  TypeKind kind = TypeKind::Unregistered;
  std::type_index cpp;
  const TypeInfo* base = nullptr;
  std::function<void*(void*)> toBase;
  std::function<std::shared_ptr<void>()> create;
  std::function<std::unique_ptr<Component>()> createComponent;
  bool componentAbstract = false;
  std::function<Object*(void*)> asObject;  // Object-derived types
  std::vector<FieldInfo> ownFields;
  std::vector<MethodInfo> ownMethods;
  std::vector<EnumMember> members;

 private:
  void Flatten() const;
  mutable std::once_flag flattened_;
  mutable std::vector<FieldInfo> allFields_;
  mutable std::vector<MethodInfo> allMethods_;
};

class TypeRegistry {
 public:
  static const TypeInfo* Find(std::string_view fullName);
  // First registered type with this short name.
  static const TypeInfo* FindShort(std::string_view shortName);
  // Full name, then short name.
  static const TypeInfo* FindAny(std::string_view name);
  static const TypeInfo* Find(std::type_index t);
  template <class T>
  static const TypeInfo* Of() {
    const TypeInfo* t = Find(std::type_index(typeid(T)));
    return t && t->registered() ? t : nullptr;
  }
  // The registered runtime class of `o`, or its nearest registered base; null when none is.
  static const TypeInfo* OfObject(const Object& o);
  static std::vector<const TypeInfo*> All();
  // Stable entry for a C++ type, made unregistered when first asked for (lets types refer to each
  // other before both are registered).
  static TypeInfo& Slot(std::type_index t);
  // Names the entry; false when it was registered already (the later builder then changes nothing).
  static bool Publish(TypeInfo& t, std::string fullName, TypeKind kind);
};

// Conversions between C++ field types and Value. Set accepts the value's own kind, and also an Int into
// UInt8 (when in range), Long, Float, Double or Enum fields, and a Float into Double; anything else
// throws ReflectError. An absent value stores the type's default.
template <class M, class = void>
struct ValueTraits;  // not a field type

namespace detail {
[[noreturn]] void ThrowMismatch(const FieldType& want, const Value& got);
int64_t ToInt64(const Value& v, const FieldType& want);
double ToDouble(const Value& v, const FieldType& want);
const TypeInfo& SlotFor(std::type_index t);
void* CastObject(const ObjectValue& v, const TypeInfo* target, const FieldType& want);
ObjectRefValue RefValue(Object* o, std::shared_ptr<Object> keep = nullptr);
template <class T>
constexpr bool kIsObject = std::is_base_of_v<Object, T>;
// Containers and handles have their own traits; everything else of class type is a registered class.
template <class T>
struct IsWrapper : std::false_type {};
template <class E, class A>
struct IsWrapper<std::vector<E, A>> : std::true_type {};
template <class K, class V, class C, class A>
struct IsWrapper<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V>
struct IsWrapper<Dictionary<K, V>> : std::true_type {};
template <class T>
struct IsWrapper<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsWrapper<Ref<T>> : std::true_type {};
template <class T>
constexpr bool kIsPlainClass = std::is_class_v<T> && !kIsObject<T> && !IsWrapper<T>::value &&
                               std::is_copy_constructible_v<T> && std::is_default_constructible_v<T>;
}  // namespace detail

#define QV_PLAIN_TRAITS(CPP, KIND)                                          \
  template <>                                                               \
  struct ValueTraits<CPP> {                                                 \
    static FieldType Type() { return FieldType(FieldKind::KIND, nullptr); } \
    static Value Get(const CPP& m) { return Value(m); }                     \
    static void Set(CPP& m, const Value& v) {                               \
      if (v.absent())                                                       \
        m = CPP{};                                                          \
      else if (auto* p = std::get_if<CPP>(&v.storage()))                    \
        m = *p;                                                             \
      else                                                                  \
        detail::ThrowMismatch(Type(), v);                                   \
    }                                                                       \
  };
QV_PLAIN_TRAITS(bool, Bool)
QV_PLAIN_TRAITS(std::string, String)
QV_PLAIN_TRAITS(Vector2, Vector2)
QV_PLAIN_TRAITS(Vector3, Vector3)
QV_PLAIN_TRAITS(Color, Color)
QV_PLAIN_TRAITS(Quaternion, Quaternion)
QV_PLAIN_TRAITS(Rect, Rect)
#undef QV_PLAIN_TRAITS

#define QV_NUMBER_TRAITS(CPP, KIND, CONVERT)                                \
  template <>                                                               \
  struct ValueTraits<CPP> {                                                 \
    static FieldType Type() { return FieldType(FieldKind::KIND, nullptr); } \
    static Value Get(const CPP& m) { return Value(m); }                     \
    static void Set(CPP& m, const Value& v) {                               \
      if (v.absent())                                                       \
        m = CPP{};                                                          \
      else                                                                  \
        m = static_cast<CPP>(detail::CONVERT(v, Type()));                   \
    }                                                                       \
  };
QV_NUMBER_TRAITS(int32_t, Int, ToInt64)
QV_NUMBER_TRAITS(uint8_t, UInt8, ToInt64)
QV_NUMBER_TRAITS(int64_t, Long, ToInt64)
QV_NUMBER_TRAITS(float, Float, ToDouble)
QV_NUMBER_TRAITS(double, Double, ToDouble)
#undef QV_NUMBER_TRAITS

template <class E>
struct ValueTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static FieldType Type() { return FieldType(FieldKind::Enum, &detail::SlotFor(typeid(E))); }
  static Value Get(const E& m) { return EnumValue{Type().type, static_cast<int64_t>(m)}; }
  static void Set(E& m, const Value& v) {
    if (v.absent())
      m = E{};
    else
      m = static_cast<E>(detail::ToInt64(v, Type()));
  }
};

template <class E>
struct ValueTraits<std::vector<E>> {
  static FieldType Type() { return MakeListType(ValueTraits<E>::Type()); }
  static Value Get(const std::vector<E>& m) {
    auto l = MakeList(ValueTraits<E>::Type());
    for (const E& e : m) l->items.push_back(ValueTraits<E>::Get(e));
    return l;
  }
  static void Set(std::vector<E>& m, const Value& v) {
    m.clear();
    if (v.absent()) return;
    if (!v.is<std::shared_ptr<ValueList>>()) detail::ThrowMismatch(Type(), v);
    for (const Value& e : v.list().items) {
      E x{};
      ValueTraits<E>::Set(x, e);
      m.push_back(std::move(x));
    }
  }
};

template <class Map, class K, class V>
struct DictTraits {
  static FieldType Type() { return MakeDictType(ValueTraits<K>::Type(), ValueTraits<V>::Type()); }
  static Value Get(const Map& m) {
    auto d = MakeDict(ValueTraits<K>::Type(), ValueTraits<V>::Type());
    for (const auto& [k, x] : m) d->entries.emplace_back(ValueTraits<K>::Get(k), ValueTraits<V>::Get(x));
    return d;
  }
  static void Set(Map& m, const Value& v) {
    m = Map{};
    if (v.absent()) return;
    if (!v.is<std::shared_ptr<ValueDict>>()) detail::ThrowMismatch(Type(), v);
    for (const auto& [kv, xv] : v.dict().entries) {
      K k{};
      V x{};
      ValueTraits<K>::Set(k, kv);
      ValueTraits<V>::Set(x, xv);
      if (!Insert(m, std::move(k), std::move(x))) throw ReflectError("duplicate dictionary key");
    }
  }
  static bool Insert(Dictionary<K, V>& m, K k, V x) { return m.Add(std::move(k), std::move(x)); }
  static bool Insert(std::map<K, V>& m, K k, V x) { return m.emplace(std::move(k), std::move(x)).second; }
};
template <class K, class V>
struct ValueTraits<Dictionary<K, V>> : DictTraits<Dictionary<K, V>, K, V> {};
template <class K, class V>
struct ValueTraits<std::map<K, V>> : DictTraits<std::map<K, V>, K, V> {};

// A registered class or struct held by value.
template <class T>
struct ValueTraits<T, std::enable_if_t<detail::kIsPlainClass<T>>> {
  static FieldType Type() { return FieldType(FieldKind::Object, &detail::SlotFor(typeid(T))); }
  static Value Get(const T& m) { return ObjectValue{Type().type, std::make_shared<T>(m)}; }
  static void Set(T& m, const Value& v) {
    if (v.absent()) {
      m = T{};
      return;
    }
    if (!v.is<ObjectValue>()) detail::ThrowMismatch(Type(), v);
    m = *static_cast<T*>(detail::CastObject(v.as<ObjectValue>(), Type().type, Type()));
  }
};

// A registered class held by shared_ptr (nullable; the instance may be of a derived registered class),
// or a shared engine Object (an asset).
template <class T>
struct ValueTraits<std::shared_ptr<T>> {
  static FieldType Type() {
    return FieldType(detail::kIsObject<T> ? FieldKind::ObjectRef : FieldKind::Object, &detail::SlotFor(typeid(T)));
  }
  static Value Get(const std::shared_ptr<T>& m) {
    if (!m) return {};
    if constexpr (detail::kIsObject<T>) {
      return detail::RefValue(m.get(), m);
    } else {
      const TypeInfo* rt = Type().type;
      void* most = m.get();
      if constexpr (std::is_polymorphic_v<T>) {
        const TypeInfo* dyn = TypeRegistry::Find(std::type_index(typeid(*m)));
        if (dyn && dyn->registered() && dyn->CastTo(dynamic_cast<void*>(m.get()), rt) == m.get()) {
          rt = dyn;
          most = dynamic_cast<void*>(m.get());
        }
      }
      return ObjectValue{rt, std::shared_ptr<void>(m, most)};
    }
  }
  static void Set(std::shared_ptr<T>& m, const Value& v) {
    if (v.absent()) {
      m.reset();
      return;
    }
    if constexpr (detail::kIsObject<T>) {
      if (!v.is<ObjectRefValue>()) detail::ThrowMismatch(Type(), v);
      const auto& r = v.as<ObjectRefValue>();
      auto keep = std::dynamic_pointer_cast<T>(r.keep);
      if (!keep && r.ref) detail::ThrowMismatch(Type(), v);
      m = std::move(keep);
    } else {
      if (!v.is<ObjectValue>()) detail::ThrowMismatch(Type(), v);
      const auto& o = v.as<ObjectValue>();
      m = std::shared_ptr<T>(o.ptr, static_cast<T*>(detail::CastObject(o, Type().type, Type())));
    }
  }
};

// A reference to a scene object, component or asset that someone else owns.
template <class T>
struct ValueTraits<Ref<T>> {
  static FieldType Type() { return FieldType(FieldKind::ObjectRef, &detail::SlotFor(typeid(T))); }
  static Value Get(const Ref<T>& m) { return m ? Value(detail::RefValue(m.get())) : Value(); }
  static void Set(Ref<T>& m, const Value& v) {
    if (v.absent()) {
      m.reset();
      return;
    }
    if (!v.is<ObjectRefValue>()) detail::ThrowMismatch(Type(), v);
    Object* o = v.as<ObjectRefValue>().ref.get();
    T* t = dynamic_cast<T*>(o);
    if (o && !t) detail::ThrowMismatch(Type(), v);
    m = Ref<T>(t);
  }
};
template <class T>
struct ValueTraits<T*, std::enable_if_t<detail::kIsObject<T>>> {
  static FieldType Type() { return ValueTraits<Ref<T>>::Type(); }
  static Value Get(T* const& m) { return ValueTraits<Ref<T>>::Get(Ref<T>(m)); }
  static void Set(T*& m, const Value& v) {
    Ref<T> r;
    ValueTraits<Ref<T>>::Set(r, v);
    m = r.get();
  }
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(std::string fullName) : t_(&TypeRegistry::Slot(typeid(T))), scratch_(typeid(T)) {
    if (!TypeRegistry::Publish(*t_, std::move(fullName), std::is_enum_v<T> ? TypeKind::Enum : TypeKind::Class)) {
      t_ = &scratch_;  // registered before: this builder's additions go nowhere
      return;
    }
    if constexpr (std::is_class_v<T>) {
      if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        if constexpr (std::is_base_of_v<Component, T>) {
          t_->createComponent = [] { return std::unique_ptr<Component>(new T()); };
        } else if constexpr (!detail::kIsObject<T>) {
          t_->create = [] { return std::shared_ptr<void>(std::make_shared<T>()); };
        }
      } else if constexpr (std::is_base_of_v<Component, T>) {
        t_->componentAbstract = true;
      }
      if constexpr (detail::kIsObject<T>) t_->asObject = [](void* p) -> Object* { return static_cast<T*>(p); };
    }
  }

  template <class B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, T>);
    t_->base = &TypeRegistry::Slot(typeid(B));
    t_->toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
    if constexpr (std::is_base_of_v<Component, T> && !std::is_default_constructible_v<T>) t_->componentAbstract = true;
    return *this;
  }

  template <class M, class C>
  TypeBuilder& Field(std::string name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    FieldInfo f{std::move(name), ValueTraits<M>::Type(), false, t_, nullptr, nullptr};
    f.get = [member](const void* self) { return ValueTraits<M>::Get(static_cast<const T*>(self)->*member); };
    f.set = [member](void* self, const engine::Value& v) { ValueTraits<M>::Set(static_cast<T*>(self)->*member, v); };
    t_->ownFields.push_back(std::move(f));
    return *this;
  }
  // A class-level variable.
  template <class M>
  TypeBuilder& StaticField(std::string name, M* var) {
    FieldInfo f{std::move(name), ValueTraits<M>::Type(), true, t_, nullptr, nullptr};
    f.get = [var](const void*) { return ValueTraits<M>::Get(*var); };
    f.set = [var](void*, const engine::Value& v) { ValueTraits<M>::Set(*var, v); };
    t_->ownFields.push_back(std::move(f));
    return *this;
  }
  // A field read and written through accessors: get(const T&) -> M, set(T&, M).
  template <class Get, class Set>
  TypeBuilder& Property(std::string name, Get get, Set set) {
    using M = std::decay_t<std::invoke_result_t<Get, const T&>>;
    FieldInfo f{std::move(name), ValueTraits<M>::Type(), false, t_, nullptr, nullptr};
    f.get = [get](const void* self) { return ValueTraits<M>::Get(std::invoke(get, *static_cast<const T*>(self))); };
    f.set = [set](void* self, const engine::Value& v) {
      M x{};
      ValueTraits<M>::Set(x, v);
      std::invoke(set, *static_cast<T*>(self), std::move(x));
    };
    t_->ownFields.push_back(std::move(f));
    return *this;
  }

  template <class C>
  TypeBuilder& Method(std::string name, void (C::*fn)()) {
    return AddMethod(std::move(name), false, [fn](void* s, std::string_view) { (static_cast<T*>(s)->*fn)(); });
  }
  template <class C>
  TypeBuilder& Method(std::string name, void (C::*fn)(std::string_view)) {
    return AddMethod(std::move(name), true, [fn](void* s, std::string_view x) { (static_cast<T*>(s)->*fn)(x); });
  }
  template <class C>
  TypeBuilder& Method(std::string name, void (C::*fn)(const std::string&)) {
    return AddMethod(std::move(name), true,
                     [fn](void* s, std::string_view x) { (static_cast<T*>(s)->*fn)(std::string(x)); });
  }
  template <class C>
  TypeBuilder& Method(std::string name, Task (C::*fn)()) {
    MethodInfo m{std::move(name), false, true, nullptr, nullptr};
    m.start = [fn](void* s, std::string_view) { return (static_cast<T*>(s)->*fn)(); };
    t_->ownMethods.push_back(std::move(m));
    return *this;
  }
  template <class C>
  TypeBuilder& Method(std::string name, Task (C::*fn)(std::string_view)) {
    MethodInfo m{std::move(name), true, true, nullptr, nullptr};
    m.start = [fn](void* s, std::string_view x) { return (static_cast<T*>(s)->*fn)(x); };
    t_->ownMethods.push_back(std::move(m));
    return *this;
  }

  // An enumeration member.
  TypeBuilder& Value(std::string name, T v) {
    static_assert(std::is_enum_v<T>);
    t_->members.push_back({std::move(name), static_cast<int64_t>(v)});
    return *this;
  }

  const TypeInfo& info() const { return *t_; }

 private:
  TypeBuilder& AddMethod(std::string name, bool text, std::function<void(void*, std::string_view)> call) {
    t_->ownMethods.push_back(MethodInfo{std::move(name), text, false, std::move(call), nullptr});
    return *this;
  }
  TypeInfo* t_;
  TypeInfo scratch_;
};

// Registers T under `fullName`. Registering a type again keeps the first registration.
template <class T>
TypeBuilder<T> Reflect(std::string fullName) {
  return TypeBuilder<T>(std::move(fullName));
}

// Reads / writes a field of an object by name, through the registry. Throw ReflectError when the type
// or field is unknown or the value does not fit.
Value GetField(const Object& obj, std::string_view field);
void SetField(Object& obj, std::string_view field, const Value& v);

}  // namespace engine
