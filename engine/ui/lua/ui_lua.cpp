/*
 * Publishes the engine's UI, camera, renderer and input classes to Lua. RegisterUiBindings runs a
 * fixed series of Register functions, which describe classes with LuaClass and enumerations with
 * LuaEnum, handing over C++ members as template arguments. Small free functions stand in where a
 * member needs another shape for scripts, such as an out parameter turned into a return value. A
 * class names its base through Base, so bases go first: Behaviour and Transform must already be
 * registered, and UIBehaviour comes from RegisterSurfaces. No state is kept here.
 */
#include "engine/ui/lua/ui_lua.h"

#include "engine/input/input.h"
#include "engine/lua/lua_class.h"
#include "engine/assets/material.h"
#include "engine/assets/sprite.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_renderers.h"
#include "engine/render/screen_capture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/gui.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/recycling_scroller.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace engine {
namespace {

// Copies the fixed array of four points into a vector for the binding. The order is kept:
// bottom-left, top-left, top-right, bottom-right.
std::vector<Vector3> WorldCorners(const RectTransform& r) {
  auto c = r.GetWorldCorners();
  return {c.begin(), c.end()};
}
// Rect is not one of the Lua library's value types; it crosses as a shared copy.
std::shared_ptr<Rect> RtRect(const RectTransform& r) { return std::make_shared<Rect>(r.rect()); }
// RectCenter and RectSize return by value, so changing a component of the result leaves the
// rectangle as it was.
Vector2 RectCenter(const Rect& r) { return r.center(); }
Vector2 RectSize(const Rect& r) { return r.size(); }

// Binds Rect together with RectTransform, whose rect property hands one out. In these chains a
// property with two template arguments can be read and written, and one with a single argument is
// read-only.
void RegisterRect(LuaState& lua) {
  // x, y, width and height name the same data member twice, so script writes go straight into the
  // Rect. The edges, center and size are computed and have no setter. Since RtRect hands out a
  // copy, setting width on a rectangle read from a RectTransform leaves that transform alone; its
  // size is changed through sizeDelta, the anchors, the offsets or SetSizeWithCurrentAnchors.
  LuaClass<Rect>(lua, "Rect")
      .Property<&Rect::x, &Rect::x>("x")
      .Property<&Rect::y, &Rect::y>("y")
      .Property<&Rect::width, &Rect::width>("width")
      .Property<&Rect::height, &Rect::height>("height")
      .Property<&Rect::xMin>("xMin")
      .Property<&Rect::yMin>("yMin")
      .Property<&Rect::xMax>("xMax")
      .Property<&Rect::yMax>("yMax")
      .Property<&RectCenter>("center")
      .Property<&RectSize>("size");
  // Writes go through the set_ functions, which update the stored layout and move the object at
  // once. Apart from the two anchored position setters they also walk down the subtree, so a
  // script that sets anchorMin, anchorMax and sizeDelta in turn causes three such walks. The axis
  // of SetSizeWithCurrentAnchors crosses as a plain int: 0 is horizontal, and another value is
  // taken as vertical.
  LuaClass<RectTransform>(lua, "RectTransform")
      .Base<Transform>()
      .Property<&RectTransform::anchorMin, &RectTransform::set_anchorMin>("anchorMin")
      .Property<&RectTransform::anchorMax, &RectTransform::set_anchorMax>("anchorMax")
      .Property<&RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition>("anchoredPosition")
      .Property<&RectTransform::anchoredPosition3D, &RectTransform::set_anchoredPosition3D>("anchoredPosition3D")
      .Property<&RectTransform::sizeDelta, &RectTransform::set_sizeDelta>("sizeDelta")
      .Property<&RectTransform::pivot, &RectTransform::set_pivot>("pivot")
      .Property<&RectTransform::offsetMin, &RectTransform::set_offsetMin>("offsetMin")
      .Property<&RectTransform::offsetMax, &RectTransform::set_offsetMax>("offsetMax")
      .Property<&RtRect>("rect")
      .Method<&WorldCorners>("GetWorldCorners")
      .Method<&RectTransform::SetSizeWithCurrentAnchors>("SetSizeWithCurrentAnchors")
      .Method<&RectTransform::ForceUpdateRectTransforms>("ForceUpdateRectTransforms");
}

// The utility writes its answer into out and this wrapper returns it, so a script passes three
// arguments and receives the point as the result.
Vector2 ScreenToLocal(const RectTransform* r, Vector2 sp, const Camera* cam) {
  Vector2 out;
  RectTransformUtility::ScreenPointToLocalPointInRectangle(r, sp, cam, out);
  return out;
}
// Same shape as ScreenToLocal, with a three-component point as the result.
Vector3 ScreenToWorld(const RectTransform* r, Vector2 sp, const Camera* cam) {
  Vector3 out;
  RectTransformUtility::ScreenPointToWorldPointInRectangle(r, sp, cam, out);
  return out;
}

// Both getters ask for the whole preferred size and keep one component, so reading width and then
// height makes two preferredSize calls.
float PreferredWidth(Text& t) { return t.preferredSize().x; }
float PreferredHeight(Text& t) { return t.preferredSize().y; }
// Takes the string by value and moves it into set_text, so t must not be read after that call.
void SetFieldText(InputField& f, std::string t) { f.set_text(std::move(t)); }
// content sits in a wrapper with get(), so this pair exchanges plain RectTransform pointers with
// the binding. The setter assigns the reference and calls nothing else on the scroll rect, such as
// a change of scroll position.
RectTransform* ScrollContent(const ScrollRect& s) { return s.content.get(); }
void SetScrollContent(ScrollRect& s, RectTransform* r) { s.content = r; }
RowView* GetRowViewOf(RecyclingScroller& s, RowView* t) { return s.GetRowView(t); }
// Reload0 and ReloadAt give ReloadData two script forms under one name: a call with no argument
// passes 0, while ReloadData(0.5) passes 0.5.
void Reload0(RecyclingScroller& s) { s.ReloadData(0); }
void ReloadAt(RecyclingScroller& s, float f) { s.ReloadData(f); }
RectTransform* ScrollerRect(const RecyclingScroller& s) { return s.rectTransform(); }
void LabelAt(Rect r, std::string text) { GUI::Label(r, text); }

void RegisterCamera(LuaState& lua) {
  // From orthographic to backgroundColor the same member fills both slots, so a script write
  // stores the value directly and runs no setter. pixelWidth, pixelHeight and aspect are read-only
  // here. main is read from the class itself, as Camera.main.
  LuaClass<Camera>(lua, "Camera")
      .Base<Behaviour>()
      .StaticProperty<&Camera::main>("main")
      .Property<&Camera::orthographic, &Camera::orthographic>("orthographic")
      .Property<&Camera::orthographicSize, &Camera::orthographicSize>("orthographicSize")
      .Property<&Camera::fieldOfView, &Camera::fieldOfView>("fieldOfView")
      .Property<&Camera::nearClipPlane, &Camera::nearClipPlane>("nearClipPlane")
      .Property<&Camera::farClipPlane, &Camera::farClipPlane>("farClipPlane")
      .Property<&Camera::depth, &Camera::depth>("depth")
      .Property<&Camera::cullingMask, &Camera::cullingMask>("cullingMask")
      .Property<&Camera::backgroundColor, &Camera::backgroundColor>("backgroundColor")
      .Property<&Camera::pixelWidth>("pixelWidth")
      .Property<&Camera::pixelHeight>("pixelHeight")
      .Property<&Camera::aspect>("aspect")
      .Method<&Camera::WorldToScreenPoint>("WorldToScreenPoint")
      .Method<&Camera::ScreenToWorldPoint>("ScreenToWorldPoint")
      .Method<&Camera::WorldToViewportPoint>("WorldToViewportPoint")
      .Method<&Camera::ViewportToWorldPoint>("ViewportToWorldPoint");
  // The first two entries use the wrappers above but keep the utility's own names, so the Lua
  // signature differs from the C++ one. The other two are bound directly.
  LuaClass<RectTransformUtility>(lua, "RectTransformUtility")
      .Static<&ScreenToLocal>("ScreenPointToLocalPointInRectangle")
      .Static<&ScreenToWorld>("ScreenPointToWorldPointInRectangle")
      .Static<&RectTransformUtility::RectangleContainsScreenPoint>("RectangleContainsScreenPoint")
      .Static<&RectTransformUtility::WorldToScreenPoint>("WorldToScreenPoint");
}

// worldCamera is held in a wrapper with get(), so this pair exchanges plain Camera pointers with
// the binding.
Camera* CanvasCamera(const Canvas& c) { return c.worldCamera.get(); }
void SetCanvasCamera(Canvas& c, Camera* cam) { c.worldCamera = cam; }

// The getter returns a shared pointer, so a script that keeps the sprite keeps it alive even after
// the renderer is given another. The setter moves the new pointer in and drops the renderer's
// share of the old one.
std::shared_ptr<Sprite> RendererSprite(const SpriteRenderer& r) { return r.sprite; }
void SetRendererSprite(SpriteRenderer& r, std::shared_ptr<Sprite> s) { r.sprite = std::move(s); }

// The frame comes back with shared ownership, so the texture lives as long as something holds it.
std::shared_ptr<Texture2D> CaptureScreen() { return ScreenCapture::CaptureScreenshotAsTexture(); }

void RegisterRenderers(LuaState& lua) {
  // Renderer comes before SpriteRenderer and MeshRenderer, which name it as their base. Material
  // and sorting layer writes go through setters, while sortingOrder is stored directly.
  LuaClass<Renderer>(lua, "Renderer")
      .Base<Behaviour>()
      .Property<&Renderer::material, &Renderer::set_material>("material")
      .Property<&Renderer::sharedMaterial, &Renderer::set_sharedMaterial>("sharedMaterial")
      .Property<&Renderer::sortingLayerName, &Renderer::set_sortingLayerName>("sortingLayerName")
      .Property<&Renderer::sortingLayerID, &Renderer::set_sortingLayerID>("sortingLayerID")
      .Property<&Renderer::sortingOrder, &Renderer::sortingOrder>("sortingOrder");
  // Material and sorting come from Renderer. The sprite goes through the pair of helpers above;
  // color and the flips are direct field writes.
  LuaClass<SpriteRenderer>(lua, "SpriteRenderer")
      .Base<Renderer>()
      .Property<&RendererSprite, &SetRendererSprite>("sprite")
      .Property<&SpriteRenderer::color, &SpriteRenderer::color>("color")
      .Property<&SpriteRenderer::flipX, &SpriteRenderer::flipX>("flipX")
      .Property<&SpriteRenderer::flipY, &SpriteRenderer::flipY>("flipY");
  // Adds no members of its own; what scripts can use on it comes from Renderer and the bases above
  // that.
  LuaClass<MeshRenderer>(lua, "MeshRenderer").Base<Renderer>();
  // Scripts (the games' own UI tests among them) read what was drawn through a copy of the frame.
  LuaClass<ScreenCapture>(lua, "ScreenCapture").Static<&CaptureScreen>("CaptureScreenshotAsTexture");
}

// Besides the canvas classes this registers UIBehaviour, which the graphic, widget and layout
// bindings build on, so it has to run before them.
void RegisterSurfaces(LuaState& lua) {
  // The strings are the names scripts use, tied to C++ enumerators rather than to numbers.
  // Reordering the C++ enum therefore leaves scripts that use the names correct.
  LuaEnum(lua, "RenderMode")
      .Value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
      .Value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
      .Value("WorldSpace", RenderMode::WorldSpace);
  // Has no script members of its own; it is the link between Behaviour and the UI classes.
  LuaClass<UIBehaviour>(lua, "UIBehaviour").Base<Behaviour>();
  // Setting sortingLayerName calls a setter, while sortingLayerID is written as a plain field,
  // unlike on Renderer, where both have setters. ForceUpdateCanvases is called on the class, not
  // on one canvas.
  LuaClass<Canvas>(lua, "Canvas")
      .Base<UIBehaviour>()
      .Property<&Canvas::renderMode, &Canvas::renderMode>("renderMode")
      .Property<&CanvasCamera, &SetCanvasCamera>("worldCamera")
      .Property<&Canvas::planeDistance, &Canvas::planeDistance>("planeDistance")
      .Property<&Canvas::sortingOrder, &Canvas::sortingOrder>("sortingOrder")
      .Property<&Canvas::sortingLayerName, &Canvas::set_sortingLayerName>("sortingLayerName")
      .Property<&Canvas::sortingLayerID, &Canvas::sortingLayerID>("sortingLayerID")
      .Property<&Canvas::scaleFactor, &Canvas::scaleFactor>("scaleFactor")
      .Property<&Canvas::isRootCanvas>("isRootCanvas")
      .Static<&Canvas::ForceUpdateCanvases>("ForceUpdateCanvases");
  // These settings are direct field writes, so the write itself does not tell the scaler that
  // something changed.
  LuaClass<CanvasScaler>(lua, "CanvasScaler")
      .Base<UIBehaviour>()
      .Property<&CanvasScaler::referenceResolution, &CanvasScaler::referenceResolution>("referenceResolution")
      .Property<&CanvasScaler::matchWidthOrHeight, &CanvasScaler::matchWidthOrHeight>("matchWidthOrHeight")
      .Property<&CanvasScaler::scaleFactor, &CanvasScaler::scaleFactor>("scaleFactor");
  // The base is Behaviour, not UIBehaviour, so in Lua this class stands beside the UI classes and
  // not below them.
  LuaClass<CanvasGroup>(lua, "CanvasGroup")
      .Base<Behaviour>()
      .Property<&CanvasGroup::alpha, &CanvasGroup::alpha>("alpha")
      .Property<&CanvasGroup::interactable, &CanvasGroup::interactable>("interactable")
      .Property<&CanvasGroup::blocksRaycasts, &CanvasGroup::blocksRaycasts>("blocksRaycasts")
      .Property<&CanvasGroup::ignoreParentGroups, &CanvasGroup::ignoreParentGroups>("ignoreParentGroups");
}

void RegisterGraphics(LuaState& lua) {
  // The names combine a row (Upper, Middle, Lower) with a column (Left, Center, Right), which
  // gives the nine values.
  LuaEnum(lua, "TextAnchor")
      .Value("UpperLeft", TextAnchor::UpperLeft)
      .Value("UpperCenter", TextAnchor::UpperCenter)
      .Value("UpperRight", TextAnchor::UpperRight)
      .Value("MiddleLeft", TextAnchor::MiddleLeft)
      .Value("MiddleCenter", TextAnchor::MiddleCenter)
      .Value("MiddleRight", TextAnchor::MiddleRight)
      .Value("LowerLeft", TextAnchor::LowerLeft)
      .Value("LowerCenter", TextAnchor::LowerCenter)
      .Value("LowerRight", TextAnchor::LowerRight);
  LuaEnum(lua, "FontStyle")
      .Value("Normal", FontStyle::Normal)
      .Value("Bold", FontStyle::Bold)
      .Value("Italic", FontStyle::Italic)
      .Value("BoldAndItalic", FontStyle::BoldAndItalic);
  // color goes through a setter, but raycastTarget is stored directly. The two dirty methods let a
  // script mark a graphic itself after a write that ran no setter, such as one to
  // Image.preserveAspect.
  LuaClass<Graphic>(lua, "Graphic")
      .Base<UIBehaviour>()
      .Property<&Graphic::color, &Graphic::set_color>("color")
      .Property<&Graphic::raycastTarget, &Graphic::raycastTarget>("raycastTarget")
      .Method<&Graphic::SetVerticesDirty>("SetVerticesDirty")
      .Method<&Graphic::SetAllDirty>("SetAllDirty");
  // Sprite, type and the fill settings are written through setters. preserveAspect is a plain
  // field, so writing it does not by itself run any Image code.
  LuaClass<Image>(lua, "Image")
      .Base<Graphic>()
      .Property<&Image::sprite, &Image::set_sprite>("sprite")
      .Property<&Image::fillAmount, &Image::set_fillAmount>("fillAmount")
      .Property<&Image::type, &Image::set_type>("type")
      .Property<&Image::fillMethod, &Image::set_fillMethod>("fillMethod")
      .Property<&Image::fillOrigin, &Image::set_fillOrigin>("fillOrigin")
      .Property<&Image::preserveAspect, &Image::preserveAspect>("preserveAspect")
      .Method<&Image::SetNativeSize>("SetNativeSize");
  // Writes to the text, font and style settings run setters. preferredWidth and preferredHeight
  // cannot be set; the helpers above ask the Text on each read, so the binding holds no stale
  // number after the text changes.
  LuaClass<Text>(lua, "Text")
      .Base<Graphic>()
      .Property<&Text::text, &Text::set_text>("text")
      .Property<&Text::font, &Text::set_font>("font")
      .Property<&Text::fontSize, &Text::set_fontSize>("fontSize")
      .Property<&Text::fontStyle, &Text::set_fontStyle>("fontStyle")
      .Property<&Text::alignment, &Text::set_alignment>("alignment")
      .Property<&Text::lineSpacing, &Text::set_lineSpacing>("lineSpacing")
      .Property<&Text::supportRichText, &Text::set_supportRichText>("supportRichText")
      .Property<&PreferredWidth>("preferredWidth")
      .Property<&PreferredHeight>("preferredHeight");
}

void RegisterWidgets(LuaState& lua) {
  // The pointer handlers are ordinary methods here, so a script can drive a widget with an event
  // record it made itself. interactable reads the stored flag, while IsInteractable calls into the
  // widget.
  LuaClass<Selectable>(lua, "Selectable")
      .Base<UIBehaviour>()
      .Property<&Selectable::interactable, &Selectable::interactable>("interactable")
      .Method<&Selectable::IsInteractable>("IsInteractable")
      .Method<&Selectable::Select>("Select")
      .Method<&Selectable::OnPointerDown>("OnPointerDown")
      .Method<&Selectable::OnPointerUp>("OnPointerUp")
      .Method<&Selectable::OnPointerEnter>("OnPointerEnter")
      .Method<&Selectable::OnPointerExit>("OnPointerExit");
  // OnPointerClick is bound separately on Button, Toggle and InputField, because the Selectable
  // binding does not have it. Press, release, enter and exit come from Selectable.
  LuaClass<Button>(lua, "Button").Base<Selectable>().Method<&Button::OnPointerClick>("OnPointerClick");
  LuaClass<Toggle>(lua, "Toggle")
      .Base<Selectable>()
      .Property<&Toggle::isOn, &Toggle::set_isOn>("isOn")
      .Method<&Toggle::OnPointerClick>("OnPointerClick");
  // The bounds and wholeNumbers have setters just as the value does, so changing them from a
  // script runs slider code instead of only storing a number.
  LuaClass<Slider>(lua, "Slider")
      .Base<Selectable>()
      .Method<&Slider::OnDrag>("OnDrag")
      .Property<&Slider::value, &Slider::set_value>("value")
      .Property<&Slider::minValue, &Slider::set_minValue>("minValue")
      .Property<&Slider::maxValue, &Slider::set_maxValue>("maxValue")
      .Property<&Slider::wholeNumbers, &Slider::set_wholeNumbers>("wholeNumbers")
      .Property<&Slider::normalizedValue, &Slider::set_normalizedValue>("normalizedValue");
  // characterLimit is a plain field, so lowering it does not by itself shorten text already
  // entered. isFocused is read-only; focus is changed through ActivateInputField and
  // DeactivateInputField.
  LuaClass<InputField>(lua, "InputField")
      .Base<Selectable>()
      .Property<&InputField::text, &SetFieldText>("text")
      .Property<&InputField::characterLimit, &InputField::characterLimit>("characterLimit")
      .Property<&InputField::isFocused>("isFocused")
      .Method<&InputField::ActivateInputField>("ActivateInputField")
      .Method<&InputField::DeactivateInputField>("DeactivateInputField")
      .Method<&InputField::OnPointerClick>("OnPointerClick");
  // The normalized positions and velocity go through setters, while switches and tuning values
  // such as inertia and elasticity are plain fields. isDragging cannot be written; a script that
  // imitates a drag calls OnBeginDrag, OnDrag and OnEndDrag in that order.
  LuaClass<ScrollRect>(lua, "ScrollRect")
      .Base<UIBehaviour>()
      .Property<&ScrollRect::normalizedPosition, &ScrollRect::set_normalizedPosition>("normalizedPosition")
      .Property<&ScrollRect::horizontalNormalizedPosition, &ScrollRect::set_horizontalNormalizedPosition>(
          "horizontalNormalizedPosition")
      .Property<&ScrollRect::verticalNormalizedPosition, &ScrollRect::set_verticalNormalizedPosition>(
          "verticalNormalizedPosition")
      .Property<&ScrollRect::horizontal, &ScrollRect::horizontal>("horizontal")
      .Property<&ScrollRect::vertical, &ScrollRect::vertical>("vertical")
      .Property<&ScrollContent, &SetScrollContent>("content")
      .Property<&ScrollRect::inertia, &ScrollRect::inertia>("inertia")
      .Property<&ScrollRect::decelerationRate, &ScrollRect::decelerationRate>("decelerationRate")
      .Property<&ScrollRect::elasticity, &ScrollRect::elasticity>("elasticity")
      .Property<&ScrollRect::scrollSensitivity, &ScrollRect::scrollSensitivity>("scrollSensitivity")
      .Property<&ScrollRect::velocity, &ScrollRect::set_velocity>("velocity")
      .Property<&ScrollRect::isDragging>("isDragging")
      .Method<&ScrollRect::StopMovement>("StopMovement")
      .Method<&ScrollRect::OnBeginDrag>("OnBeginDrag")
      .Method<&ScrollRect::OnDrag>("OnDrag")
      .Method<&ScrollRect::OnEndDrag>("OnEndDrag")
      .Method<&ScrollRect::OnScroll>("OnScroll");
  // cellIdentifier can be set by scripts, but dataIndex and cellIndex are read-only, so a script
  // can ask for a row's indices and cannot renumber it.
  LuaClass<RowView>(lua, "RowView")
      .Base<UIBehaviour>()
      .Property<&RowView::cellIdentifier, &RowView::cellIdentifier>("cellIdentifier")
      .Property<&RowView::dataIndex>("dataIndex")
      .Property<&RowView::cellIndex>("cellIndex");
  // The enum is nested in RecyclingScroller in C++, but scripts find it under the plain name
  // ScrollDirection.
  LuaEnum(lua, "ScrollDirection")
      .Value("Vertical", RecyclingScroller::ScrollDirection::Vertical)
      .Value("Horizontal", RecyclingScroller::ScrollDirection::Horizontal);
  using RS = RecyclingScroller;
  // Follows ScrollRect, its base, so content, velocity and the drag methods work on it too.
  // ScrollPosition is written through SetScrollPosition, while scrollDirection, spacing and
  // lookAhead are plain fields whose writes start no reload. The counts are read-only. ReloadData
  // lists two functions for one name, told apart by whether the script passes a number.
  LuaClass<RS>(lua, "RecyclingScroller")
      .Base<ScrollRect>()
      .Property<&RS::scrollDirection, &RS::scrollDirection>("scrollDirection")
      .Property<&RS::spacing, &RS::spacing>("spacing")
      .Property<&RS::lookAhead, &RS::lookAhead>("lookAhead")
      .Property<&RS::ScrollPosition, &RS::SetScrollPosition>("ScrollPosition")
      .Property<&RS::ScrollSize>("ScrollSize")
      .Property<&RS::NumberOfCells>("NumberOfCells")
      .Property<&RS::CreatedCount>("CreatedCount")
      .Property<&RS::RecycledCount>("RecycledCount")
      .Property<&ScrollerRect>("ScrollRectTransform")
      .Method<&GetRowViewOf>("GetRowView")
      .Method<&Reload0, &ReloadAt>("ReloadData")
      .Method<&RS::ClearAll>("ClearAll")
      .Method<&RS::ClearRecycled>("ClearRecycled")
      .Method<&RS::GetScrollPositionForDataIndex>("GetScrollPositionForDataIndex")
      .Method<&RS::ActiveRowViews>("ActiveRowViews");
}

void RegisterLayout(LuaState& lua) {
  // Registered ahead of the horizontal, vertical and grid groups, which build on it.
  // childAlignment is a plain field, so writing it lays nothing out by itself.
  LuaClass<LayoutGroup>(lua, "LayoutGroup")
      .Base<UIBehaviour>()
      .Property<&LayoutGroup::childAlignment, &LayoutGroup::childAlignment>("childAlignment")
      .Method<&LayoutGroup::SetLayout>("SetLayout");
  // Carries the spacing property for both directions, so the horizontal and vertical classes below
  // add no members.
  LuaClass<HorizontalOrVerticalLayoutGroup>(lua, "HorizontalOrVerticalLayoutGroup")
      .Base<LayoutGroup>()
      .Property<&HorizontalOrVerticalLayoutGroup::spacing, &HorizontalOrVerticalLayoutGroup::spacing>("spacing");
  LuaClass<HorizontalLayoutGroup>(lua, "HorizontalLayoutGroup").Base<HorizontalOrVerticalLayoutGroup>();
  LuaClass<VerticalLayoutGroup>(lua, "VerticalLayoutGroup").Base<HorizontalOrVerticalLayoutGroup>();
  // Builds on LayoutGroup directly and binds its own spacing, separate from that of the horizontal
  // and vertical groups.
  LuaClass<GridLayoutGroup>(lua, "GridLayoutGroup")
      .Base<LayoutGroup>()
      .Property<&GridLayoutGroup::cellSize, &GridLayoutGroup::cellSize>("cellSize")
      .Property<&GridLayoutGroup::spacing, &GridLayoutGroup::spacing>("spacing")
      .Property<&GridLayoutGroup::constraintCount, &GridLayoutGroup::constraintCount>("constraintCount");
  // Field writes on the groups above run no layout, so a script that needs the new arrangement at
  // once can ask for it here.
  LuaClass<LayoutRebuilder>(lua, "LayoutRebuilder")
      .Static<&LayoutRebuilder::ForceRebuildLayoutImmediate>("ForceRebuildLayoutImmediate");
  // This is not a layout group: it builds on Behaviour and converts between cells and positions,
  // with LocalToCell going the opposite way to CellToLocal.
  LuaClass<Grid>(lua, "Grid")
      .Base<Behaviour>()
      .Property<&Grid::cellSize, &Grid::cellSize>("cellSize")
      .Property<&Grid::cellGap, &Grid::cellGap>("cellGap")
      .Method<&Grid::CellToLocal>("CellToLocal")
      .Method<&Grid::CellToWorld>("CellToWorld")
      .Method<&Grid::GetCellCenterLocal>("GetCellCenterLocal")
      .Method<&Grid::LocalToCell>("LocalToCell");
}

// Handles receive a copy of the record as it was when the event was delivered. Scripts make their own
// to call a handler directly: PointerEventData.New(EventSystem.current).
void RegisterPointerEventData(LuaState& lua) {
  using P = PointerEventData;
  LuaEnum(lua, "InputButton")
      .Value("Left", P::InputButton::Left)
      .Value("Right", P::InputButton::Right)
      .Value("Middle", P::InputButton::Middle);
  // pointerId, clickCount, clickTime, dragging, rawPointerPress and pointerDrag are read-only, so
  // a record made by a script keeps their initial values. On a delivered record, writes such as
  // used = true stay in the script's copy.
  LuaClass<P>(lua, "PointerEventData")
      .Ctor<P(EventSystem*)>()
      .Property<&P::pointerId>("pointerId")
      .Property<&P::position, &P::position>("position")
      .Property<&P::delta, &P::delta>("delta")
      .Property<&P::pressPosition, &P::pressPosition>("pressPosition")
      .Property<&P::scrollDelta, &P::scrollDelta>("scrollDelta")
      .Property<&P::button, &P::button>("button")
      .Property<&P::clickCount>("clickCount")
      .Property<&P::clickTime>("clickTime")
      .Property<&P::dragging>("dragging")
      .Property<&P::used, &P::used>("used")
      .Property<&P::pointerEnter, &P::pointerEnter>("pointerEnter")
      .Property<&P::pointerPress, &P::pointerPress>("pointerPress")
      .Property<&P::rawPointerPress>("rawPointerPress")
      .Property<&P::pointerDrag>("pointerDrag")
      .Property<&P::pressEventCamera, &P::set_pressEventCamera>("pressEventCamera")
      .Method<&P::IsPointerMoving>("IsPointerMoving")
      .Method<&P::Use>("Use");
}

void RegisterEvents(LuaState& lua) {
  RegisterPointerEventData(lua);
  // The selection is read as a property but changed through SetSelectedGameObject, so there is no
  // direct assignment. pixelDragThreshold is a plain field.
  LuaClass<EventSystem>(lua, "EventSystem")
      .Base<Behaviour>()
      .StaticProperty<&EventSystem::current>("current")
      .Property<&EventSystem::currentSelectedGameObject>("currentSelectedGameObject")
      .Property<&EventSystem::pixelDragThreshold, &EventSystem::pixelDragThreshold>("pixelDragThreshold")
      .Method<&EventSystem::SetSelectedGameObject>("SetSelectedGameObject")
      .Method<&EventSystem::IsPointerOverGameObject>("IsPointerOverGameObject");
  // The entries are static and none can be assigned, so scripts poll input through this class
  // without an instance.
  LuaClass<Input>(lua, "Input")
      .StaticProperty<&Input::mousePosition>("mousePosition")
      .StaticProperty<&Input::touchCount>("touchCount")
      .Static<&Input::GetMouseButton>("GetMouseButton")
      .Static<&Input::GetMouseButtonDown>("GetMouseButtonDown")
      .Static<&Input::GetMouseButtonUp>("GetMouseButtonUp")
      .StaticProperty<&Input::inputString>("inputString")
      .StaticProperty<&Input::compositionString>("compositionString")
      .Static<&Input::GetKey>("GetKey")
      .Static<&Input::GetKeyDown>("GetKeyDown")
      .Static<&Input::GetKeyUp>("GetKeyUp");
  LuaClass<GUI>(lua, "GUI").Static<&LabelAt>("Label");
  RegisterInputSimulatorBindings(lua);
}

}  // namespace

// A class may name only a base that an earlier call or the core bindings registered.
// RegisterSurfaces therefore has to precede RegisterGraphics, RegisterWidgets and RegisterLayout,
// while the rect, camera, renderer and event groups rest on the core bindings.
void RegisterUiBindings(LuaState& lua) {
  RegisterRect(lua);
  RegisterCamera(lua);
  RegisterSurfaces(lua);
  RegisterRenderers(lua);
  RegisterGraphics(lua);
  RegisterWidgets(lua);
  RegisterLayout(lua);
  RegisterEvents(lua);
}

}  // namespace engine
