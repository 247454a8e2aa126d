// Bindings of engine/audio. Sources are scene components (GameObject:AddComponent("AudioSource")).
#include "engine/assets/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_types.h"
#include "engine/lua/bind/engine_lua.h"
#include "engine/lua/lua_class.h"

namespace engine {
namespace {

// Returns a shared_ptr by value, so the caller holds its own share of the clip even if the source
// is given another one.
std::shared_ptr<AudioClip> Clip(const AudioSource& s) { return s.clip(); }
// Without a scale the native default applies; OneShotScaled passes the script's value.
void OneShot(AudioSource& s, std::shared_ptr<AudioClip> clip) { s.PlayOneShot(std::move(clip)); }
void OneShotScaled(AudioSource& s, std::shared_ptr<AudioClip> clip, float scale) {
  s.PlayOneShot(std::move(clip), scale);
}
// Needs no source object, hence bound as a static: two arguments use the native default volume,
// three set it.
void AtPoint(std::shared_ptr<AudioClip> clip, Vector3 p) { AudioSource::PlayClipAtPoint(std::move(clip), p); }
void AtPointVolume(std::shared_ptr<AudioClip> clip, Vector3 p, float v) {
  AudioSource::PlayClipAtPoint(std::move(clip), p, v);
}

}  // namespace

// RegisterAudioTypes takes no Lua state, so its effect is not tied to `lua`, and it runs again on
// each call of this function.
void RegisterAudioBindings(LuaState& lua) {
  RegisterAudioTypes();
  LuaClass<AudioSource>(lua, "AudioSource")
      .Base<Behaviour>()
      .Static<&AtPoint, &AtPointVolume>("PlayClipAtPoint")
      .Property<&Clip, &AudioSource::set_clip>("clip")
      .Property<&AudioSource::volume, &AudioSource::set_volume>("volume")
      .Property<&AudioSource::loop, &AudioSource::set_loop>("loop")
      .Property<&AudioSource::isPlaying>("isPlaying")
      .Property<&AudioSource::time>("time")
      .Method<&AudioSource::Play>("Play")
      .Method<&AudioSource::Stop>("Stop")
      .Method<&OneShot, &OneShotScaled>("PlayOneShot");
  // Volume and pause belong to the class, not to one listener, unlike the volume of an
  // AudioSource, which is set on each source.
  LuaClass<AudioListener>(lua, "AudioListener")
      .Base<Behaviour>()
      .StaticProperty<&AudioListener::volume, &AudioListener::set_volume>("volume")
      .StaticProperty<&AudioListener::pause, &AudioListener::set_pause>("pause");
}

}  // namespace engine
