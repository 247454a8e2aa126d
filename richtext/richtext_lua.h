// Script bindings of the rich-text folder: PicMixText, ChatLinkText, HyperlinkText and their click
// events (TypewriterEffect is not script-visible). Needs the engine's UI bindings first. Main thread.
#pragma once

namespace engine {
class LuaState;
}

void RegisterRichTextLua(engine::LuaState& lua);
