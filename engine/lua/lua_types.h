// LuaType<T>: how a C++ type crosses the Lua boundary. The builder and LuaFunction use it for every
// argument, result and property.
//
//   Match(c, L, idx) -> 0 no, 1 convertible, 2 exact. Overloads are chosen on these scores (no trial calls).
//   Get(c, L, idx)   -> the value; only called after Match > 0.
//   Push(c, L, v)    -> pushes exactly one value.
//
// Mapping: bool; integers and enums take whole numbers only (a whole number prefers an integer parameter,
// a fractional one only fits a float); float/double; std::string, std::string_view and const char* are Lua
// strings (no number coercion); std::vector<uint8_t> is a byte string; std::vector<T> is a 1-based table;
// std::optional<T> is nil when empty; engine objects (T*, Ref<T>, T&) are their one userdata, nil once destroyed;
// shared plain classes are std::shared_ptr<T>; Vector2/3/4, Quaternion and Color are the engine Lua library's value
// tables; LuaFunction, LuaRef and LuaValue take any value. Argument errors are C++ exceptions (LuaArgError).
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <lua.hpp>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"
#include "engine/lua/lua_context.h"
#include "engine/lua/lua_error.h"
#include "engine/lua/lua_handle.h"
#include "engine/lua/lua_value.h"
#include "engine/math/math.h"

namespace engine {

// A wrong argument or self; becomes a Lua error raised by the bound function.
class LuaArgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Protected call of the function below nargs arguments on L, through the registry's traceback handler.
// Leaves nresults values (LUA_MULTRET: all) on success; on error pops everything it was given and throws.
void LuaPCall(lua_State* L, int nargs, int nresults);
// Pushes that traceback handler (for a caller that keeps it below its function, as handles do).
void PushMessageHandler(lua_State* L);
// After a failed lua_pcall through that handler: pops the error and throws it as LuaError.
[[noreturn]] void ThrowScriptError(lua_State* L);

namespace detail {

inline int AbsIndex(lua_State* L, int idx) {
  return idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
}
[[noreturn]] void ThrowExpected(LuaContext* c, lua_State* L, int idx, const char* expected);
[[noreturn]] void ThrowDestroyed(LuaContext* c, lua_State* L, int idx);

// Value types: tables with the metatable of the global class of that name (x, y, z, w or r, g, b, a).
void PushFloats(lua_State* L, const char* type, const char* const* keys, const float* v, int n);
int MatchFloats(lua_State* L, int idx, const char* type, const char* const* keys, int required);
void GetFloats(lua_State* L, int idx, const char* const* keys, float* out, int n);

// Score of a bound-class argument: 2 for a userdata of `cls` or a derived class, `nil_score` for nil.
int MatchBound(LuaContext* c, lua_State* L, int idx, int cls, int nil_score);
// Pointer of class `cls` (null for nil or a destroyed object).
void* GetBound(LuaContext* c, lua_State* L, int idx, int cls);

template <class T>
inline constexpr bool kIsLuaObject = std::is_base_of_v<Object, T>;

template <class T, bool = std::is_enum_v<T>>
struct IntegerOf {
  using type = T;
};
template <class T>
struct IntegerOf<T, true> {
  using type = std::underlying_type_t<T>;
};

// Engine objects are held as Object*; shared classes as a pointer of their own class.
template <class T>
T* CastBound(void* p) {
  if constexpr (kIsLuaObject<std::remove_cv_t<T>>)
    return static_cast<T*>(static_cast<Object*>(p));
  else
    return static_cast<T*>(p);
}

}  // namespace detail

template <class T, class = void>
struct LuaType {
  using D = std::remove_cv_t<T>;
  static_assert(std::is_enum_v<D> || std::is_arithmetic_v<D> || std::is_class_v<D>,
                "this type cannot cross the Lua boundary");

