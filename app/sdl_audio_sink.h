// SdlAudioSink: the mixer's output on the audio device (SDL2's queue, 48 kHz stereo float).
//
// The frame loop never waits for the device: a block that would queue more than kMaxQueuedSeconds is
// dropped (a loop running ahead of real time, such as the virtual clock's); of a block longer than
// that (a long frame) only its newest part is queued; an empty queue plays silence (a slow frame).
// Close lets what is queued play out, up to that bound. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/audio_sink.h"

namespace qvclient {

class SdlAudioSink : public engine::AudioSink {
 public:
  static constexpr double kMaxQueuedSeconds = 0.25;

  // None, with `error` set, when there is no audio device (no driver, no hardware, no server).
  static std::unique_ptr<SdlAudioSink> Open(std::string& error);
  ~SdlAudioSink() override;

  void Write(const float* interleaved, int frames) override;
  bool Close(std::string& error) override;
  long long framesDropped() const { return dropped_; }

 private:
  explicit SdlAudioSink(uint32_t device) : device_(device) {}
  uint32_t device_;  // 0 once closed
  long long dropped_ = 0;
};

}  // namespace qvclient
