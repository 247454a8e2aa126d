#include "engine/audio/audio_sink.h"

#include "engine/assets/audio_resample.h"

namespace engine {

void MemorySink::Write(const float* interleaved, int frames) {
  samples_.insert(samples_.end(), interleaved, interleaved + static_cast<size_t>(frames) * kMixChannels);
}

void TeeSink::Write(const float* interleaved, int frames) {
  first_->Write(interleaved, frames);
  second_->Write(interleaved, frames);
}

bool TeeSink::Close(std::string& error) {
  std::string secondError;
  const bool a = first_->Close(error);
  // The second sink is closed even when the first failed: a file must still be completed.
  const bool b = second_->Close(secondError);
  if (a && !b) error = secondError;
  return a && b;
}

}  // namespace engine
