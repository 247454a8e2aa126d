// WavFileSink: the mixer's output as a WAV file (32-bit float, 48 kHz stereo), for `qvclient --audio-out`.
//
// Samples stream into "<path>.part" beside the target; Close completes the header and renames it over
// `path`, so the file appears whole or not at all. A sink dropped without Close removes its partial file.
#pragma once
#include <memory>
#include <string>

#include "engine/audio/audio_sink.h"

namespace engine {

class WavFileSink : public AudioSink {
 public:
  // None, with `error` set, when the temporary file cannot be created.
  static std::unique_ptr<WavFileSink> Open(const std::string& path, std::string& error);
  ~WavFileSink() override;

  void Write(const float* interleaved, int frames) override;
  bool Close(std::string& error) override;

 private:
  WavFileSink(std::string path, void* handle);
  std::string path_, partPath_;
  void* handle_;  // SNDFILE*
  bool writeFailed_ = false;
};

}  // namespace engine
