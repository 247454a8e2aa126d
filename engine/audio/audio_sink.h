// AudioSink: where the mixer's output goes, one block per frame (48 kHz stereo float, interleaved).
//
// Sinks: NullSink (headless default: the samples are dropped), MemorySink (kept in memory: tests and
// benchmarks read it), WavFileSink (wav_file_sink.h). A device sink is one more class behind this
// interface. Main thread only: the mixer writes from the frame loop.
#pragma once
#include <string>
#include <vector>

namespace engine {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // `frames` frames of kMixChannels samples each.
  virtual void Write(const float* interleaved, int frames) = 0;
  // Ends the output (a file is completed); false with `error` when that failed. Writes after it are dropped.
  virtual bool Close(std::string& /*error*/) { return true; }
};

class NullSink : public AudioSink {
 public:
  void Write(const float*, int) override {}
};

class MemorySink : public AudioSink {
 public:
  void Write(const float* interleaved, int frames) override;
  const std::vector<float>& samples() const { return samples_; }
  long long frames() const { return static_cast<long long>(samples_.size() / 2); }
  void Clear() { samples_.clear(); }

 private:
  std::vector<float> samples_;
};

}  // namespace engine
