// Value: a dynamically typed field value, the currency of the type registry (reflect.h).
//
// Holds one of the field kinds below, or nothing (absent). Lists and dictionaries carry their declared
// element kinds so a reader can build a container for kinds chosen at run time; an object value carries
// the runtime class of the instance (which may derive from the field's declared class).
// Values are plain data: copy freely. Lists, dictionaries and object instances are shared on copy.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {

struct TypeInfo;

enum class FieldKind {
  None,
  Int,     // int32_t
  UInt8,   // uint8_t
  Long,    // int64_t
  Float,   // float
  Double,  // double
  Bool,
  String,
  Enum,    // a registered enumeration
  Object,  // an instance of a registered class or struct (by value or std::shared_ptr)
  List,    // std::vector<E>
  Dict,    // Dictionary<K, V> or std::map<K, V>
  Vector2,
  Vector3,
  Color,
  Quaternion,
  Rect,
  ObjectRef,  // an engine Object: Ref<T>, T* or std::shared_ptr<T> with T deriving from Object
};
const char* FieldKindName(FieldKind k);

// Declared type of a field, list element, dictionary key or value.
struct FieldType {
  FieldType() = default;
  FieldType(FieldKind k, const TypeInfo* t = nullptr) : kind(k), type(t) {}  // NOLINT: a kind is a type

  FieldKind kind = FieldKind::None;
  // Enum, Object, ObjectRef: the registered type (may still be unregistered: see TypeInfo::registered).
  const TypeInfo* type = nullptr;
  std::shared_ptr<const FieldType> element;  // List: element; Dict: value
  std::shared_ptr<const FieldType> key;      // Dict
  // "Int", "List<Demo.Item>", "Dict<String,Int>"...
  std::string ToString() const;
};
FieldType MakeListType(FieldType element);
FieldType MakeDictType(FieldType key, FieldType value);

// Raised for a value that does not fit where it is stored, and other misuse of the registry.
class ReflectError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct EnumValue {
  const TypeInfo* type = nullptr;
  int64_t value = 0;
};
// An instance of a registered type; `ptr` points at the object as `type` (its runtime class).
struct ObjectValue {
  const TypeInfo* type = nullptr;
  std::shared_ptr<void> ptr;
};
struct ObjectRefValue {
  Ref<Object> ref;
  std::shared_ptr<Object> keep;  // set for shared assets so the value keeps them alive
};
struct ValueList;
struct ValueDict;

class Value {
 public:
  using Storage = std::variant<std::monostate, int32_t, uint8_t, int64_t, float, double, bool, std::string, EnumValue,
                               ObjectValue, std::shared_ptr<ValueList>, std::shared_ptr<ValueDict>, Vector2, Vector3,
                               Color, Quaternion, Rect, ObjectRefValue>;

  Value() = default;
  Value(int32_t v) : s_(v) {}                    // NOLINT: values are made wherever a plain one is given
  Value(uint8_t v) : s_(v) {}                    // NOLINT
  Value(int64_t v) : s_(v) {}                    // NOLINT
  Value(float v) : s_(v) {}                      // NOLINT
  Value(double v) : s_(v) {}                     // NOLINT
  Value(bool v) : s_(v) {}                       // NOLINT
  Value(std::string v) : s_(std::move(v)) {}     // NOLINT
  Value(const char* v) : s_(std::string(v)) {}   // NOLINT
  Value(EnumValue v) : s_(v) {}                  // NOLINT
  Value(ObjectValue v) : s_(std::move(v)) {}     // NOLINT
  Value(std::shared_ptr<ValueList> v);           // NOLINT
  Value(std::shared_ptr<ValueDict> v);           // NOLINT
  Value(Vector2 v) : s_(v) {}                    // NOLINT
  Value(Vector3 v) : s_(v) {}                    // NOLINT
  Value(Color v) : s_(v) {}                      // NOLINT
  Value(Quaternion v) : s_(v) {}                 // NOLINT
  Value(Rect v) : s_(v) {}                       // NOLINT
  Value(ObjectRefValue v) : s_(std::move(v)) {}  // NOLINT

  FieldKind kind() const;
  bool absent() const { return std::holds_alternative<std::monostate>(s_); }
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(s_);
  }
  // Throws ReflectError naming both kinds when the value holds something else.
  template <class T>
  const T& as() const {
    if (auto* p = std::get_if<T>(&s_)) return *p;
    ThrowKind(typeid(T).name());
  }
  const ValueList& list() const;
  const ValueDict& dict() const;
  ValueList& list();
  ValueDict& dict();
  const Storage& storage() const { return s_; }

  // Scalars and strings compare by content; containers and objects by identity.
  friend bool operator==(const Value& a, const Value& b);

 private:
  [[noreturn]] void ThrowKind(const char* wanted) const;
  Storage s_;
};

struct ValueList {
  FieldType element;
  std::vector<Value> items;
};
struct ValueDict {
  FieldType key, value;
  std::vector<std::pair<Value, Value>> entries;  // insertion order
  const Value* Find(const Value& k) const;
  // Throws ReflectError on a duplicate key.
  void Add(Value k, Value v);
};
std::shared_ptr<ValueList> MakeList(FieldType element);
std::shared_ptr<ValueDict> MakeDict(FieldType key, FieldType value);

// An insertion-ordered dictionary (the form enumerates entries in the order they were added).
template <class K, class V>
class Dictionary {
 public:
  using value_type = std::pair<K, V>;
  bool Contains(const K& k) const { return Find(k) != nullptr; }
  const V* Find(const K& k) const {
    for (auto& e : entries_)
      if (e.first == k) return &e.second;
    return nullptr;
  }
  V* Find(const K& k) {
    for (auto& e : entries_)
      if (e.first == k) return &e.second;
    return nullptr;
  }
  // False (and no change) when the key exists.
  bool Add(K k, V v) {
    if (Contains(k)) return false;
    entries_.emplace_back(std::move(k), std::move(v));
    return true;
  }
  V& operator[](const K& k) {
    if (V* v = Find(k)) return *v;
    entries_.emplace_back(k, V{});
    return entries_.back().second;
  }
  bool Remove(const K& k) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->first == k) {
        entries_.erase(it);
        return true;
      }
    return false;
  }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  friend bool operator==(const Dictionary&, const Dictionary&) = default;

 private:
  std::vector<value_type> entries_;
};

}  // namespace engine
