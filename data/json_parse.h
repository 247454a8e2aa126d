// JsonParse: a small typed reader over one JSON value, as the data tables read their files.
//
// Typed getters return their default ("0", false, 0, absent) when the value is absent, the member is
// missing or has another kind; asking a value that is not an object for a member throws JsonDataError.
// Numbers are told apart as the files mean them: a 32-bit integer, a 64-bit integer (whole numbers that
// do not fit 32 bits) and a double (numbers written with a point or an exponent).
// JsonParse holds a copy of its JSON value; JsonReader reads one in place with the same rules, for
// loops over many records where a copy per record would cost as much as the parse. Thread-compatible.
#pragma once
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

using JsonNode = nlohmann::ordered_json;

// Broken or unexpected data: the message names what is wrong.
class JsonDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class JsonKind { Null, Bool, Int32, Int64, Double, String, Array, Object };

// Whole numbers beyond the signed 64-bit range count as doubles.
JsonKind KindOf(const JsonNode& node);

// Reads a value it does not own; the value must outlive the reader. An absent value (nullptr) reads as
// JsonParse's absent value does.
class JsonReader {
 public:
  explicit JsonReader(const JsonNode* value) : value_(value) {}

  const JsonNode& GetJsonData(const std::string& key) const;
  std::string GetStringValue(const std::string& key) const;
  bool GetBoolValue(const std::string& key) const;
  int GetIntValue(const std::string& key) const;
  int64_t GetLongValue(const std::string& key) const;
  double GetDoubleValue(const std::string& key) const;
  const JsonNode* GetObjectValue(const std::string& key) const;
  // The member, or nullptr when it is missing or the value absent.
  const JsonNode* Find(const std::string& key) const;

 private:
  const JsonNode* value_;
};

class JsonParse {
 public:
  JsonParse() = default;
  explicit JsonParse(JsonNode value) : _value(std::move(value)) {}

  void SetValue(std::optional<JsonNode> node) { _value = std::move(node); }
  const std::optional<JsonNode>& GetValue() const { return _value; }

  // The member `key`; throws JsonDataError when the value is absent or has no such member.
  const JsonNode& GetJsonData(const std::string& key) const;
  std::string GetStringValue(const std::string& key) const;
  bool GetBoolValue(const std::string& key) const;
  int GetIntValue(const std::string& key) const;
  // Only a whole number outside the 32-bit range; a small one gives 0.
  int64_t GetLongValue(const std::string& key) const;
  // Only a number written as a double; a whole number such as 5 gives 0.
  double GetDoubleValue(const std::string& key) const;
  // Points into this reader's value; nullptr unless the member is an object.
  const JsonNode* GetObjectValue(const std::string& key) const;
  // A reader over the member when it is an array; otherwise none.
  std::unique_ptr<JsonParse> GetJsonParseValue(const std::string& key) const;
  // Logs "miss key" + key as an error.
  static void Error(const std::string& key);
  // The JSON text of the value; "" when absent.
  std::string Tostring() const;

  std::optional<JsonNode> _value;

 private:
  JsonReader Reader() const { return JsonReader(_value ? &*_value : nullptr); }
};
