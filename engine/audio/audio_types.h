// Registers the audio classes with the type registry (engine/core/reflect.h), so templates can hold
// them. Idempotent; the mixer's installation calls it.
#pragma once

namespace engine {

void RegisterAudioTypes();

}  // namespace engine
