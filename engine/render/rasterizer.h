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
#include "engine/render/renderer.h"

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
// A triangle corner in pixel coordinates (y up). `invW` is 1 / view depth for perspective-correct
// texture coordinates (1 for orthographic).
struct RasterVertex {
  float x = 0, y = 0;
  float invW = 1;
  Vector2 uv;
  Color color{1, 1, 1, 1};
};

// Fills the pixels whose centres lie inside the triangle (either winding). Edges shared by two
// triangles are filled once (top-left rule), so a quad split in two blends each pixel once.
// Colour = vertex colour × texel (sampled per state.filter / state.wrap), blended per state.blend.
void DrawTriangle(FrameBuffer& fb, const RasterVertex (&v)[3], const DrawState& state);
// The texel colour at uv (0..1 over the texture, bottom-left origin) with that filter and wrap.
Color32 SampleTexture(const Texture2D& t, Vector2 uv, TextureFilter filter, TextureWrap wrap);

// Screen rectangle clipped to the frame (used for camera backgrounds).
void FillScreenRect(FrameBuffer& fb, Rect r, Color32 c);

}  // namespace engine