  static int Match(detail::LuaContext* c, lua_State* L, int idx) {
    if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
      (void)c;
      if (lua_type(L, idx) != LUA_TNUMBER) return 0;
      // Whole and in range: converting anything else to the integer type is undefined.
      using I = typename detail::IntegerOf<D>::type;
      double d = lua_tonumber(L, idx);
      return d == std::floor(d) && d >= static_cast<double>(std::numeric_limits<I>::lowest()) &&
                     d <= static_cast<double>(std::numeric_limits<I>::max())
                 ? 2
                 : 0;
    } else if constexpr (std::is_floating_point_v<D>) {
      (void)c;
      if (lua_type(L, idx) != LUA_TNUMBER) return 0;
      double d = lua_tonumber(L, idx);
      return d == std::floor(d) ? 1 : 2;
    } else {
      return detail::MatchBound(c, L, idx, detail::ClassIdOf<D>(), 0);
    }
  }
  static decltype(auto) Get(detail::LuaContext* c, lua_State* L, int idx) {
    if constexpr (std::is_arithmetic_v<D>) {
      (void)c;
      return static_cast<D>(lua_tonumber(L, idx));
    } else if constexpr (std::is_enum_v<D>) {
      (void)c;
      return static_cast<D>(static_cast<std::underlying_type_t<D>>(lua_tonumber(L, idx)));
    } else {
      void* p = detail::GetBound(c, L, idx, detail::ClassIdOf<D>());
      if (!p) detail::ThrowDestroyed(c, L, idx);
      return *detail::CastBound<D>(p);
    }
  }
  static void Push(detail::LuaContext* c, lua_State* L, const D& v) {
    if constexpr (std::is_arithmetic_v<D>) {
      (void)c;
      lua_pushnumber(L, static_cast<lua_Number>(v));
    } else if constexpr (std::is_enum_v<D>) {
      (void)c;
      lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::underlying_type_t<D>>(v)));
    } else if constexpr (detail::kIsLuaObject<D>) {
      detail::PushObject(c, L, const_cast<D*>(&v), detail::ClassIdOf<D>());
    } else {
      auto sp = std::make_shared<D>(v);
      detail::PushShared(c, L, sp, sp.get(), detail::ClassIdOf<D>());
    }
  }
};

template <>
struct LuaType<bool> {
  static int Match(detail::LuaContext*, lua_State* L, int idx) {
    int t = lua_type(L, idx);
    return t == LUA_TBOOLEAN ? 2 : (t == LUA_TNIL ? 1 : 0);
  }
  static bool Get(detail::LuaContext*, lua_State* L, int idx) { return lua_toboolean(L, idx) != 0; }
  static void Push(detail::LuaContext*, lua_State* L, bool v) { lua_pushboolean(L, v); }
};

