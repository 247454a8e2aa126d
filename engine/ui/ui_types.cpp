/*
 * Describes the UI's enums and components to the reflection system under string names.
 * RegisterUiTypes is the entry point: its first call registers the render types, then the enums,
 * then the component groups, and later calls return at once. Field binds a data member directly,
 * while Property binds a getter and a setter, so a write through it gets the setter's side
 * effects. Each component entry names its base and lists only what it adds itself.
 */
#include "engine/ui/ui_types.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/render/camera.h"
#include "engine/render/render_types.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/recycling_scroller.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace engine {

namespace {

// The compiler ties each enumerator to its value but not to the string beside it, so renaming or
// adding one has to be carried over here by hand.
void RegisterEnums() {
  Reflect<RenderMode>("engine.RenderMode")
      .Value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
      .Value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
      .Value("WorldSpace", RenderMode::WorldSpace);
  Reflect<ScaleMode>("engine.CanvasScaler+ScaleMode")
      .Value("ConstantPixelSize", ScaleMode::ConstantPixelSize)
      .Value("ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize);
  // The registered name and the C++ name differ: ImageType is known as Type nested in Image,
  // written with a plus sign.
  Reflect<ImageType>("engine.Image+Type")
      .Value("Simple", ImageType::Simple)
      .Value("Sliced", ImageType::Sliced)
      .Value("Tiled", ImageType::Tiled)
      .Value("Filled", ImageType::Filled);
  Reflect<FillMethod>("engine.Image+FillMethod")
      .Value("Horizontal", FillMethod::Horizontal)
      .Value("Vertical", FillMethod::Vertical)
      .Value("Radial90", FillMethod::Radial90)
      .Value("Radial180", FillMethod::Radial180)
      .Value("Radial360", FillMethod::Radial360);
  auto anchor = Reflect<TextAnchor>("engine.TextAnchor");
  const char* names[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                         "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
  // The array must follow the declaration order of TextAnchor, since the index is cast to the
  // enum: names[4] is MiddleCenter. A new anchor needs a new string, the right position and a
  // higher loop limit.
  for (int i = 0; i < 9; ++i) anchor.Value(names[i], static_cast<TextAnchor>(i));
  Reflect<FontStyle>("engine.FontStyle")
      .Value("Normal", FontStyle::Normal)
      .Value("Bold", FontStyle::Bold)
      .Value("Italic", FontStyle::Italic)
      .Value("BoldAndItalic", FontStyle::BoldAndItalic);
  Reflect<HorizontalWrapMode>("engine.HorizontalWrapMode")
      .Value("Wrap", HorizontalWrapMode::Wrap)
      .Value("Overflow", HorizontalWrapMode::Overflow);
  Reflect<VerticalWrapMode>("engine.VerticalWrapMode")
      .Value("Truncate", VerticalWrapMode::Truncate)
      .Value("Overflow", VerticalWrapMode::Overflow);
}

void RegisterSurfaces() {
  // All five values are bound to accessors, so a write by name runs the same setter as a write
  // from code.
  Reflect<RectTransform>("engine.RectTransform")
      .Base<Transform>()
      .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::set_anchorMin)
      .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::set_anchorMax)
      .Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition)
      .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::set_sizeDelta)
      .Property("pivot", &RectTransform::pivot, &RectTransform::set_pivot);
  // Adds no members, but gives the components below a registered parent to name in Base.
  Reflect<UIBehaviour>("engine.UIBehaviour").Base<Behaviour>();
  // Cameras derive from Behaviour directly, not from UIBehaviour. Plain fields are enough for
  // values such as depth and backgroundColor, which the UI renderer reads afresh each frame.
  Reflect<Camera>("engine.Camera")
      .Base<Behaviour>()
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("depth", &Camera::depth)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("rect", &Camera::rect);
  // The sorting layer can be set in two ways: by name through a setter, or by ID straight into the
  // field. Drawing order uses the ID.
  Reflect<Canvas>("engine.Canvas")
      .Base<UIBehaviour>()
      .Field("renderMode", &Canvas::renderMode)
      .Field("worldCamera", &Canvas::worldCamera)
      .Field("planeDistance", &Canvas::planeDistance)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Property("sortingLayerName", &Canvas::sortingLayerName, &Canvas::set_sortingLayerName)
      .Field("sortingLayerID", &Canvas::sortingLayerID)
      .Field("scaleFactor", &Canvas::scaleFactor);
  // This scaleFactor is a separate member from the one on Canvas, although both are registered
  // under the same name.
  Reflect<CanvasScaler>("engine.CanvasScaler")
      .Base<UIBehaviour>()
      .Field("uiScaleMode", &CanvasScaler::uiScaleMode)
      .Field("referenceResolution", &CanvasScaler::referenceResolution)
      .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
      .Field("scaleFactor", &CanvasScaler::scaleFactor)
      .Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
  Reflect<CanvasGroup>("engine.CanvasGroup")
      .Base<Behaviour>()
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
  // Has no members to list; the entry makes the type itself and its base known.
  Reflect<GraphicRaycaster>("engine.GraphicRaycaster").Base<Behaviour>();
  Reflect<EventSystem>("engine.EventSystem")
      .Base<Behaviour>()
      .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
}

