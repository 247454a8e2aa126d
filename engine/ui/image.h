// Image: draws a sprite (or a plain rectangle without one) tinted by its colour, whole (Simple) or
// cut to a fill amount (Filled). Main thread only.
#pragma once
#include <memory>
#include <string>

#include "engine/assets/sprite.h"
#include "engine/ui/graphic.h"

namespace engine {

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
// Radial methods are drawn as Horizontal.
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

class Image : public Graphic {
 public:
  // A new UI object with a RectTransform (100 x 100) and an Image, under `parent` (a root when null).
  static Image* CreateObject(std::string name = "Image", Transform* parent = nullptr);

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void set_sprite(std::shared_ptr<Sprite> s);
  ImageType type() const { return type_; }
  void set_type(ImageType t);
  FillMethod fillMethod() const { return fillMethod_; }
  void set_fillMethod(FillMethod m);
  // 0 fills from the left (bottom); 1 from the right (top).
  int fillOrigin() const { return fillOrigin_; }
  void set_fillOrigin(int o);
  float fillAmount() const { return fillAmount_; }
  // Clamped to [0, 1].
  void set_fillAmount(float f);
  bool preserveAspect = false;

  std::shared_ptr<Texture2D> mainTexture() const override;
  // Sizes the rectangle to the sprite's pixel size.
  void SetNativeSize();

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  std::shared_ptr<Sprite> sprite_;
  ImageType type_ = ImageType::Simple;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  int fillOrigin_ = 0;
  float fillAmount_ = 1;
};

}  // namespace engine
