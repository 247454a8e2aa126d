/*
 * Turns numbers into text under formats such as "F2" or "#,##0.00", and fills items such as
 * "{0,8:F2}" in a longer text. A finite number first becomes a Decimal, so that rounding to the
 * requested places, grouping and padding work on decimal digits instead of floating-point values.
 * FormatNumber obtains the digits and FormatDecimal sends them to a standard letter's branch or to
 * Custom. FormatList copies literal text and leaves each item to AppendItem, which gets the
 * argument's text from ToText. Malformed formats throw FormatError.
 */
#include "engine/core/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace engine {
namespace {

constexpr int kFloatPrecision = 7;
constexpr int kDoublePrecision = 15;

// A finite number as decimal digits: value = d1.d2d3... x 10^exponent. No leading or trailing zeros in
// `digits`; zero has no digits.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;

  bool IsZero() const { return digits.empty(); }
};

// Parses what std::to_chars writes in scientific form ("-1.2345e+02").
Decimal ParseScientific(std::string_view text) {
  Decimal d;
  size_t i = 0;
  if (text[i] == '-') {
    d.negative = true;
    ++i;
  }
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] != '.') d.digits.push_back(text[i]);
  }
  // atoi accepts the leading plus sign of "+02", which std::from_chars would reject.
  d.exponent = std::atoi(std::string(text.substr(i + 1)).c_str());
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exponent = 0;
  return d;
}

// The shortest digits that read back as `v`, or `precision` digits rounded from its exact value when
// the shortest form needs more.
template <class T>
Decimal DecimalOf(T v, int precision) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  Decimal d = ParseScientific(std::string_view(buf, res.ptr - buf));
  if (static_cast<int>(d.digits.size()) <= precision) return d;
  // Reached only when the shortest form has more than `precision` digits. That form has at most 17
  // for a double, so the buffer is large enough even for G99. With precision 15,
  // 0.30000000000000004 becomes 3.00000000000000e-01, which leaves the single digit 3.
  res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1);
  return ParseScientific(std::string_view(buf, res.ptr - buf));
}

Decimal DecimalOfInteger(bool negative, uint64_t magnitude) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude);
  Decimal d;
  d.negative = negative;
  d.digits.assign(buf, res.ptr);
  // Taken before the zeros are trimmed, since it holds the magnitude: 1200 becomes digits "12"
  // with exponent 3.
  d.exponent = static_cast<int>(d.digits.size()) - 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exponent = 0;
  return d;
}

// Keeps `keep` significant digits, rounding half away from zero. Keeping none or fewer yields zero or a
// single carried 1.
void RoundToDigits(Decimal& d, int keep) {
  if (keep >= static_cast<int>(d.digits.size())) return;
  // The first dropped digit lies below the first digit of the number, so the value is under a
  // tenth of the last kept place and rounds to zero.
  if (keep < 0) {
    d.digits.clear();
    d.exponent = 0;
    return;
  }
  bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    // The carry ran past the first digit. 999.6 kept to 3 digits turns "999" into "000", then
    // "1000" with exponent 3. With keep 0, 0.6 becomes a single 1 with exponent 0.
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    } else {
      ++d.digits[i];
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exponent = 0;
}

// The integer part takes exponent + 1 digits. For 123.456 and one decimal that keeps 2 + 1 + 1 = 4
// digits, giving 123.5. Rounding sees the decimal digits, not the binary value, so 1.005 with two
// decimals gives 1.01.
void RoundToDecimals(Decimal& d, int decimals) { RoundToDigits(d, d.exponent + 1 + decimals); }

// The digit at decimal position `pos` (0 = units, -1 = tenths, 1 = tens).
char DigitAt(const Decimal& d, int pos) {
  int index = d.exponent - pos;
  // Positions outside the stored digits read as zero, which restores trimmed zeros and supplies
  // padding on both sides.
  if (index < 0 || index >= static_cast<int>(d.digits.size())) return '0';
  return d.digits[index];
}

std::string IntegerPart(const Decimal& d, int min_digits, bool groups) {
  std::string out;
  // Zero counts as -1 because its exponent of 0 would otherwise force one digit. With min_digits
  // 0, both zero and 0.5 therefore get an empty integer part.
  int top = std::max(d.IsZero() ? -1 : d.exponent, min_digits - 1);
  for (int pos = top; pos >= 0; --pos) {
    out.push_back(DigitAt(d, pos));
    if (groups && pos > 0 && pos % 3 == 0) out.push_back(',');
  }
  return out;
}

