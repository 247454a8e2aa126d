// UVAnimation: scrolls the main texture of its object's renderer (a material copy of its own).
//
// Offsets move by `uvOffsetSpeed` per second, on game time with `pauseTimer` and on real (unscaled)
// time otherwise, and wrap into [-1, 1]: a component above 1 loses 1, one below -1 gains 1. Without a
// renderer it switches itself off. At destruction it destroys the material copy made for it, never a
// material it did not make (a shared material asset stays for the other renderers). Main thread only.
#pragma once
#include <memory>

#include "engine/assets/material.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/render/renderer.h"

class UVAnimation : public engine::Behaviour {
 public:
  bool pauseTimer = false;
  engine::Vector2 uvDefaultTiling{1, 1};
  engine::Vector2 uvDefaultOffset{0, 0};
  engine::Vector2 uvOffsetSpeed{0, 0};
  engine::Color matDefaultColor = engine::Color::white();
  engine::Ref<engine::Renderer> _renderer;
  std::shared_ptr<engine::Material> _mat;
  engine::Vector2 m_offset{0, 0};
  engine::Vector2 m_tiling{1, 1};

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // The renderer's own material, noting whether this call made the copy.
  std::shared_ptr<engine::Material> OwnMaterial();

  std::shared_ptr<engine::Material> madeCopy_;
};
