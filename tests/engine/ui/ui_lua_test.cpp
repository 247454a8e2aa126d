// The UI classes as scripts see them.
#include "engine/ui/lua/ui_lua.h"

#include <gtest/gtest.h>

#include "engine/lua/bind/engine_lua.h"
#include "engine/lua/lua_state.h"
#include "engine/assets/material.h"
#include "engine/render/frame_buffer.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_renderers.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_scene.h"

namespace engine::uitest {
namespace {

// Runs Lua scripts against the scene that UiScene builds. The Lua state is started before the
// bindings are registered, and it comes after the scene setup, so scripts find a canvas already in
// place.
class UiLua : public UiScene {
 protected:
  void SetUp() override {
    UiScene::SetUp();
    lua_ = std::make_unique<LuaState>();
    lua_->AddSearchPath(QV_LUA_LIB_DIR);
    lua_->Start();
    RegisterEngineBindings(*lua_);
    RegisterUiBindings(*lua_);
  }
  // The Lua state goes first, while the Player still exists, so whatever the scripts hold is let
  // go before the scene is torn down.
  void TearDown() override {
    lua_.reset();
    UiScene::TearDown();
  }
  std::unique_ptr<LuaState> lua_;
};

TEST_F(UiLua, ScriptsReachRectsTextsAndCanvases) {
  // Box puts both anchors and the pivot at the parent's bottom-left, so sizeDelta is the size
  // itself. After it is set to 200 x 80, moving offsetMin to x = 10 leaves the right edge at 200
  // and the width becomes 190.
  Box("panel", 0, 0, 100, 50)->AddComponent<Text>();
  lua_->DoString(R"(
    local go = GameObject.Find("panel")
    local rt = go:GetComponent("RectTransform")
    assert(rt ~= nil, "RectTransform reachable by name")
    rt.sizeDelta = Vector2.New(200, 80)
    assert(rt.rect.width == 200 and rt.rect.height == 80)
    rt.offsetMin = Vector2.New(10, 0)
    assert(rt.sizeDelta.x == 190, "setting offsetMin keeps the other corner")
    local t = go:GetComponent("Text")
    t.text = "<b>hi</b>"
    t.fontSize = 30
    t.alignment = TextAnchor.MiddleCenter
    local canvas = GameObject.Find("Canvas"):GetComponent("Canvas")
    canvas.sortingOrder = 3
    Canvas.ForceUpdateCanvases()
    assert(EventSystem.current == nil)
  )");
  auto* t = GameObject::Find("panel")->GetComponent<Text>();
  EXPECT_EQ(t->text(), "<b>hi</b>");
  EXPECT_EQ(t->alignment(), TextAnchor::MiddleCenter);
  EXPECT_EQ(canvas_->sortingOrder, 3);
}

TEST_F(UiLua, ScriptsChangeTheirRenderersOwnMaterialAndSorting) {
  // Sorting layers are reached through a static call rather than the scene, so the test resets
  // them itself before using a layer by name.
  SortingLayer::Reset();
  auto shared = std::make_shared<Material>("Sprites/Default");
  auto* r = GameObject::Create("fx")->AddComponent<SpriteRenderer>();
  r->set_sharedMaterial(shared);
  // Reading r.material gives the renderer its own copy, so the red and the offset land on that
  // copy while the test's `shared` pointer still sees a white material.
  lua_->DoString(R"(
    local r = GameObject.Find("fx"):GetComponent("SpriteRenderer")
    assert(r ~= nil, "SpriteRenderer reachable by name")
    r.sortingLayerName = "UI"
    r.sortingOrder = 31
    local m = r.material
    m.color = Color.New(1, 0, 0, 1)
    m.mainTextureOffset = Vector2.New(0.25, 0)
    assert(r.sharedMaterial.color.r == 1, "the copy is now the renderer's material")
    r.flipX = true
  )");
  EXPECT_EQ(r->sortingLayerName(), "UI");
  EXPECT_EQ(r->sortingOrder, 31);
  EXPECT_TRUE(r->flipX);
  EXPECT_EQ(shared->color(), Color::white()) << "the shared asset is untouched";
  EXPECT_EQ(r->sharedMaterial()->mainTextureOffset(), Vector2(0.25f, 0));
}

// A script's copy of the frame holds the frame's pixels (y counted from the bottom) and encodes as PNG.
TEST_F(UiLua, ScriptsCaptureTheDrawnFrame) {
  FrameBuffer& fb = Frame();
  fb.Resize(8, 4);
  fb.Clear({0, 0, 0, 255});
  // Row 3 is the top of a 4-row frame. A capture that flipped the rows would have this pixel at y
  // = 0, and the script's read at (6, 3) would find black.
  fb.SetPixel(6, 3, {255, 0, 0, 255});
  // A PNG file starts with one non-text byte followed by the letters PNG, and Lua counts from 1,
  // hence sub(2, 4).
  lua_->DoString(R"(
    local shot = ScreenCapture.CaptureScreenshotAsTexture()
    assert(shot.width == 8 and shot.height == 4, "the frame's size")
    local c = shot:GetPixel(6, 3)
    assert(c.r == 1 and c.g == 0 and c.b == 0, "the red pixel where it was drawn")
    assert(shot:GetPixel(0, 0).r == 0, "black elsewhere")
    assert(shot:EncodeToPNG():sub(2, 4) == "PNG", "encodes as PNG")
  )");
}

}  // namespace
}  // namespace engine::uitest
