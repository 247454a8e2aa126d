// QvJsonTool: the reflective JSON text form. Writes any registered object graph as JSON without a schema
// and reads it back, walking types through the engine's type registry (engine/core/reflect.h).
//
// The form: an object is {"ClassName":"<full type name>", then its fields in registry order}; a field is
// left out when it is absent, an empty string, writes nothing (an empty list or dictionary) or is named
// "kEpsilon". Enumeration values are strings "enum:<type>:<member>"; a value that names no member (stored
// from a number) writes as that number, so it reads back unchanged. Dictionaries are arrays of
// {"KEY":k,"VALUE":v}. Floats use the general format (up to 7 significant digits, 15 for doubles,
// 1.0 written 1, exponent forms like 1E-05). 64-bit integers and the engine's other built-in kinds
// (Vector2, Quaternion, Rect, object references) write nothing. Vector3 and Color write as objects
// named "engine.Vector3" / "engine.Color" and read back through the by-name fallback.
//
// Reading turns a JSON node into an engine::Value: 32-bit integers, strings, doubles (as 32-bit floats),
// booleans, registered objects (by "ClassName"), lists and dictionaries; anything else is absent.
// Unknown class names give absent values and are not reported. Store mismatches, duplicate dictionary
// keys, mixed kinds in a plain list and broken structure throw JsonDataError naming the fault; what a
// read applied before the error stays applied. Malformed JSON text, and text nested deeper than
// engine::kJsonMaxDepth, throws nlohmann::json::parse_error (the depth error names the text or file).
//
// Stateless; the registry is read-only after start-up, so any thread may use it.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/json_parse.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/value.h"

class QvJsonTool {
 public:
  using Value = engine::Value;
  using TypeInfo = engine::TypeInfo;
  using Text = std::optional<std::string_view>;  // std::nullopt: absent text

  // --- writing ---

  // The text of a value; nullopt when it writes nothing (absent, "", an empty list...).
  static std::optional<std::string> ToJson(const Value& value) { return AllObjectToJsonString(value, ""); }
  template <class T>
  static std::optional<std::string> ToJson(const T& object) {
    return ToJson(engine::ValueTraits<T>::Get(object));
  }
  // `"name":value`, or the bare value when the name is empty.
  static std::optional<std::string> AllObjectToJsonString(const Value& value, std::string_view jsonName);
  // An object or an enumeration value written under `className`.
  static std::optional<std::string> ObjectToJson(const Value& item, std::string_view className);
  static std::optional<std::string> ListObjectToJson(const engine::ValueList& list, std::string_view jsonName);
  static std::optional<std::string> DictionaryToJson(const engine::ValueDict& dict, std::string_view jsonName);
  static bool isList(const Value& value) { return value.is<std::shared_ptr<engine::ValueList>>(); }
  static bool isDictionary(const Value& value) { return value.is<std::shared_ptr<engine::ValueDict>>(); }

  // {"name":[{fields},{fields}]}: each element's registry fields without "ClassName". The name defaults
  // to the short type name of element 0. An empty list writes nothing.
  template <class T>
  static std::optional<std::string> listToJson(const std::vector<T>& list, std::string_view jsonName) {
    if (list.empty()) return std::nullopt;
    const Value v = engine::ValueTraits<std::vector<T>>::Get(list);
    return NamedListToJson(DeclaredType(engine::ValueTraits<T>::Type()), v.list(), jsonName);
  }

  // Creates or replaces the file with the text (UTF-8, no byte-order mark), atomically. Throws
  // JsonDataError naming the file when it cannot be written.
  static void SaveJson(std::string_view text, const std::filesystem::path& path);

  // --- reading ---

