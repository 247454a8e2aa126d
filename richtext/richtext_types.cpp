/*
 * Describes the rich-text components to the reflection registry, under the names by which they are
 * later found. Every entry names its engine base class, and TypewriterEffect and ChatCell add
 * members of their own.
 */
#include "richtext/richtext_types.h"

#include <mutex>

#include "engine/core/reflect.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_types.h"
#include "richtext/chat_cell.h"
#include "richtext/chat_link_text.h"
#include "richtext/hyperlink_text.h"
#include "richtext/pic_mix_text.h"
#include "richtext/typewriter_effect.h"

void RegisterRichTextTypes() {
  static std::once_flag once;
  // Later calls return without registering twice; if the lambda throws, the flag stays unset and
  // the next call tries again.
  std::call_once(once, [] {
    // Goes first because the entries below name engine types as their bases.
    engine::RegisterUiTypes();
    using T = TypewriterEffect;
    // Only the interval is a registered field; the running state (words, timer, currentPos) is
    // not.
    engine::Reflect<T>("TypewriterEffect")
        .Base<engine::Behaviour>()
        .Field("charsPerSecond", &T::charsPerSecond)
        .Method("StartEffect", &T::StartEffect)
        .Method("Stop", &T::Stop);
    engine::Reflect<PicMixText>("PicMixText").Base<engine::Text>();
    engine::Reflect<ChatLinkText>("ChatLinkText").Base<engine::Text>();
    engine::Reflect<HyperlinkText>("HyperlinkText").Base<engine::Text>();
    engine::Reflect<HyperlinkTextClick>("HyperlinkTextClick").Base<engine::Behaviour>();
    engine::Reflect<ChatHrefClick>("ChatHrefClick").Base<engine::Behaviour>();
    // Only fields are registered here; the cell's methods are bound for scripts in
    // richtext_lua.cpp.
    engine::Reflect<ChatCell>("ChatCell")
        .Base<engine::RowView>()
        .Field("headOffset", &ChatCell::headOffset)
        .Field("nameOffset", &ChatCell::nameOffset)
        .Field("msgOffset", &ChatCell::msgOffset)
        .Field("talkOffset", &ChatCell::talkOffset)
        .Field("headIcon", &ChatCell::headIcon)
        .Field("nameRect", &ChatCell::nameRect)
        .Field("bgText", &ChatCell::bgText)
        .Field("chatText", &ChatCell::chatText)
        .Field("chatBG", &ChatCell::chatBG)
        .Field("sysText", &ChatCell::sysText)
        .Field("clanText", &ChatCell::clanText)
        .Field("medalRect", &ChatCell::medalRect);
  });
}
