// Script bindings of the effect components: QvRenderQueueUI with its four fields, and QiePing's two
// transition calls as statics on the singleton (QiePing.playAnim1(fn), QiePing.playAnim2(fn)). Needs
// the engine bindings first. Main thread.
#pragma once

namespace engine {
class LuaState;
}

void RegisterEffectsFrameworkLua(engine::LuaState& lua);