template <>
struct LuaType<std::string> {
  static int Match(detail::LuaContext*, lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING ? 2 : 0; }
  static std::string Get(detail::LuaContext*, lua_State* L, int idx) {
    size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    return std::string(s, n);
  }
  static void Push(detail::LuaContext*, lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};

// Valid while the value stays on the stack (for the duration of a bound call).
template <>
struct LuaType<std::string_view> {
  static int Match(detail::LuaContext*, lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING ? 2 : 0; }
  static std::string_view Get(detail::LuaContext*, lua_State* L, int idx) {
    size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    return std::string_view(s, n);
  }
  static void Push(detail::LuaContext*, lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct LuaType<const char*> {
  static int Match(detail::LuaContext*, lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING ? 2 : 0; }
  static const char* Get(detail::LuaContext*, lua_State* L, int idx) { return lua_tostring(L, idx); }
  static void Push(detail::LuaContext*, lua_State* L, const char* v) {
    if (v)
      lua_pushstring(L, v);
    else
      lua_pushnil(L);
  }
};

// Byte arrays are Lua strings.
template <>
struct LuaType<std::vector<uint8_t>> {
  static int Match(detail::LuaContext*, lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING ? 2 : 0; }
  static std::vector<uint8_t> Get(detail::LuaContext*, lua_State* L, int idx) {
    size_t n = 0;
    auto* s = reinterpret_cast<const uint8_t*>(lua_tolstring(L, idx, &n));
    return std::vector<uint8_t>(s, s + n);
  }
  static void Push(detail::LuaContext*, lua_State* L, const std::vector<uint8_t>& v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
  }
};

// Lists are 1-based tables; nil is an empty list.
template <class T>
struct LuaType<std::vector<T>> {
  using E = LuaType<std::remove_cv_t<T>>;
  static int Match(detail::LuaContext* c, lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TNIL) return 1;
    if (t != LUA_TTABLE) return 0;
    idx = detail::AbsIndex(L, idx);
    int n = static_cast<int>(lua_objlen(L, idx));
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(L, idx, i);
      int ok = E::Match(c, L, -1);
      lua_pop(L, 1);
      if (!ok) return 0;
    }
    return 2;
  }
  static std::vector<T> Get(detail::LuaContext* c, lua_State* L, int idx) {
    std::vector<T> out;
    if (lua_type(L, idx) != LUA_TTABLE) return out;
    idx = detail::AbsIndex(L, idx);
    int n = static_cast<int>(lua_objlen(L, idx));
    out.reserve(n);
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(L, idx, i);
      out.push_back(E::Get(c, L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
  static void Push(detail::LuaContext* c, lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (size_t i = 0; i < v.size(); ++i) {
      E::Push(c, L, v[i]);
      lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
  }
};

// An optional value: nil is none.
template <class T>
struct LuaType<std::optional<T>> {
  using E = LuaType<std::remove_cv_t<T>>;
  static int Match(detail::LuaContext* c, lua_State* L, int idx) { return lua_isnil(L, idx) ? 2 : E::Match(c, L, idx); }
  static std::optional<T> Get(detail::LuaContext* c, lua_State* L, int idx) {
    if (lua_isnil(L, idx)) return std::nullopt;
    return E::Get(c, L, idx);
  }
  static void Push(detail::LuaContext* c, lua_State* L, const std::optional<T>& v) {
    if (v) return E::Push(c, L, *v);
    lua_pushnil(L);
  }
};

// Engine objects by pointer: nil is null; a destroyed object reads as null.
template <class T>
struct LuaType<T*> {
  using D = std::remove_cv_t<T>;
  static int Match(detail::LuaContext* c, lua_State* L, int idx) {
    return detail::MatchBound(c, L, idx, detail::ClassIdOf<D>(), 1);
  }
  static T* Get(detail::LuaContext* c, lua_State* L, int idx) {
    return detail::CastBound<T>(detail::GetBound(c, L, idx, detail::ClassIdOf<D>()));
  }
  static void Push(detail::LuaContext* c, lua_State* L, T* v) {
    static_assert(detail::kIsLuaObject<D>, "push shared classes as std::shared_ptr");
    detail::PushObject(c, L, const_cast<D*>(v), detail::ClassIdOf<D>());
  }
};

template <class T>
struct LuaType<Ref<T>> {
  static int Match(detail::LuaContext* c, lua_State* L, int idx) { return LuaType<T*>::Match(c, L, idx); }
  static Ref<T> Get(detail::LuaContext* c, lua_State* L, int idx) { return Ref<T>(LuaType<T*>::Get(c, L, idx)); }
  static void Push(detail::LuaContext* c, lua_State* L, const Ref<T>& v) { LuaType<T*>::Push(c, L, v.get()); }
};

// Shared plain classes; also shared engine objects (assets), which still read as nil once destroyed.
template <class T>
struct LuaType<std::shared_ptr<T>> {
  using D = std::remove_cv_t<T>;
  static int Match(detail::LuaContext* c, lua_State* L, int idx) {
    return detail::MatchBound(c, L, idx, detail::ClassIdOf<D>(), 1);
  }
  static std::shared_ptr<T> Get(detail::LuaContext* c, lua_State* L, int idx) {
    void* p = detail::GetBound(c, L, idx, detail::ClassIdOf<D>());
    if (!p) return nullptr;
    const std::shared_ptr<void>& owner = detail::UdHolder(c, detail::ToUd(c, L, idx));
    if (!owner) throw LuaArgError(std::string(detail::ClassName(c, detail::ClassIdOf<D>())) + " is not shared here");
    return std::shared_ptr<T>(owner, detail::CastBound<T>(p));
  }
  static void Push(detail::LuaContext* c, lua_State* L, const std::shared_ptr<T>& v) {
    if (!v) return lua_pushnil(L);
    D* p = const_cast<D*>(v.get());
    if constexpr (detail::kIsLuaObject<D>)
      detail::PushObject(c, L, p, detail::ClassIdOf<D>(), std::const_pointer_cast<D>(v));
    else
      detail::PushShared(c, L, std::const_pointer_cast<D>(v), p, detail::ClassIdOf<D>());
  }
};

#define QV_LUA_VALUE_TYPE(Type, N, Required, ...)                                 \
  template <>                                                                     \
  struct LuaType<Type> {                                                          \
    static constexpr const char* kKeys[N] = {__VA_ARGS__};                        \
    static int Match(detail::LuaContext*, lua_State* L, int idx) {                \
      return detail::MatchFloats(L, idx, #Type, kKeys, Required);                 \
    }                                                                             \
    static Type Get(detail::LuaContext*, lua_State* L, int idx) {                 \
      Type v;                                                                     \
      static_assert(sizeof(Type) == N * sizeof(float));                           \
      detail::GetFloats(L, idx, kKeys, reinterpret_cast<float*>(&v), N);          \
      return v;                                                                   \
    }                                                                             \
    static void Push(detail::LuaContext*, lua_State* L, const Type& v) {          \
      detail::PushFloats(L, #Type, kKeys, reinterpret_cast<const float*>(&v), N); \
    }                                                                             \
  };
QV_LUA_VALUE_TYPE(Vector2, 2, 2, "x", "y")
QV_LUA_VALUE_TYPE(Vector3, 3, 2, "x", "y", "z")
QV_LUA_VALUE_TYPE(Vector4, 4, 2, "x", "y", "z", "w")
QV_LUA_VALUE_TYPE(Quaternion, 4, 4, "x", "y", "z", "w")
QV_LUA_VALUE_TYPE(Color, 4, 3, "r", "g", "b", "a")
#undef QV_LUA_VALUE_TYPE

template <>
struct LuaType<LuaFunction> {
  static int Match(detail::LuaContext*, lua_State* L, int idx) {
    int t = lua_type(L, idx);
    return t == LUA_TFUNCTION ? 2 : (t == LUA_TNIL ? 1 : 0);
  }
  static LuaFunction Get(detail::LuaContext* c, lua_State* L, int idx) { return LuaFunction::At(c, L, idx); }
  static void Push(detail::LuaContext*, lua_State* L, const LuaFunction& v) { v.Push(L); }
};

template <>
struct LuaType<LuaRef> {
  static int Match(detail::LuaContext*, lua_State*, int) { return 1; }
  static LuaRef Get(detail::LuaContext* c, lua_State* L, int idx) { return LuaRef::At(c, L, idx); }
  static void Push(detail::LuaContext*, lua_State* L, const LuaRef& v) { v.Push(L); }
};

template <>
struct LuaType<LuaValue> {
  static int Match(detail::LuaContext*, lua_State*, int) { return 1; }
  static LuaValue Get(detail::LuaContext* c, lua_State* L, int idx) { return LuaValue::At(c, L, idx); }
  static void Push(detail::LuaContext* c, lua_State* L, const LuaValue& v) { v.Push(c, L); }
};

// A call's results go to scripts as the list they are.
template <>
struct LuaType<LuaResults> {
  static int Match(detail::LuaContext* c, lua_State* L, int idx) {
    return LuaType<std::vector<LuaValue>>::Match(c, L, idx);
  }
  static LuaResults Get(detail::LuaContext* c, lua_State* L, int idx) {
    LuaResults out;
    for (LuaValue& v : LuaType<std::vector<LuaValue>>::Get(c, L, idx)) out.push_back(std::move(v));
    return out;
  }
  static void Push(detail::LuaContext* c, lua_State* L, const LuaResults& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (size_t i = 0; i < v.size(); ++i) {
      v[i].Push(c, L);
      lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
  }
};

template <class T>
using LuaTypeOf = LuaType<std::remove_cv_t<std::remove_reference_t<T>>>;

template <class R, class... A>
R LuaFunction::Call(const A&... args) const {
  static_assert(!std::is_same_v<R, const char*> && !std::is_same_v<R, std::string_view>, "a result must own its data");
  const Handle* h = Begin();
  if (!h) {
    if constexpr (std::is_void_v<R>)
      return;
    else
      return R{};
  }
  // Locals only from here: the call may release or destroy this handle.
  lua_State* L = h->core->L;
  detail::LuaContext* c = h->core->ctx;
  // The stack is restored by counting what was pushed, not by reading its top first: this is the path
  // of every native-to-script callback. Only pushing a number or a boolean cannot fail half-way.
  constexpr bool kPlain = ((std::is_arithmetic_v<A> || std::is_enum_v<A>)&&...);
  std::optional<LuaStackGuard> guard;
  if constexpr (!kPlain) guard.emplace(L);
  // The handler goes below the function by an array look-up, not a keyed one plus a shuffle.
  lua_rawgeti(L, LUA_REGISTRYINDEX, h->core->handler_ref);
  lua_rawgeti(L, LUA_REGISTRYINDEX, h->ref);
  (LuaTypeOf<A>::Push(c, L, args), ...);
  constexpr int kHandler = -static_cast<int>(sizeof...(A)) - 2;
  if (lua_pcall(L, static_cast<int>(sizeof...(A)), std::is_void_v<R> ? 0 : 1, kHandler) != 0) {
    lua_remove(L, -2);  // the handler, below the error
    ThrowScriptError(L);
  }
  // Pops the result (if any) and the handler on every way out, an error in the result's conversion too.
  struct Pop {
    lua_State* L;
    ~Pop() { lua_settop(L, std::is_void_v<R> ? -2 : -3); }
  } pop{L};
  if constexpr (!std::is_void_v<R>) {
    using RT = LuaTypeOf<R>;
    bool fits;
    if constexpr (std::is_floating_point_v<R>)
      fits = lua_type(L, -1) == LUA_TNUMBER;  // any number: no ranking to do
    else
      fits = RT::Match(c, L, -1) > 0;
    if (!fits) throw LuaError("bad result of a script function: got " + detail::TypeNameAt(c, L, -1), "");
    return RT::Get(c, L, -1);
  }
}

}  // namespace engine
