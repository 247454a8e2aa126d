#include "engine/lua/lua_api_dump.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "engine/lua/lua_api_names.h"
#include "engine/lua/lua_state.h"

namespace engine {
namespace detail {

std::string DocClassName(const LuaContext& c, int id, const std::type_info& type) {
  if (const LuaClassInfo* ci = c.Class(id)) return ci->name;
  int status = 0;
  char* plain = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && plain ? plain : type.name();
  std::free(plain);
  return "?" + name;
}

}  // namespace detail

namespace {

using detail::LuaClassInfo;
using detail::LuaContext;
using detail::LuaFunctionDoc;
using detail::LuaFunctionKind;
using detail::LuaPropertyDoc;
using detail::LuaSignatureDoc;

constexpr const char* kIntro = R"(# Lua API reference

Generated from the registered script bindings by `qvclient --dump-api`; do not edit by hand. A test
compares this file with the bindings and fails when they differ.

Every class is a global table named by its class name. Static operations and properties are reached
through the class (`Util.md5("x")`, `AppConst.IsUpdate = false`), operations and properties of an
instance through the instance (`obj:Name(...)`, `obj.name`); constructors are `Class.New(...)`. A class
offers the operations and properties of its base (listed under "Inherited").

Types: `boolean`, `integer` (a whole number), `number`, `string` (also byte strings), `function`, `any`
(any value), `T[]` (a 1-based table of T), `table<string, T>` (a table with string keys), `T?` (T or nil),
and class names. An engine object reads as nil once destroyed, and nil passes for an object parameter.
A call that fits no overload fails with an invalid-arguments error naming the operation.

Also in every state: `Debug.Log(value)`, `Debug.LogWarning(value)`, `Debug.LogError(value)` (to the engine
log), `IsAlive(value) -> boolean` (false for nil and destroyed engine objects), the modules `lpeg`, `bit`,
`cjson` and `cjson.safe`, and the value types `Vector2`, `Vector3`, `Vector4`, `Quaternion` (x, y, z, w)
and `Color` (r, g, b, a) of the engine's Lua library.
)";

std::string Anchor(const std::string& name) {
  std::string out;
  for (char ch : name) {
    if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-')
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return out;
}

std::string Link(const std::string& name) { return "[" + name + "](#" + Anchor(name) + ")"; }

std::string TypeName(const LuaContext& c, detail::LuaTypeNamer namer) { return namer ? namer(c) : "?"; }

std::string Signature(const LuaContext& c, const std::string& prefix, const LuaSignatureDoc& s) {
  std::string out = prefix + "(";
  for (size_t i = 0; i < s.params.size(); ++i) out += (i ? ", " : "") + TypeName(c, s.params[i]);
  out += ")";
  if (s.result) out += " -> " + s.result(c);
  return out;
}

std::string NumberText(double v) {
  char buf[64];
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// One bullet per overload, in registration order (which is the order overloads are tried on a tie).
void WriteFunctions(std::ostream& out, const LuaContext& c, const LuaClassInfo& ci, LuaFunctionKind kind,
                    const char* title) {
  std::vector<std::string> lines;
  for (const auto& [name, fn] : ci.doc.functions) {
    if (fn.owner != ci.id || fn.kind != kind) continue;
    const std::string prefix = (kind == LuaFunctionKind::kMethod ? "obj:" : ci.name + ".") + name;
    if (fn.raw) {
      lines.push_back(fn.raw_signature.empty() ? "`" + ci.name + "." + name + "(...)` (arguments not listed)"
                                               : "`" + fn.raw_signature + "`");
      continue;
    }
    for (LuaSignatureDoc s : fn.overloads) {
      if (kind == LuaFunctionKind::kConstructor) s.result = nullptr;  // always the class itself
      lines.push_back("`" + Signature(c, prefix, s) + "`");
    }
  }
  if (lines.empty()) return;
  out << "**" << title << "**\n\n";
  for (const std::string& l : lines) out << "- " << l << "\n";
  out << "\n";
}

void WriteProperties(std::ostream& out, const LuaContext& c, const LuaClassInfo& ci,
                     const std::map<std::string, LuaPropertyDoc>& props, const char* title) {
  bool any = false;
  for (const auto& [name, p] : props) {
    if (p.owner != ci.id) continue;
    if (!any) out << "**" << title << "**\n\n| name | type | access |\n|---|---|---|\n";
    any = true;
    out << "| `" << name << "` | " << TypeName(c, p.type) << " | " << (p.writable ? "read/write" : "read") << " |\n";
  }
  if (any) out << "\n";
}

// Members copied from bases, by the class that declared them.
void WriteInherited(std::ostream& out, const LuaContext& c, const LuaClassInfo& ci) {
  std::map<std::string, std::set<std::string>> by_owner;
  auto add = [&](const std::string& name, int owner) {
    const LuaClassInfo* from = c.Class(owner);
    if (owner != ci.id) by_owner[from ? from->name : "?"].insert(name);
  };
  for (const auto& [name, fn] : ci.doc.functions) add(name, fn.owner);
  for (const auto& [name, p] : ci.doc.properties) add(name, p.owner);
  for (const auto& [name, p] : ci.doc.static_properties) add(name, p.owner);
  if (by_owner.empty()) return;
  out << "**Inherited**\n\n";
  for (const auto& [owner, names] : by_owner) {
    out << "- from " << Link(owner) << ":";
    bool first = true;
    for (const std::string& n : names) out << (first ? " `" : ", `") << n << "`", first = false;
    out << "\n";
  }
  out << "\n";
}

void WriteClass(std::ostream& out, const LuaContext& c, const LuaClassInfo& ci) {
  out << "## " << ci.name << "\n\n";
  if (const LuaClassInfo* base = c.Class(ci.parent)) out << "Base: " << Link(base->name) << "\n\n";
  const detail::LuaClassDoc& d = ci.doc;
  if (ci.parent < 0 && d.functions.empty() && d.properties.empty() && d.static_properties.empty())
    out << "No members; its instances are handed between operations.\n\n";
  WriteFunctions(out, c, ci, LuaFunctionKind::kConstructor, "Constructors");
  WriteFunctions(out, c, ci, LuaFunctionKind::kStatic, "Static operations");
  WriteFunctions(out, c, ci, LuaFunctionKind::kMethod, "Operations");
  WriteProperties(out, c, ci, ci.doc.static_properties, "Static properties");
  WriteProperties(out, c, ci, ci.doc.properties, "Properties");
  WriteInherited(out, c, ci);
}

void WriteEnum(std::ostream& out, const std::string& name, const detail::LuaEnumDoc& e) {
  out << "## " << name << "\n\nEnumeration (integers).\n\n| name | value |\n|---|---|\n";
  for (const auto& [key, value] : e.values) out << "| `" << key << "` | " << NumberText(value) << " |\n";
  out << "\n";
}

std::vector<const LuaClassInfo*> SortedClasses(const LuaContext& c) {
  std::vector<const LuaClassInfo*> out;
  for (const auto& ci : c.classes)
    if (ci) out.push_back(ci.get());
  std::sort(out.begin(), out.end(), [](const LuaClassInfo* a, const LuaClassInfo* b) { return a->name < b->name; });
  return out;
}

void WriteContents(std::ostream& out, const std::vector<const LuaClassInfo*>& classes, const LuaContext& c) {
  out << "\n## Contents\n\nClasses:";
  bool first = true;
  for (const LuaClassInfo* ci : classes) out << (first ? " " : ", ") << Link(ci->name), first = false;
  out << "\n";
  if (!c.enums.empty()) {
    out << "\nEnumerations:";
    first = true;
    for (const auto& [name, e] : c.enums) out << (first ? " " : ", ") << Link(name), first = false;
    out << "\n";
  }
  out << "\n";
}

}  // namespace

std::string DumpLuaApi(LuaState& lua) {
  const LuaContext& c = lua.context();
  const std::vector<const LuaClassInfo*> classes = SortedClasses(c);
  std::ostringstream out;
  out << kIntro;
  WriteContents(out, classes, c);
  for (const LuaClassInfo* ci : classes) WriteClass(out, c, *ci);
  for (const auto& [name, e] : c.enums) WriteEnum(out, name, e);
  std::string text = out.str();
  // One newline at the end, as editors and diff tools expect.
  while (text.size() > 1 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n') text.pop_back();
  return text;
}

}  // namespace engine
