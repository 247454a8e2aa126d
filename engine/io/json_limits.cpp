/*
 * Measures bracket nesting directly on the bytes and trims text to a length without splitting a
 * UTF-8 character.
 */
#include "engine/io/json_limits.h"

namespace engine {

std::string JsonTooDeepMessage() { return "JSON nested deeper than " + std::to_string(kJsonMaxDepth) + " levels"; }

std::size_t JsonDepthOverflow(std::string_view text) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // The escaped byte is skipped, so \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kJsonMaxDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string_view::npos;
}

namespace json_detail {

void CutExcerpt(std::string& out, std::size_t maxChars) {
  if (out.size() <= maxChars) return;
  // out[cut] is the first byte dropped; while it is a continuation byte, the cut backs up to its
  // lead byte.
  std::size_t cut = maxChars;
  while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
  out.resize(cut);
  out += "...";
}

}  // namespace json_detail

}  // namespace engine
