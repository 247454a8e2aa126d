/*
 * Compiles a UTF-8 pattern into 16-bit PCRE2 code and runs it over UTF-16 text. Matches does the
 * scanning, and both Replace overloads rest on it: the UTF-16 one copies the text between matches
 * and expands the replacement through Match::Value, the UTF-8 one converts and forwards. The
 * compiled code and the match context live in Impl from constructor to destructor, while match
 * data is created per scan.
 */
#include "richtext/rich_regex.h"

// PCRE2 needs this defined before its header: 16 maps the generic names to the 16-bit functions,
// so lengths and offsets count char16_t units.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <cassert>

#include "engine/core/log.h"
#include "engine/ui/utf16.h"

struct RichRegex::Impl {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  std::string pattern;
  // Mutable because the const Matches sets it at the first limit hit.
  mutable bool limitLogged = false;
};

std::u16string RichRegex::Match::Value(std::u16string_view text, size_t g) const {
  // A number beyond the pattern's groups also gives empty text, so "$9" inserts nothing when there
  // are two groups.
  if (g >= groups.size() || !groups[g].success()) return {};
  return std::u16string(text.substr(groups[g].index, groups[g].length));
}

RichRegex::RichRegex(std::string_view utf8Pattern, Options options, unsigned long matchLimit)
    : impl_(std::make_unique<Impl>()) {
  impl_->pattern = utf8Pattern;
  const std::u16string p = engine::utf16::FromUtf8(utf8Pattern);
  uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (options == Options::Singleline) flags |= PCRE2_DOTALL;
  int error = 0;
  PCRE2_SIZE offset = 0;
  impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.data()), p.size(), flags, &error, &offset, nullptr);
  // With NDEBUG the assert is gone; a null code then makes Matches return nothing and Replace
  // return the text unchanged.
  assert(impl_->code && "rich-text pattern does not compile");
  impl_->context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(impl_->context, static_cast<uint32_t>(matchLimit));
}

RichRegex::~RichRegex() {
  pcre2_match_context_free(impl_->context);
  pcre2_code_free(impl_->code);
}

// "a*" on "baa" gives three matches: empty at 0 (step to 1), "aa" at 1 to 3, then empty at 3.
std::vector<RichRegex::Match> RichRegex::Matches(std::u16string_view text) const {
  std::vector<Match> out;
  if (!impl_->code) return out;
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(impl_->code, nullptr);
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  size_t start = 0;
  // "<=" allows an empty match at the very end of the text.
  while (start <= text.size()) {
    // Passing the whole text with a start offset, not a suffix, keeps offsets absolute and lets
    // "^" and lookbehinds see what precedes.
    int rc = pcre2_match(impl_->code, subject, text.size(), start, 0, data, impl_->context);
    if (rc == PCRE2_ERROR_MATCHLIMIT && !impl_->limitLogged) {
      impl_->limitLogged = true;
      engine::Log::Warning("regex match limit reached, treated as no match: " + impl_->pattern);
    }
    if (rc <= 0) break;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
    Match m;
    const uint32_t pairs = pcre2_get_ovector_count(data);
    m.groups.resize(pairs);
    for (uint32_t g = 0; g < pairs; ++g) {
      // A skipped group keeps its index of -1, so group numbers stay aligned with the pattern.
      if (ov[2 * g] == PCRE2_UNSET) continue;
      m.groups[g].index = static_cast<int>(ov[2 * g]);
      m.groups[g].length = static_cast<int>(ov[2 * g + 1] - ov[2 * g]);
    }
    out.push_back(m);
    size_t next = ov[1];
    if (next == ov[0]) {  // an empty match: step over one character, never into a surrogate pair
      next += (next < text.size() && engine::utf16::IsHighSurrogate(text[next]) && next + 1 < text.size() &&
               engine::utf16::IsLowSurrogate(text[next + 1]))
                  ? 2
                  : 1;
    }
    start = next;
  }
  pcre2_match_data_free(data);
  return out;
}

std::u16string RichRegex::Replace(std::u16string_view text, std::u16string_view replacement) const {
  std::u16string out;
  size_t last = 0;
  for (const Match& m : Matches(text)) {
    out.append(text.substr(last, m.index() - last));
    for (size_t i = 0; i < replacement.size(); ++i) {
      const char16_t c = replacement[i];
      if (c != u'$' || i + 1 >= replacement.size()) {
        out.push_back(c);
      } else if (replacement[i + 1] == u'$') {
        out.push_back(u'$');
        ++i;
      } else if (replacement[i + 1] >= u'0' && replacement[i + 1] <= u'9') {
        size_t g = 0;
        // Takes all following digits: "$12" is group 12, not group 1 and a "2".
        while (i + 1 < replacement.size() && replacement[i + 1] >= u'0' && replacement[i + 1] <= u'9')
          g = g * 10 + (replacement[++i] - u'0');
        out.append(m.Value(text, g));
      } else {
        out.push_back(c);
      }
    }
    last = m.end();
  }
  out.append(text.substr(last));
  return out;
}

std::string RichRegex::Replace(std::string_view utf8Text, std::string_view utf8Replacement) const {
  return engine::utf16::ToUtf8(
      Replace(engine::utf16::FromUtf8(utf8Text), std::u16string_view(engine::utf16::FromUtf8(utf8Replacement))));
}
