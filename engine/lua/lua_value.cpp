/*
 * Converts values between Lua and C++ in both directions. LuaValue::At picks a variant alternative
 * from the Lua type, and Push visits the variant and hands all but nil and engine objects to
 * LuaType. The math types go through PushFloats, MatchFloats and GetFloats, which treat them as
 * tables with named number fields, recognised by the metatable held in a global of the type's
 * name.
 */
#include "engine/lua/lua_value.h"

#include <cstring>

#include "engine/lua/lua_types.h"

namespace engine {
namespace detail {
namespace {

// Pushes the global value-type class (the metatable of its values); nil when the library is not open.
void PushTypeClass(lua_State* L, const char* type) {
  lua_pushstring(L, type);
  lua_rawget(L, LUA_GLOBALSINDEX);
}

// Raw look-up and raw comparison, so no metamethod runs. While the global is missing it yields
// nil, which never equals a metatable, so the answer is false.
bool HasTypeMetatable(lua_State* L, int idx, const char* type) {
  if (!lua_getmetatable(L, idx)) return false;
  PushTypeClass(L, type);
  bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same;
}

}  // namespace

void PushFloats(lua_State* L, const char* type, const char* const* keys, const float* v, int n) {
  lua_createtable(L, 0, n);
  for (int i = 0; i < n; ++i) {
    lua_pushnumber(L, v[i]);
    lua_setfield(L, -2, keys[i]);
  }
  // The metatable goes on after the fields, so a __newindex in the class cannot intercept the
  // writes above.
  PushTypeClass(L, type);
  if (lua_istable(L, -1))
    lua_setmetatable(L, -2);
  else
    lua_pop(L, 1);
}

// The class metatable alone scores 2, with no look at the fields. Otherwise the first `required`
// keys must be numbers: for Vector3 (required 2) {x=1, y=2} scores 1 and {x=1} scores 0.
int MatchFloats(lua_State* L, int idx, const char* type, const char* const* keys, int required) {
  if (lua_type(L, idx) != LUA_TTABLE) return 0;
  idx = AbsIndex(L, idx);
  if (HasTypeMetatable(L, idx, type)) return 2;
  for (int i = 0; i < required; ++i) {
    lua_getfield(L, idx, keys[i]);
    bool ok = lua_type(L, -1) == LUA_TNUMBER;
    lua_pop(L, 1);
    if (!ok) return 0;
  }
  return 1;
}

// A field that is absent or not a number takes its fallback instead of failing: {x=1, y=2} read as
// a Vector3 gives 1, 2, 0.
void GetFloats(lua_State* L, int idx, const char* const* keys, float* out, int n) {
  idx = AbsIndex(L, idx);
  for (int i = 0; i < n; ++i) {
    lua_getfield(L, idx, keys[i]);
    // A colour without alpha is opaque.
    float fallback = std::strcmp(keys[i], "a") == 0 ? 1.0f : 0.0f;
    out[i] = lua_type(L, -1) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : fallback;
    lua_pop(L, 1);
  }
}

}  // namespace detail

bool LuaValue::is_nil() const {
  if (std::holds_alternative<std::monostate>(v_)) return true;
  if (auto* r = std::get_if<Ref<Object>>(&v_)) return !*r;
  if (auto* r = std::get_if<LuaRef>(&v_)) return !r->valid();
  return false;
}

const std::string& LuaValue::AsString() const {
  static const std::string kEmpty;
  return is_string() ? std::get<std::string>(v_) : kEmpty;
}

void LuaValue::Push(detail::LuaContext* c, lua_State* L) const {
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>)
          lua_pushnil(L);
        else if constexpr (std::is_same_v<V, Ref<Object>>)
          detail::PushObject(c, L, v.get(), detail::ClassIdOf<Object>());
        else
          LuaType<V>::Push(c, L, v);
      },
      v_);
}

namespace {
template <class T>
bool TryValueType(detail::LuaContext* c, lua_State* L, int idx, const char* type, LuaValue& out) {
  if (!detail::HasTypeMetatable(L, idx, type)) return false;
  out = LuaValue(LuaType<T>::Get(c, L, idx));
  return true;
}
}  // namespace

LuaValue LuaValue::At(detail::LuaContext* c, lua_State* L, int idx) {
  idx = detail::AbsIndex(L, idx);
  switch (lua_type(L, idx)) {
    case LUA_TNONE:
    case LUA_TNIL: return LuaValue();
    case LUA_TBOOLEAN: return LuaValue(lua_toboolean(L, idx) != 0);
    case LUA_TNUMBER: return LuaValue(static_cast<double>(lua_tonumber(L, idx)));
    case LUA_TSTRING: return LuaValue(LuaType<std::string>::Get(c, L, idx));
    case LUA_TTABLE: {
      LuaValue v;
      // Only the metatable counts here, so a plain {x=1, y=2} is not copied into a Vector2 but
      // stays a reference to the script's own table.
      if (TryValueType<Vector3>(c, L, idx, "Vector3", v) || TryValueType<Vector2>(c, L, idx, "Vector2", v) ||
          TryValueType<Vector4>(c, L, idx, "Vector4", v) || TryValueType<Quaternion>(c, L, idx, "Quaternion", v) ||
          TryValueType<Color>(c, L, idx, "Color", v))
        return v;
      break;
    }
    case LUA_TUSERDATA:
      // Userdata that ToUd does not recognise, or whose class is not an engine object, falls
      // through to the LuaRef below.
      if (detail::UdHeader* h = detail::ToUd(c, L, idx); h && c->Class(h->class_id)->object_kind)
        return LuaValue(Ref<Object>(static_cast<Object*>(detail::UdPointer(c, h, h->class_id))));
      break;
    default: break;
  }
  return LuaValue(LuaRef::At(c, L, idx));
}

}  // namespace engine
