// Graphic: the base of drawn UI elements (Image, Text). It owns the element's mesh, rebuilt from
// OnPopulateMesh when marked dirty, and answers hit tests.
//
// Mesh: quads of four vertices (top-left, top-right, bottom-right, bottom-left) in the element's local
// space; each quad takes its colour from the vertices and its picture from the graphic's texture, or,
// for text, from the quad's glyph raster. Rebuilds happen at the frame's layout step
// (CanvasUpdateRegistry) or at once with Rebuild(). Main thread only.
#pragma once
#include <memory>
#include <vector>

#include "engine/ui/text_layout.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

class Camera;
class Canvas;
class Texture2D;

// The mesh being built: quads in vertex order, with an optional glyph per quad.
class VertexHelper {
 public:
  void Clear() {
    verts_.clear();
    glyphs_.clear();
  }
  void AddQuad(const UIVertex (&q)[4], GlyphRef glyph = nullptr);
  int currentVertCount() const { return static_cast<int>(verts_.size()); }
  int quadCount() const { return static_cast<int>(verts_.size() / 4); }
  // Six vertices per quad: TL, TR, BR, BR, BL, TL.
  std::vector<UIVertex> GetUIVertexStream() const { return ToTriangleStream(verts_); }
  // Replaces the mesh with a six-per-quad stream (as GetUIVertexStream gives it); glyphs stay per quad.
  void SetFromTriangleStream(const std::vector<UIVertex>& stream);
  std::vector<UIVertex>& verts() { return verts_; }
  const std::vector<UIVertex>& verts() const { return verts_; }
  std::vector<GlyphRef>& glyphs() { return glyphs_; }
  const std::vector<GlyphRef>& glyphs() const { return glyphs_; }

 private:
  std::vector<UIVertex> verts_;
  std::vector<GlyphRef> glyphs_;
};

class Graphic : public UIBehaviour {
 public:
  Color color() const { return color_; }
  void set_color(Color c);
  bool raycastTarget = true;

  // The nearest Canvas at or above this object.
  Canvas* canvas() const;
  // Texture sampled by the quads (none: white).
  virtual std::shared_ptr<Texture2D> mainTexture() const { return nullptr; }
  // True when the quads are masked by their glyph rasters (text) instead of sampling mainTexture.
  virtual bool drawsGlyphs() const { return false; }

  virtual void SetVerticesDirty();
  virtual void SetLayoutDirty();
  void SetAllDirty();
  bool verticesDirty() const { return dirty_; }
  // Rebuilds the mesh now when dirty.
  void Rebuild();
  const VertexHelper& mesh() const { return mesh_; }

  // True when the screen point lies in the rectangle and no CanvasGroup above lets rays through.
  virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;

  void OnRectTransformDimensionsChange() override { SetVerticesDirty(); }
  void OnTransformParentChanged() override { SetAllDirty(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  virtual void OnPopulateMesh(VertexHelper& vh);

 private:
  Color color_ = Color::white();
  VertexHelper mesh_;
  bool dirty_ = true;
};

// Graphics waiting for a rebuild; the layout step and Canvas::ForceUpdateCanvases drain it.
class CanvasUpdateRegistry {
 public:
  static void RegisterForRebuild(Graphic* g);
  static void Unregister(Graphic* g);
  static void PerformUpdate();
};

}  // namespace engine
