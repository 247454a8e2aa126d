/*
 * Binds the sound manager to the script class "SoundManager". Most methods bind straight to the
 * member function; the small functions here cover the rest, giving scripts optional trailing
 * arguments and turning fields into property getters. RegisterSoundManagerLua ties them all to one
 * LuaState, and no state is kept on this side.
 */
#include <optional>

#include "assets/lua_map.h"
#include "engine/assets/audio_clip.h"
#include "engine/lua/lua_class.h"
#include "services/services_lua.h"
#include "services/sound_manager.h"

namespace {

using SM = SoundManager;
using Str = const std::string&;

// The empty callback lets a script load a clip just to have it cached for a later play.
void Load2(SM& m, Str name, Str bundle) { m.LoadAudioClip(name, bundle, {}); }
void Load3(SM& m, Str name, Str bundle, engine::LuaFunction f) {
  m.LoadAudioClip(name, bundle, engine::LuaCallback<std::shared_ptr<engine::AudioClip>>(std::move(f)));
}
// `abName` nil or left out: the bundle of the prefix rule.
void OneChannel1(SM& m, Str name) { m.PlayOneChannel(name, ""); }
void OneChannel2(SM& m, Str name, std::optional<std::string> abName) { m.PlayOneChannel(name, abName.value_or("")); }

// Registered below with a getter alone, so scripts can reach a channel's source but get no setter
// to swap it.
engine::AudioSource* Music(const SM& m) { return m.audio.get(); }
engine::AudioSource* Speech(const SM& m) { return m.speackAudio.get(); }
engine::AudioSource* Exclusive(const SM& m) { return m.one_channel.get(); }
std::string CurName(const SM& m) { return m.curName; }
bool CurStat(const SM& m) { return m.curStat; }
std::string PreName(const SM& m) { return m.preName; }
std::string KeyEffectVolume() { return SM::keyEffectVolume; }
// The key is static, so a new one applies to every SoundManager; a volume stored under the old key
// is not carried over here.
void SetKeyEffectVolume(std::string key) { SM::keyEffectVolume = std::move(key); }

}  // namespace

void RegisterSoundManagerLua(engine::LuaState& lua) {
  engine::LuaClass<SM>(lua, "SoundManager")
      .Base<Manager>()
      .StaticProperty<&KeyEffectVolume, &SetKeyEffectVolume>("keyEffectVolume")
      .Property<&Music>("audio")
      .Property<&Speech>("speackAudio")
      .Property<&Exclusive>("one_channel")
      .Property<&CurName>("curName")
      .Property<&CurStat>("curStat")
      .Property<&PreName>("preName")
      .Method<&Load2, &Load3>("LoadAudioClip")
      .Method<&SM::CanPlayBackSound>("CanPlayBackSound")
      .Method<&SM::CanPlaySoundEffect>("CanPlaySoundEffect")
      .Method<&SM::PlayBacksound>("PlayBacksound")
      .Method<&SM::PlayPreBacksound>("PlayPreBacksound")
      .Method<&SM::RefreshBgm>("RefreshBgm")
      .Method<&SM::Play>("Play")
      .Method<&SM::PlaySkillsound>("PlaySkillsound")
      .Method<&SM::PlaySpeak>("PlaySpeak")
      .Method<&SM::PlayIndepend>("PlayIndepend")
      .Method<&OneChannel1, &OneChannel2>("PlayOneChannel")
      .Method<&SM::StopOneChannel>("StopOneChannel");
}
