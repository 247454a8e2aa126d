// Canvas, CanvasScaler, CanvasGroup, GraphicRaycaster: the UI surface and its helpers.
//
// A root Canvas (one with no Canvas above it) places its RectTransform over the screen every layout
// step: its size is the screen size divided by its scale factor, and it sits in front of its camera at
// planeDistance (ScreenSpaceCamera), or in screen pixels when it has no camera (overlay; a destroyed
// camera counts as none). Canvases are drawn and hit-tested by sorting layer (SortingLayer ranks), then
// sortingOrder (lower first, equal ones in the order they were enabled), among the scene renderers; inside a canvas, in hierarchy order. A nested Canvas is drawn with
// its parent. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

class Camera;
class Graphic;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public UIBehaviour {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceCamera;
  Ref<Camera> worldCamera;
  float planeDistance = 100;
  int sortingOrder = 0;
  int sortingLayerID = 0;
  const std::string& sortingLayerName() const;
  void set_sortingLayerName(const std::string& name);
  // Set by the CanvasScaler (or by hand without one).
  float scaleFactor = 1;

  bool isRootCanvas() const;
  Canvas* rootCanvas();
  // The camera used to draw and hit-test this canvas: null for overlay or when it is gone.
  Camera* eventCamera() const;
  // Size of the root rectangle for the current screen.
  Vector2 ScreenSizeInUnits() const;
  // Puts the root rectangle over the screen (no effect on nested canvases).
  void UpdatePlacement();
  // Active, enabled graphics of this canvas in drawing order (nested canvases included).
  std::vector<Graphic*> GraphicsInOrder() const;

  // Enabled root canvases in drawing order.
  static std::vector<Canvas*> RootCanvasesInOrder();
  long long enableSerial() const { return enableSerial_; }
  // Lays out and rebuilds every canvas now (placement, layout groups, dirty meshes).
  static void ForceUpdateCanvases();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  long long enableSerial_ = 0;
};

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

class CanvasScaler : public UIBehaviour {
 public:
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution{800, 600};
  // 0 matches the width, 1 the height; in between blends on a log scale.
  float matchWidthOrHeight = 0;
  float scaleFactor = 1;  // for ConstantPixelSize
  float referencePixelsPerUnit = 100;

  // The factor for a screen of that size.
  float ComputeScaleFactor(float screenWidth, float screenHeight) const;
  // Writes the factor for the current screen into the canvas on the same object.
  void Handle();
};

class CanvasGroup : public Behaviour {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
};

// Marks a canvas as hit-testable; a canvas without one is hit-tested too, a disabled one is not.
class GraphicRaycaster : public Behaviour {
 public:
  bool ignoreReversedGraphics = true;
};

// Product of the alphas of enabled CanvasGroups above and on `go` (stopping at ignoreParentGroups).
float GroupAlpha(const GameObject* go);
// False when an enabled CanvasGroup above or on `go` does not block raycasts.
bool GroupsBlockRaycasts(const GameObject* go);
bool GroupsInteractable(const GameObject* go);

}  // namespace engine
