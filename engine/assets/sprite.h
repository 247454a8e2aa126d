// Sprite: a rectangle of a texture with a pivot, what images and UI draw. Shares its texture.
#pragma once
#include <memory>

#include "engine/assets/texture2d.h"
#include "engine/math/math.h"

namespace engine {

class Sprite : public Asset {
 public:
  static constexpr const char* kTypeName = "Sprite";

  // `rect` in texture pixels (origin bottom-left); `pivot` normalised to the rect (0.5, 0.5 = centre).
  // Returns none when the texture is none or the rect does not lie inside it.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                        float pixelsPerUnit = 100.0f);

  const char* typeName() const override { return kTypeName; }
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  const Rect& rect() const { return rect_; }
  // Pivot in pixels from the rect's bottom-left corner.
  Vector2 pivot() const { return {pivot_.x * rect_.width, pivot_.y * rect_.height}; }
  const Vector2& normalizedPivot() const { return pivot_; }
  float pixelsPerUnit() const { return pixels_per_unit_; }
  // The rect in texture coordinates [0, 1].
  Rect textureRect01() const;

 private:
  Sprite(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot, float ppu)
      : texture_(std::move(texture)), rect_(rect), pivot_(pivot), pixels_per_unit_(ppu) {}

  std::shared_ptr<Texture2D> texture_;
  Rect rect_;
  Vector2 pivot_;
  float pixels_per_unit_;
};

}  // namespace engine
