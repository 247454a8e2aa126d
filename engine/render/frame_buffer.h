// FrameBuffer: the RGBA pixels of a frame, drawn by the software renderer, read by screen capture and
// the presenters. Rows are stored bottom row first, so (x, y) is a screen point's pixel.
//
// Frame() is the frame of the running program; it takes the screen size (Screen::width/height) when
// the renderer begins a frame. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/math/math.h"

namespace engine {

class FrameBuffer {
 public:
  FrameBuffer() = default;
  FrameBuffer(int w, int h) { Resize(w, h); }

  int width() const { return width_; }
  int height() const { return height_; }
  // Keeps nothing of the old pixels.
  void Resize(int w, int h);
  void Clear(Color32 c);
  void FillRect(int x0, int y0, int x1, int y1, Color32 c);
  // Out-of-range reads give transparent black.
  Color32 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color32 c);
  uint8_t* row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_ * 4; }
  const uint8_t* row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_ * 4; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
};

FrameBuffer& Frame();

// Headless drawing happens only for a frame that something consumes. WantFrame() asks for the coming
// frame's pixels (one call, one frame: a presenter that shows every frame calls it each frame), and
// its drawing stage then draws. A frame nobody asked for is only marked undrawn; a reader of the last
// frame (screen capture, a screenshot, a test) takes DrawnFrame(), which draws an undrawn frame at once
// from the scene as it stands, so it sees the same pixels the drawing stage would have drawn.
void WantFrame();
FrameBuffer& DrawnFrame();

// The renderer's side: the function that draws a frame, and the drawing stage's call.
using FrameDrawer = void (*)(FrameBuffer&);
void SetFrameDrawer(FrameDrawer draw);
void DrawFrameIfWanted();

}  // namespace engine