std::string FractionPart(const Decimal& d, int min_digits, int max_digits) {
  std::string out;
  for (int i = 1; i <= max_digits; ++i) out.push_back(DigitAt(d, -i));
  while (static_cast<int>(out.size()) > min_digits && out.back() == '0') out.pop_back();
  return out;
}

// The sign is dropped when rounding has left nothing, so -0.001 under "F2" reads "0.00".
std::string Signed(const Decimal& d, std::string body) { return d.negative && !d.IsZero() ? "-" + body : body; }

std::string Fixed(Decimal d, int decimals, bool groups) {
  RoundToDecimals(d, decimals);
  std::string body = IntegerPart(d, 1, groups);
  if (decimals > 0) body += "." + FractionPart(d, decimals, decimals);
  return Signed(d, body);
}

std::string General(const Decimal& d, int precision) {
  if (d.IsZero()) return "0";
  std::string body;
  // Scientific form is used below 0.0001 or when the integer part needs more than `precision`
  // digits: 0.00001 gives "1E-05".
  if (d.exponent < -4 || d.exponent >= precision) {
    body = d.digits.substr(0, 1);
    if (d.digits.size() > 1) body += "." + d.digits.substr(1);
    int e = std::abs(d.exponent);
    body += d.exponent < 0 ? "E-" : "E+";
    if (e < 10) body.push_back('0');
    body += std::to_string(e);
  } else {
    body = IntegerPart(d, 1, false);
    // The count is negative when trimmed zeros belong to the integer part, as in 1200 (2 - 3 - 1 =
    // -2), and FractionPart then returns nothing.
    std::string frac = FractionPart(d, 0, static_cast<int>(d.digits.size()) - d.exponent - 1);
    if (!frac.empty()) body += "." + frac;
  }
  return Signed(d, body);
}

[[noreturn]] void BadFormat(std::string_view format, std::string_view why) {
  throw FormatError("bad numeric format \"" + std::string(format) + "\": " + std::string(why));
}

// A pattern of "0"/"#" placeholders with literal text before and after it.
struct CustomPattern {
  std::string prefix, suffix;
  int int_min = 0;
  int frac_min = 0, frac_max = 0;
  bool groups = false;
};

// Appends the literal at `i` (quoted text, an escaped character or one character) and advances past it.
void TakeLiteral(std::string_view f, size_t& i, std::string& out) {
  char c = f[i];
  if (c == '\'' || c == '"') {
    size_t end = f.find(c, i + 1);
    if (end == std::string_view::npos) BadFormat(f, "unterminated quote");
    out += f.substr(i + 1, end - i - 1);
    i = end + 1;
  } else if (c == '\\') {
    if (i + 1 >= f.size()) BadFormat(f, "trailing backslash");
    out.push_back(f[i + 1]);
    i += 2;
  } else {
    // These characters are refused as bare literals, but the branches above accept them when
    // quoted or escaped.
    if (c == '%' || c == ';' || c == 'E' || c == 'e') BadFormat(f, std::string("unsupported '") + c + "'");
    out.push_back(c);
    ++i;
  }
}

bool IsPatternChar(char c) { return c == '0' || c == '#' || c == '.' || c == ','; }

// Reads a literal prefix, one run of placeholders and a literal suffix. "#,##0.0#" gives int_min
// 1, frac_min 1, frac_max 2 and groups, so 1234.5 prints as "1,234.5". A comma turns grouping on
// wherever it stands in the integer part.
CustomPattern ParseCustom(std::string_view f) {
  CustomPattern p;
  size_t i = 0;
  while (i < f.size() && !IsPatternChar(f[i])) TakeLiteral(f, i, p.prefix);
  bool in_fraction = false, seen_zero = false;
  int frac_count = 0;
  for (; i < f.size() && IsPatternChar(f[i]); ++i) {
    char c = f[i];
    if (c == '.') {
      if (in_fraction) BadFormat(f, "more than one decimal point");
      in_fraction = true;
    } else if (c == ',') {
      if (in_fraction) BadFormat(f, "group separator in the fraction");
      p.groups = true;
    } else if (in_fraction) {
      ++frac_count;
      // The last '0' sets the minimum, so a '#' before it also becomes a required digit: "0.0#0"
      // shows three decimals.
      if (c == '0') p.frac_min = frac_count;
    } else {
      seen_zero = seen_zero || c == '0';
      if (seen_zero) ++p.int_min;
    }
  }
  p.frac_max = frac_count;
  while (i < f.size()) {
    if (IsPatternChar(f[i])) BadFormat(f, "text between digit placeholders");
    TakeLiteral(f, i, p.suffix);
  }
  return p;
}

