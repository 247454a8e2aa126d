// The scene's own renderers and the drawing of renderers through a camera.
//
// SpriteRenderer draws its sprite as a quad of sprite pixels / pixelsPerUnit world units around the
// pivot, tinted by `color` and the material colour. MeshRenderer draws the Mesh of the MeshFilter on
// its object (small meshes: positions, optional uvs and colours, triangles) with the material's main
// texture. Both pass texture coordinates through the material's main-texture scale and offset.
//
// DrawThroughCamera projects a DrawList by the camera (orthographic or perspective) into its pixel
// rectangle; perspective triangles reaching behind the near plane are dropped whole, as meshes here
// are small. Main thread only.
#pragma once
#include <memory>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/render/renderer.h"

namespace engine {

class FrameBuffer;
class Sprite;

class SpriteRenderer : public Renderer {
 public:
  std::shared_ptr<Sprite> sprite;
  Color color{1, 1, 1, 1};
  bool flipX = false;
  bool flipY = false;

  Bounds bounds() const override;
  void Collect(DrawList& out, const Camera& camera) override;
};

class Mesh : public Asset {
 public:
  static constexpr const char* kTypeName = "Mesh";
  const char* typeName() const override { return kTypeName; }

  std::vector<Vector3> vertices;
  std::vector<Vector2> uv;       // empty or one per vertex
  std::vector<Color> colors;     // empty or one per vertex
  std::vector<int> triangles;    // three per triangle

  // A 1 × 1 quad centred on the origin in the xy plane, uvs 0..1.
  static std::shared_ptr<Mesh> Quad();
};

class MeshFilter : public Component {
 public:
  std::shared_ptr<Mesh> mesh;
};

class MeshRenderer : public Renderer {
 public:
  Bounds bounds() const override;
  void Collect(DrawList& out, const Camera& camera) override;
};

// Whether `camera` draws `r` (its culling mask holds the object's layer).
bool CameraSees(const Camera& camera, const Renderer& r);
// Rasterises `list` into the frame through `camera`.
void DrawThroughCamera(FrameBuffer& fb, const Camera& camera, const DrawList& list);
// Collects and draws one renderer through every enabled camera that sees it, by camera depth.
void DrawRenderer(FrameBuffer& fb, Renderer& r);

}  // namespace engine
