/*
 * Binds the loading screens to Lua. Most UILoading operations bind straight to its members. The
 * free functions here stand in where a member is static or protected, taking the screen as first
 * argument so that scripts can call them on an instance like the rest.
 */
#include "engine/lua/lua_class.h"
#include "shell/update/ui_loading.h"

namespace {
// The screen argument is ignored: m_curUpdate is one process-wide atomic, so a value set through
// one instance is read back through another.
float GetCurUpdate(const UILoading&) { return UILoading::m_curUpdate; }
void SetCurUpdate(UILoading&, float v) { UILoading::m_curUpdate = v; }
void UpdateProgress(UILoading&, std::string_view text) { UILoading::UpdateProgress(text); }
void UpdateDownload(UILoading&, std::string_view file) { UILoading::UpdateDownload(file); }
// The creation step, for a script that made the screen itself. Once it has run (the screen is the recorded
// instance) a second run would hook the buttons again and start every retry or download twice: skipped.
struct CreationStep : UILoading {
  using UILoading::Awake;
};
// Naming Awake through CreationStep makes the protected member reachable. The pointer still has
// UILoading's member type, so it applies to a plain screen and no CreationStep object is needed.
void Awake(UILoading& ui) {
  if (UILoading::Instance() != &ui) (ui.*&CreationStep::Awake)();
}
}  // namespace

void RegisterLoadingScreenLua(engine::LuaState& lua) {
  RegisterUILoadingLua(lua);
  RegisterBlackPanelLua(lua);
  RegisterLoadingLua(lua);
}

void RegisterUILoadingLua(engine::LuaState& lua) {
  // "Awake" takes the guarded function above, not the member itself.
  engine::LuaClass<UILoading>(lua, "UILoading")
      .Base<engine::Behaviour>()
      .Method<&Awake>("Awake")
      .Method<&UILoading::HideProgress>("HideProgress")
      .Method<&UILoading::OnExtractStart>("OnExtractStart")
      .Method<&UILoading::OnExtractProgress>("OnExtractProgress")
      .Method<&UILoading::OnExtractFinish>("OnExtractFinish")
      .Method<&UILoading::OnLoadingStart>("OnLoadingStart")
      .Method<&UILoading::OnLoadingProgress>("OnLoadingProgress")
      .Method<&UILoading::OnLoadingFinish>("OnLoadingFinish")
      .Method<&UILoading::UpdateCheck>("UpdateCheck")
      .Method<&UILoading::UpdateStart>("UpdateStart")
      .Method<&UILoading::UpdateAsset>("UpdateAsset")
      .Method<&UILoading::UpdateAssetFinish>("UpdateAssetFinish")
      .Method<&UILoading::UpdateAsk>("UpdateAsk")
      .Method<&UpdateProgress>("UpdateProgress")
      .Method<&UpdateDownload>("UpdateDownload")
      .Method<&UILoading::UpdateFailure>("UpdateFailure")
      .Method<&UILoading::UpdateFinish>("UpdateFinish")
      .Method<&UILoading::Hide>("Hide")
      .Property<&GetCurUpdate, &SetCurUpdate>("m_curUpdate")
      .StaticProperty<&UILoading::Instance, &UILoading::set_Instance>("Instance");
}
