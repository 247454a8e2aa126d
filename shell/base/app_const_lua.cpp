/*
 * Publishes AppConst to scripts as static properties of one class. Fixed constants go through
 * getter functions with no setter, while the five settings bind the variables themselves, so a
 * script's write lands in the same process-wide value that C++ reads.
 */
#include "engine/lua/lua_class.h"
#include "shell/base/app_const.h"
#include "shell/base/shell_base_lua.h"

namespace {

// AppConst::FrameworkRoot has two overloads, so its bare address would be ambiguous as a template
// argument below. This wrapper picks the one without parameters: a data path of "/data/app" reads
// as "/data/app/".
std::string FrameworkRoot() { return AppConst::FrameworkRoot(); }
// The switches are compile-time constants; scripts read them through these.
std::string_view LogName() { return AppConst::LogName; }
std::string_view FrameName() { return AppConst::FrameName; }
std::string_view AppName() { return AppConst::AppName; }
std::string_view LuaTempDir() { return AppConst::LuaTempDir; }
std::string_view ExtName() { return AppConst::ExtName; }
std::string_view AppPrefix() { return AppConst::AppPrefix; }
std::string_view AssetDirname() { return AppConst::AssetDirname; }

}  // namespace

void RegisterAppConstLua(engine::LuaState& lua) {
  engine::LuaClass<AppConst>(lua, "AppConst")
      .StaticProperty<&LogName>("LogName")
      .StaticProperty<&AppConst::password, &AppConst::password>("password")
      .StaticProperty<&AppConst::IsUpdate, &AppConst::IsUpdate>("IsUpdate")
      .StaticProperty<&FrameName>("FrameName")
      .StaticProperty<&AppName>("AppName")
      .StaticProperty<&LuaTempDir>("LuaTempDir")
      .StaticProperty<&ExtName>("ExtName")
      .StaticProperty<&AppPrefix>("AppPrefix")
      .StaticProperty<&AssetDirname>("AssetDirname")
      .StaticProperty<&AppConst::UserId, &AppConst::UserId>("UserId")
      .StaticProperty<&AppConst::SocketPort, &AppConst::SocketPort>("SocketPort")
      .StaticProperty<&AppConst::SocketAddress, &AppConst::SocketAddress>("SocketAddress")
      .StaticProperty<&FrameworkRoot>("FrameworkRoot");
}
