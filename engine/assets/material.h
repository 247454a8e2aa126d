// Material: a shader name with named properties (colours, floats, textures) and the main texture's
// scale and offset. Renderers share a material; `Material(const Material&)` makes an independent copy
// (a new object sharing only the textures). Main thread only.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/texture2d.h"
#include "engine/math/math.h"

namespace engine {

class Material : public Asset {
 public:
  static constexpr const char* kTypeName = "Material";
  static constexpr const char* kMainTexture = "_MainTex";
  static constexpr const char* kColor = "_Color";
  static constexpr const char* kTintColor = "_TintColor";

  explicit Material(std::string shaderName);
  Material(const Material& other);
  Material& operator=(const Material&) = delete;

  const char* typeName() const override { return kTypeName; }
  const std::string& shader() const { return shader_; }
  void set_shader(std::string s) { shader_ = std::move(s); }

  bool HasProperty(const std::string& prop) const;
  // Getters return the type's zero (clear colour, 0, none) for a property never set.
  Color GetColor(const std::string& prop) const;
  void SetColor(const std::string& prop, Color c);
  float GetFloat(const std::string& prop) const;
  void SetFloat(const std::string& prop, float v);
  std::shared_ptr<Texture2D> GetTexture(const std::string& prop) const;
  void SetTexture(const std::string& prop, std::shared_ptr<Texture2D> t);

  // "_Color", white until set.
  Color color() const { return HasProperty(kColor) ? GetColor(kColor) : Color::white(); }
  // What renderers multiply their vertices by: "_Color" when set, else twice "_TintColor" (the effect
  // shaders' convention: the default tint 0.5 is neutral), else white.
  Color tint() const;
  void set_color(Color c) { SetColor(kColor, c); }
  std::shared_ptr<Texture2D> mainTexture() const { return GetTexture(kMainTexture); }
  void set_mainTexture(std::shared_ptr<Texture2D> t) { SetTexture(kMainTexture, std::move(t)); }
  Vector2 mainTextureScale() const { return main_scale_; }
  void set_mainTextureScale(Vector2 s) { main_scale_ = s; }
  Vector2 mainTextureOffset() const { return main_offset_; }
  void set_mainTextureOffset(Vector2 o) { main_offset_ = o; }
  // Among renderers of equal sorting layer and order, lower queues draw first.
  int renderQueue() const { return render_queue_; }
  void set_renderQueue(int q) { render_queue_ = q; }
  static constexpr int kDefaultRenderQueue = 2000;

  const std::map<std::string, Color>& colors() const { return colors_; }
  const std::map<std::string, float>& floats() const { return floats_; }
  const std::map<std::string, std::shared_ptr<Texture2D>>& textures() const { return textures_; }

 private:
  std::string shader_;
  std::map<std::string, Color> colors_;
  std::map<std::string, float> floats_;
  std::map<std::string, std::shared_ptr<Texture2D>> textures_;
  Vector2 main_scale_{1, 1};
  Vector2 main_offset_{0, 0};
  int render_queue_ = kDefaultRenderQueue;
};

}  // namespace engine