  static std::optional<JsonNode> ReadJson(Text text);
  static Value ToObject(Text text);
  static Value JsonStrToObject(Text text) { return ToObject(text); }
  static Value ToObject(const JsonNode& node) { return AllJsonToObject(node); }
  static Value AllJsonToObject(const JsonNode& node);
  // Stores each member of `node` into the instance's field of the same name (exact match).
  static const engine::ObjectValue& JsonToObject(const engine::ObjectValue& instance, const JsonNode& node);
  template <class T>
  requires(!std::is_same_v<T, engine::ObjectValue>) static T& JsonToObject(T& instance, const JsonNode& node) {
    FillFields(RegisteredType<T>(), &instance, node);
    return instance;
  }
  // "XDefine." + name, the name itself, "XState." + name, then "engine." + name; nullptr when none.
  static const TypeInfo* getTypeByString(std::string_view className);
  // "enum:Demo.Mode:Fast" -> that member; absent when the type or member is unknown.
  static Value GetEnumValue(std::string_view text);
  // The Vector3 / Color reading for class names the registry does not know (a list of them when bList).
  static Value getObjectByClassName(std::string_view className, const JsonNode& node, bool bList);
  static Value getObjectByArrayJson(const JsonNode& array);
  // Adds key (a string or 32-bit integer node) -> value; throws JsonDataError on a duplicate or a key
  // or value that does not fit the dictionary.
  static engine::ValueDict& AddDictionaryItem(engine::ValueDict& dict, const JsonNode& key, const Value& value);
  // Empty containers for element kinds chosen at run time.
  static std::shared_ptr<engine::ValueList> CreateGeneric(engine::FieldType element) {
    return engine::MakeList(std::move(element));
  }
  static std::shared_ptr<engine::ValueDict> CreateGeneric(engine::FieldType key, engine::FieldType value) {
    return engine::MakeDict(std::move(key), std::move(value));
  }
  // An integer, double or 64-bit integer node as a float; 0 for anything else.
  static float getJsonNum(const JsonNode& node);

  // ToObject(text) as a T; nullopt (and the error " Miss " logged) for absent text, nullopt for an
  // absent result. A result that is not a T throws JsonDataError.
  template <class T>
  static std::optional<T> ToObjectByPath(Text text) {
    if (!text) {
      engine::Log::Error(" Miss ");
      return std::nullopt;
    }
    return As<T>(ToObject(text));
  }
  // The file's text read as a T. A missing file throws JsonDataError; an empty file logs path + " Miss ".
  template <class T>
  static std::optional<T> ToObjectByPathIO(const std::filesystem::path& path) {
    auto node = ReadFileNode(path);
    if (!node) return std::nullopt;
    return As<T>(AllJsonToObject(*node));
  }

  // Reads {"name":[{...},...]} (an object with exactly one member) into the list; any other node leaves
  // the list unchanged. nullptr for a null node.
  template <class T>
  static std::vector<T>* JsonToList(std::vector<T>& list, const JsonNode* node) {
    if (node == nullptr) return nullptr;
    if (node->is_object() && node->size() == 1) ObjectToList(list, *node);
    return &list;
  }
  // Appends a T per object member, and per element of each array member; other members are ignored.
  template <class T>
  static std::vector<T>& ObjectToList(std::vector<T>& list, const JsonNode& node) {
    for (const auto& member : ObjectMembers(node)) {
      if (member->is_object()) {
        JsonToObject(list.emplace_back(), *member);
      } else if (member->is_array()) {
        for (const JsonNode& element : *member) JsonToObject(list.emplace_back(), element);
      }
    }
    return list;
  }
  // The value as a list of T, or nullopt when it is not a list of values that fit T.
  template <class T>
  static std::optional<std::vector<T>> CheckListType(const Value& value) {
    if (!isList(value)) return std::nullopt;
    try {
      std::vector<T> out;
      engine::ValueTraits<std::vector<T>>::Set(out, value);
      return out;
    } catch (const engine::ReflectError&) {
      return std::nullopt;
    }
  }
  template <class T>
  static std::vector<T> getListByObject(const Value&) {
    return {};
  }

 private:
  template <class T>
  static const TypeInfo* RegisteredType() {
    const TypeInfo* t = engine::TypeRegistry::Of<T>();
    if (t == nullptr) throw JsonDataError(std::string("type not registered: ") + typeid(T).name());
    return t;
  }
  template <class T>
  static std::optional<T> As(const Value& v) {
    if (v.absent()) return std::nullopt;
    try {
      T out{};
      engine::ValueTraits<T>::Set(out, v);
      return out;
    } catch (const engine::ReflectError& e) {
      throw JsonDataError(std::string("the JSON text does not hold the requested type: ") + e.what());
    }
  }
  static const TypeInfo* DeclaredType(const engine::FieldType& t);
  static std::optional<std::string> NamedListToJson(const TypeInfo* declared, const engine::ValueList& list,
                                                    std::string_view jsonName);
  static void FillFields(const TypeInfo* type, void* self, const JsonNode& node);
  static std::vector<const JsonNode*> ObjectMembers(const JsonNode& node);
  static std::optional<JsonNode> ReadFileNode(const std::filesystem::path& path);
};
