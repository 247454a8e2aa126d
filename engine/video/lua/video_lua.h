// Script bindings of the video player: VideoPlayer (url, playOnAwake, volume, Play, Stop, isPlaying,
// time, frame, texture, lastError). Register after the core bindings.
#pragma once

namespace engine {

class LuaState;

void RegisterVideoBindings(LuaState& lua);

}  // namespace engine
