// LuaValue: one dynamic value crossing the boundary (the `object` of `object[]` argument and result lists).
//
// Numbers are doubles (LuaJIT has no integers); tables with an engine value-type metatable become the math
// type; engine objects become Ref<Object> (nil once destroyed); every other table, function or userdata is
// held by reference.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <new>
#include <stdexcept>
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

// The results of one native-to-script call: a vector whose first few values live inline, so the
// common call that returns one or two values allocates nothing. Contiguous like std::vector, whose
// reading and appending API it follows.
class LuaResults {
 public:
  static constexpr size_t kInline = 4;

  LuaResults() noexcept {}  // not defaulted: a value-initialised list would zero its inline storage first
  LuaResults(std::initializer_list<LuaValue> list) {
    for (const LuaValue& v : list) push_back(v);
  }
  LuaResults(std::vector<LuaValue> v) {  // NOLINT: results were a vector; callers may still make one
    if (v.size() > kInline) {
      big_ = std::move(v);
      return;
    }
    for (LuaValue& x : v) emplace_back(std::move(x));
  }
  LuaResults(const LuaResults& o) : big_(o.big_) {
    for (; n_ < o.n_; ++n_) new (Slot(n_)) LuaValue(o.Small()[n_]);
  }
  LuaResults(LuaResults&& o) noexcept : big_(std::move(o.big_)) {
    for (; n_ < o.n_; ++n_) new (Slot(n_)) LuaValue(std::move(o.Small()[n_]));
    o.clear();
  }
  LuaResults& operator=(const LuaResults& o) {
    if (this != &o) *this = LuaResults(o);
    return *this;
  }
  LuaResults& operator=(LuaResults&& o) noexcept {
    if (this == &o) return *this;
    clear();
    big_ = std::move(o.big_);
    for (; n_ < o.n_; ++n_) new (Slot(n_)) LuaValue(std::move(o.Small()[n_]));
    o.clear();
    return *this;
  }
  ~LuaResults() { ClearSmall(); }

  size_t size() const { return big_.empty() ? n_ : big_.size(); }
  bool empty() const { return size() == 0; }
  const LuaValue* data() const { return big_.empty() ? Small() : big_.data(); }
  LuaValue* data() { return big_.empty() ? Small() : big_.data(); }
  const LuaValue* begin() const { return data(); }
  const LuaValue* end() const { return data() + size(); }
  LuaValue* begin() { return data(); }
  LuaValue* end() { return data() + size(); }
  const LuaValue& operator[](size_t i) const { return data()[i]; }
  LuaValue& operator[](size_t i) { return data()[i]; }
  const LuaValue& at(size_t i) const {
    if (i >= size()) throw std::out_of_range("LuaResults::at");
    return data()[i];
  }
  const LuaValue& front() const { return data()[0]; }
  const LuaValue& back() const { return data()[size() - 1]; }

  void push_back(const LuaValue& v) { emplace_back(v); }
  void push_back(LuaValue&& v) { emplace_back(std::move(v)); }
  template <class... A>
  LuaValue& emplace_back(A&&... args) {
    if (big_.empty() && n_ < kInline) return *new (Slot(n_++)) LuaValue(std::forward<A>(args)...);
    if (!big_.empty()) return big_.emplace_back(std::forward<A>(args)...);
    LuaValue v(std::forward<A>(args)...);  // made first: the arguments may be values of this list
    Spill();
    return big_.emplace_back(std::move(v));
  }
  void clear() {
    ClearSmall();
    big_.clear();
  }

 private:
  void* Slot(size_t i) { return small_ + i * sizeof(LuaValue); }
  LuaValue* Small() { return std::launder(reinterpret_cast<LuaValue*>(small_)); }
  const LuaValue* Small() const { return std::launder(reinterpret_cast<const LuaValue*>(small_)); }
  void Spill() {
    big_.reserve(2 * kInline);
    for (size_t i = 0; i < n_; ++i) big_.push_back(std::move(Small()[i]));
    ClearSmall();
  }
  void ClearSmall() {
    for (size_t i = 0; i < n_; ++i) Small()[i].~LuaValue();
    n_ = 0;
  }

  size_t n_ = 0;  // values constructed in small_; none once the list has spilled into big_
  alignas(LuaValue) unsigned char small_[kInline * sizeof(LuaValue)];
  std::vector<LuaValue> big_;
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
  LuaArgs(const std::vector<LuaValue>& v) : data_(v.data()), size_(v.size()) {}  // NOLINT
  LuaArgs(const LuaResults& v) : data_(v.data()), size_(v.size()) {}             // NOLINT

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
