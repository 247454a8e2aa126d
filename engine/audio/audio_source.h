// AudioSource: a channel that plays its clip (Play, Stop, loop, volume) and one-shot clips over it.
//
// The source's clip is its main voice: isPlaying and time are about that voice only. PlayOneShot adds
// a voice at volume * volumeScale that the clip or a new Play does not cut; Stop, disabling or
// destroying the source ends every voice of it. Volume changes reach the voices already playing.
// Playing a clip whose data is unloaded decodes it at once (deterministic under the virtual clock); a
// failed clip plays nothing. An inactive or disabled source does not play. Main thread only.
#pragma once
#include <memory>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/core/behaviour.h"
#include "engine/math/vector.h"

namespace engine {

class AudioClip;

class AudioSource : public Behaviour {
 public:
  ~AudioSource() override;

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  // A new clip stops the one playing.
  void set_clip(std::shared_ptr<AudioClip> clip);
  float volume() const { return volume_; }
  void set_volume(float v);  // clamped to 0..1
  bool loop() const { return loop_; }
  void set_loop(bool loop);

  // Plays the clip from its start (again, when it plays already).
  void Play();
  void Stop();
  bool isPlaying() const;
  // Seconds into the clip being played; 0 when it does not play.
  float time() const;
  void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1);

  // A clip once, on a new object "One shot audio" at `position` that destroys itself when the clip ends.
  static void PlayClipAtPoint(std::shared_ptr<AudioClip> clip, Vector3 position, float volume = 1);

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  struct OneShot {
    AudioMixer::VoiceId id;
    float scale;
  };
  bool PrepareClip(AudioClip& clip) const;
  void Prune();

  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1;
  bool loop_ = false;
  AudioMixer::VoiceId main_ = 0;
  std::vector<OneShot> oneShots_;
  bool destroyWhenDone_ = false;
};

}  // namespace engine