std::string Custom(Decimal d, std::string_view format) {
  CustomPattern p = ParseCustom(format);
  // Rounding comes first so that a carry can reach the integer part: 9.96 under "0.0" gives
  // "10.0".
  RoundToDecimals(d, p.frac_max);
  std::string body = p.prefix + IntegerPart(d, p.int_min, p.groups);
  std::string frac = FractionPart(d, p.frac_min, p.frac_max);
  if (!frac.empty()) body += "." + frac;
  // The minus goes before the prefix, so -5 under "$0" gives "-$5".
  return Signed(d, body + p.suffix);
}

// Reads the digit count after a standard format letter; -1 when there is none.
int PrecisionOf(std::string_view format) {
  if (format.size() == 1) return -1;
  int n = 0;
  auto res = std::from_chars(format.data() + 1, format.data() + format.size(), n);
  if (res.ec != std::errc() || res.ptr != format.data() + format.size() || n > 99) {
    BadFormat(format, "the precision must be a number from 0 to 99");
  }
  return n;
}

// One letter followed by nothing but digits is a standard format, even if the letter is unknown;
// FormatDecimal then rejects it instead of treating it as a literal.
bool IsStandard(std::string_view format) {
  if (format.empty()) return true;
  char c = format[0];
  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return letter && format.substr(1).find_first_not_of("0123456789") == std::string_view::npos;
}

// `precision` is the type's general precision, `exact` the digits the round-trip format may use.
std::string FormatDecimal(const Decimal& d, std::string_view format, int precision, int exact, bool integer) {
  if (!IsStandard(format)) return Custom(d, format);
  // Clearing bit 0x20 makes an ASCII letter upper case, so "f2" and "F2" are the same.
  char kind = format.empty() ? 'G' : static_cast<char>(format[0] & ~0x20);
  int n = format.empty() ? -1 : PrecisionOf(format);
  switch (kind) {
    case 'G': {
      // The int maximum keeps plain integers out of scientific form. An explicit count still
      // allows it: 12345 under "G3" gives "1.23E+04".
      if (n <= 0) return General(d, integer ? std::numeric_limits<int>::max() : precision);
      Decimal r = d;
      RoundToDigits(r, n);
      return General(r, n);
    }
    case 'R':
      if (integer) return General(d, std::numeric_limits<int>::max());
      // The wider limit applies only when the extra digits are needed. The float 16777216 has 8
      // digits, so "R" prints it in full, while the empty format rounds it to 7 and gives
      // "1.677722E+07".
      return General(d, static_cast<int>(d.digits.size()) > precision ? exact : precision);
    case 'F': return Fixed(d, n < 0 ? 2 : n, false);
    case 'N': return Fixed(d, n < 0 ? 2 : n, true);
    case 'D': {
      // The count is a minimum that pads with zeros: -42 under "D5" gives "-00042".
      if (!integer) BadFormat(format, "only integers take this format");
      return Signed(d, IntegerPart(d, std::max(n, 1), false));
    }
    default: BadFormat(format, "unknown format letter");
  }
}

std::string NonFinite(double v) {
  if (std::isnan(v)) return "NaN";
  return v < 0 ? "-Infinity" : "Infinity";
}

// The digits a float or double shows: the general ones, the round-trip ones under "R", or more under
// "G<n>" with n above the type's precision.
template <class T>
Decimal DigitsFor(T v, std::string_view format, int precision, int exact) {
  if (format.empty() || !IsStandard(format)) return DecimalOf(v, precision);
  char kind = static_cast<char>(format[0] & ~0x20);
  if (kind == 'R') return DecimalOf(v, exact);
  // At least the general precision is fetched here, and FormatDecimal does the rounding to a
  // smaller count.
  if (kind == 'G') return DecimalOf(v, std::max(precision, PrecisionOf(format)));
  return DecimalOf(v, precision);
}

}  // namespace

std::string FormatNumber(double value, std::string_view format) {
  // Infinities and NaN return before the format is read, so even a malformed one raises no error
  // for them.
  if (!std::isfinite(value)) return NonFinite(value);
  Decimal d = DigitsFor(value, format, kDoublePrecision, 17);
  return FormatDecimal(d, format, kDoublePrecision, 17, false);
}

std::string FormatNumber(float value, std::string_view format) {
  if (!std::isfinite(value)) return NonFinite(value);
  Decimal d = DigitsFor(value, format, kFloatPrecision, 9);
  return FormatDecimal(d, format, kFloatPrecision, 9, false);
}

