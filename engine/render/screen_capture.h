// Screen capture: copies the last drawn frame (DrawnFrame(): drawn on demand when the drawing stage skipped it) into a texture, as the SDK's screenshot and
// capture tasks expect (an RGB texture of the screen's size, read after the frame was drawn).
// Main thread only.
#pragma once
#include <memory>

#include "engine/assets/texture2d.h"
#include "engine/render/frame_buffer.h"

namespace engine {

class ScreenCapture {
 public:
  // Copies `source` (frame pixels, clipped to the frame) into `dest` at (destX, destY); converts to the
  // texture's format. Returns false when nothing overlapped.
  static bool ReadPixels(Texture2D& dest, Rect source, int destX, int destY, const FrameBuffer& fb = DrawnFrame());
  // A new RGB24 texture without mip levels holding the whole frame.
  static std::shared_ptr<Texture2D> CaptureScreenshotAsTexture(const FrameBuffer& fb = DrawnFrame());
};

}  // namespace engine
