// WriteVideoClip: encodes a generated clip (solid colours or painted frames, an optional sine tone) to a
// file, for tests, benchmarks and the demo's build. The container follows the extension (.mkv, .avi);
// video is MPEG-4 part 2 at a fixed high quality (or H.264 through libx264), sound 16-bit PCM. MPEG-4
// output is bit-exact: equal VideoClipOptionss give the same bytes on every run. The file is written under
// a temporary name and renamed into place, so a failure never leaves a partial clip. Any thread.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/math/color.h"

namespace engine {

struct VideoClipOptions {
  int width = 64, height = 48;  // even
  int fps = 10;
  // One solid colour per frame; ignored when `paint` is set.
  std::vector<Color32> colors;
  // Paints frame `index` as RGBA, top row first, width * 4 bytes per row; `frameCount` frames.
  std::function<void(int index, uint8_t* rgba)> paint;
  int frameCount = 0;
  double toneHz = 0;  // 0: no sound track
  float toneAmplitude = 0.5f;
  int audioRate = 44100;
  int quality = 2;    // MPEG-4 quantiser, 1 (best) .. 31
  bool h264 = false;  // H.264 (libx264, veryfast, CRF 23) instead of MPEG-4: what real clips mostly are
};

bool WriteVideoClip(const std::string& path, const VideoClipOptions& options, std::string& error);

}  // namespace engine