std::string FormatNumber(int64_t value, std::string_view format) {
  // Negating in unsigned arithmetic also covers the lowest int64_t, whose magnitude does not fit
  // in the signed type.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return FormatDecimal(DecimalOfInteger(value < 0, magnitude), format, 0, 0, true);
}

std::string FormatNumber(uint64_t value, std::string_view format) {
  return FormatDecimal(DecimalOfInteger(false, value), format, 0, 0, true);
}

std::string ToString(float value) { return FormatNumber(value, ""); }
std::string ToString(double value) { return FormatNumber(value, ""); }
std::string ToString(int64_t value) { return FormatNumber(value, ""); }

// The format affects numbers only; bool, char and text arguments ignore it.
std::string FormatArg::ToText(std::string_view format) const {
  switch (kind_) {
    case Kind::Signed: return FormatNumber(i_, format);
    case Kind::Unsigned: return FormatNumber(u_, format);
    case Kind::Float: return FormatNumber(f_, format);
    case Kind::Double: return FormatNumber(d_, format);
    case Kind::Bool: return i_ ? "True" : "False";
    case Kind::Char: return std::string(1, static_cast<char>(i_));
    case Kind::Text: return std::string(s_);
  }
  return {};
}

namespace {

[[noreturn]] void BadComposite(std::string_view composite, size_t at, std::string_view why) {
  throw FormatError("bad format text \"" + std::string(composite) + "\" at " + std::to_string(at) + ": " +
                    std::string(why));
}

size_t CodePoints(std::string_view s) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so alignment goes by code
  // points rather than bytes.
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

void SkipSpaces(std::string_view s, size_t& i) {
  while (i < s.size() && s[i] == ' ') ++i;
}

int ReadNumber(std::string_view s, size_t& i, std::string_view what) {
  size_t start = i;
  int n = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    n = n * 10 + (s[i++] - '0');
    // Checking after each digit keeps n far below the int limit before the next multiplication by
    // 10.
    if (n > 1000000) BadComposite(s, start, std::string(what) + " too large");
  }
  if (i == start) BadComposite(s, start, std::string("expected ") + std::string(what));
  return n;
}

// Reads one item starting after its "{" and appends its text; `i` ends past the closing "}".
void AppendItem(std::string_view s, size_t& i, std::initializer_list<FormatArg> args, std::string& out) {
  size_t open = i - 1;
  int index = ReadNumber(s, i, "an argument index");
  SkipSpaces(s, i);
  int width = 0;
  bool left = false;
  if (i < s.size() && s[i] == ',') {
    ++i;
    SkipSpaces(s, i);
    if (i < s.size() && s[i] == '-') {
      left = true;
      ++i;
    }
    width = ReadNumber(s, i, "an alignment");
    SkipSpaces(s, i);
  }
  std::string_view itemFormat;
  if (i < s.size() && s[i] == ':') {
    // The item's format ends at the first '}', so it cannot contain that character, even quoted.
    size_t end = s.find('}', ++i);
    if (end == std::string_view::npos) BadComposite(s, open, "unclosed item");
    itemFormat = s.substr(i, end - i);
    i = end;
  }
  if (i >= s.size() || s[i] != '}') BadComposite(s, open, "unclosed item");
  ++i;
  if (index >= static_cast<int>(args.size())) {
    BadComposite(s, open, "index " + std::to_string(index) + " but " + std::to_string(args.size()) + " arguments");
  }
  std::string text = args.begin()[index].ToText(itemFormat);
  size_t len = CodePoints(text);
  // The test also guards the unsigned subtraction. Text wider than the field is kept whole. For
  // "{0,8:F2}" and 3.14159, "3.14" gets four spaces in front, or behind if the width is -8.
  std::string pad = len < static_cast<size_t>(width) ? std::string(width - len, ' ') : "";
  out += left ? text + pad : pad + text;
}

}  // namespace

std::string FormatList(std::string_view s, std::initializer_list<FormatArg> args) {
  std::string out;
  out.reserve(s.size() + 16);
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i++];
    if (c == '{') {
      // Doubled braces stand for one literal brace, so "{{{0}}}" with 5 gives "{5}": the first '}'
      // closes the item and the other two form the literal.
      if (i < s.size() && s[i] == '{') {
        out.push_back('{');
        ++i;
      } else {
        AppendItem(s, i, args, out);
      }
    } else if (c == '}') {
      if (i >= s.size() || s[i] != '}') BadComposite(s, i - 1, "lone '}'");
      out.push_back('}');
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace engine
