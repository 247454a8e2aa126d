/*
 * Pins the exact text produced for numbers and composite strings. ToString covers the general
 * form, FormatNumber adds standard and custom formats, and Format fills numbered items, passing
 * any format after the colon on to numeric arguments. The tables pair a value with its expected
 * text, mostly at boundaries where rounding or the choice of notation changes. Malformed input is
 * expected to throw FormatError.
 */
#include "engine/core/format.h"

#include <gtest/gtest.h>

#include <limits>

namespace engine {
namespace {

// Keeps the value as a float: widened to double, it would take the 15-digit path and print its
// binary tail.
struct FloatCase {
  float value;
  const char* text;
};

TEST(FormatGeneral, FloatsUseUpToSevenDigits) {
  // Exponent form is used from 1E-05 downwards and from 1E+07 upwards, with at least two exponent
  // digits. The largest float is really 3.40282346...E+38, so seven digits end in 3, although its
  // shortest text 3.4028235 would round up to 4. Negative zero loses its sign.
  const FloatCase cases[] = {
      {0.5f, "0.5"},
      {1.0f, "1"},
      {1e-5f, "1E-05"},
      {1.5e-5f, "1.5E-05"},
      {1e20f, "1E+20"},
      {0.0001f, "0.0001"},
      {1234.0f, "1234"},
      {0.1f, "0.1"},
      {1.0f / 3.0f, "0.3333333"},
      {9999999.0f, "9999999"},
      {1e7f, "1E+07"},  // exponent equal to the precision switches form
      {16777216.0f, "1.677722E+07"},
      {123456789.0f, "1.234568E+08"},
      {1920.0f / 1080.0f, "1.777778"},
      {-1.5f, "-1.5"},
      {-0.0f, "0"},
      {0.0f, "0"},
      {3.4028235e38f, "3.402823E+38"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToString(c.value), c.text) << "value " << c.value;
}

struct DoubleCase {
  double value;
  const char* text;
};

TEST(FormatGeneral, DoublesUseUpToFifteenDigits) {
  // The upper switch moves with the precision: 123456789012345 has exponent 14 and stays plain,
  // while 1e15 reaches 15 and takes the exponent form. The lower limit is the same as for floats.
  const DoubleCase cases[] = {
      {0.5, "0.5"},
      {1.0, "1"},
      {1e-5, "1E-05"},
      {1e20, "1E+20"},
      {1e100, "1E+100"},
      {1e-300, "1E-300"},
      {1234.0, "1234"},
      {0.1 + 0.2, "0.3"},  // 17-digit shortest form rounds to 15 digits
      {1.0 / 3.0, "0.333333333333333"},
      {0.9999999999999999, "1"},  // rounding carries into a new leading digit
      {123456789012345.0, "123456789012345"},
      {1e15, "1E+15"},
      {1500 * 0.0009765625, "1.46484375"},  // kilobytes of a progress report
      {-2.5e-7, "-2.5E-07"},
      {0.00012345, "0.00012345"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToString(c.value), c.text) << "value " << c.value;
}

TEST(FormatGeneral, NonFiniteAndIntegers) {
  EXPECT_EQ(ToString(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(ToString(std::numeric_limits<float>::infinity()), "Infinity");
  EXPECT_EQ(ToString(-std::numeric_limits<double>::infinity()), "-Infinity");
  // NaN ignores the format, so no decimals are added to it.
  EXPECT_EQ(FormatNumber(std::numeric_limits<double>::quiet_NaN(), "F2"), "NaN");
  // The integer extremes need their own path: a double has 53 bits of precision and could not hold
  // the maximum of uint64_t exactly.
  EXPECT_EQ(ToString(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(FormatNumber(std::numeric_limits<uint64_t>::max(), ""), "18446744073709551615");
  EXPECT_EQ(ToString(100000000000000000), "100000000000000000");  // integers never take the exponent form
}

// The value is a double even where a row is written as a whole number, so 5 and 1234 test the
// floating-point path; IntegerFormats covers real integers.
struct NumberCase {
  double value;
  const char* format;
  const char* text;
};

TEST(FormatNumber, FixedAndCustomRounding) {
  // Rounding works on the decimal digits, half away from zero. F and N take a count of decimals, F
  // alone meaning 2, and N groups thousands. In custom formats 0 forces a digit and # shows it
  // only if needed, so 0.5 with #.## gives .5 and zero with # gives nothing. G3 turns 12345 into
  // exponent form because its exponent 4 is not below 3.
  const NumberCase cases[] = {
      {12.3456, "f2", "12.35"},
      {12.3456, "F2", "12.35"},
      {2.675, "F2", "2.68"},  // binary value is below the half, the shown digits are not
      {0.125, "F2", "0.13"},  // halves go away from zero, not to even
      {1.005, "0.00", "1.01"},
      {-0.125, "F2", "-0.13"},
      {99.995, "F2", "100.00"},
      {0.5, "F0", "1"},
      {2.5, "F0", "3"},
      {-0.001, "F2", "0.00"},  // no minus sign on a value that rounds to zero
      {-0.001, "0.00", "0.00"},
      {1234, "F2", "1234.00"},
      {1.0, "F", "1.00"},
      {1e20, "F1", "100000000000000000000.0"},
      {1234567.891, "N2", "1,234,567.89"},
      {-1234567.891, "N0", "-1,234,568"},
      {50.0, "0.00", "50.00"},
      {100.0, "0.00", "100.00"},
      {1.0 / 3.0 * 100, "0.00", "33.33"},
      {0.04, "0.0", "0.0"},
      {0.05, "0.0", "0.1"},
      {0.96, "0.0", "1.0"},
      {1.5, "0.0' Mb/s'", "1.5 Mb/s"},
      {-1.234, "0.00", "-1.23"},
      {0.5, "#.##", ".5"},
      {1.0, "0.##", "1"},
      {1.236, "0.##", "1.24"},
      {1234.5, "#,##0.00", "1,234.50"},
      {5, "00", "05"},
      {0.0, "#", ""},
      {12345, "G3", "1.23E+04"},
      {0.000123456, "G2", "0.00012"},
      {0.1 + 0.2, "R", "0.30000000000000004"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatNumber(c.value, c.format), c.text) << "value " << c.value << " format " << c.format;
  }
}

TEST(FormatNumber, FloatsRoundFromTheirShownDigits) {
  EXPECT_EQ(FormatNumber(12.3456f, "f2"), "12.35");
  EXPECT_EQ(FormatNumber(0.125f, "F2"), "0.13");
  // The digits start from the float's short text 0.1 and are padded with zeros.
  EXPECT_EQ(FormatNumber(0.1f, "F10"), "0.1000000000");  // not the binary tail 0.1000000015
  EXPECT_EQ(FormatNumber(0.1f, "R"), "0.1");
  // The literal is 2^24 + 1, which a float cannot hold; it is already 16777216 before formatting.
  EXPECT_EQ(FormatNumber(16777217.0f, "G9"), "16777216");
}

TEST(FormatNumber, IntegerFormats) {
  EXPECT_EQ(FormatNumber(42, "D5"), "00042");
  // D5 pads the digits to five; the minus sign is not counted.
  EXPECT_EQ(FormatNumber(-42, "D5"), "-00042");
  EXPECT_EQ(FormatNumber(1234567, "N0"), "1,234,567");
  EXPECT_EQ(FormatNumber(1234, ""), "1234");
  EXPECT_EQ(FormatNumber(1234, "0.00"), "1234.00");
}

TEST(FormatNumber, MalformedFormatsThrowNamingTheFormat) {
  // D2 fails because D accepts integers only and the value is a double. Others break the syntax,
  // such as the second decimal point in 0.00.0 or the unclosed quote in 0'x.
  const std::pair<double, const char*> cases[] = {
      {1.0, "Q"}, {1.0, "D2"}, {1.0, "0.00.0"}, {1.0, "0%"}, {1.0, "0'x"}, {1.0, "0x0"}, {1.0, "F100"},
  };
  for (const auto& [value, format] : cases) {
    try {
      // Reaching the line after this call means nothing was thrown. The catch then requires the
      // message to contain the offending format in double quotes.
      FormatNumber(value, format);
      ADD_FAILURE() << "no error for " << format;
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + format + "\""), std::string::npos) << e.what();
    }
  }
}

TEST(FormatComposite, FillsItems) {
  EXPECT_EQ(Format("正在更新...{0}kb/{1}kb,下载速度{2}", 1234, 5000.0, "1.5 Mb/s"),
            "正在更新...1234kb/5000kb,下载速度1.5 Mb/s");
  EXPECT_EQ(Format("需要更新{0:f2}MB", 12.3456f), "需要更新12.35MB");
  EXPECT_EQ(Format("{1}-{0}-{1}", 1, 2), "2-1-2");
  // Doubled braces are literal: {{ gives an opening brace, {0} gives 5, and }} gives the closing
  // one.
  EXPECT_EQ(Format("{{{0}}}", 5), "{5}");
  // A positive width pads on the left, a negative one on the right. Text longer than the width is
  // kept whole, as "long" is with width 2.
  EXPECT_EQ(Format("[{0,5}][{0,-5}][{1,2}]", "ab", "long"), "[   ab][ab   ][long]");
  EXPECT_EQ(Format("[{0,3}]", "动态"), "[ 动态]");  // width counts characters, not bytes
  EXPECT_EQ(Format("{0}&{1}&{2}", true, false, 'x'), "True&False&x");
  EXPECT_EQ(Format("{0:f2}", "text"), "text");  // formats apply to numbers only
  EXPECT_EQ(Format("{0} {1}", 1.0f / 3.0f, 1.0 / 3.0), "0.3333333 0.333333333333333");
  EXPECT_EQ(Format("{0:0.00}%", 0.5 * 100), "50.00%");
  EXPECT_EQ(Format("no items"), "no items");
  std::string owned = "owned";
  EXPECT_EQ(Format("{0}", owned), "owned");
}

TEST(FormatComposite, MalformedTextsThrow) {
  // Each text is given the single argument 1, so {1} is out of range. {0:Q} throws here because
  // the argument is a number; a string would have ignored the format.
  const char* cases[] = {"{1}", "{0", "{0:f2", "}", "a } b", "{x}", "{}", "{0,}", "{0,-x}", "{0:Q}"};
  for (const char* text : cases) EXPECT_THROW(Format(text, 1), FormatError) << text;
}

}  // namespace
}  // namespace engine
