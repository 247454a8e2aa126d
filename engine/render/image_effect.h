// Image effects: post-processing of a camera's picture on the CPU.
//
// RenderTexture is an RGBA32 picture without mips that passes draw into; GetTemporary hands out pooled
// ones (any size is raised to at least 1 × 1, so a division of a small frame never makes an empty
// target) and ReleaseTemporary takes them back.
//
// A Shader is a named list of passes: functions from a source picture to a destination with the
// material's properties (floats, textures such as "_BloomTex"). Shader::Find looks one up by the
// material's shader name; Graphics::Blit runs one pass over the whole destination.
//
// ImageEffect is the base of components on a camera's object that post-process its picture:
// each frame the camera's pixels go through their OnRenderImage calls in component order, each
// effect reading the previous one's output. Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/texture2d.h"
#include "engine/core/behaviour.h"

namespace engine {

class Camera;
class FrameBuffer;
class Material;

class RenderTexture : public Texture2D {
 public:
  static constexpr const char* kTypeName = "RenderTexture";
  RenderTexture(int width, int height);
  const char* typeName() const override { return kTypeName; }

  // Pixels, bottom row first, 4 bytes each.
  uint8_t* data() { return pixelsForWriting().data(); }
  const uint8_t* data() const { return rawData().data(); }
  Color32 Get(int x, int y) const;  // clamped to the edge
  void Fill(Color32 c);

  static std::shared_ptr<RenderTexture> GetTemporary(int width, int height);
  // Null is ignored; a texture not from GetTemporary is dropped.
  static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt);
  // Free pooled textures, and those handed out and not yet released (leak checks in tests).
  static int pooledCount();
  static int activeTemporaryCount();
  static void ReleaseAllTemporary();
};

using ShaderPass = std::function<void(const RenderTexture& src, RenderTexture& dst, const Material& m)>;

class Shader {
 public:
  // Null for an unknown name.
  static const Shader* Find(const std::string& name);
  // Replaces a shader of the same name.
  static void Register(std::string name, std::vector<ShaderPass> passes);

  const std::string& name() const { return name_; }
  int passCount() const { return static_cast<int>(passes_.size()); }
  const ShaderPass& pass(int i) const { return passes_[static_cast<size_t>(i)]; }

  Shader(std::string name, std::vector<ShaderPass> passes) : name_(std::move(name)), passes_(std::move(passes)) {}

 private:
  std::string name_;
  std::vector<ShaderPass> passes_;
};

class Graphics {
 public:
  // Runs pass `pass` of the material's shader from src into dst. A missing shader or pass index out of
  // range copies src (scaled to dst's size) instead and returns false.
  static bool Blit(const RenderTexture& src, RenderTexture& dst, const Material* material = nullptr, int pass = 0);
  // Nearest-scaled copy.
  static void Copy(const RenderTexture& src, RenderTexture& dst);
};

// The bloom shader, registered under kBloomShader: pass 0 bright-pass of the full image
// ("_Threshold", "_Intensity"), pass 1 halves with a 2 × 2 box, pass 2 doubles bilinearly and adds
// "_BloomTex", pass 3 adds "_BloomTex" (scaled bilinearly to the full size) to the image.
inline constexpr const char* kBloomShader = "Hidden/Bloom";
// The bloom chain's way-down sizes for a w × h image: halved six times by integer division, each
// raised to at least 1 so that a small frame still has targets to draw into.
std::vector<std::pair<int, int>> BloomDownSizes(int w, int h);
void RegisterBuiltinShaders();

class ImageEffect : public Behaviour {
 public:
  // Draws src, processed, into dst (same size). Not calling a Blit leaves dst as it was.
  virtual void OnRenderImage(const std::shared_ptr<RenderTexture>& src, const std::shared_ptr<RenderTexture>& dst) = 0;
};

// Whether this machine can run image effects (always, in the software renderer).
bool SupportsImageEffects();

// Runs the enabled image effects on `camera`'s object over its pixel rectangle of the frame.
void ApplyImageEffects(FrameBuffer& fb, Camera& camera);

}  // namespace engine
