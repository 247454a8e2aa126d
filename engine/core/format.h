// Number and composite formatting: the one place where the system turns values into text.
//
// Output never depends on the C locale: the decimal point is always "." and groups use ",".
// Stateless and thread-safe. Malformed format texts throw FormatError naming the fault; formatting a
// well-formed text never throws.
//
// Composite formats: "{index[,alignment][:format]}" with "{{" and "}}" for literal braces, e.g.
//   Format("{0}kb/{1}kb", done, total)      Format("{0:f2}", 12.3456) == "12.35"
// The format part only applies to numbers; strings and booleans ignore it. Booleans read "True"/"False".
//
// Numeric formats (FormatNumber, or after ":" in a composite item):
//   ""/"G"/"g"  general: 32-bit floats up to 7 significant digits, 64-bit floats up to 15, integers exact;
//               the shortest form that reads back within those digits, trailing zeros dropped (1.0 -> "1"),
//               exponent form ("1E-05", "1E+20") when the decimal exponent is below -4 or not below the
//               precision. "G<n>" uses n digits instead.
//   "R"/"r"     shortest round trip (up to 9 digits for floats, 17 for doubles), laid out as "G".
//   "F<n>"/"f<n>"  fixed with n decimals (2 when n is omitted); "N<n>"/"n<n>" the same with "," groups.
//   "D<n>"/"d<n>"  integers only: at least n digits.  "X<n>"/"x<n>": integers only, hexadecimal.
//   custom      digit placeholders "0" (always shown) and "#" (shown when significant), one ".", ","
//               in the integer part for groups, e.g. "0.00", "0.0", "#,##0.##"; other characters before
//               and after the placeholders are copied, text in quotes is copied as is.
// Rounding is half away from zero on the decimal digits the general format would show, so what reads as
// 2.675 rounds to "2.68" with two decimals. A value that rounds to zero has no minus sign.
// Not-a-number reads "NaN", infinities "Infinity" and "-Infinity", whatever the format.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One argument of a composite format; built implicitly from numbers, booleans and texts.
// Holds a view of a text argument: use it only within the Format call.
class FormatArg {
 public:
  enum class Kind { Signed, Unsigned, Float, Double, Bool, Char, Text };

  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>,
                                      int> = 0>
  FormatArg(T v) {  // NOLINT(google-explicit-constructor)
    if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::Signed;
      i_ = v;
    } else {
      kind_ = Kind::Unsigned;
      u_ = v;
    }
  }
  FormatArg(bool v) : kind_(Kind::Bool), i_(v) {}                  // NOLINT(google-explicit-constructor)
  FormatArg(char v) : kind_(Kind::Char), i_(v) {}                  // NOLINT(google-explicit-constructor)
  FormatArg(float v) : kind_(Kind::Float), f_(v) {}                // NOLINT(google-explicit-constructor)
  FormatArg(double v) : kind_(Kind::Double), d_(v) {}              // NOLINT(google-explicit-constructor)
  FormatArg(std::string_view v) : kind_(Kind::Text), s_(v) {}      // NOLINT(google-explicit-constructor)
  FormatArg(const std::string& v) : kind_(Kind::Text), s_(v) {}    // NOLINT(google-explicit-constructor)
  FormatArg(const char* v) : kind_(Kind::Text), s_(v ? v : "") {}  // NOLINT(google-explicit-constructor)

  // The argument as text under a numeric format ("" for the general one).
  std::string ToText(std::string_view format) const;

 private:
  Kind kind_;
  union {
    int64_t i_;
    uint64_t u_;
    float f_;
    double d_;
  };
  std::string_view s_;
};

// Fills a composite format. An index past the arguments or a malformed item throws FormatError.
std::string FormatList(std::string_view composite, std::initializer_list<FormatArg> args);

template <class... Args>
std::string Format(std::string_view composite, const Args&... args) {
  return FormatList(composite, {FormatArg(args)...});
}

// One number under a numeric format (see the table above). An unknown format throws FormatError.
std::string FormatNumber(double value, std::string_view format);
std::string FormatNumber(float value, std::string_view format);
std::string FormatNumber(int64_t value, std::string_view format);
std::string FormatNumber(uint64_t value, std::string_view format);
inline std::string FormatNumber(int value, std::string_view format) {
  return FormatNumber(static_cast<int64_t>(value), format);
}

// The general format, as ToString of the number: 0.5f -> "0.5", 1.0 -> "1", 1e-5 -> "1E-05".
std::string ToString(float value);
std::string ToString(double value);
std::string ToString(int64_t value);
inline std::string ToString(int value) { return ToString(static_cast<int64_t>(value)); }

}  // namespace engine
