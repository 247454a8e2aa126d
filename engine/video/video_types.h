// Registers the video player's type (engine.VideoPlayer: url, playOnAwake, volume; Play, Stop) so
// templates can place one. Idempotent.
#pragma once

namespace engine {

void RegisterVideoTypes();

}  // namespace engine
