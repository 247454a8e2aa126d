// AudioSink: where the mixer's output goes, one block per frame (48 kHz stereo float, interleaved).
//
// Sinks: NullSink (headless default: the samples are dropped), MemorySink (kept in memory: tests and
// benchmarks read it), WavFileSink (wav_file_sink.h), TeeSink (one output to two sinks: the device and
// a file). The audio device sink lives with the window code in app/. Main thread only: the mixer writes
// from the frame loop.
#pragma once
#include <memory>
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

// Both sinks get every block; Close closes both and reports the first failure.
class TeeSink : public AudioSink {
 public:
  TeeSink(std::unique_ptr<AudioSink> first, std::unique_ptr<AudioSink> second)
      : first_(std::move(first)), second_(std::move(second)) {}
  void Write(const float* interleaved, int frames) override;
  bool Close(std::string& error) override;

 private:
  std::unique_ptr<AudioSink> first_, second_;
};

}  // namespace engine
