#include "engine/audio/audio_sink.h"

#include "engine/assets/audio_resample.h"

namespace engine {

void MemorySink::Write(const float* interleaved, int frames) {
  samples_.insert(samples_.end(), interleaved, interleaved + static_cast<size_t>(frames) * kMixChannels);
}

}  // namespace engine
