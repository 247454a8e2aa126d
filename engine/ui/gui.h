// GUI: the immediate-mode overlay. Code running in OnGUI draws labels through it; they are drawn over
// the canvases at this frame's drawing step and forgotten afterwards.
//
// GUI space has its origin at the top-left of the screen, y down, in pixels; every label is placed
// through the drawing transform `matrix` that is current when it is issued (read and write; screen
// scaling helpers push and pop it). Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/font.h"
#include "engine/math/math.h"
#include "engine/ui/text_layout.h"

namespace engine {

struct GUIStyleState {
  Color textColor = Color::white();
};

struct GUIStyle {
  GUIStyleState normal;
  int fontSize = 0;  // 0: the font's default size
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = false;
  std::shared_ptr<Font> font;  // null: the default font
};

struct GUILabel {
  Matrix4x4 matrix;
  Rect position;
  std::string text;
  GUIStyle style;
  Color contentColor;
};

class GUI {
 public:
  static const Matrix4x4& matrix();
  static void set_matrix(const Matrix4x4& m);
  static Color color();  // tints every label issued afterwards
  static void set_color(Color c);

  static void Label(Rect position, const std::string& text);
  static void Label(Rect position, const std::string& text, const GUIStyle& style);

  // Labels issued since the last BeginFrame, in order.
  static const std::vector<GUILabel>& labels();
  // Forgets the labels and restores the identity matrix and white colour (start of the GUI step).
  static void BeginFrame();
};

}  // namespace engine
