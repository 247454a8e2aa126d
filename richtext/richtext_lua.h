// Script bindings of the rich-text folder: PicMixText, ChatLinkText, HyperlinkText, their click
// events and ChatCell (TypewriterEffect is not script-visible). Needs the engine's UI bindings
// first. Main thread.
#pragma once

namespace engine {
class LuaState;
}

void RegisterRichTextLua(engine::LuaState& lua);
