/*
 * Runs the typing as a small state machine: StartEffect arms it, Update advances it, and both the
 * end of the text and Stop leave through OnFinish.
 */
#include "richtext/typewriter_effect.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/ui/utf16.h"
#include "shell/script/lua_manager.h"

void TypewriterEffect::Awake() { myText = GetComponent<engine::Text>(); }

void TypewriterEffect::StartEffect() {
  timer = 0;
  currentPos = 0;
  if (myText) words = myText->text();
  Show("");
  isActive = true;
}

void TypewriterEffect::Stop() { OnFinish(); }

void TypewriterEffect::Update() {
  if (!isActive) return;
  timer += engine::Time::deltaTime();
  if (timer < charsPerSecond) return;
  // Drops the excess time: at 0.2 with frames of 0.15, a unit shows every 0.30.
  timer = 0;
  ++currentPos;
  const std::u16string all = engine::utf16::FromUtf8(words);
  // With empty words, n is 0 and the first step already finishes.
  size_t n = std::min<size_t>(currentPos, all.size());
  // Half a surrogate pair would show as a broken glyph: the pair appears whole one step later.
  if (n > 0 && n < all.size() && engine::utf16::IsHighSurrogate(all[n - 1])) --n;
  Show(engine::utf16::ToUtf8(std::u16string_view(all).substr(0, n)));
  if (currentPos >= static_cast<int>(all.size())) OnFinish();
}

void TypewriterEffect::OnFinish() {
  // State is reset before the script call, so a restart from WriterEnd is not undone.
  isActive = false;
  timer = 0;
  currentPos = 0;
  Show(words);
  CallScriptMethod("CsCall", "WriterEnd");
}

void TypewriterEffect::Show(const std::string& t) {
  if (myText) myText->set_text(t);
}
