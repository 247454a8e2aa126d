#include "app/sdl_audio_sink.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "engine/assets/audio_resample.h"

namespace qvclient {

std::unique_ptr<SdlAudioSink> SdlAudioSink::Open(std::string& error) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = engine::kMixFrequency;
  want.format = AUDIO_F32SYS;
  want.channels = engine::kMixChannels;
  want.samples = 1024;
  // No changes allowed: SDL converts for a device that differs, so the queue takes the mixer's blocks as they are.
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device == 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(device, 0);
  return std::unique_ptr<SdlAudioSink>(new SdlAudioSink(device));
}

SdlAudioSink::~SdlAudioSink() {
  std::string ignored;
  Close(ignored);
}

void SdlAudioSink::Write(const float* interleaved, int frames) {
  if (device_ == 0 || frames <= 0) return;
  constexpr size_t kFrameBytes = sizeof(float) * engine::kMixChannels;
  const int limitFrames = static_cast<int>(kMaxQueuedSeconds * engine::kMixFrequency);
  // The block of a long frame (a load, a hitch) covers time already gone: its newest part plays.
  if (frames > limitFrames) {
    dropped_ += frames - limitFrames;
    interleaved += static_cast<size_t>(frames - limitFrames) * engine::kMixChannels;
    frames = limitFrames;
  }
  const size_t bytes = static_cast<size_t>(frames) * kFrameBytes;
  if (SDL_GetQueuedAudioSize(device_) + bytes > static_cast<size_t>(limitFrames) * kFrameBytes) {
    dropped_ += frames;
    return;
  }
  SDL_QueueAudio(device_, interleaved, static_cast<uint32_t>(bytes));
}

bool SdlAudioSink::Close(std::string&) {
  if (device_ == 0) return true;
  // The last sounds play out; the queue's bound keeps this wait short.
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kMaxQueuedSeconds + 0.1);
  while (SDL_GetQueuedAudioSize(device_) > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_ = 0;
  return true;
}

}  // namespace qvclient
