/*
 * Publishes the panel component to Lua. Most methods bind by their C++ signature, but AddClick and
 * ReAddClick take a variable number of values, so they use a hand-written function that reads the
 * Lua stack and chooses the overload. That function is a template with a flag, which gives both
 * names the same argument rules.
 */
#include "engine/lua/lua_class.h"
#include "engine/ui/scroll_rect.h"
#include "ui/event_trigger_listener.h"
#include "ui/lua_behaviour.h"
#include "ui/ui_lua.h"

namespace {

using engine::GameObject;
using engine::LuaFunction;
using engine::LuaTypeOf;
using engine::detail::LuaContext;

// AddClick / ReAddClick: (go, handle, isPlay) when exactly one boolean follows the handle; otherwise
// every value after the handle (none included) is gathered into the array passed to the handle.
template <bool kRebind>
int ClickImpl(LuaContext* c, lua_State* L) {
  auto* self = engine::detail::SelfAt<LuaBehaviour>(c, L);
  const int n = lua_gettop(L);
  // Stack slot 1 is the component, 2 the object and 3 the handle, so fewer than three values
  // cannot be a valid call. The types are checked before anything is read.
  if (n < 3 || !LuaTypeOf<GameObject*>::Match(c, L, 2) || !LuaTypeOf<LuaFunction>::Match(c, L, 3))
    engine::detail::ThrowInvalidArgs(c, L, 2, engine::detail::ClassIdOf<LuaBehaviour>());
  GameObject* go = LuaTypeOf<GameObject*>::Get(c, L, 2);
  LuaFunction func = LuaTypeOf<LuaFunction>::Get(c, L, 3);
  // Both conditions matter. (go, f, true) has n = 4 and picks the isPlay overload, while (go, f,
  // true, 7) has n = 5 and passes the array {true, 7}.
  if (n == 4 && lua_isboolean(L, 4)) {
    const bool isPlay = lua_toboolean(L, 4) != 0;
    kRebind ? self->ReAddClick(go, func, isPlay) : self->AddClick(go, func, isPlay);
    return 0;
  }
  std::vector<engine::LuaValue> args;
  // With n = 3 the loop does not run, and the handle still receives an array, an empty one.
  for (int i = 4; i <= n; ++i) args.push_back(engine::LuaValue::At(c, L, i));
  kRebind ? self->ReAddClick(go, func, std::move(args)) : self->AddClick(go, func, std::move(args));
  return 0;
}

template <bool kRebind>
int Click(lua_State* L) {
  // Raw needs a plain function taking only lua_State, so this wrapper fixes the flag and leaves
  // running the body to RunGuarded.
  return engine::detail::RunGuarded(L, &ClickImpl<kRebind>);
}

using Self = LuaBehaviour;
using Drag2 = void (Self::*)(GameObject*, LuaFunction);
using Drag3 = void (Self::*)(GameObject*, LuaFunction, const std::string&);
using Begin4 = void (Self::*)(GameObject*, LuaFunction, bool, engine::ScrollRect*);
using GetGo = EventTriggerListener* (*)(GameObject*);
using GetTr = EventTriggerListener* (*)(engine::Transform*);

}  // namespace

void RegisterLuaBehaviourLua(engine::LuaState& lua) {
  // The casts select overloads that share one Lua name, since the bare member name would be
  // ambiguous. CallMethod and the handle collections are not bound here, so scripts change
  // bindings only through the methods listed.
  engine::LuaClass<LuaBehaviour>(lua, "LuaBehaviour")
      .Base<engine::Behaviour>()
      .Raw("AddClick", &Click<false>, "obj:AddClick(GameObject, function, ...)")
      .Raw("ReAddClick", &Click<true>, "obj:ReAddClick(GameObject, function, ...)")
      .Method<&Self::AddToggleClick>("AddToggleClick")
      .Method<&Self::AddInputCommit>("AddInputCommit")
      .Method<&Self::AddSliderChange>("AddSliderChange")
      .Method<&Self::AddValueChange>("AddValueChange")
      .Method<&Self::AddPointerDown>("AddPointerDown")
      .Method<&Self::AddPointerUp>("AddPointerUp")
      .Method<static_cast<Drag2>(&Self::AddDrag), static_cast<Drag3>(&Self::AddDrag)>("AddDrag")
      .Method<static_cast<Drag2>(&Self::AddBeginDrag), static_cast<Begin4>(&Self::AddBeginDrag)>("AddBeginDrag")
      .Method<&Self::AddEndDrag>("AddEndDrag")
      .Method<&Self::AddDrop>("AddDrop")
      .Method<&Self::PCall>("PCall")
      .Method<&Self::RemoveClick>("RemoveClick")
      .Method<&Self::ClearClick>("ClearClick")
      .Method<&Self::ClearValueChange>("ClearValueChange")
      .Static<static_cast<GetGo>(&Self::Get), static_cast<GetTr>(&Self::Get)>("Get")
      .Static<&Self::Types>("Types");
}
