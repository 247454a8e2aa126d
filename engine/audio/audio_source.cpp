/*
 * Plays clips by holding mixer voice ids: one for the main clip, where 0 means none, and a list
 * for the one-shots. Play and PlayOneShot both load the clip if needed, make sure the mixer is
 * installed, then start a voice. The samples and positions stay in the mixer, so state queries go
 * there.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/assets/audio_clip.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace engine {

AudioSource::~AudioSource() { Stop(); }

void AudioSource::set_clip(std::shared_ptr<AudioClip> clip) {
  if (clip == clip_) return;
  AudioMixer::Get().Stop(main_);
  main_ = 0;
  clip_ = std::move(clip);
}

void AudioSource::set_volume(float v) {
  volume_ = std::clamp(v, 0.0f, 1.0f);
  AudioMixer& mixer = AudioMixer::Get();
  mixer.SetGain(main_, volume_);
  // Each one-shot keeps its own scale: a source volume of 0.5 and a scale of 0.8 give a gain of
  // 0.4.
  for (const OneShot& s : oneShots_) mixer.SetGain(s.id, volume_ * s.scale);
}

void AudioSource::set_loop(bool loop) {
  loop_ = loop;
  AudioMixer::Get().SetLoop(main_, loop);
}

bool AudioSource::PrepareClip(AudioClip& clip) const {
  if (!isActiveAndEnabled()) return false;
  if (clip.loadState() == AudioDataLoadState::Unloaded) clip.LoadAudioDataNow();
  return clip.loadState() != AudioDataLoadState::Failed;
}

void AudioSource::Play() {
  AudioMixer& mixer = AudioMixer::Get();
  mixer.Stop(main_);
  main_ = 0;
  if (!clip_ || !PrepareClip(*clip_)) return;
  // Must come before Start, since an install that takes effect resets the mixer and would drop the
  // new voice.
  AudioMixer::EnsureInstalled();
  main_ = mixer.Start(clip_, volume_, loop_);
}

void AudioSource::Stop() {
  AudioMixer& mixer = AudioMixer::Get();
  mixer.Stop(main_);
  main_ = 0;
  for (const OneShot& s : oneShots_) mixer.Stop(s.id);
  oneShots_.clear();
}

bool AudioSource::isPlaying() const { return AudioMixer::Get().IsActive(main_); }

float AudioSource::time() const { return static_cast<float>(AudioMixer::Get().Position(main_)); }

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
  if (!clip || !PrepareClip(*clip)) return;
  // Forgets ended one-shots first, so the list does not grow with every shot played.
  Prune();
  AudioMixer::EnsureInstalled();
  if (AudioMixer::VoiceId id = AudioMixer::Get().Start(std::move(clip), volume_ * volumeScale, false))
    oneShots_.push_back({id, volumeScale});
}

void AudioSource::Prune() {
  std::erase_if(oneShots_, [](const OneShot& s) { return !AudioMixer::Get().IsActive(s.id); });
}

void AudioSource::PlayClipAtPoint(std::shared_ptr<AudioClip> clip, Vector3 position, float volume) {
  if (!clip) return;
  GameObject* go = GameObject::Create("One shot audio");
  go->transform()->set_position(position);
  auto* source = go->AddComponent<AudioSource>();
  source->set_clip(std::move(clip));
  source->set_volume(volume);
  source->destroyWhenDone_ = true;
  source->Play();
  // When no voice started, as with a failed clip or 32 looping voices, the object goes at once
  // instead of waiting for Update.
  if (!source->isPlaying()) DestroyImmediate(go);
}

void AudioSource::Update() {
  if (destroyWhenDone_ && !isPlaying()) Destroy(gameObject());
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
