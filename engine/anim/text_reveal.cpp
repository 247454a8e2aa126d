/*
 * Classifies every UTF-16 unit once at construction, then rebuilds the shown string from those
 * kinds at each step. Apply turns progress into a character count, TextAt makes the string for it,
 * and shown_ remembers what was last written to the widget.
 */
#include "engine/anim/text_reveal.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/tween_runner.h"
#include "engine/core/utf8.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"

namespace engine {
namespace {
enum : uint8_t { kHead = 0, kTrail = 1, kTag = 2 };
bool IsTrailSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

TextReveal::TextReveal(Text& target, std::string text, float duration, bool richText, ScrambleMode mode)
    : Tween(&target, duration), target_(&target), text_(utf8::ToUtf16(text)), mode_(mode) {
  static uint32_t seed = 1;
  // A new seed per reveal keeps two scrambles from showing the same digits.
  rng_.seed(seed++);
  std::vector<RichChar> styles;
  // Only isTag is read from the result, so the size, style and color passed here never reach the
  // widget.
  if (richText) styles = ParseRichText(text_, 14, FontStyle::Normal, Color::white());
  kind_.resize(text_.size());
  for (size_t i = 0; i < text_.size(); ++i) {
    if (richText && styles[i].isTag)
      kind_[i] = kTag;
    else if (i > 0 && IsTrailSurrogate(text_[i]) && kind_[i - 1] == kHead)
      kind_[i] = kTrail;
    else
      kind_[i] = kHead, ++visible_;
  }
}

std::string TextReveal::TextAt(int revealed) {
  std::u16string out;
  out.reserve(text_.size());
  int seen = 0;
  bool shownHead = false;  // whether the last visible head was revealed (its trail follows it)
  for (size_t i = 0; i < text_.size(); ++i) {
    if (kind_[i] == kTag) {
      out += text_[i];
    } else if (kind_[i] == kTrail) {
      // A hidden pair adds nothing here, so when scrambled it takes one digit, not two.
      if (shownHead) out += text_[i];
    } else {
      shownHead = seen++ < revealed;
      if (shownHead)
        out += text_[i];
      else if (mode_ == ScrambleMode::Digits)
        out += static_cast<char16_t>(u'0' + rng_() % 10);
    }
  }
  return utf8::FromUtf16(out);
}

void TextReveal::Apply(float k) {
  // Overshoot is clamped, and rounding can show the last character before the end: with 10
  // characters, 0.96 already gives 10.
  int n = static_cast<int>(std::lround(std::clamp(k, 0.0f, 1.0f) * static_cast<float>(visible_)));
  std::string s = TextAt(n);
  if (s == shown_) return;
  shown_ = std::move(s);
  target_->set_text(shown_);
}

std::shared_ptr<TextReveal> TweenText(Text& target, std::string text, float duration, bool richText,
                                      ScrambleMode mode) {
  auto t = std::make_shared<TextReveal>(target, std::move(text), duration, richText, mode);
  TweenRunner::Add(t);
  return t;
}

}  // namespace engine
