// Limits for untrusted JSON: bundle indexes, templates, scenes, the manifest, player data, the data
// tools' text form and platform SDK messages all parse through here.
//
// nlohmann's parser and its value copies recurse once per nesting level, so a text nested 100,000 deep
// (100 KB of "[") overflows the stack inside parse(), in any build. The nesting is therefore measured
// on the bytes first and a text deeper than kJsonMaxDepth is refused before any tree exists. Code that
// walks a parsed tree recursively relies on this bound; error messages print values through
// JsonExcerpt, which is bounded in length and depth whoever built the value.
//
// Stateless; any thread may call these.
#pragma once
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline constexpr std::size_t kJsonMaxDepth = 512;

// "JSON nested deeper than 512 levels": the refusal, for callers to prefix with what they read.
std::string JsonTooDeepMessage();

// Offset of the first bracket that opens level kJsonMaxDepth + 1, brackets inside strings not counted;
// npos when the text stays within the limit. Exact for valid JSON and never later than where the
// parser would get to on a broken text, since both read strings and escapes alike.
std::size_t JsonDepthOverflow(std::string_view text);

// The parsed value, or a discarded one when the text is not JSON or nests too deep (`tooDeep` tells
// which, so a caller keeps its own message for broken JSON).
template <class J = nlohmann::ordered_json>
J ParseJsonLimited(std::string_view text, bool& tooDeep) {
  tooDeep = JsonDepthOverflow(text) != std::string_view::npos;
  if (tooDeep) return J(J::value_t::discarded);
  return J::parse(text.begin(), text.end(), nullptr, false);
}

// For callers that report broken JSON as nlohmann::json::parse_error: a text that nests too deep throws
// one as well, its message naming `what` and the limit, and so does a number beyond the double range
// (which the parser itself reports as out_of_range, an error those callers do not expect).
template <class J = nlohmann::ordered_json>
J ParseJsonLimitedOrThrow(std::string_view text, std::string_view what) {
  const std::size_t at = JsonDepthOverflow(text);
  if (at != std::string_view::npos) {
    throw nlohmann::json::parse_error::create(101, at + 1, std::string(what) + ": " + JsonTooDeepMessage(), nullptr);
  }
  try {
    return J::parse(text.begin(), text.end());
  } catch (const nlohmann::json::out_of_range& e) {
    throw nlohmann::json::parse_error::create(101, 0, std::string(what) + ": " + e.what(), nullptr);
  }
}

// The JSON text of `v` for an error message: at most `maxChars` bytes (cut on a character boundary,
// then "..."), containers below kJsonMaxDepth levels shown as "...". Iterative.
template <class J>
std::string JsonExcerpt(const J& v, std::size_t maxChars = 120);

// ---------------------------------------------------------------------------------------------------

namespace json_detail {
void CutExcerpt(std::string& out, std::size_t maxChars);
}

template <class J>
std::string JsonExcerpt(const J& v, std::size_t maxChars) {
  struct Frame {
    const J* node;
    typename J::const_iterator it;
  };
  const auto scalar = [](const J& s) { return s.dump(-1, ' ', false, J::error_handler_t::replace); };
  std::string out;
  std::vector<Frame> stack;
  // Opens a container (or writes a scalar); true when its elements follow.
  const auto open = [&](const J& n) {
    if (!n.is_structured()) {
      out += scalar(n);
      return false;
    }
    if (stack.size() >= kJsonMaxDepth) {
      out += "...";
      return false;
    }
    out += n.is_object() ? '{' : '[';
    stack.push_back({&n, n.cbegin()});
    return true;
  };
  open(v);
  while (!stack.empty() && out.size() <= maxChars) {
    Frame& f = stack.back();
    if (f.it == f.node->cend()) {
      out += f.node->is_object() ? '}' : ']';
      stack.pop_back();
      continue;
    }
    if (f.it != f.node->cbegin()) out += ',';
    const auto it = f.it++;
    if (f.node->is_object()) out += scalar(J(it.key())) + ":";
    open(*it);  // may grow the stack: `f` is not used after this
  }
  json_detail::CutExcerpt(out, maxChars);
  return out;
}

}  // namespace engine
