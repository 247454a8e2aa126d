// VideoDecoder: the worker behind VideoPlayer. It opens a file or URL with libavformat, decodes the
// first video track into a bounded queue of pictures, and the first sound track into 48 kHz stereo
// float for the mixer (sound_stream()). Pictures stay as decoded; only the one shown is converted to
// RGBA (ConvertHeld, on the main thread, into a buffer the caller keeps), so skipped pictures cost no
// conversion and the converted bytes land in memory that is still in cache.
//
// The worker starts in the constructor and does the opening too, so a slow address never blocks the
// frame loop. It waits while the picture queue is full; the sound is kept whole until read. Times are
// seconds from the first picture. In waiting mode (the virtual clock) every read blocks until the worker
// has what is asked or is itself blocked, which makes each run see the same pictures and samples;
// otherwise reads take what is there. The destructor stops and joins the worker.
//
// Threads: the constructor, the destructor and every member are for the main thread; only the worker
// and the shared state (guarded by one mutex) cross over.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_mixer.h"

struct SwsContext;

namespace engine {

class VideoDecoder {
 public:
  enum class State { Opening, Ready, Failed };
  struct Info {
    int width = 0, height = 0;
    double frameDuration = 0;  // seconds per picture
    bool hasSound = false;
  };
  static constexpr int kQueueFrames = 4;

  VideoDecoder(std::string url, bool waiting);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // In waiting mode, blocks while the worker still opens.
  State state();
  // Why it failed (opening, or no picture decodable); empty otherwise.
  std::string error() const;
  // Valid once Ready.
  Info info() const;

  // The time of the next picture, none when there is none (yet, or any more).
  std::optional<double> NextTime();
  // Takes the next picture as the held one (dropping the one held before); NextTime() must have given one.
  void Advance();
  // The held picture's time; 0 without one.
  double heldTime() const;
  // The held picture as RGBA, width * height * 4 bytes, bottom row first (Texture2D's order), into
  // `rgba` (resized to fit); false without one.
  bool ConvertHeld(std::vector<uint8_t>& rgba);
  // True once the stream was read to its end and every picture was taken.
  bool drained();
  // The stream's end (after its last picture and its last sample), once the worker reached it.
  std::optional<double> endTime();

  // The sound track for AudioMixer::StartStream; none without one (or before Ready).
  std::shared_ptr<AudioStream> sound_stream();

  struct Shared;
  struct Picture;

 private:
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
  std::unique_ptr<Picture> held_;
  SwsContext* sws_ = nullptr;
};

}  // namespace engine
