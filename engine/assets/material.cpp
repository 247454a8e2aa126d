/*
 * Keeps a shader name with colours, floats and textures in separate maps by property name. Getters
 * look up without inserting, so reading an unset property does not make HasProperty true.
 */
#include "engine/assets/material.h"

#include <algorithm>

namespace engine {

Material::Material(std::string shaderName) : shader_(std::move(shaderName)) {}

// Members are listed by hand: a new field left out here would silently keep its default in copies.
Material::Material(const Material& other)
    : Asset(other.name()),
      shader_(other.shader_),
      colors_(other.colors_),
      floats_(other.floats_),
      textures_(other.textures_),
      main_scale_(other.main_scale_),
      main_offset_(other.main_offset_),
      render_queue_(other.render_queue_) {}

bool Material::HasProperty(const std::string& prop) const {
  // Counts entries, not values: a texture set to null still makes the property present.
  return colors_.count(prop) || floats_.count(prop) || textures_.count(prop);
}

Color Material::tint() const {
  if (colors_.count(kColor)) return GetColor(kColor);
  auto it = colors_.find(kTintColor);
  if (it == colors_.end()) return Color::white();
  const Color t = it->second;
  // Doubles and caps at 1, alpha included: 0.3 becomes 0.6, 0.5 becomes 1, 0.8 stops at 1.
  auto twice = [](float v) { return std::min(v * 2, 1.0f); };
  return {twice(t.r), twice(t.g), twice(t.b), twice(t.a)};
}

Color Material::GetColor(const std::string& prop) const {
  auto it = colors_.find(prop);
  return it == colors_.end() ? Color::clear() : it->second;
}
void Material::SetColor(const std::string& prop, Color c) { colors_[prop] = c; }

float Material::GetFloat(const std::string& prop) const {
  auto it = floats_.find(prop);
  return it == floats_.end() ? 0.0f : it->second;
}
void Material::SetFloat(const std::string& prop, float v) { floats_[prop] = v; }

std::shared_ptr<Texture2D> Material::GetTexture(const std::string& prop) const {
  auto it = textures_.find(prop);
  return it == textures_.end() ? nullptr : it->second;
}
void Material::SetTexture(const std::string& prop, std::shared_ptr<Texture2D> t) { textures_[prop] = std::move(t); }

}  // namespace engine
