// UTF-16 for the text widgets, which count characters in UTF-16 code units. The conversion is
// engine/core/utf8.h: malformed UTF-8 bytes become U+FFFD each, so a bad byte never shifts later
// character indices.
#pragma once
#include <string>
#include <string_view>

#include "engine/core/utf8.h"

namespace engine::utf16 {

inline std::u16string FromUtf8(std::string_view s) { return utf8::ToUtf16(s); }
inline std::string ToUtf8(std::u16string_view s) { return utf8::FromUtf16(s); }

inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Code point starting at s[i]; a lone surrogate is returned as it is.
char32_t CodePointAt(std::u16string_view s, size_t i);

}  // namespace engine::utf16
