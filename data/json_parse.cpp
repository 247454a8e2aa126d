/*
 * Reads typed members out of a JSON value, with the lookup and the kind checks kept in JsonReader.
 * Each getter there goes through Find, which separates a missing member from a value that can't
 * have members, and then falls back to its default when the kind differs. JsonParse owns its value
 * and forwards to a temporary JsonReader over it, so both classes follow the same rules.
 */
#include "data/json_parse.h"

#include <limits>

#include "engine/core/log.h"

JsonKind KindOf(const JsonNode& node) {
  switch (node.type()) {
    case JsonNode::value_t::boolean: return JsonKind::Bool;
    case JsonNode::value_t::number_integer: {
      // Decided by size, not by how the number is stored: -5 is Int32, -3000000000 is Int64.
      const auto v = node.get<int64_t>();
      const bool small = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
      return small ? JsonKind::Int32 : JsonKind::Int64;
    }
    // The parser stores whole numbers without a minus sign as unsigned, so an ordinary 5 arrives
    // here. The limits are cast to uint64_t to keep the comparisons unsigned: 2147483647 is Int32
    // and 2147483648 is Int64.
    case JsonNode::value_t::number_unsigned: {
      const auto v = node.get<uint64_t>();
      if (v <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return JsonKind::Int32;
      return v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? JsonKind::Int64 : JsonKind::Double;
    }
    case JsonNode::value_t::number_float: return JsonKind::Double;
    case JsonNode::value_t::string: return JsonKind::String;
    case JsonNode::value_t::array: return JsonKind::Array;
    case JsonNode::value_t::object: return JsonKind::Object;
    default: return JsonKind::Null;
  }
}

// Returns a pointer into the value itself, valid only while that value lives and is not changed. A
// member holding JSON null is found and gives a non-null pointer.
const JsonNode* JsonReader::Find(const std::string& key) const {
  if (value_ == nullptr) return nullptr;
  if (!value_->is_object()) {
    throw JsonDataError("cannot read member \"" + key + "\": the JSON value is a " + value_->type_name() +
                        ", not an object");
  }
  auto it = value_->find(key);
  return it == value_->end() ? nullptr : &*it;
}

// The strict getter: absence throws here, while the typed getters turn it into a default.
const JsonNode& JsonReader::GetJsonData(const std::string& key) const {
  const JsonNode* node = Find(key);
  if (node == nullptr) throw JsonDataError("missing JSON member \"" + key + "\"");
  return *node;
}

std::string JsonReader::GetStringValue(const std::string& key) const {
  const JsonNode* node = Find(key);
  return node != nullptr && node->is_string() ? node->get<std::string>() : std::string("0");
}

bool JsonReader::GetBoolValue(const std::string& key) const {
  const JsonNode* node = Find(key);
  return node != nullptr && node->is_boolean() && node->get<bool>();
}

int JsonReader::GetIntValue(const std::string& key) const {
  const JsonNode* node = Find(key);
  // The kind check comes first, so the narrowing cast can't lose bits.
  return node != nullptr && KindOf(*node) == JsonKind::Int32 ? static_cast<int>(node->get<int64_t>()) : 0;
}

int64_t JsonReader::GetLongValue(const std::string& key) const {
  const JsonNode* node = Find(key);
  return node != nullptr && KindOf(*node) == JsonKind::Int64 ? node->get<int64_t>() : 0;
}

double JsonReader::GetDoubleValue(const std::string& key) const {
  const JsonNode* node = Find(key);
  return node != nullptr && node->is_number_float() ? node->get<double>() : 0.0;
}

const JsonNode* JsonReader::GetObjectValue(const std::string& key) const {
  const JsonNode* node = Find(key);
  return node != nullptr && node->is_object() ? node : nullptr;
}

const JsonNode& JsonParse::GetJsonData(const std::string& key) const { return Reader().GetJsonData(key); }
std::string JsonParse::GetStringValue(const std::string& key) const { return Reader().GetStringValue(key); }
bool JsonParse::GetBoolValue(const std::string& key) const { return Reader().GetBoolValue(key); }
int JsonParse::GetIntValue(const std::string& key) const { return Reader().GetIntValue(key); }
int64_t JsonParse::GetLongValue(const std::string& key) const { return Reader().GetLongValue(key); }
double JsonParse::GetDoubleValue(const std::string& key) const { return Reader().GetDoubleValue(key); }
const JsonNode* JsonParse::GetObjectValue(const std::string& key) const { return Reader().GetObjectValue(key); }

std::unique_ptr<JsonParse> JsonParse::GetJsonParseValue(const std::string& key) const {
  const JsonNode* node = Reader().Find(key);
  if (node == nullptr || !node->is_array()) return nullptr;
  // Copies the array, so the result outlives this object. Its value is an array, so asking it for
  // a member by key throws; elements are reached through GetValue.
  return std::make_unique<JsonParse>(*node);
}

void JsonParse::Error(const std::string& key) { engine::Log::Error("miss key" + key); }

// dump gives compact text, with members in insertion order because JsonNode is an ordered_json.
std::string JsonParse::Tostring() const { return _value ? _value->dump() : std::string(); }
