// Renderer: the base of scene components that draw through the cameras (sprites, meshes, particles,
// lines). A renderer emits world-space triangles into a DrawList; the frame projects them through each
// camera whose culling mask holds the object's layer and merges them with the UI canvases by sorting
// layer, then sorting order, then (for equal keys) canvases before renderers, renderers by their
// material's render queue and then in the order they were created.
//
// Materials: `sharedMaterial` is the asset as given, shared with every renderer that uses it;
// `material()` gives this renderer its own copy on first use (later changes touch only this renderer),
// as the per-instance effect scripts expect. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/math/math.h"

namespace engine {

class Camera;
class Material;
class Texture2D;

// An axis-aligned world-space box.
struct Bounds {
  Vector3 center;
  Vector3 size;
  Vector3 min() const { return center - size * 0.5f; }
  Vector3 max() const { return center + size * 0.5f; }
};

enum class BlendMode : uint8_t {
  Alpha,     // source over
  Additive,  // source × alpha added, clamped
  Opaque,    // replaces
};

enum class TextureFilter : uint8_t { Point, Bilinear };
enum class TextureWrap : uint8_t { Clamp, Repeat };

// How a run of triangles is shaded: the texture (none: the vertex colour alone), its sampling, and
// how the result meets the frame.
struct DrawState {
  const Texture2D* texture = nullptr;
  BlendMode blend = BlendMode::Alpha;
  TextureFilter filter = TextureFilter::Bilinear;
  TextureWrap wrap = TextureWrap::Clamp;
  bool operator==(const DrawState&) const = default;
};

struct DrawVertex {
  Vector3 position;  // world space
  Vector2 uv;        // (0,0) bottom-left .. (1,1) top-right; outside that range per the wrap mode
  Color color{1, 1, 1, 1};
};

// A run of triangles sharing one state: indices [firstIndex, firstIndex + indexCount) of the list.
struct DrawBatch {
  DrawState state;
  int firstIndex = 0;
  int indexCount = 0;
};

// What renderers emit for one camera. Adjacent additions with the same state share a batch.
class DrawList {
 public:
  // Corners in the order top-left, top-right, bottom-right, bottom-left.
  void AddQuad(const DrawState& state, const DrawVertex (&corners)[4]);
  // `indices` index `vertices`, three per triangle; out-of-range triangles are dropped.
  void AddTriangles(const DrawState& state, const DrawVertex* vertices, int vertexCount, const int* indices,
                    int indexCount);
  void Clear();
  bool empty() const { return batches_.empty(); }

  const std::vector<DrawVertex>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }
  const std::vector<DrawBatch>& batches() const { return batches_; }

 private:
  DrawBatch& BatchFor(const DrawState& state);

  std::vector<DrawVertex> vertices_;
  std::vector<int> indices_;
  std::vector<DrawBatch> batches_;
};

// The DrawState a material asks for: its main texture, blend by shader name (one containing
// "Additive" adds), repeat wrap when the main texture's scale or offset moves it off 0..1.
DrawState MaterialDrawState(const Material* m);
// `uv` through the material's main texture scale and offset.
Vector2 MaterialUV(const Material* m, Vector2 uv);

class Renderer : public Behaviour {
 public:
  ~Renderer() override;

  // The asset as assigned; null draws with the renderer's defaults (white, alpha blend).
  std::shared_ptr<Material> sharedMaterial() const { return shared_material_; }
  void set_sharedMaterial(std::shared_ptr<Material> m);
  // This renderer's own copy of the shared material, made on first use (null without a material).
  std::shared_ptr<Material> material();
  void set_material(std::shared_ptr<Material> m);
  // True once `material()` has made a copy that this renderer alone owns.
  bool hasInstanceMaterial() const { return instance_material_; }

  // Sorting layers: see SortingLayer; an unknown name reads as "Default".
  const std::string& sortingLayerName() const;
  void set_sortingLayerName(const std::string& name);
  int sortingLayerID() const { return sorting_layer_id_; }
  void set_sortingLayerID(int id);
  int sortingOrder = 0;

  // World-space box of what it draws (empty at the object's position when it draws nothing).
  virtual Bounds bounds() const;

  // Adds this renderer's triangles for `camera`. Called only while active and enabled.
  virtual void Collect(DrawList& out, const Camera& camera) = 0;

  // Enabled renderers on active objects, in the order they were created. Kept apart from
  // OnEnable/OnDisable so that derived renderers are free to override those.
  static std::vector<Renderer*> AllEnabled();
  long long creationSerial() const { return creation_serial_; }
  // The material's render queue, or Material::kDefaultRenderQueue without one.
  int renderQueue() const;

 protected:
  Renderer();

 private:
  std::shared_ptr<Material> shared_material_;
  bool instance_material_ = false;
  int sorting_layer_id_ = 0;
  long long creation_serial_ = 0;
};

// Sorting layers by name: "Default" (id 0) and "UI" above it are always there; AddLayer puts a new one
// on top (drawn after the others). A layer's value is its drawing rank; unknown ids rank as "Default".
// Reset() (tests) leaves only the built-in two.
class SortingLayer {
 public:
  static int NameToID(const std::string& name);  // 0 for an unknown name
  static const std::string& IDToName(int id);    // "Default" for an unknown id
  static int GetLayerValueFromID(int id);
  static int GetLayerValueFromName(const std::string& name);
  // Returns the new (or existing) layer's id.
  static int AddLayer(const std::string& name);
  static std::vector<std::string> layers();
  static void Reset();
};

}  // namespace engine
