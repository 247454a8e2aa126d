// TextAsset: raw bytes with a text view (scripts, JSON, any file shipped as-is). Immutable once made.
#pragma once
#include <string>
#include <string_view>

#include "engine/assets/asset.h"

namespace engine {

class TextAsset : public Asset {
 public:
  static constexpr const char* kTypeName = "TextAsset";

  TextAsset(std::string name, Bytes bytes) : Asset(std::move(name)), bytes_(std::move(bytes)) {}
  TextAsset(std::string name, std::string_view text) : Asset(std::move(name)), bytes_(text.begin(), text.end()) {}

  const char* typeName() const override { return kTypeName; }
  const Bytes& bytes() const { return bytes_; }
  // The bytes as text (UTF-8 is assumed; no conversion is made).
  std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }

 private:
  Bytes bytes_;
};

}  // namespace engine
