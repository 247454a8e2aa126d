/*
 * Converts between reflected engine values and JSON text. Writing recurses through WriteValue,
 * which picks a form by the value's kind and returns false, with the output unchanged, when there
 * is nothing to write; the callers then drop the comma or prefix too. Reading recurses through
 * AllJsonToObject, which rebuilds types from "ClassName" members, "enum:" strings and the first
 * element of arrays. An absent Value means that the JSON gives no usable value, while data that
 * contradicts itself throws JsonDataError. The two halves must agree on these forms, so a change
 * to one needs its match in the other.
 */
#include "data/qv_json_tool.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/core/format.h"
#include "engine/io/file_util.h"
#include "engine/io/json_limits.h"

using engine::FieldKind;
using engine::FieldType;
using engine::ObjectValue;
using engine::Value;
using engine::ValueDict;
using engine::ValueList;

namespace {

// Escapes quotes, backslashes and control characters; other bytes, including those of UTF-8
// sequences, pass unchanged.
void AppendString(std::string& out, std::string_view s) {
  static const char* kHex = "0123456789abcdef";
  out += '"';
  for (char ch : s) {
    // Where char is signed, a byte from 0x80 up would be negative and pass the test for control
    // characters below; the cast prevents that.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// An empty name marks a list element or an unnamed root, which takes no "name": in front.
void AppendPrefix(std::string& out, std::string_view name) {
  if (name.empty()) return;
  AppendString(out, name);
  out += ':';
}

// Declared ahead because objects, lists and dictionaries write their contents through it and it
// calls them in turn. When it returns false, out is as long as before the call.
bool WriteValue(std::string& out, const Value& v, std::string_view name);

// Writes {"ClassName":...,fields}; `fields` false gives the named-list element form without ClassName.
void WriteObjectBody(std::string& out, const engine::TypeInfo* type, const void* self, std::string_view className,
                     bool withClassName) {
  out += '{';
  bool first = true;
  if (withClassName) {
    out += "\"ClassName\":";
    AppendString(out, className);
    first = false;
  }
  for (const engine::FieldInfo& field : type->fields()) {
    // A field of this name is skipped in whichever class it occurs.
    if (field.name == "kEpsilon") continue;
    const Value value = field.get(self);
    // The mark is taken before the comma, so a field that writes nothing takes its comma with it.
    // Fields a=1, b="" and c=2 give "a":1,"c":2.
    const std::size_t mark = out.size();
    if (!first) out += ',';
    if (WriteValue(out, value, field.name)) {
      first = false;
    } else {
      out.resize(mark);
    }
  }
  out += '}';
}

// The engine's math values are registered classes ("engine.Vector3"...) held in Value as built-in kinds.
template <class T>
bool WriteBuiltin(std::string& out, const Value& v, std::string_view className) {
  // A math type that has not been registered has no field list, so its value is left out.
  const engine::TypeInfo* t = engine::TypeRegistry::Of<T>();
  if (t == nullptr) return false;
  const T& value = v.as<T>();
  WriteObjectBody(out, t, &value, className, true);
  return true;
}

// Gives an empty name for an unregistered type; WriteBuiltin fails for the same type, so through
// WriteValue that empty name does not reach the text.
template <class T>
std::string_view BuiltinName() {
  const engine::TypeInfo* t = engine::TypeRegistry::Of<T>();
  return t ? std::string_view(t->fullName) : std::string_view();
}

// A list that is empty, or whose elements all write nothing, writes nothing itself instead of
// "[]". Single unwritable elements are dropped, so "a", "", "b" becomes ["a","b"] and later
// elements move up.
bool WriteList(std::string& out, const ValueList& list, std::string_view name) {
  const std::size_t start = out.size();
  AppendPrefix(out, name);
  out += '[';
  bool any = false;
  for (const Value& item : list.items) {
    const std::size_t mark = out.size();
    if (any) out += ',';
    if (WriteValue(out, item, "")) {
      any = true;
    } else {
      out.resize(mark);
    }
  }
  if (!any) {
    out.resize(start);
    return false;
  }
  out += ']';
  return true;
}

// Writes an array of {"KEY":k,"VALUE":v} objects, which allows keys that are not strings. An entry
// needs both halves: with 1:"a" and 2:"" the result is [{"KEY":1,"VALUE":"a"}].
bool WriteDict(std::string& out, const ValueDict& dict, std::string_view name) {
  const std::size_t start = out.size();
  AppendPrefix(out, name);
  out += '[';
  bool any = false;
  for (const auto& [key, value] : dict.entries) {
    // Set before the comma and the brace, so cutting back also removes a KEY already written for
    // an entry whose VALUE fails.
    const std::size_t mark = out.size();
    if (any) out += ',';
    out += '{';
    bool written = WriteValue(out, key, "KEY");
    if (written) {
      out += ',';
      written = WriteValue(out, value, "VALUE");
    }
    if (written) {
      out += '}';
      any = true;
    } else {
      out.resize(mark);
    }
  }
  if (!any) {
    out.resize(start);
    return false;
  }
  out += ']';
  return true;
}

// A value that names no member (read from a number) is written as that number: an "enum:" text would
// name no member and read back as absent, whereas the number reads back into the field unchanged.
void WriteEnum(std::string& out, const engine::EnumValue& e, std::string_view className) {
  const engine::EnumMember* member = e.type ? e.type->FindMember(e.value) : nullptr;
  if (member == nullptr) {
    out += std::to_string(e.value);
    return;
  }
  // Gives for example "enum:ShowMode:City". GetEnumValue splits this at the first and last colon,
  // so a member name must not contain one.
  std::string text = "enum:";
  text += className;
  text += ':';
  text += member->name;
  AppendString(out, text);
}

// Enumerations, registered objects, Vector3 and Color; false for kinds the form gives no text.
bool WriteObjectLike(std::string& out, const Value& v, std::string_view className) {
  switch (v.kind()) {
    case FieldKind::Enum: WriteEnum(out, v.as<engine::EnumValue>(), className); return true;
    case FieldKind::Object: {
      const auto& o = v.as<ObjectValue>();
      // A null reference writes nothing, so the member is missing from the JSON and reading leaves
      // that field alone.
      if (!o.ptr || !o.type) return false;
      WriteObjectBody(out, o.type, o.ptr.get(), className, true);
      return true;
    }
    case FieldKind::Vector2: return WriteBuiltin<engine::Vector2>(out, v, className);
    case FieldKind::Vector3: return WriteBuiltin<engine::Vector3>(out, v, className);
    case FieldKind::Color: return WriteBuiltin<engine::Color>(out, v, className);
    case FieldKind::Quaternion: return WriteBuiltin<engine::Quaternion>(out, v, className);
    case FieldKind::Rect: return WriteBuiltin<engine::Rect>(out, v, className);
    default: return false;
  }
}

// The full registered name goes into the text, such as "engine.Vector3", which getTypeByString
// finds as it stands. Kinds that have no class give an empty name.
std::string_view ClassNameOf(const Value& v) {
  switch (v.kind()) {
    case FieldKind::Enum: {
      const auto* t = v.as<engine::EnumValue>().type;
      return t ? std::string_view(t->fullName) : std::string_view();
    }
    case FieldKind::Object: {
      const auto* t = v.as<ObjectValue>().type;
      return t ? std::string_view(t->fullName) : std::string_view();
    }
    case FieldKind::Vector2: return BuiltinName<engine::Vector2>();
    case FieldKind::Vector3: return BuiltinName<engine::Vector3>();
    case FieldKind::Color: return BuiltinName<engine::Color>();
    case FieldKind::Quaternion: return BuiltinName<engine::Quaternion>();
    case FieldKind::Rect: return BuiltinName<engine::Rect>();
    default: return {};
  }
}

bool WriteValue(std::string& out, const Value& v, std::string_view name) {
  switch (v.kind()) {
    case FieldKind::None: return false;
    case FieldKind::List: return WriteList(out, v.list(), name);
    case FieldKind::Dict: return WriteDict(out, v.dict(), name);
    case FieldKind::String: {
      const auto& s = v.as<std::string>();
      // An empty string counts as nothing to write, so on reading the field keeps whatever the new
      // object starts with.
      if (s.empty()) return false;
      AppendPrefix(out, name);
      AppendString(out, s);
      return true;
    }
    case FieldKind::Int:
      AppendPrefix(out, name);
      out += std::to_string(v.as<int32_t>());
      return true;
    case FieldKind::UInt8:
      AppendPrefix(out, name);
      // to_string promotes the byte to int, so 65 is written as 65 and not as a character.
      out += std::to_string(v.as<uint8_t>());
      return true;
    // An infinity or NaN has no JSON form: such a value is left out like any other it cannot write.
    case FieldKind::Float:
      if (!std::isfinite(v.as<float>())) return false;
      AppendPrefix(out, name);
      out += engine::ToString(v.as<float>());
      return true;
    case FieldKind::Double:
      if (!std::isfinite(v.as<double>())) return false;
      AppendPrefix(out, name);
      out += engine::ToString(v.as<double>());
      return true;
    case FieldKind::Bool:
      AppendPrefix(out, name);
      out += v.as<bool>() ? "true" : "false";
      return true;
    default: {
      // The prefix goes out before it is known whether the value can be written, so a failure cuts
      // back to here.
      const std::size_t start = out.size();
      AppendPrefix(out, name);
      if (WriteObjectLike(out, v, ClassNameOf(v))) return true;
      out.resize(start);
      return false;
    }
  }
}

// Keeps "nothing to write" apart from a text: the caller gets nullopt, never an empty string
// standing for failure.
std::optional<std::string> Finish(std::string out, bool written) {
  if (!written) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> QvJsonTool::AllObjectToJsonString(const Value& value, std::string_view jsonName) {
  std::string out;
  // The write is a statement of its own because the order in which arguments are evaluated is
  // unspecified; inside the Finish call, out could be moved from before it was filled.
  const bool written = WriteValue(out, value, jsonName);
  return Finish(std::move(out), written);
}

// Covers enumerations, objects and the math kinds; numbers, strings and containers give nullopt.
// The caller's className is what appears in the text, even where the value's own type has another
// name.
std::optional<std::string> QvJsonTool::ObjectToJson(const Value& item, std::string_view className) {
  std::string out;
  const bool written = WriteObjectLike(out, item, className);
  return Finish(std::move(out), written);
}

std::optional<std::string> QvJsonTool::ListObjectToJson(const ValueList& list, std::string_view jsonName) {
  std::string out;
  const bool written = WriteList(out, list, jsonName);
  return Finish(std::move(out), written);
}

std::optional<std::string> QvJsonTool::DictionaryToJson(const ValueDict& dict, std::string_view jsonName) {
  std::string out;
  const bool written = WriteDict(out, dict, jsonName);
  return Finish(std::move(out), written);
}

// The named form takes its fields from the declared type, so a list of integers, for example, is
// refused here with an exception.
const engine::TypeInfo* QvJsonTool::DeclaredType(const FieldType& t) {
  if (t.kind != FieldKind::Object || t.type == nullptr || !t.type->registered()) {
    throw JsonDataError("the named-list form needs a list of registered objects, not " + t.ToString());
  }
  return t.type;
}

// Produces {"Name":[{...},{...}]} with no ClassName on the elements, so whoever reads it has to
// know the element type already, as JsonToObject does from its instance.
std::optional<std::string> QvJsonTool::NamedListToJson(const TypeInfo* declared, const ValueList& list,
                                                       std::string_view jsonName) {
  if (list.items.empty()) return std::nullopt;
  std::string out = "{";
  std::string_view name = jsonName;
  // Without a given name, the first element's own type supplies the short name; if that element
  // has no type, the declared type does.
  if (name.empty()) {
    const auto& first = list.items.front();
    const auto* t = first.is<ObjectValue>() ? first.as<ObjectValue>().type : nullptr;
    name = t ? std::string_view(t->shortName) : std::string_view(declared->shortName);
  }
  AppendString(out, name);
  out += ":[";
  bool firstItem = true;
  for (const Value& item : list.items) {
    if (!firstItem) out += ',';
    firstItem = false;
    const auto* o = item.is<ObjectValue>() ? &item.as<ObjectValue>() : nullptr;
    if (o == nullptr || !o->ptr) {
      // A null element becomes an empty object, so the others keep their positions, unlike in
      // WriteList, which drops what it cannot write.
      out += "{}";
      continue;
    }
    // Fields come from the declared type; the element may be of a derived class.
    const void* self = o->type->CastTo(o->ptr.get(), declared);
    WriteObjectBody(out, declared, self ? self : o->ptr.get(), "", false);
  }
  out += "]}";
  return out;
}

// A failed write is reported as JsonDataError, so callers can handle it together with malformed
// data.
void QvJsonTool::SaveJson(std::string_view text, const std::filesystem::path& path) {
  const engine::IoStatus status = engine::WriteAtomic(path, text);
  if (!status) throw JsonDataError("cannot save JSON: " + status.error());
}

// ---------------------------------------------------------------------------------------------------
// Reading

namespace {

// For members that must exist: a wrong node type or a missing key throws. The reference points
// into node and is valid as long as node is.
const JsonNode& Member(const JsonNode& node, const char* key) {
  if (!node.is_object()) {
    throw JsonDataError(std::string("cannot read member \"") + key + "\" of a JSON " + node.type_name());
  }
  auto it = node.find(key);
  if (it == node.end()) throw JsonDataError(std::string("missing JSON member \"") + key + "\"");
  return *it;
}

// The "ClassName" of an object node, or nullptr when it has none.
const std::string* ClassNameMember(const JsonNode& node) {
  if (!node.is_object()) return nullptr;
  auto it = node.find("ClassName");
  if (it == node.end()) return nullptr;
  // A ClassName of the wrong type is an error, not treated as missing, since the object clearly
  // meant to name its class.
  if (!it->is_string()) throw JsonDataError("\"ClassName\" must be a string, found a " + std::string(it->type_name()));
  return it->get_ptr<const std::string*>();
}

FieldType Plain(FieldKind kind) { return FieldType(kind); }

// Passes null through, so the result of getTypeByString can go straight in. Enumerations and
// classes without a create function give nullptr.
const engine::TypeInfo* Creatable(const engine::TypeInfo* t) {
  return t != nullptr && t->kind == engine::TypeKind::Class && t->create ? t : nullptr;
}

// Compares for the exact C++ type: a class derived from T does not match. type must not be null.
template <class T>
bool Is(const engine::TypeInfo* type) {
  return type->cpp == std::type_index(typeid(T));
}

// Fields store the engine's math values as built-in kinds, not as objects.
FieldType ValueTypeOf(const engine::TypeInfo* type) {
  if (Is<engine::Vector2>(type)) return Plain(FieldKind::Vector2);
  if (Is<engine::Vector3>(type)) return Plain(FieldKind::Vector3);
  if (Is<engine::Color>(type)) return Plain(FieldKind::Color);
  if (Is<engine::Quaternion>(type)) return Plain(FieldKind::Quaternion);
  if (Is<engine::Rect>(type)) return Plain(FieldKind::Rect);
  return FieldType(FieldKind::Object, type);
}

// Copies the math value out of its object, so the result does not depend on the object staying
// alive.
template <class T>
bool UnboxAs(const ObjectValue& o, Value& out) {
  if (!Is<T>(o.type)) return false;
  out = *static_cast<const T*>(o.ptr.get());
  return true;
}

// The instance is filled as an object first, because FillFields works through type information,
// and unboxed afterwards if it is a math type. Members missing from the JSON keep what
// CreateObject gave them.
Value NewInstance(const engine::TypeInfo* type, const JsonNode& node) {
  ObjectValue o = type->CreateObject();
  QvJsonTool::JsonToObject(o, node);
  Value out;
  if (UnboxAs<engine::Vector2>(o, out) || UnboxAs<engine::Vector3>(o, out) || UnboxAs<engine::Color>(o, out) ||
      UnboxAs<engine::Quaternion>(o, out) || UnboxAs<engine::Rect>(o, out)) {
    return out;
  }
  return o;
}

// Strict about presence but not about kind: a missing "z" throws through Member, while a "z" that
// is a string counts as 0 through getJsonNum.
engine::Vector3 ReadVector3(const JsonNode& n) {
  return {QvJsonTool::getJsonNum(Member(n, "x")), QvJsonTool::getJsonNum(Member(n, "y")),
          QvJsonTool::getJsonNum(Member(n, "z"))};
}

engine::Color ReadColor(const JsonNode& n) {
  return {QvJsonTool::getJsonNum(Member(n, "r")), QvJsonTool::getJsonNum(Member(n, "g")),
          QvJsonTool::getJsonNum(Member(n, "b")), QvJsonTool::getJsonNum(Member(n, "a"))};
}

// A JSON double narrowed to a 32-bit float; absent beyond the float range, as an integer beyond 32 bits
// is (the narrowing would give an infinity, which the writer could not write back).
Value NarrowedFloat(double d) {
  // The negated comparison also catches NaN, for which every ordering test is false. 1e39 exceeds
  // the float range and gives absent; 3.5 passes.
  if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return {};
  return Value(static_cast<float>(d));
}

// A scalar node as the value kind of a plain list or dictionary; absent when it is not that kind.
// Integers widen to floats: the writer drops the point of whole floats, so [0.5,1] is a float list.
Value ScalarAs(const JsonNode& node, FieldKind kind) {
  const JsonKind k = KindOf(node);
  switch (kind) {
    // An integer beyond 32 bits is not of kind Int32 and gives absent, as does 1.5; nothing is
    // rounded or cut to fit.
    case FieldKind::Int: return k == JsonKind::Int32 ? Value(static_cast<int32_t>(node.get<int64_t>())) : Value();
    case FieldKind::Float:
      if (k == JsonKind::Double) return NarrowedFloat(node.get<double>());
      return k == JsonKind::Int32 ? Value(static_cast<float>(node.get<int64_t>())) : Value();
    case FieldKind::String: return k == JsonKind::String ? Value(node.get<std::string>()) : Value();
    case FieldKind::Bool: return k == JsonKind::Bool ? Value(node.get<bool>()) : Value();
    default: return {};
  }
}

// The first entry fixes the key and value types for the whole dictionary, and AddDictionaryItem
// holds later entries to them. The array must not be empty and its first element must have both
// members, which IsDictionaryArray has checked.
Value ReadDictionary(const JsonNode& array) {
  const JsonNode& first = array.at(0);
  const FieldType keyType = Plain(Member(first, "KEY").is_string() ? FieldKind::String : FieldKind::Int);
  const JsonNode& firstValue = Member(first, "VALUE");
  FieldType valueType = Plain(FieldKind::Int);
  if (const std::string* cls = ClassNameMember(firstValue)) {
    if (const auto* t = Creatable(QvJsonTool::getTypeByString(*cls))) valueType = ValueTypeOf(t);
  } else {
    switch (KindOf(firstValue)) {
      case JsonKind::String: valueType = Plain(FieldKind::String); break;
      case JsonKind::Double: valueType = Plain(FieldKind::Float); break;
      case JsonKind::Bool: valueType = Plain(FieldKind::Bool); break;
      default: break;
    }
  }
  auto dict = QvJsonTool::CreateGeneric(keyType, valueType);
  for (const JsonNode& element : array) {
    const JsonNode& valueNode = Member(element, "VALUE");
    Value value;
    if (const std::string* cls = ClassNameMember(valueNode)) {
      const auto* t = Creatable(QvJsonTool::getTypeByString(*cls));
      // An entry whose class cannot be created is skipped without an error; the rest of the
      // dictionary is still read.
      if (t == nullptr) continue;
      value = NewInstance(t, valueNode);
    } else {
      const JsonKind k = KindOf(valueNode);
      if (k == JsonKind::Int32)
        value = static_cast<int32_t>(valueNode.get<int64_t>());
      else if (k == JsonKind::Double)
        value = NarrowedFloat(valueNode.get<double>());
      else if (k == JsonKind::String)
        value = valueNode.get<std::string>();
      else if (k == JsonKind::Bool)
        value = valueNode.get<bool>();
      else
        continue;
    }
    QvJsonTool::AddDictionaryItem(*dict, Member(element, "KEY"), value);
  }
  return dict;
}

// Judges by the first element alone. front() needs an element, so the caller has to rule out an
// empty array first.
bool IsDictionaryArray(const JsonNode& array) {
  const JsonNode& first = array.front();
  return first.is_object() && first.contains("KEY") && first.contains("VALUE");
}

}  // namespace

// Absent text gives nullopt, while text that is present but malformed throws, so the two cases
// stay distinct for the caller.
std::optional<JsonNode> QvJsonTool::ReadJson(Text text) {
  if (!text) return std::nullopt;
  return engine::ParseJsonLimitedOrThrow(*text, "JSON text");
}

Value QvJsonTool::ToObject(Text text) {
  if (!text) return {};
  return AllJsonToObject(engine::ParseJsonLimitedOrThrow(*text, "JSON text"));
}

Value QvJsonTool::AllJsonToObject(const JsonNode& node) {
  switch (KindOf(node)) {
    case JsonKind::Int32: return static_cast<int32_t>(node.get<int64_t>());
    case JsonKind::String: {
      const auto& s = node.get_ref<const std::string&>();
      // An enum text that names no known enumeration or member comes back absent, not as a string.
      if (s.find("enum:") != std::string::npos) return GetEnumValue(s);
      return s;
    }
    case JsonKind::Double: return NarrowedFloat(node.get<double>());
    case JsonKind::Bool: return node.get<bool>();
    case JsonKind::Object: {
      const std::string* cls = ClassNameMember(node);
      // Without a class name there is no telling what to build, so the object is ignored;
      // FillFields then leaves the field as it is.
      if (cls == nullptr) return {};
      if (const auto* t = Creatable(getTypeByString(*cls))) return NewInstance(t, node);
      // Reached when no creatable class has that name; vectors and colours can still be recognised
      // by the name alone.
      return getObjectByClassName(*cls, node, false);
    }
    case JsonKind::Array:
      // An empty array has no first element to tell the type from. The dictionary test comes
      // before the list reader, which would return absent for KEY/VALUE objects because they carry
      // no ClassName.
      if (node.empty()) return {};
      if (IsDictionaryArray(node)) return ReadDictionary(node);
      return getObjectByArrayJson(node);
    default: return {};
  }
}

// Fills the given object in place and returns the same reference, so the result lives as long as
// the caller's instance. The instance's type decides the fields; a ClassName in the node does not
// choose another one.
const ObjectValue& QvJsonTool::JsonToObject(const ObjectValue& instance, const JsonNode& node) {
  if (instance.type == nullptr || !instance.ptr) throw JsonDataError("cannot fill an absent object from JSON");
  FillFields(instance.type, instance.ptr.get(), node);
  return instance;
}

void QvJsonTool::FillFields(const TypeInfo* type, void* self, const JsonNode& node) {
  if (!node.is_object()) {
    throw JsonDataError("cannot fill " + type->fullName + " from a JSON " + std::string(node.type_name()));
  }
  // The JSON drives the loop: members without a matching field are skipped, and fields without a
  // member keep their value. Nested objects come back here by way of AllJsonToObject and
  // NewInstance.
  for (const auto& [name, member] : node.items()) {
    const engine::FieldInfo* field = type->FindField(name);
    if (field == nullptr) continue;
    const Value value = AllJsonToObject(member);
    if (value.absent()) continue;
    // Covers the store alone, so a JsonDataError from a nested value passes up unchanged. Fields
    // stored before a failure stay set.
    try {
      field->set(self, value);
    } catch (const engine::ReflectError& e) {
      throw JsonDataError("cannot store member \"" + name + "\" into field " + type->fullName + "." + field->name +
                          " (" + field->type.ToString() + "): " + e.what());
    }
  }
}

const engine::TypeInfo* QvJsonTool::getTypeByString(std::string_view className) {
  const std::string name(className);
  // The order settles which type wins when a short name exists in several places: "Color" is tried
  // as XDefine.Color, Color, XState.Color and then engine.Color. A full name such as
  // "engine.Vector3" matches at the second try.
  for (const std::string& candidate : {"XDefine." + name, name, "XState." + name, "engine." + name}) {
    const TypeInfo* t = engine::TypeRegistry::Find(candidate);
    if (t != nullptr && t->registered()) return t;
  }
  return nullptr;
}

Value QvJsonTool::GetEnumValue(std::string_view text) {
  // In "enum:ShowMode:City" the colons are at 4 and 13, so the class is the 8 characters from 5
  // and the member starts at 14. A text with a single colon has first equal to last and gives
  // absent.
  const std::size_t first = text.find(':');
  const std::size_t last = text.rfind(':');
  if (first == std::string_view::npos || first == last) return {};
  const TypeInfo* t = getTypeByString(text.substr(first + 1, last - first - 1));
  if (t == nullptr || t->kind != engine::TypeKind::Enum) return {};
  const engine::EnumMember* member = t->FindMember(text.substr(last + 1));
  if (member == nullptr) return {};
  return engine::EnumValue{t, member->value};
}

Value QvJsonTool::getObjectByClassName(std::string_view className, const JsonNode& node, bool bList) {
  // Matches part of the name, so any prefix before Vector3 or Color is accepted; a name containing
  // both counts as a vector.
  const bool vector = className.find("Vector3") != std::string_view::npos;
  const bool color = !vector && className.find("Color") != std::string_view::npos;
  if (!vector && !color) return {};
  // With bList false, node is a single value; with true it is the whole array, and each element is
  // read in the same form.
  if (!bList) return vector ? Value(ReadVector3(node)) : Value(ReadColor(node));
  if (!node.is_array()) throw JsonDataError("a list of " + std::string(className) + " must be a JSON array");
  auto list = CreateGeneric(Plain(vector ? FieldKind::Vector3 : FieldKind::Color));
  for (const JsonNode& element : node) {
    list->items.push_back(vector ? Value(ReadVector3(element)) : Value(ReadColor(element)));
  }
  return list;
}

Value QvJsonTool::getObjectByArrayJson(const JsonNode& array) {
  if (!array.is_array() || array.empty()) return {};
  const JsonNode& first = array.front();
  if (first.is_object()) {
    const std::string* cls = ClassNameMember(first);
    if (cls == nullptr) return {};
    const TypeInfo* t = Creatable(getTypeByString(*cls));
    // The class cannot be created, so the whole array is handed over for recognition by name.
    if (t == nullptr) return getObjectByClassName(*cls, array, true);
    // Every element is read as element 0's class.
    auto list = CreateGeneric(ValueTypeOf(t));
    for (const JsonNode& element : array) list->items.push_back(NewInstance(t, element));
    return list;
  }
  FieldKind kind = FieldKind::None;
  switch (KindOf(first)) {
    case JsonKind::Int32: kind = FieldKind::Int; break;
    case JsonKind::String: kind = FieldKind::String; break;
    case JsonKind::Double: kind = FieldKind::Float; break;
    case JsonKind::Bool: kind = FieldKind::Bool; break;
    default: return {};
  }
  // A list that starts with an integer becomes a float list if a double follows: [1,0.5] is read
  // as floats, [1,2] stays integer. The type has to be settled before the list is created.
  if (kind == FieldKind::Int) {
    for (const JsonNode& element : array) {
      if (KindOf(element) == JsonKind::Double) kind = FieldKind::Float;
    }
  }
  auto list = CreateGeneric(Plain(kind));
  for (std::size_t i = 0; i < array.size(); ++i) {
    Value v = ScalarAs(array[i], kind);
    // An unfit element throws instead of being skipped, which would shift the ones after it:
    // ["a",1] fails at element 1.
    if (v.absent()) {
      throw JsonDataError("list element " + std::to_string(i) + " is a JSON " + std::string(array[i].type_name()) +
                          ", but the list holds " + engine::FieldKindName(kind));
    }
    list->items.push_back(std::move(v));
  }
  return list;
}

// Appends as the last step, after all checks, so a rejected entry leaves the dictionary unchanged.
ValueDict& QvJsonTool::AddDictionaryItem(ValueDict& dict, const JsonNode& key, const Value& value) {
  Value k = ScalarAs(key, dict.key.kind);
  if (k.absent()) {
    throw JsonDataError("dictionary KEY " + engine::JsonExcerpt(key) + " is not a " + dict.key.ToString() +
                        " (keys are strings or 32-bit integers)");
  }
  // Entries are a plain sequence that would accept a second copy of a key, so duplicates have to
  // be refused here.
  if (dict.Find(k) != nullptr) throw JsonDataError("duplicate dictionary KEY " + engine::JsonExcerpt(key));
  Value v = value;
  // A whole number in a float dictionary arrives as an integer: after a first value of 0.5, a
  // value of 1 is stored as 1.0.
  if (dict.value.kind == FieldKind::Float && value.is<int32_t>()) v = static_cast<float>(value.as<int32_t>());
  bool fits = v.kind() == dict.value.kind;
  if (fits && dict.value.kind == FieldKind::Object) {
    const auto* t = v.as<ObjectValue>().type;
    // An object of a derived class fits a dictionary of its base class; the reverse does not.
    fits = t != nullptr && t->IsA(dict.value.type);
  }
  if (!fits) {
    throw JsonDataError("dictionary VALUE for KEY " + engine::JsonExcerpt(key) + " is " +
                        engine::FieldKindName(v.kind()) + ", but the dictionary holds " + dict.value.ToString());
  }
  dict.entries.emplace_back(std::move(k), std::move(v));
  return dict;
}

// Always yields a number: strings, null and other kinds give 0. Out of range, 1e39 gives positive
// infinity, where NarrowedFloat would give absent.
float QvJsonTool::getJsonNum(const JsonNode& node) {
  switch (KindOf(node)) {
    case JsonKind::Int32:
    case JsonKind::Int64: return node.get<float>();
    case JsonKind::Double: {
      // Narrowing a double beyond the float range is undefined; it saturates to the infinity it means.
      const double d = node.get<double>();
      if (std::fabs(d) <= std::numeric_limits<float>::max()) return static_cast<float>(d);
      return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    default: return 0.0f;
  }
}

// Returns pointers to the member values, without their names. They point into node, so node must
// outlive them and stay unmodified.
std::vector<const JsonNode*> QvJsonTool::ObjectMembers(const JsonNode& node) {
  if (!node.is_object()) throw JsonDataError("expected a JSON object, found a " + std::string(node.type_name()));
  std::vector<const JsonNode*> members;
  members.reserve(node.size());
  for (const JsonNode& member : node) members.push_back(&member);
  return members;
}

std::optional<JsonNode> QvJsonTool::ReadFileNode(const std::filesystem::path& path) {
  auto text = engine::ReadAllText(path);
  if (!text) throw JsonDataError("cannot read JSON file: " + text.error());
  const std::string& body = text.value();
  // A blank file is a milder case than a broken one: it is logged and gives nullopt, whereas an
  // unreadable or malformed file throws. The four characters are the ones JSON counts as
  // whitespace.
  if (body.find_first_not_of(" \t\r\n") == std::string::npos) {
    engine::Log::Error(path.string() + " Miss ");
    return std::nullopt;
  }
  return engine::ParseJsonLimitedOrThrow(body, path.string());
}
