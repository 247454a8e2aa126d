// TextReveal: a tween that reveals a text on a text widget character by character (by code point, so a
// Chinese character or an emoji is one step). With ScrambleMode::Digits every character not yet revealed
// shows a random digit; with None it is left out.
//
// Rich text: the widget's own markup rules say what is a tag. Tags are never revealed piecemeal: each one
// stays whole and in place all along, so the unrevealed part keeps the final text's styling and every tag
// opened is closed. Without rich text, tag characters are ordinary characters.
// The text is written only when it changes. Bound to the widget. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/anim/tween.h"

namespace engine {

class Text;

enum class ScrambleMode { None, Digits };

class TextReveal : public Tween {
 public:
  // Use TweenText; this is public for make_shared.
  TextReveal(Text& target, std::string text, float duration, bool richText, ScrambleMode mode);
  // The text shown when `revealed` characters are out (for tests of the reveal rules).
  std::string TextAt(int revealed);
  int characterCount() const { return visible_; }

 protected:
  void Apply(float k) override;

 private:
  Text* target_;
  std::u16string text_;
  std::vector<uint8_t> kind_;  // per code unit: 0 visible head, 1 trailing surrogate, 2 tag
  int visible_ = 0;
  ScrambleMode mode_;
  std::minstd_rand rng_;
  std::string shown_;
};

// Reveals `text` on `target` over `duration` seconds; starts it on the TweenRunner.
std::shared_ptr<TextReveal> TweenText(Text& target, std::string text, float duration, bool richText = true,
                                      ScrambleMode mode = ScrambleMode::None);

}  // namespace engine
