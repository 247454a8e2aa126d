// UIRenderer: draws canvases and overlay labels into a FrameBuffer with the software rasteriser.
//
// A frame: cleared to opaque black, camera backgrounds (SolidColor cameras, by depth), then root
// canvases and scene renderers merged by sorting layer and order (each graphic in hierarchy order
// with its CanvasGroup alpha; each renderer through the cameras that see it), then the cameras' image
// effects (by depth, over everything drawn so far), then the GUI labels. Vertices go local -> world -> screen through the canvas's camera (or, without one,
// world = screen pixels). Main thread only.
#pragma once

namespace engine {

class Canvas;
class FrameBuffer;
class Graphic;
struct GUILabel;

class UIRenderer {
 public:
  static void RenderFrame(FrameBuffer& fb);
  static void DrawCanvas(FrameBuffer& fb, Canvas& canvas);
  static void DrawGraphic(FrameBuffer& fb, Graphic& g, const Canvas& canvas);
  static void DrawLabel(FrameBuffer& fb, const GUILabel& label);
};

}  // namespace engine
