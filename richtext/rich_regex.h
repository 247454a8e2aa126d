// RichRegex: a compiled PCRE2 pattern that matches on the UTF-16 form of a text, so every offset it
// reports is a text-widget character index (and times four, or six, a vertex index).
//
// Patterns are compiled once (construct them as function-local statics) in UTF mode; a text holding a
// lone surrogate still matches. Each match attempt runs under a match limit: an attempt that exhausts it
// counts as no match (the scan stops there) and is logged once per pattern. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class RichRegex {
 public:
  enum class Options { Default, Singleline };  // Singleline: "." also matches a line break

  struct Group {
    int index = -1;  // -1: the group did not take part in the match
    int length = 0;
    bool success() const { return index >= 0; }
  };
  struct Match {
    std::vector<Group> groups;  // group 0 is the whole match
    int index() const { return groups[0].index; }
    int length() const { return groups[0].length; }
    int end() const { return index() + length(); }
    // The text of group g (empty when it did not take part).
    std::u16string Value(std::u16string_view text, size_t g) const;
  };

  // The pattern must compile: a bad pattern is a bug in our code.
  explicit RichRegex(std::string_view utf8Pattern, Options options = Options::Default,
                     unsigned long matchLimit = 1'000'000);
  ~RichRegex();
  RichRegex(const RichRegex&) = delete;
  RichRegex& operator=(const RichRegex&) = delete;

  // Every non-overlapping match, in text order.
  std::vector<Match> Matches(std::u16string_view text) const;
  // Every match replaced by `replacement`, in which $n stands for group n and $$ for "$".
  std::u16string Replace(std::u16string_view text, std::u16string_view replacement) const;
  std::string Replace(std::string_view utf8Text, std::string_view utf8Replacement) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
