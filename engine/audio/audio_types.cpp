/*
 * Registers the audio components once per process; later calls do nothing. The asset types go in
 * first. Volume and loop are bound to their setters, so a value set through them also reaches
 * playing voices.
 */
#include "engine/audio/audio_types.h"

#include <mutex>

#include "engine/assets/asset_types.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/reflect.h"

namespace engine {

void RegisterAudioTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterAssetTypes();
    Reflect<AudioSource>("engine.AudioSource")
        .Base<Behaviour>()
        .Property("volume", &AudioSource::volume, &AudioSource::set_volume)
        .Property("loop", &AudioSource::loop, &AudioSource::set_loop);
    Reflect<AudioListener>("engine.AudioListener").Base<Behaviour>();
  });
}

}  // namespace engine
