// Software rasterisation of screen-space quads into a FrameBuffer: solid, textured (nearest sample)
// or masked by an 8-bit coverage raster (glyphs), blended source-over. Deterministic: the same input
// gives the same pixels on every machine.
//
// A quad is given by its corners top-left, top-right, bottom-right, bottom-left in pixel coordinates
// (y up) and treated as the parallelogram spanned by top-left, top-right and bottom-left; a pixel is
// covered when its centre lies inside. Main thread only.
#pragma once
#include <cstdint>

#include "engine/render/frame_buffer.h"

namespace engine {

class Texture2D;

struct QuadSource {
  const Texture2D* texture = nullptr;  // sampled with uv (0,0) bottom-left .. (1,1) top-right
  Vector2 uvTL{0, 1}, uvTR{1, 1}, uvBL{0, 0};
  const uint8_t* coverage = nullptr;  // or: coverage rows from the top, sampled across the quad
  int coverageWidth = 0, coverageHeight = 0;
};

// Multiplies the source by `tint` and blends it over the frame.
void DrawQuad(FrameBuffer& fb, const Vector2 (&corners)[4], Color tint, const QuadSource& src);
// Screen rectangle clipped to the frame (used for camera backgrounds).
void FillScreenRect(FrameBuffer& fb, Rect r, Color32 c);

}  // namespace engine
