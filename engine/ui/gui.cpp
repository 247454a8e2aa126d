/*
 * Records the overlay's labels in one static state. Each label stores the matrix and colour
 * current at its call, so later changes leave it alone. BeginFrame must run before a frame's
 * labels, or the last frame's labels, matrix and colour would carry over.
 */
#include "engine/ui/gui.h"

namespace engine {

namespace {
struct GuiState {
  Matrix4x4 matrix;
  Color color = Color::white();
  std::vector<GUILabel> labels;
};
GuiState& State() {
  static GuiState s;
  return s;
}
}  // namespace

const Matrix4x4& GUI::matrix() { return State().matrix; }
void GUI::set_matrix(const Matrix4x4& m) { State().matrix = m; }
Color GUI::color() { return State().color; }
void GUI::set_color(Color c) { State().color = c; }

void GUI::Label(Rect position, const std::string& text) { Label(position, text, GUIStyle{}); }

void GUI::Label(Rect position, const std::string& text, const GUIStyle& style) {
  State().labels.push_back({State().matrix, position, text, style, State().color});
}

const std::vector<GUILabel>& GUI::labels() { return State().labels; }

void GUI::BeginFrame() {
  State().labels.clear();
  State().matrix = Matrix4x4::identity();
  State().color = Color::white();
}

}  // namespace engine
