/*
 * Stores a frame's pixels and decides when the frame is drawn. WantFrame sets a flag that
 * DrawFrameIfWanted consumes, either drawing or marking the frame undrawn; DrawnFrame later makes
 * up a skipped drawing on demand. The frame and the flags are shared by the whole program.
 */
#include "engine/render/frame_buffer.h"

#include <algorithm>

namespace engine {

void FrameBuffer::Resize(int w, int h) {
  width_ = std::max(0, w);
  height_ = std::max(0, h);
  pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
}

void FrameBuffer::Clear(Color32 c) { FillRect(0, 0, width_, height_, c); }

void FrameBuffer::FillRect(int x0, int y0, int x1, int y1, Color32 c) {
  // Clamping makes a rectangle wholly outside the frame empty, so the loops write nothing; x1 and
  // y1 are exclusive.
  x0 = std::clamp(x0, 0, width_), x1 = std::clamp(x1, 0, width_);
  y0 = std::clamp(y0, 0, height_), y1 = std::clamp(y1, 0, height_);
  for (int y = y0; y < y1; ++y) {
    uint8_t* p = row(y) + x0 * 4;
    for (int x = x0; x < x1; ++x, p += 4) {
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  }
}

Color32 FrameBuffer::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  const uint8_t* p = row(y) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

void FrameBuffer::SetPixel(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = row(y) + x * 4;
  p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

FrameBuffer& Frame() {
  static FrameBuffer f;
  return f;
}

namespace {
struct FrameDemand {
  FrameDrawer draw = nullptr;
  bool wanted = false;
  bool undrawn = false;
};
FrameDemand& Demand() {
  static FrameDemand d;
  return d;
}
}  // namespace

void WantFrame() { Demand().wanted = true; }

FrameBuffer& DrawnFrame() {
  FrameDemand& d = Demand();
  if (d.undrawn && d.draw) {
    // Cleared before drawing, so a drawer that itself calls DrawnFrame gets the frame back instead
    // of recursing.
    d.undrawn = false;
    d.draw(Frame());
  }
  return Frame();
}

void SetFrameDrawer(FrameDrawer draw) { Demand().draw = draw; }

void DrawFrameIfWanted() {
  FrameDemand& d = Demand();
  d.undrawn = !d.wanted;
  // Reset before the drawer runs, so a WantFrame made while drawing counts for the next frame.
  d.wanted = false;
  if (!d.undrawn && d.draw) d.draw(Frame());
}

}  // namespace engine
