// UIRuntime: hooks the UI into the Player's frame: input is taken at the input stage, dirty canvases
// are laid out and rebuilt at the layout stage (before OnGUI), and the frame is drawn by the software
// renderer (canvases in order, then the overlay labels) at the drawing stage when something asked for
// it, or later when a reader wants it (engine/render/frame_buffer.h).
//
// Install is idempotent per Player; the first enabled Canvas or EventSystem calls EnsureInstalled for
// the current Player, so a program only calls Install itself to draw frames without any canvas.
// Main thread only.
#pragma once

namespace engine {

class Player;
class FrameBuffer;

class UIRuntime {
 public:
  static void Install(Player& player);
  // Installs on Player::Current() when there is one.
  static void EnsureInstalled();
  // Draws the current canvases and overlay labels into `fb` (sized to the screen first).
  static void RenderFrame(FrameBuffer& fb);
};

}  // namespace engine
