/*
 * Paints a frame in software, back to front, so the order of the passes decides what covers what.
 * Graphics arrive through DrawCanvas and DrawGraphic, labels through DrawLabel; both turn quad
 * corners into screen pixels and finish in DrawMeshQuad. Cameras, canvases, renderers and labels
 * are fetched anew for each frame, and no state is kept here between frames.
 */
#include "engine/ui/ui_renderer.h"

#include <algorithm>

#include "engine/assets/texture2d.h"
#include "engine/core/game_object.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/render/frame_buffer.h"
#include "engine/render/image_effect.h"
#include "engine/render/rasterizer.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_renderers.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/gui.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/utf16.h"

namespace engine {

namespace {

void DrawMeshQuad(FrameBuffer& fb, const UIVertex* v, const Vector2 (&screen)[4], float alpha, const GlyphBitmap* glyph,
                  const Texture2D* tex, bool textMesh) {
  // The top-left vertex's colour tints the whole quad; colours on the other three corners have no
  // effect.
  Color tint = Color::FromColor32(v[0].color);
  tint.a *= alpha;
  QuadSource src;
  if (textMesh) {
    if (!glyph || glyph->coverage.empty()) return;  // tags, blanks and placeholders draw nothing
    src.coverage = glyph->coverage.data();
    src.coverageWidth = glyph->width;
    src.coverageHeight = glyph->height;
  } else if (tex) {
    src.texture = tex;
    // Vertices run top-left, top-right, bottom-right, bottom-left, so index 3 is the bottom-left.
    // Three corners are passed on, and v[2].uv0 goes unused.
    src.uvTL = v[0].uv0;
    src.uvTR = v[1].uv0;
    src.uvBL = v[3].uv0;
  }
  DrawQuad(fb, screen, tint, src);
}

void DrawBackgrounds(FrameBuffer& fb) {
  std::vector<Camera*> cams = Camera::allCameras();
  // Where viewports overlap, the deeper value is painted later and wins; the stable sort keeps
  // cameras of equal depth in their listed order.
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  for (Camera* c : cams) {
    if (c->isActiveAndEnabled() && c->clearFlags == CameraClearFlags::SolidColor) {
      Color bg = c->backgroundColor;
      // The background replaces what is below it, whatever alpha the camera's colour has.
      bg.a = 1;
      FillScreenRect(fb, c->pixelRect(), bg.ToColor32());
    }
  }
}

// Canvases and scene renderers in one order: sorting layer rank, sorting order, then canvases before
// renderers, each kind in the order it was enabled.
void DrawSorted(FrameBuffer& fb) {
  // Exactly one of canvas and renderer is set, matching kind 0 or 1.
  struct Item {
    int layer, order, kind;
    long long serial;
    Canvas* canvas;
    Renderer* renderer;
  };
  std::vector<Item> items;
  for (Canvas* c : Canvas::RootCanvasesInOrder())
    items.push_back({SortingLayer::GetLayerValueFromID(c->sortingLayerID), c->sortingOrder, 0, c->enableSerial(), c,
                     nullptr});
  for (Renderer* r : Renderer::AllEnabled())
    items.push_back(
        {SortingLayer::GetLayerValueFromID(r->sortingLayerID()), r->sortingOrder, 1, r->enableSerial(), nullptr, r});
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    // At equal layer and order a canvas is drawn first and a renderer paints over it. Serials are
    // compared only within one kind, so canvas and renderer serials never need a common scale.
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.serial < b.serial;
  });
  for (const Item& it : items) {
    if (it.canvas)
      UIRenderer::DrawCanvas(fb, *it.canvas);
    else
      DrawRenderer(fb, *it.renderer);
  }
}

}  // namespace

