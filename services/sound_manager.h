// SoundManager: the manager registered as "SoundManager": all of the client's sound by sound name.
//
//   audio        the music channel (the source on the manager's own object): one looping track
//   speackAudio  the speech channel (object "speak"): PlaySpeak cuts, PlayIndepend overlaps
//   one_channel  the exclusive channel (object "OneChannel", not looping): one sound at a time
//   effects      free-standing one-shots at the scene origin (Play, PlaySkillsound)
// Clips come through the installed loader (QvAssetCacheMgr::AssetMgr, slot LoadAudio) from the bundle
// of the prefix rule, and are cached by name for the rest of the run (the cache only grows). Music is
// the triple (curName, curStat, preName): each change moves curName into preName. The switches and
// volumes live in the preference store; their keys are fields, the effect volume's a static scripts
// may rename.
// Faults, silent as the system wants: a bundle that cannot be opened or lacks the clip plays nothing and
// caches nothing. A music clip that arrives after a newer music request (a later track or a stop) is
// not started.
// Lifetime: a component on the manager host object; "speak" and "OneChannel" are created once at the
// scene root at Awake and kept across scene loads, as the host is. Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "shell/base/base.h"

namespace engine {
class AudioClip;
}

class SoundManager : public Manager {
 public:
  using ClipCallback = std::function<void(const std::shared_ptr<engine::AudioClip>&)>;

  engine::Ref<engine::AudioSource> audio;
  engine::Ref<engine::AudioSource> speackAudio;
  engine::Ref<engine::AudioSource> one_channel;
  std::unordered_map<std::string, std::shared_ptr<engine::AudioClip>> sounds;
  std::string defaultBgm = "bgm";
  std::string bgmAbname = "audio_bgm_";
  std::string effectAbname = "audio_ui";
  std::string skillAbname = "audio_skill";
  std::string keyBackSound = "quelt_windows_BackSound";
  std::string keyEffectSound = "quelt_windows_EffectSound";
  std::string keyBackVolume = "quelt_windows_BackVolume";
  static inline std::string keyEffectVolume = "quelt_windows_EffectVolume";
  std::string curName;
  bool curStat = false;
  std::string preName;

  // The cached clip `name` at once, or the one loaded from `bundle` on arrival (none when the bundle
  // lacks it). `callback` may be none.
  void LoadAudioClip(const std::string& name, const std::string& bundle, ClipCallback callback);
  bool CanPlayBackSound() const;
  bool CanPlaySoundEffect() const;
  void PlayBacksound(const std::string& name, bool canPlay);
  void PlayPreBacksound();
  void RefreshBgm();
  void Play(const std::string& name);
  void PlaySkillsound(const std::string& name);
  void PlaySpeak(const std::string& name);
  void PlayIndepend(const std::string& name);
  // `abName` empty: the bundle of the prefix rule.
  void PlayOneChannel(const std::string& name, const std::string& abName);
  void StopOneChannel();

  // An existing entry is never replaced; none is never entered.
  void Add(const std::string& key, std::shared_ptr<engine::AudioClip> value);
  std::shared_ptr<engine::AudioClip> Get(const std::string& key) const;

  // The prefix rule: "dizi_", "PY_", "sound_" (case-sensitive), else effectAbname.
  std::string BundleOf(const std::string& name) const;

 protected:
  void Awake() override;

 private:
  void StartMusic(const std::shared_ptr<engine::AudioClip>& clip);
  void PlayEffect(const std::string& name, const std::string& bundle);
  void StartSpeech(const std::string& name, bool stop);
  engine::Task SpeechTask(std::shared_ptr<engine::AudioClip> clip, float volume, bool stop);
  engine::Task ExclusiveTask(std::shared_ptr<engine::AudioClip> clip, float volume);

  int musicRequest_ = 0;  // bumps with every change of the music triple
};