void RegisterGraphics() {
  // Comes before Image and Text because both name it as their base. The colour goes through its
  // setter, whereas raycastTarget is written in place.
  Reflect<Graphic>("engine.Graphic")
      .Base<UIBehaviour>()
      .Property("color", &Graphic::color, &Graphic::set_color)
      .Field("raycastTarget", &Graphic::raycastTarget);
  // preserveAspect is the one plain field here, so writing it runs no setter, unlike the other
  // image settings.
  Reflect<Image>("engine.Image")
      .Base<Graphic>()
      .Property("sprite", &Image::sprite, &Image::set_sprite)
      .Property("type", &Image::type, &Image::set_type)
      .Property("fillMethod", &Image::fillMethod, &Image::set_fillMethod)
      .Property("fillOrigin", &Image::fillOrigin, &Image::set_fillOrigin)
      .Property("fillAmount", &Image::fillAmount, &Image::set_fillAmount)
      .Field("preserveAspect", &Image::preserveAspect);
  // Writes run the setters of Text and so mark the label dirty. Equal values are skipped only for
  // text and fontSize; the others mark it dirty even when nothing changes. set_text is virtual,
  // and a call through a member pointer still reaches a subclass's override.
  Reflect<Text>("engine.Text")
      .Base<Graphic>()
      .Property("text", &Text::text, &Text::set_text)
      .Property("font", &Text::font, &Text::set_font)
      .Property("fontSize", &Text::fontSize, &Text::set_fontSize)
      .Property("fontStyle", &Text::fontStyle, &Text::set_fontStyle)
      .Property("alignment", &Text::alignment, &Text::set_alignment)
      .Property("lineSpacing", &Text::lineSpacing, &Text::set_lineSpacing)
      .Property("supportRichText", &Text::supportRichText, &Text::set_supportRichText)
      .Property("horizontalOverflow", &Text::horizontalOverflow, &Text::set_horizontalOverflow)
      .Property("verticalOverflow", &Text::verticalOverflow, &Text::set_verticalOverflow);
}

