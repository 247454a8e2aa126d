/*
 * Streams float samples into a WAV file through libsndfile. Open creates the file and hands its
 * handle to the sink, Write appends frames and only records a failure, and Close reports that
 * failure. A null handle_ marks a finished sink, on which Write, Close and the destructor do
 * nothing.
 */
#include "engine/audio/wav_file_sink.h"

#include <sndfile.h>

#include <cstdio>
#include <filesystem>

#include "engine/assets/audio_resample.h"

namespace engine {

std::unique_ptr<WavFileSink> WavFileSink::Open(const std::string& path, std::string& error) {
  SF_INFO info{};
  info.samplerate = kMixFrequency;
  info.channels = kMixChannels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  const std::string part = path + ".part";
  SNDFILE* f = sf_open(part.c_str(), SFM_WRITE, &info);
  if (!f) {
    error = "cannot write the audio file " + part + ": " + sf_strerror(nullptr);
    return nullptr;
  }
  return std::unique_ptr<WavFileSink>(new WavFileSink(path, f));
}

WavFileSink::WavFileSink(std::string path, void* handle)
    : path_(std::move(path)), partPath_(path_ + ".part"), handle_(handle) {}

WavFileSink::~WavFileSink() {
  if (!handle_) return;
  sf_close(static_cast<SNDFILE*>(handle_));
  std::remove(partPath_.c_str());
}

void WavFileSink::Write(const float* interleaved, int frames) {
  if (!handle_ || frames <= 0) return;
  // The count is in frames, not single samples. A short write is remembered here because Write has
  // no way to return an error.
  if (sf_writef_float(static_cast<SNDFILE*>(handle_), interleaved, frames) != frames) writeFailed_ = true;
}

bool WavFileSink::Close(std::string& error) {
  if (!handle_) return true;
  const int rc = sf_close(static_cast<SNDFILE*>(handle_));
  // Cleared before the checks below, so no return path leaves the destructor a handle to close
  // twice.
  handle_ = nullptr;
  std::error_code ec;
  if (rc != 0 || writeFailed_) {
    error = "cannot write the audio file " + partPath_;
    std::filesystem::remove(partPath_, ec);
    return false;
  }
  std::filesystem::rename(partPath_, path_, ec);
  if (ec) {
    error = "cannot write the audio file " + path_ + ": " + ec.message();
    std::filesystem::remove(partPath_, ec);
    return false;
  }
  return true;
}

}  // namespace engine
