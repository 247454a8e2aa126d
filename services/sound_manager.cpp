/*
 * Plays music, effects and speech by clip name. Clips come from the sounds cache or, on a miss,
 * from the asset loader, whose callback passes them on to the looping music source, a one-off
 * sound at the origin, the speech channel or the exclusive channel. On/off switches and volumes
 * live in PlayerPrefs and are read when a sound is requested. Awake has to run first, since it
 * sets up the sources and the default settings.
 */
#include "services/sound_manager.h"

#include "assets/qv_asset_cache_mgr.h"
#include "engine/assets/audio_clip.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/io/prefs.h"

using engine::AudioClip;
using engine::AudioDataLoadState;
using engine::PlayerPrefs;

namespace {

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// The manager's host survives scene changes; its channels must too, or speech and the exclusive
// channel would fall silent for good after the first LoadScene.
engine::AudioSource* NewChannel(const char* objectName) {
  engine::GameObject* go = engine::GameObject::Create(objectName);
  engine::DontDestroyOnLoad(go);
  return go->AddComponent<engine::AudioSource>();
}

}  // namespace

void SoundManager::Awake() {
  // This one key stands for all four settings: once it exists nothing is written, so the player's
  // saved choices survive later starts.
  if (!PlayerPrefs::HasKey(keyBackSound)) {
    PlayerPrefs::SetInt(keyBackSound, 1);
    PlayerPrefs::SetInt(keyEffectSound, 1);
    PlayerPrefs::SetFloat(keyBackVolume, 0.4f);
    PlayerPrefs::SetFloat(keyEffectVolume, 0.4f);
  }
  audio = gameObject()->GetComponent<engine::AudioSource>();
  if (!audio) audio = gameObject()->AddComponent<engine::AudioSource>();
  if (!speackAudio) speackAudio = NewChannel("speak");
  if (!one_channel) {
    one_channel = NewChannel("OneChannel");
    one_channel->set_loop(false);
  }
}

void SoundManager::Add(const std::string& key, std::shared_ptr<AudioClip> value) {
  // The first clip stored under a key stays. A null clip is not stored, so a failed load is tried
  // again at the next request.
  if (value && !sounds.contains(key)) sounds.emplace(key, std::move(value));
}

std::shared_ptr<AudioClip> SoundManager::Get(const std::string& key) const {
  auto it = sounds.find(key);
  return it == sounds.end() ? nullptr : it->second;
}

// The prefix match is case-sensitive: "PY_a" gives audio_py, while "py_a" falls through to
// effectAbname.
std::string SoundManager::BundleOf(const std::string& name) const {
  if (StartsWith(name, "dizi_")) return "audio_dizi";
  if (StartsWith(name, "PY_")) return "audio_py";
  if (StartsWith(name, "sound_")) return "audio_sound";
  return effectAbname;
}

// A cached clip reaches the callback before this method returns, and a loaded one may be null, so
// callbacks must cope with both. The cache key is the name without the bundle, so clip names must
// be unique across bundles.
void SoundManager::LoadAudioClip(const std::string& name, const std::string& bundle, ClipCallback callback) {
  if (auto clip = Get(name)) {
    if (callback) callback(clip);
    return;
  }
  QvILoadAsset* loader = QvAssetCacheMgr::AssetMgr();
  if (!loader) return;  // nothing installed to load with: as a bundle that never opens
  engine::Ref<SoundManager> self(this);
  loader->LoadAudio(bundle, name, [self, name, callback](const std::shared_ptr<AudioClip>& clip) {
    // The manager may be gone by the time the load ends; then the clip is not cached, but the
    // callback still gets it.
    if (self) self->Add(name, clip);
    if (callback) callback(clip);
  });
}

bool SoundManager::CanPlayBackSound() const { return PlayerPrefs::GetInt(keyBackSound, 1) == 1; }
bool SoundManager::CanPlaySoundEffect() const { return PlayerPrefs::GetInt(keyEffectSound, 1) == 1; }

void SoundManager::StartMusic(const std::shared_ptr<AudioClip>& clip) {
  if (!audio || !clip) return;
  audio->set_loop(true);
  audio->set_clip(clip);
  audio->Play();
}

void SoundManager::PlayBacksound(const std::string& name, bool canPlay) {
  // Asking again for the current track in the same state changes nothing, so the track does not
  // restart and preName is kept.
  if (name == curName && canPlay == curStat) return;
  preName = curName;
  curName = name;
  curStat = canPlay;
  // Stop requests count too: if request 1 is loading a track and request 2 stops the music, the
  // clip returns with 1 against 2 and is cached but not started.
  const int request = ++musicRequest_;
  if (!canPlay) {
    if (audio) audio->Stop();
    return;
  }
  if (!CanPlayBackSound()) return;
  if (audio) audio->set_volume(PlayerPrefs::GetFloat(keyBackVolume));
  if (auto clip = Get(name)) return StartMusic(clip);
  engine::Ref<SoundManager> self(this);
  // Each music track has a bundle of its own, named by the prefix followed by the track name.
  LoadAudioClip(name, bgmAbname + name, [self, request](const std::shared_ptr<AudioClip>& clip) {
    // A clip that comes back after a newer request belongs to a choice already undone.
    if (self && self->musicRequest_ == request) self->StartMusic(clip);
  });
}

