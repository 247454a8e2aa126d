/*
 * Start schedules the removal and finds the renderer; Update then rewrites the look of its
 * material each frame.
 */
#include "effects/xarny_material.h"

#include "engine/assets/material.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

void XarnyMaterial::Start() {
  if (life > 0) Invoke("XarnyDelete", life);
  myRender = GetComponent<engine::Renderer>();
}

void XarnyMaterial::Update() {
  if (!myRender) return;
  std::shared_ptr<engine::Material> m = myRender->material();
  if (!m) return;
  engine::Color c = _TintColor;
  // Scales a copy, so the curve never compounds: alpha 0.5 with a curve value of 0.5 gives 0.25
  // every time.
  c.a *= alphaCurve.Evaluate(engine::Time::time());
  m->SetColor(engine::Material::kTintColor, c);
  if (UVTile != engine::Vector2(1, 1)) m->set_mainTextureScale(UVTile);
  if (UVSpeed != engine::Vector2(0, 0))
    m->set_mainTextureOffset(m->mainTextureOffset() + UVSpeed * engine::Time::deltaTime());
}

void XarnyMaterial::XarnyDelete() { engine::Destroy(gameObject()); }
