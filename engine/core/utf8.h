// UTF-8 <-> UTF-16: the one conversion of the engine and the framework. Text is stored as UTF-8; the
// text widgets, the fonts and the scripts' string lengths count UTF-16 code units.
//
// Invariant: each malformed byte decodes to one U+FFFD of its own and decoding resumes at the next byte,
// so a bad byte never shifts the indices of the characters after it. Malformed: a byte that cannot lead
// (0x80-0xC1, 0xF5-0xFF), a sequence cut short or broken by a non-continuation byte, an overlong form, an
// encoded surrogate (U+D800-U+DFFF), a value above U+10FFFF.
// Pure functions; any thread.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// The code point of the sequence at s[i] (i < s.size()); moves i past it, or one byte on when malformed.
char32_t Decode(std::string_view s, size_t& i);
// Code points above U+FFFF become surrogate pairs.
std::u16string ToUtf16(std::string_view s);
// ToUtf16(s).size(), without building the string.
size_t Utf16Length(std::string_view s);
// A lone surrogate becomes U+FFFD.
std::string FromUtf16(std::u16string_view s);

}  // namespace engine::utf8