// Calling this twice toggles: after A then B it plays A and preName becomes B, so the next call
// returns to B.
void SoundManager::PlayPreBacksound() { PlayBacksound(preName, true); }

void SoundManager::RefreshBgm() {
  if (!audio) return;
  if (CanPlayBackSound()) {
    audio->set_volume(PlayerPrefs::GetFloat(keyBackVolume));
    // Music that is already playing only takes the new volume and keeps its position.
    if (audio->isPlaying()) return;
    audio->set_loop(true);
    // No track has been set on the source yet, so the default one goes through the normal load
    // path.
    if (!audio->clip()) return PlayBacksound(defaultBgm, true);
    audio->Play();
  } else if (audio->isPlaying()) {
    // Going through PlayBacksound also advances the request number, so a load pending behind the
    // current track cannot start afterwards.
    PlayBacksound("", false);
  }
}

void SoundManager::PlayEffect(const std::string& name, const std::string& bundle) {
  if (!CanPlaySoundEffect()) return;
  // The volume is captured now, so a setting changed while the clip loads does not affect this
  // sound.
  const float volume = PlayerPrefs::GetFloat(keyEffectVolume);
  LoadAudioClip(name, bundle, [volume](const std::shared_ptr<AudioClip>& clip) {
    if (clip) engine::AudioSource::PlayClipAtPoint(clip, engine::Vector3(0, 0, 0), volume);
  });
}

void SoundManager::Play(const std::string& name) { PlayEffect(name, BundleOf(name)); }
void SoundManager::PlaySkillsound(const std::string& name) { PlayEffect(name, skillAbname); }

void SoundManager::StartSpeech(const std::string& name, bool stop) {
  if (!CanPlaySoundEffect()) return;
  const float volume = PlayerPrefs::GetFloat(keyEffectVolume);
  engine::Ref<SoundManager> self(this);
  LoadAudioClip(name, BundleOf(name), [self, volume, stop](const std::shared_ptr<AudioClip>& clip) {
    // The coroutine runs on the manager, so it starts only if the manager still exists and a clip
    // arrived.
    if (self && clip) self->StartCoroutine(self->SpeechTask(clip, volume, stop));
  });
}

void SoundManager::PlaySpeak(const std::string& name) { StartSpeech(name, true); }
void SoundManager::PlayIndepend(const std::string& name) { StartSpeech(name, false); }

// The parameters are taken by value because a coroutine outlives its caller's arguments: the
// frame's own shared_ptr keeps the clip alive across the waits.
engine::Task SoundManager::SpeechTask(std::shared_ptr<AudioClip> clip, float volume, bool stop) {
  while (clip->loadState() == AudioDataLoadState::Loading) co_await engine::NextFrame{};
  // The channel is tested after the wait, since it may have been destroyed in the meantime; a clip
  // that failed to load ends the task silently.
  if (clip->loadState() != AudioDataLoadState::Loaded || !speackAudio) co_return;
  // PlaySpeak passes true and cuts off the current speech; PlayIndepend passes false and leaves it
  // running.
  if (stop) speackAudio->Stop();
  speackAudio->PlayOneShot(clip, volume);
}

void SoundManager::PlayOneChannel(const std::string& name, const std::string& abName) {
  if (!CanPlaySoundEffect()) return;
  // An explicit bundle wins; an empty abName falls back to the prefix rules of BundleOf.
  const std::string bundle = abName.empty() ? BundleOf(name) : abName;
  const float volume = PlayerPrefs::GetFloat(keyEffectVolume);
  engine::Ref<SoundManager> self(this);
  LoadAudioClip(name, bundle, [self, volume](const std::shared_ptr<AudioClip>& clip) {
    if (self && clip) self->StartCoroutine(self->ExclusiveTask(clip, volume));
  });
}

engine::Task SoundManager::ExclusiveTask(std::shared_ptr<AudioClip> clip, float volume) {
  while (clip->loadState() == AudioDataLoadState::Loading) co_await engine::NextFrame{};
  if (clip->loadState() != AudioDataLoadState::Loaded || !one_channel) co_return;
  // The old sound is cut only once the new clip is ready, so it plays on during loading. When
  // requests overlap, the clip that becomes ready last keeps the channel.
  one_channel->Stop();
  one_channel->set_volume(volume);
  one_channel->set_clip(clip);
  one_channel->Play();
}

void SoundManager::StopOneChannel() {
  if (one_channel) one_channel->Stop();
}