void UIRenderer::DrawGraphic(FrameBuffer& fb, Graphic& g, const Canvas& canvas) {
  // Rebuild has to come before the mesh is read, or a dirty graphic would be drawn with its old
  // quads.
  g.Rebuild();
  const VertexHelper& mesh = g.mesh();
  if (mesh.quadCount() == 0) return;
  float alpha = GroupAlpha(g.gameObject());
  if (alpha <= 0) return;
  Matrix4x4 toWorld = g.transform()->localToWorldMatrix();
  Camera* cam = canvas.eventCamera();
  // The local shared_ptr keeps the texture alive while the loop hands out its raw pointer.
  std::shared_ptr<Texture2D> tex = g.mainTexture();
  bool textMesh = g.drawsGlyphs();
  const auto& glyphs = mesh.glyphs();
  const auto& verts = mesh.verts();
  for (int q = 0; q < mesh.quadCount(); ++q) {
    const UIVertex* v = &verts[static_cast<size_t>(q) * 4];
    Vector2 screen[4];
    for (int k = 0; k < 4; ++k) {
      Vector3 w = toWorld.MultiplyPoint3x4(v[k].position);
      Vector3 s = cam ? cam->WorldToScreenPoint(w) : w;
      screen[k] = {s.x, s.y};
    }
    // A text mesh may hold more quads than glyph entries; the surplus get a null glyph and draw
    // nothing.
    const GlyphBitmap* glyph =
        textMesh && static_cast<size_t>(q) < glyphs.size() ? glyphs[static_cast<size_t>(q)].get() : nullptr;
    DrawMeshQuad(fb, v, screen, alpha, glyph, tex.get(), textMesh);
  }
}

void UIRenderer::DrawCanvas(FrameBuffer& fb, Canvas& canvas) {
  for (Graphic* g : canvas.GraphicsInOrder()) DrawGraphic(fb, *g, canvas);
}

void UIRenderer::DrawLabel(FrameBuffer& fb, const GUILabel& label) {
  std::shared_ptr<Font> font = label.style.font ? label.style.font : Font::GetDefault();
  FontGlyphs* glyphs = FontGlyphs::For(font);
  if (!glyphs || label.text.empty()) return;
  // A style size of zero or less falls back to the font's own size.
  int size = label.style.fontSize > 0 ? label.style.fontSize : font->fontSize();
  TextLayoutSettings s;
  s.font = glyphs;
  s.extents = label.position.size();
  s.pivot = {0, 1};  // local origin at the label's top-left corner
  s.alignment = label.style.alignment;
  s.horizontalOverflow = label.style.wordWrap ? HorizontalWrapMode::Wrap : HorizontalWrapMode::Overflow;
  // Labels are not cut at the bottom of their rectangle; its height still matters for middle and
  // lower alignment.
  s.verticalOverflow = VerticalWrapMode::Overflow;
  std::u16string u = utf16::FromUtf8(label.text);
  Color c = label.style.normal.textColor * label.contentColor;
  TextLayout l = LayoutText(u, ParseRichText(u, size, label.style.fontStyle, c), s);
  float screenH = static_cast<float>(fb.height());
  for (int q = 0; q < l.characterCount(); ++q) {
    const UIVertex* v = &l.verts[static_cast<size_t>(q) * 4];
    Vector2 screen[4];
    for (int k = 0; k < 4; ++k) {
      // Local (y up from the top-left) -> GUI space (y down) -> drawing matrix -> screen (y up).
      Vector3 gui{label.position.x + v[k].position.x, label.position.y - v[k].position.y, 0};
      Vector3 m = label.matrix.MultiplyPoint3x4(gui);
      // In a buffer 600 high, a label at y 20 with a vertex at local y -5 gives GUI y 25 and,
      // under an identity matrix, screen y 575.
      screen[k] = {m.x, screenH - m.y};
    }
    DrawMeshQuad(fb, v, screen, 1, l.glyphs[static_cast<size_t>(q)].get(), nullptr, true);
  }
}

void UIRenderer::RenderFrame(FrameBuffer& fb) {
  // The size is settled before the clear, so every later pass works at the current screen size.
  if (fb.width() != Screen::width() || fb.height() != Screen::height()) fb.Resize(Screen::width(), Screen::height());
  fb.Clear({0, 0, 0, 255});
  DrawBackgrounds(fb);
  DrawSorted(fb);
  std::vector<Camera*> cams = Camera::allCameras();
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  for (Camera* c : cams)
    if (c->isActiveAndEnabled()) ApplyImageEffects(fb, *c);
  // Labels come last and are therefore untouched by the cameras' image effects.
  for (const GUILabel& l : GUI::labels()) DrawLabel(fb, l);
}

}  // namespace engine
