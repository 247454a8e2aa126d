/*
 * Describes VideoPlayer to the reflection system once per process, after the audio types;
 * call_once lets callers on any thread ask again without a second registration.
 */
#include "engine/video/video_types.h"

#include <mutex>

#include "engine/audio/audio_types.h"
#include "engine/core/reflect.h"
#include "engine/video/video_player.h"

namespace engine {

void RegisterVideoTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterAudioTypes();
    Reflect<VideoPlayer>("engine.VideoPlayer")
        .Base<Behaviour>()
        .Field("url", &VideoPlayer::url)
        .Field("playOnAwake", &VideoPlayer::playOnAwake)
        .Field("volume", &VideoPlayer::volume)
        .Method("Play", &VideoPlayer::Play)
        .Method("Stop", &VideoPlayer::Stop);
  });
}

}  // namespace engine