void RegisterWidgets() {
  // Registered ahead of Button, Toggle, Slider and InputField, which all name it as their base and
  // so do not repeat interactable or targetGraphic.
  Reflect<Selectable>("engine.Selectable")
      .Base<UIBehaviour>()
      .Field("interactable", &Selectable::interactable)
      .Field("targetGraphic", &Selectable::targetGraphic);
  Reflect<Button>("engine.Button")
      .Base<Selectable>()
      .Field("onClickTarget", &Button::onClickTarget)
      .Field("onClickMethod", &Button::onClickMethod)
      .Field("onClickArgument", &Button::onClickArgument);
  // Reads use isOn, but writes are bound to SetIsOnWithoutNotify, not to a plain setter; changing
  // the binding changes what a write by name sets off.
  Reflect<Toggle>("engine.Toggle")
      .Base<Selectable>()
      .Property("isOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify)
      .Field("graphic", &Toggle::graphic);
  // As with Toggle, value is written through its WithoutNotify method, while the limits and
  // wholeNumbers use their ordinary setters.
  Reflect<Slider>("engine.Slider")
      .Base<Selectable>()
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect)
      .Property("minValue", &Slider::minValue, &Slider::set_minValue)
      .Property("maxValue", &Slider::maxValue, &Slider::set_maxValue)
      .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::set_wholeNumbers)
      .Property("value", &Slider::value, &Slider::SetValueWithoutNotify);
  // The lambda stands in for a member pointer: it takes the string by value, moves it into
  // set_text and returns nothing.
  Reflect<InputField>("engine.InputField")
      .Base<Selectable>()
      .Field("textComponent", &InputField::textComponent)
      .Field("placeholder", &InputField::placeholder)
      .Field("characterLimit", &InputField::characterLimit)
      .Property("text", &InputField::text, [](InputField& f, std::string t) { f.set_text(std::move(t)); });
  // A null viewport is a valid value here: the scroll rect itself then serves as the view.
  Reflect<ScrollRect>("engine.ScrollRect")
      .Base<UIBehaviour>()
      .Field("content", &ScrollRect::content)
      .Field("viewport", &ScrollRect::viewport)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
      .Field("inertia", &ScrollRect::inertia)
      .Field("decelerationRate", &ScrollRect::decelerationRate)
      .Field("elasticity", &ScrollRect::elasticity);
  // This enum is nested in its class and is registered right beside it, ahead of the entry whose
  // scrollDirection field relates to it.
  Reflect<RecyclingScroller::ScrollDirection>("engine.RecyclingScroller+ScrollDirection")
      .Value("Vertical", RecyclingScroller::ScrollDirection::Vertical)
      .Value("Horizontal", RecyclingScroller::ScrollDirection::Horizontal);
  // Builds on the ScrollRect entry above, so settings such as inertia and elasticity are not
  // listed again.
  Reflect<RecyclingScroller>("engine.RecyclingScroller")
      .Base<ScrollRect>()
      .Field("scrollDirection", &RecyclingScroller::scrollDirection)
      .Field("spacing", &RecyclingScroller::spacing)
      .Field("lookAhead", &RecyclingScroller::lookAhead);
  Reflect<RowView>("engine.RowView").Base<UIBehaviour>().Field("cellIdentifier", &RowView::cellIdentifier);
  Reflect<LayoutGroup>("engine.LayoutGroup").Base<UIBehaviour>().Field("childAlignment", &LayoutGroup::childAlignment);
  // Holds the spacing shared by the horizontal and vertical groups, whose own entries therefore
  // add nothing.
  Reflect<HorizontalOrVerticalLayoutGroup>("engine.HorizontalOrVerticalLayoutGroup")
      .Base<LayoutGroup>()
      .Field("spacing", &HorizontalOrVerticalLayoutGroup::spacing);
  Reflect<HorizontalLayoutGroup>("engine.HorizontalLayoutGroup").Base<HorizontalOrVerticalLayoutGroup>();
  Reflect<VerticalLayoutGroup>("engine.VerticalLayoutGroup").Base<HorizontalOrVerticalLayoutGroup>();
  // Derives from LayoutGroup directly, so it does not share the spacing entry above and registers
  // its own.
  Reflect<GridLayoutGroup>("engine.GridLayoutGroup")
      .Base<LayoutGroup>()
      .Field("cellSize", &GridLayoutGroup::cellSize)
      .Field("spacing", &GridLayoutGroup::spacing)
      .Field("constraintCount", &GridLayoutGroup::constraintCount);
  // Despite the similar name, Grid is a plain Behaviour and has no link to GridLayoutGroup or the
  // other layout groups.
  Reflect<Grid>("engine.Grid").Base<Behaviour>().Field("cellSize", &Grid::cellSize).Field("cellGap", &Grid::cellGap);
}

}  // namespace

void RegisterUiTypes() {
  static bool done = false;
  if (done) return;
  // Set before the work starts, so a nested call made during registration returns at once instead
  // of starting over.
  done = true;
  RegisterRenderTypes();
  RegisterEnums();
  // Must stay ahead of the graphics and widgets if bases are to be registered first: it registers
  // UIBehaviour, which both groups name in Base.
  RegisterSurfaces();
  RegisterGraphics();
  RegisterWidgets();
}

}  // namespace engine
