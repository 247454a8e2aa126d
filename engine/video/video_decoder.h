// VideoDecoder: the worker behind VideoPlayer. It opens a file or URL with libavformat, decodes the
// first video track into RGBA pictures (bottom row first, as Texture2D keeps them) held in a bounded
// queue, and the first sound track into 48 kHz stereo float for the mixer (sound_stream()).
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

namespace engine {

struct VideoFrame {
  double time = 0;            // seconds from the first picture
  std::vector<uint8_t> rgba;  // width * height * 4, bottom row first
};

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
  // Takes the next picture; NextTime() must have given one.
  VideoFrame Pop();
  // Gives a taken picture's buffer back for the worker to fill again.
  void Recycle(std::vector<uint8_t> buffer);
  // True once the stream was read to its end and every picture was taken.
  bool drained();
  // The stream's end (after its last picture and its last sample), once the worker reached it.
  std::optional<double> endTime();

  // The sound track for AudioMixer::StartStream; none without one (or before Ready).
  std::shared_ptr<AudioStream> sound_stream();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};

}  // namespace engine
