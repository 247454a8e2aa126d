// What the binding builder registered, kept as plain data for the generated API reference (DumpLuaApi).
//
// Filled only while classes and enums register (LuaClass, LuaEnum); bound calls never read it. Types are
// kept as namer functions rather than text because a parameter's class may register after the operation
// that takes it; names resolve when the reference is written. Main thread only, like the state.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace engine::detail {

struct LuaContext;

// Script name of one C++ type ("integer", "string", "Transform", "Vector3[]").
using LuaTypeNamer = std::string (*)(const LuaContext& c);

struct LuaSignatureDoc {
  std::vector<LuaTypeNamer> params;
  LuaTypeNamer result = nullptr;  // null: no result
};

enum class LuaFunctionKind { kMethod, kStatic, kConstructor };

struct LuaFunctionDoc {
  LuaFunctionKind kind = LuaFunctionKind::kMethod;
  std::vector<LuaSignatureDoc> overloads;
  // A hand-written operation: its signature as its author wrote it; empty when not given.
  std::string raw_signature;
  bool raw = false;
  int owner = -1;  // class id that declared it; differs from the holder for inherited members
};

struct LuaPropertyDoc {
  LuaTypeNamer type = nullptr;
  bool writable = false;
  int owner = -1;
};

// Keyed by member name: a name registered again replaces the earlier entry, as it does in Lua.
struct LuaClassDoc {
  std::map<std::string, LuaFunctionDoc> functions;  // methods, statics and "New" share the class table
  std::map<std::string, LuaPropertyDoc> properties;
  std::map<std::string, LuaPropertyDoc> static_properties;
};

// Values in registration order; setting a name again replaces its value in place.
struct LuaEnumDoc {
  std::vector<std::pair<std::string, double>> values;
};

}  // namespace engine::detail
