/*
 * Connects the UI to a Player's input, layout and draw stages, claiming the Player first so that a
 * repeated Install adds no second set of hooks.
 */
#include "engine/ui/ui_runtime.h"

#include <memory>

#include "engine/core/player.h"
#include "engine/core/player_installation.h"
#include "engine/input/input.h"
#include "engine/render/frame_buffer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_renderer.h"
#include "engine/ui/ui_types.h"

namespace engine {

namespace {
PlayerInstallation& Installed() {
  static PlayerInstallation i;
  return i;
}
}  // namespace

void UIRuntime::Install(Player& player) {
  std::shared_ptr<int> token = Installed().Claim(player);
  if (!token) return;
  RegisterUiTypes();
  // Each hook holds a copy of the token, which therefore lives at least as long as any of them.
  player.AddHook(FrameStage::Input, [token] { Input::BeginFrame(); });
  player.AddHook(FrameStage::Layout, [token] {
    Canvas::ForceUpdateCanvases();
    GUI::BeginFrame();
  });
  SetFrameDrawer(&RenderFrame);
  player.AddHook(FrameStage::Draw, [token] { DrawFrameIfWanted(); });
}

void UIRuntime::EnsureInstalled() {
  if (Player* p = Player::Current()) Install(*p);
}

void UIRuntime::RenderFrame(FrameBuffer& fb) { UIRenderer::RenderFrame(fb); }

}  // namespace engine
