// AudioClip: encoded sound (WAV, OGG, FLAC...) with its facts read from the header, and samples decoded
// on demand.
//
// Made from encoded bytes, a clip knows its length, channels and frequency at once. The samples come
// with LoadAudioData: decoding runs on the background loader and the state turns Loaded (or Failed) on
// the main thread, at the MainThread::RunPending after the decode finished. A clip taken from a bundle
// arrives with its data already loaded (decoded at LoadAsset), so it plays at once. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"

namespace engine {

enum class AudioDataLoadState { Unloaded, Loading, Loaded, Failed };

class AudioClip : public Asset {
 public:
  static constexpr const char* kTypeName = "AudioClip";

  // Reads the header of `encoded`; none (with `error` set when given) when it is no sound file.
  static std::shared_ptr<AudioClip> FromEncoded(std::string name, Bytes encoded, std::string* error = nullptr);
  // A clip of silence to be filled with SetData (generated sounds). Loaded from the start.
  static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency);

  const char* typeName() const override { return kTypeName; }
  float length() const { return frequency_ > 0 ? static_cast<float>(samples_) / frequency_ : 0.0f; }
  int samples() const { return static_cast<int>(samples_); }  // frames per channel
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  AudioDataLoadState loadState() const { return state_->load_state; }
  const Bytes& encodedData() const { return *encoded_; }

  // Starts decoding; false when the clip is already loading or loaded (nothing new starts).
  bool LoadAudioData();
  // Decodes at once on the calling thread (tools, tests of the decoder itself).
  bool LoadAudioDataNow();
  // Drops the decoded samples (back to Unloaded); a decode in flight is discarded.
  void UnloadAudioData();
  // Interleaved samples in [-1, 1], empty unless Loaded.
  const std::vector<float>& data() const { return state_->samples; }
  // The samples in the mixer's format (audio_resample.h), resampled once per load; none unless Loaded.
  std::shared_ptr<const std::vector<float>> mixData() const;
  // Overwrites samples from `offsetSamples` (frames); false unless Loaded or when out of range.
  bool SetData(const std::vector<float>& interleaved, int offsetSamples);

 private:
  struct State {
    AudioDataLoadState load_state = AudioDataLoadState::Unloaded;
    std::vector<float> samples;
    std::shared_ptr<const std::vector<float>> mix;  // none until first asked for or decoded with the samples
    int generation = 0;                             // bumps on unload, so a late decode result is dropped
  };
  AudioClip(std::string name, std::shared_ptr<const Bytes> encoded, long long samples, int channels, int frequency);

  std::shared_ptr<const Bytes> encoded_;
  long long samples_;
  int channels_, frequency_;
  std::shared_ptr<State> state_;
};

}  // namespace engine
