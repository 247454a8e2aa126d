/*
 * Converts between UTF-8 and UTF-16, putting kReplacement in place of malformed input instead of
 * failing. Decode reads one code point and moves the index on, and both ToUtf16 and Utf16Length
 * loop over it, so their lengths agree.
 */
#include "engine/core/utf8.h"

namespace engine::utf8 {

namespace {

// Length of the sequence starting with lead byte `b`, or 0 when `b` cannot start one.
int SequenceLength(unsigned char b) {
  if (b < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would exceed 0x10FFFF.
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // For 0x1F600 the remainder 0xF600 splits into 0x3D and 0x200, giving the pair 0xD83D, 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

// Needs i < s.size(). Advances by at least one byte, so callers' loops end.
char32_t Decode(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  const int n = SequenceLength(b);
  if (n == 0 || i + n > s.size()) {
    ++i;
    return kReplacement;
  }
  // Strips the length bits from the lead: for n = 3 the mask is 0x0F.
  char32_t cp = n == 1 ? b : (b & (0xFF >> (n + 1)));
  for (int k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      // Skips just the lead byte, so a valid character right after a broken sequence survives: E2
      // 82 41 gives two replacements, then 'A'.
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  // Two-byte forms cannot be overlong: their lead bytes already exclude it.
  const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
  // For example, E0 80 80 is overlong, ED A0 80 is a surrogate and F4 90 80 80 is out of range.
  if (overlong || cp > 0x10FFFF || IsSurrogate(cp)) {
    ++i;
    return kReplacement;
  }
  i += n;
  return cp;
}

std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  // Enough for any input, as no sequence yields more units than it has bytes.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) AppendUtf16(out, Decode(s, i));
  return out;
}

size_t Utf16Length(std::string_view s) {
  size_t units = 0;
  for (size_t i = 0; i < s.size();) units += Decode(s, i) >= 0x10000 ? 2 : 1;
  return units;
}

std::string FromUtf16(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // Joins a high surrogate only with a low one directly after it; a lone half becomes
    // kReplacement below.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, IsSurrogate(cp) ? kReplacement : cp);
  }
  return out;
}

}  // namespace engine::utf8
