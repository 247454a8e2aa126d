/*
 * Checks conversion between UTF-8 and UTF-16 in both directions, with tables of input and expected
 * output. Malformed input never fails a conversion: it turns into U+FFFD, one per bad byte when
 * decoding and one per unpaired surrogate when encoding. The decoding table also checks that the
 * separate length function agrees with the converted string.
 */
#include "engine/core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace engine {
namespace {

// Prints the bytes of a failing case, for example "E4 BD ". The loop variable is unsigned because
// a negative char would give a negative index into the digits.
std::string Hex(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    static const char* digits = "0123456789ABCDEF";
    out += digits[c >> 4];
    out += digits[c & 0xF];
    out += ' ';
  }
  return out;
}

// Every malformed byte is one U+FFFD, so what follows it keeps its index.
TEST(Utf8, DecodesAndReplacesEachBadByte) {
  // Some literals are split in two because a \x escape takes in every hex digit after it, so a
  // following "b" would become part of the number.
  const struct {
    const char* what;
    std::string in;
    std::u16string out;
  } cases[] = {
      {"empty", "", u""},
      {"ASCII", "abc", u"abc"},
      {"two bytes", "\xC3\xA9", u"\u00E9"},
      {"three bytes", "a\xE4\xBD\xA0", u"a\u4F60"},
      {"four bytes as a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"astral between ASCII",
       "a\xF0\x9F\x98\x80"
       "b",
       u"a\U0001F600b"},
      {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"three bytes cut short at the end", "\xE4\xBD", u"\uFFFD\uFFFD"},
      {"four bytes cut short at the end", "a\xF0\x9F\x98", u"a\uFFFD\uFFFD\uFFFD"},
      {"sequence broken by ASCII", "\xE4\x41\x42", u"\uFFFDAB"},
      {"sequence broken by a new lead", "\xE4\xBD\xE4\xBD\xA0", u"\uFFFD\uFFFD\u4F60"},
      {"lone continuation byte",
       "a\x80"
       "b",
       u"a\uFFFDb"},
      {"byte that never leads",
       "a\xFF"
       "b",
       u"a\uFFFDb"},
      {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"overlong four bytes", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"lead above F4", "\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"bad byte before a character", "\xFF\xE4\xBD\xA0", u"\uFFFD\u4F60"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + Hex(c.in));
    EXPECT_EQ(utf8::ToUtf16(c.in), c.out);
    // The length counts UTF-16 units, not characters, so a four-byte sequence counts as 2.
    EXPECT_EQ(utf8::Utf16Length(c.in), c.out.size());
  }
}

TEST(Utf8, EncodesUtf16) {
  const struct {
    const char* what;
    std::u16string in;
    std::string out;
  } cases[] = {
      {"BMP and astral", u"a\u4F60\U0001F600", "a\xE4\xBD\xA0\xF0\x9F\x98\x80"},
      {"two bytes", u"\u00E9", "\xC3\xA9"},
      {"lone high surrogate",
       u"\xD83D"
       "a",
       "\xEF\xBF\xBD"
       "a"},
      {"lone low surrogate", u"\xDE00", "\xEF\xBF\xBD"},
      {"pair in the wrong order", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(utf8::FromUtf16(c.in), c.out);
  }
  // One character of each encoded length plus the highest code point. Only well-formed text
  // survives the round trip, since replaced bytes cannot be recovered.
  const std::string valid = "a\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
  EXPECT_EQ(utf8::FromUtf16(utf8::ToUtf16(valid)), valid);
}

}  // namespace
}  // namespace engine
