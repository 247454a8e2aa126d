/*
 * Publishes the static utilities to Lua as one class table, QvUtil, so that a script call goes
 * straight to the matching native function. Three static fields appear as properties through small
 * getter and setter pairs, and a write from a script changes the same process-wide state that
 * native code reads. The hooks that install the SDK adaptor, the default update URL and the
 * receivers are not registered here, nor are the camera and canvas fields.
 */
#include "data/data_lua.h"
#include "data/qv_util.h"
#include "engine/assets/sprite.h"
#include "engine/assets/texture2d.h"
#include "engine/core/game_object.h"
#include "engine/lua/lua_class.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"

namespace {

int GetTiShen() { return QvUtil::isTiShen; }
void SetTiShen(int v) { QvUtil::isTiShen = v; }
int GetInitSucc() { return QvUtil::isInitSucc; }
void SetInitSucc(int v) { QvUtil::isInitSucc = v; }
// Hands out shared ownership of the live generator, not a snapshot: a script that keeps it holds
// the same state that later draws through QvUtil::random advance. It is null until setSeed has
// made a generator or a script has assigned one.
std::shared_ptr<std::mt19937> GetRandom() { return QvUtil::random; }
void SetRandom(std::shared_ptr<std::mt19937> r) { QvUtil::random = std::move(r); }

// BTLog / BTLogPos take any number of values and keep none of them.
int Ignore(lua_State*) { return 0; }

}  // namespace

void RegisterQvUtilLua(engine::LuaState& lua) {
  engine::LuaClass<std::mt19937>(lua, "QvUtilRandom");  // opaque: scripts only hand it around
  // The quoted names are what scripts look up, so a C++ method can be renamed freely while its
  // string must stay. BTLog and BTLogPos are templates without a single address to bind, so a raw
  // function that returns no values stands in for them.
  engine::LuaClass<QvUtil>(lua, "QvUtil")
      .Ctor<QvUtil()>()
      .StaticProperty<&GetTiShen, &SetTiShen>("isTiShen")
      .StaticProperty<&GetInitSucc, &SetInitSucc>("isInitSucc")
      .StaticProperty<&GetRandom, &SetRandom>("random")
      .Static<&QvUtil::GetChannelName>("GetChannelName")
      .Static<&QvUtil::GetSubChannel>("GetSubChannel")
      .Static<&QvUtil::GetUpdateUrl>("GetUpdateUrl")
      .Static<&QvUtil::GetIsTiShen>("GetIsTiShen")
      .Static<&QvUtil::GetIsInitSucc>("GetIsInitSucc")
      .Static<&QvUtil::isFirstStart>("isFirstStart")
      .Static<&QvUtil::SetFrameRate>("SetFrameRate")
      .Static<&QvUtil::ShowFPS>("ShowFPS")
      .Static<&QvUtil::AdpScreen>("AdpScreen")
      .Static<&QvUtil::CurrentDeviceModel>("CurrentDeviceModel")
      .Static<&QvUtil::Flag_ExternScreen>("Flag_ExternScreen")
      .Static<&QvUtil::SetLiuHaiStat>("SetLiuHaiStat")
      .Static<&QvUtil::Flag_PadScreen>("Flag_PadScreen")
      .Static<&QvUtil::GetScreenWidth>("GetScreenWidth")
      .Static<&QvUtil::GetScreenHight>("GetScreenHight")
      .Static<&QvUtil::Vec3ConvertVec2>("Vec3ConvertVec2")
      .Static<&QvUtil::Vec2ConvertVec3>("Vec2ConvertVec3")
      .Static<&QvUtil::WorldToScreenPoint>("WorldToScreenPoint")
      .Static<&QvUtil::SetBattleCamera>("SetBattleCamera")
      .Static<&QvUtil::WorldToUIPoint>("WorldToUIPoint")
      .Static<&QvUtil::CalPositionAt>("CalPositionAt")
      .Static<&QvUtil::Vector3IntMapPos>("Vector3IntMapPos")
      .Static<&QvUtil::Range>("Range")
      .Static<&QvUtil::setSeed>("setSeed")
      .Static<&QvUtil::RangedRandom>("RangedRandom")
      .Static<&QvUtil::RangedRandomInt>("RangedRandomInt")
      .Raw("BTLog", &Ignore, "QvUtil.BTLog(string, string, ...)")
      .Raw("BTLogPos", &Ignore, "QvUtil.BTLogPos(string, string, ...)")
      .Static<&QvUtil::IsClassExsit>("IsClassExsit")
      .Static<&QvUtil::ReadPrivateChat>("ReadPrivateChat")
      .Static<&QvUtil::SavePrivateChat>("SavePrivateChat")
      .Static<&QvUtil::GetTexture2D>("GetTexture2D")
      .Static<&QvUtil::Texture2Sprite>("Texture2Sprite");
}
