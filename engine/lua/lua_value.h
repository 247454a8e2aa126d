// LuaValue: one dynamic value crossing the boundary (the `object` of `object[]` argument and result lists).
//
// Numbers are doubles (LuaJIT has no integers); tables with an engine value-type metatable become the math
// type; engine objects become Ref<Object> (nil once destroyed); every other table, function or userdata is
// held by reference.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/object.h"
#include "engine/lua/lua_handle.h"
#include "engine/math/math.h"

namespace engine {

class LuaValue {
 public:
  using Variant = std::variant<std::monostate, bool, double, std::string, Vector2, Vector3, Vector4, Quaternion, Color,
                               Ref<Object>, LuaRef>;

  LuaValue() = default;
  LuaValue(std::nullptr_t) {}                            // NOLINT
  LuaValue(bool b) : v_(b) {}                            // NOLINT
  LuaValue(int n) : v_(static_cast<double>(n)) {}        // NOLINT
  LuaValue(long long n) : v_(static_cast<double>(n)) {}  // NOLINT
  LuaValue(double n) : v_(n) {}                          // NOLINT
  LuaValue(float n) : v_(static_cast<double>(n)) {}      // NOLINT
  LuaValue(const char* s) : v_(std::string(s)) {}        // NOLINT
  LuaValue(std::string s) : v_(std::move(s)) {}          // NOLINT
  LuaValue(Vector2 v) : v_(v) {}                         // NOLINT
  LuaValue(Vector3 v) : v_(v) {}                         // NOLINT
  LuaValue(Vector4 v) : v_(v) {}                         // NOLINT
  LuaValue(Quaternion v) : v_(v) {}                      // NOLINT
  LuaValue(Color v) : v_(v) {}                           // NOLINT
  LuaValue(Object* o) : v_(Ref<Object>(o)) {}            // NOLINT
  LuaValue(Ref<Object> o) : v_(std::move(o)) {}          // NOLINT
  LuaValue(LuaRef r) : v_(std::move(r)) {}               // NOLINT

  bool is_nil() const;  // also true for a destroyed object or an invalid reference
  bool is_bool() const { return std::holds_alternative<bool>(v_); }
  bool is_number() const { return std::holds_alternative<double>(v_); }
  bool is_string() const { return std::holds_alternative<std::string>(v_); }
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(v_);
  }

  bool AsBool() const { return is_bool() && std::get<bool>(v_); }
  double AsNumber() const { return is_number() ? std::get<double>(v_) : 0.0; }
  const std::string& AsString() const;
  Object* AsObject() const { return is<Ref<Object>>() ? std::get<Ref<Object>>(v_).get() : nullptr; }
  template <class T>
  const T& get() const {
    return std::get<T>(v_);
  }
  const Variant& variant() const { return v_; }

  void Push(detail::LuaContext* c, lua_State* L) const;
  static LuaValue At(detail::LuaContext* c, lua_State* L, int idx);

 private:
  Variant v_;
};

// The arguments of one native-to-script call, viewed where they are: a braced list (its values live to the
// end of the calling expression) or a vector. A call is made without copying them into a new vector.
class LuaArgs {
 public:
  LuaArgs() = default;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winit-list-lifetime"  // a parameter: the list outlives the call
#endif
  LuaArgs(std::initializer_list<LuaValue> list) : data_(list.begin()), size_(list.size()) {}  // NOLINT
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  LuaArgs(const std::vector<LuaValue>& v) : data_(v.data()), size_(v.size()) {}              // NOLINT

  const LuaValue* begin() const { return data_; }
  const LuaValue* end() const { return data_ + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const LuaValue& operator[](size_t i) const { return data_[i]; }

 private:
  const LuaValue* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace engine
