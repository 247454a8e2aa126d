/*
 * Describes the scene renderer classes to the reflection registry, so that their listed members
 * can be reached by name. The whole registration sits in one call_once block: repeated or
 * concurrent calls find it done.
 */
#include "engine/render/render_types.h"

#include <mutex>

#include "engine/assets/material.h"
#include "engine/assets/sprite.h"
#include "engine/core/reflect.h"
#include "engine/render/image_effect.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_renderers.h"

namespace engine {

void RegisterRenderTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The material and sorting layer go through their setters, so a value set by name also clears
    // the instance-material flag, and an unknown layer falls back to id 0. sortingOrder has no
    // such rule and is a plain field.
    Reflect<Renderer>("engine.Renderer")
        .Base<Behaviour>()
        .Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::set_sharedMaterial)
        .Property("sortingLayerName", &Renderer::sortingLayerName, &Renderer::set_sortingLayerName)
        .Property("sortingLayerID", &Renderer::sortingLayerID, &Renderer::set_sortingLayerID)
        .Field("sortingOrder", &Renderer::sortingOrder);
    Reflect<SpriteRenderer>("engine.SpriteRenderer")
        .Base<Renderer>()
        .Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY);
    Reflect<MeshFilter>("engine.MeshFilter").Base<Component>();
    Reflect<MeshRenderer>("engine.MeshRenderer").Base<Renderer>();
    Reflect<ImageEffect>("engine.ImageEffect").Base<Behaviour>();
  });
}

}  // namespace engine
