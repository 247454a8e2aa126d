/*
 * Awake finds the renderer and tints its material, Start keeps the material in _mat and writes the
 * default offset and tiling, and Update then moves the offset. OwnMaterial serves both and records
 * a copy in madeCopy_, which tells OnDestroy what it may destroy.
 */
#include "effects/uv_animation.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"

std::shared_ptr<engine::Material> UVAnimation::OwnMaterial() {
  std::shared_ptr<engine::Material> before = _renderer->sharedMaterial();
  std::shared_ptr<engine::Material> own = _renderer->material();
  // A changed pointer means this call made the copy. On a later call both match, so madeCopy_
  // keeps the earlier one.
  if (own && own != before) madeCopy_ = own;
  return own;
}

void UVAnimation::Awake() {
  _renderer = GetComponent<engine::Renderer>();
  if (!_renderer) {
    set_enabled(false);
    return;
  }
  if (_renderer->sharedMaterial()) OwnMaterial()->SetColor(engine::Material::kTintColor, matDefaultColor);
}

void UVAnimation::Start() {
  if (!_renderer) return;
  _mat = OwnMaterial();
  m_offset = uvDefaultOffset;
  m_tiling = uvDefaultTiling;
  if (_mat) {
    _mat->set_mainTextureOffset(m_offset);
    _mat->set_mainTextureScale(m_tiling);
  }
}

namespace {
float Wrap(float v) {
  // A whole-tile shift looks the same on a repeating texture: 1.25 becomes 0.25.
  if (v > 1) return v - 1;
  if (v < -1) return v + 1;
  return v;
}
}  // namespace

void UVAnimation::Update() {
  if (uvOffsetSpeed == engine::Vector2(0, 0)) return;
  const float dt = pauseTimer ? engine::Time::deltaTime() : engine::Time::unscaledDeltaTime();
  m_offset += uvOffsetSpeed * dt;
  m_offset = {Wrap(m_offset.x), Wrap(m_offset.y)};
  if (_mat) _mat->set_mainTextureOffset(m_offset);
}

void UVAnimation::OnDestroy() {
  // The copy made for this renderer alone goes now; anything else belongs to others.
  if (_mat && _mat == madeCopy_) _mat->DestroyAsset();
  _mat.reset();
  madeCopy_.reset();
}
