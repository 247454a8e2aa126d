/*
 * Decodes one code point from UTF-16, joining a surrogate pair only when both halves are present.
 */
#include "engine/ui/utf16.h"

namespace engine::utf16 {

char32_t CodePointAt(std::u16string_view s, size_t i) {
  char16_t c = s[i];
  if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
  }
  return c;
}

}  // namespace engine::utf16
