/*
 * Start and Update share one Pass in both classes, so while a component stays enabled, sorting
 * values changed elsewhere are written again on the next frame.
 */
#include "effects/qv_render_queue.h"

#include "engine/core/game_object.h"
#include "engine/render/renderer.h"

namespace {

void Sort(engine::GameObject* go, const std::string& layer, int order) {
  engine::Renderer* r = go ? go->GetComponent<engine::Renderer>() : nullptr;
  // Asks for the shared material, because material() can create a copy for this renderer alone.
  if (!r || !r->sharedMaterial()) return;
  r->set_sortingLayerName(layer);
  r->sortingOrder = order;
}

}  // namespace

void QvRenderQueue::Start() { Pass(); }
void QvRenderQueue::Update() { Pass(); }
void QvRenderQueue::Pass() {
  if (!enabled()) return;
  Sort(gameObject(), "Default", sortOrder);
  if (runOnlyOnce) set_enabled(false);
}

void QvRenderQueueUI::Start() { Pass(); }
void QvRenderQueueUI::Update() { Pass(); }
void QvRenderQueueUI::Pass() {
  if (!enabled()) return;
  Sort(go.get(), layer, sortOrder);
  if (runOnlyOnce) set_enabled(false);
}
