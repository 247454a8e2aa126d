#include "engine/ui/ui_runtime.h"

#include <memory>

#include "engine/core/player.h"
#include "engine/input/input.h"
#include "engine/render/frame_buffer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_renderer.h"
#include "engine/ui/ui_types.h"

namespace engine {

namespace {
// The hooks hold the token; when the Player goes, its hooks and the token go with it, and the weak
// reference tells the next EnsureInstalled to install again even if a new Player reuses the address.
struct Installed {
  Player* player = nullptr;
  std::weak_ptr<int> token;
};
Installed& Current() {
  static Installed i;
  return i;
}
}  // namespace

void UIRuntime::Install(Player& player) {
  Installed& in = Current();
  if (in.player == &player && !in.token.expired()) return;
  RegisterUiTypes();
  auto token = std::make_shared<int>(0);
  in.player = &player;
  in.token = token;
  player.AddHook(FrameStage::Input, [token] { Input::BeginFrame(); });
  player.AddHook(FrameStage::Layout, [token] {
    Canvas::ForceUpdateCanvases();
    GUI::BeginFrame();
  });
  player.AddHook(FrameStage::Draw, [token] { RenderFrame(Frame()); });
}

void UIRuntime::EnsureInstalled() {
  if (Player* p = Player::Current()) Install(*p);
}

void UIRuntime::RenderFrame(FrameBuffer& fb) { UIRenderer::RenderFrame(fb); }

}  // namespace engine
