/*
 * Creates a sprite only when its rect lies inside an existing texture, and converts that rect to
 * texture coordinates. In a 200 by 100 texture the rect (50, 25, 100, 50) becomes (0.25, 0.25,
 * 0.5, 0.5).
 */
#include "engine/assets/sprite.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit) {
  if (!texture) return nullptr;
  const bool inside = rect.x >= 0 && rect.y >= 0 && rect.width >= 0 && rect.height >= 0 &&
                      rect.x + rect.width <= texture->width() && rect.y + rect.height <= texture->height();
  if (!inside || pixelsPerUnit <= 0) return nullptr;
  return std::shared_ptr<Sprite>(new Sprite(std::move(texture), rect, pivot, pixelsPerUnit));
}

Rect Sprite::textureRect01() const {
  const float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
  // An empty texture would make the divisions below divide by zero.
  if (w == 0 || h == 0) return {};
  return {rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h};
}

}  // namespace engine
