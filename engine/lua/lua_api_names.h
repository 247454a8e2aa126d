// LuaDoc<T>: the name of a C++ type in script terms, for the generated API reference. It mirrors the
// LuaType mapping: boolean, integer (integers and enums), number, string (also byte arrays), function,
// any (LuaRef, LuaValue), T[] (a 1-based table), table<string, T> (a string-keyed table), T? (nil allowed),
// and bound classes by their registered name. A LuaType specialization for a new kind of value should
// come with a LuaDoc specialization. Names resolve against a context when the reference is written.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/lua/lua_api_registry.h"
#include "engine/lua/lua_context.h"
#include "engine/lua/lua_handle.h"
#include "engine/lua/lua_value.h"
#include "engine/math/math.h"

namespace engine {
namespace detail {
// The registered name of class id `id`; for a class never registered, "?" and its C++ name, so the
// reference shows the binding fault instead of hiding it.
std::string DocClassName(const LuaContext& c, int id, const std::type_info& type);
}  // namespace detail

template <class T, class = void>
struct LuaDoc {
  static std::string Name(const detail::LuaContext& c) {
    if constexpr (std::is_same_v<T, bool>) {
      return "boolean";
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
      return "integer";
    } else if constexpr (std::is_floating_point_v<T>) {
      return "number";
    } else {
      return detail::DocClassName(c, detail::ClassIdOf<T>(), typeid(T));
    }
  }
};

template <class T>
inline std::string LuaDocName(const detail::LuaContext& c) {
  return LuaDoc<std::remove_cv_t<std::remove_reference_t<T>>>::Name(c);
}

#define QV_LUA_DOC_FIXED(Type, Text)                                    \
  template <>                                                           \
  struct LuaDoc<Type> {                                                 \
    static std::string Name(const detail::LuaContext&) { return Text; } \
  };
QV_LUA_DOC_FIXED(std::string, "string")
QV_LUA_DOC_FIXED(std::string_view, "string")
QV_LUA_DOC_FIXED(const char*, "string")
QV_LUA_DOC_FIXED(std::vector<uint8_t>, "string")
QV_LUA_DOC_FIXED(LuaFunction, "function")
QV_LUA_DOC_FIXED(LuaRef, "any")
QV_LUA_DOC_FIXED(LuaValue, "any")
QV_LUA_DOC_FIXED(LuaResults, "any[]")
QV_LUA_DOC_FIXED(Vector2, "Vector2")
QV_LUA_DOC_FIXED(Vector3, "Vector3")
QV_LUA_DOC_FIXED(Vector4, "Vector4")
QV_LUA_DOC_FIXED(Quaternion, "Quaternion")
QV_LUA_DOC_FIXED(Color, "Color")
#undef QV_LUA_DOC_FIXED

template <class T>
struct LuaDoc<std::vector<T>> {
  static std::string Name(const detail::LuaContext& c) { return LuaDocName<T>(c) + "[]"; }
};
template <class V>
struct LuaDoc<std::map<std::string, V>> {
  static std::string Name(const detail::LuaContext& c) { return "table<string, " + LuaDocName<V>(c) + ">"; }
};
template <class T>
struct LuaDoc<std::optional<T>> {
  static std::string Name(const detail::LuaContext& c) { return LuaDocName<T>(c) + "?"; }
};
// Handles to bound classes read as the class; nil (none, destroyed) is implied.
template <class T>
struct LuaDoc<T*> {
  static std::string Name(const detail::LuaContext& c) { return LuaDocName<T>(c); }
};
template <class T>
struct LuaDoc<Ref<T>> {
  static std::string Name(const detail::LuaContext& c) { return LuaDocName<T>(c); }
};
template <class T>
struct LuaDoc<std::shared_ptr<T>> {
  static std::string Name(const detail::LuaContext& c) { return LuaDocName<T>(c); }
};

namespace detail {

template <class Tuple>
struct DocParams;
template <class... A>
struct DocParams<std::tuple<A...>> {
  static std::vector<LuaTypeNamer> Get() { return {&LuaDocName<A>...}; }
};

template <class R>
constexpr LuaTypeNamer DocResult() {
  if constexpr (std::is_void_v<R>)
    return nullptr;
  else
    return &LuaDocName<R>;
}

}  // namespace detail
}  // namespace engine
