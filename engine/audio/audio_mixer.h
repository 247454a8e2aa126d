// AudioMixer: sums the playing voices into 48 kHz stereo float and hands each block to the sink.
//
// It advances with the Player's unscaled time, at the frame-end stage: after frame N the output holds
// round(unscaledTime * 48000) frames, so the virtual clock gives the same samples on every run. A voice
// started during a frame sounds from the start of that frame's block.
// Voices: at most kMaxVoices. When full, a new voice takes the place of the oldest one-shot; when every
// voice loops, the new one is refused. The sum is clamped to [-1, 1] (hard clipping, no limiter), after
// AudioListener::volume; AudioListener::pause gives silence and holds every voice where it is.
// A voice whose clip is still loading waits, silent, and starts when the data is there; a failed clip
// ends it, and so does unloading the clip's data. One mixer per process; Install hooks it into a Player (again for a
// new Player, which also drops the old voices). Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_sink.h"

namespace engine {

class AudioClip;
class Player;

// A voice's samples made while it plays (a video's sound track). The mixer pulls from the main thread.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  // Writes up to `frames` frames (kMixChannels interleaved) into `out`; returns how many. Fewer than asked
  // is an underrun (the rest stays silent) unless finished().
  virtual int Read(float* out, int frames) = 0;
  // True once every sample was read: the voice ends.
  virtual bool finished() const = 0;
};

class AudioMixer {
 public:
  using VoiceId = uint64_t;  // 0: no voice
  static constexpr int kMaxVoices = 32;

  static AudioMixer& Get();
  static void Install(Player& player);
  // Installs on Player::Current() when there is one.
  static void EnsureInstalled();

  // None: the null sink.
  void SetSink(std::unique_ptr<AudioSink> sink);
  AudioSink& sink() { return *sink_; }
  // Closes the sink (a file is completed) and falls back to the null sink.
  bool CloseSink(std::string& error);

  // 0 when the clip is none or failed, or no voice is free.
  VoiceId Start(std::shared_ptr<AudioClip> clip, float gain, bool loop);
  // A voice fed by `stream`, which never loops and counts as a one-shot when voices run out; 0 when none.
  VoiceId StartStream(std::shared_ptr<AudioStream> stream, float gain);
  void Stop(VoiceId id);
  bool IsActive(VoiceId id) const;
  // Seconds into the clip; 0 for a voice that is gone.
  double Position(VoiceId id) const;
  void SetGain(VoiceId id, float gain);
  void SetLoop(VoiceId id, bool loop);
  int voiceCount() const { return static_cast<int>(voices_.size()); }
  long long framesMixed() const { return produced_; }

  // Mixes `frames` frames into the sink (the frame hook calls it; benchmarks call it directly).
  void Mix(int frames);
  // Drops every voice and restarts the output count at `startTime` seconds.
  void Reset(double startTime = 0);

 private:
  struct Voice {
    VoiceId id;
    std::shared_ptr<AudioClip> clip;  // none for a stream voice
    std::shared_ptr<AudioStream> stream;
    std::shared_ptr<const std::vector<float>> pcm;  // none while the clip loads
    size_t pos = 0;                                 // frame in pcm
    float gain;
    bool loop;
  };
  AudioMixer();
  void FrameEnd();
  bool Resolve(Voice& v);
  bool MixVoice(Voice& v, float* out, int frames);
  bool MixStream(Voice& v, float* out, int frames);
  void MakeRoom();
  Voice* Find(VoiceId id);
  const Voice* Find(VoiceId id) const;

  std::unique_ptr<AudioSink> sink_;
  std::vector<Voice> voices_;  // in start order
  std::vector<float> block_;
  std::vector<float> streamBlock_;
  VoiceId nextId_ = 1;
  long long produced_ = 0;
};

}  // namespace engine
