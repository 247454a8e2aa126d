// Bindings of engine/platform and the preference store.
#include "engine/io/prefs.h"
#include "engine/lua/bind/engine_lua.h"
#include "engine/lua/lua_class.h"
#include "engine/platform/application.h"

namespace engine {
namespace {

// A function pointer carries no default arguments, so this wrapper supplies the form of Quit
// without arguments; Application::Quit is bound beside it as a second overload.
void QuitNow() { Application::Quit(); }
// The three getters below exist for the same reason: GetInt("level") reaches GetInt1, while a call
// with further arguments goes to PlayerPrefs::GetInt.
int GetInt1(std::string_view k) { return PlayerPrefs::GetInt(k); }
float GetFloat1(std::string_view k) { return PlayerPrefs::GetFloat(k); }
std::string GetString1(std::string_view k) { return PlayerPrefs::GetString(k); }
// A failed write is an error the script sees, not a silent false.
void SavePrefs() {
  IoStatus s = PlayerPrefs::Save();
  // std::runtime_error derives from std::exception, the type that RunGuarded turns into a Lua
  // error carrying the same text.
  if (!s.ok()) throw std::runtime_error(s.error());
}

}  // namespace

// None of the classes here names a base, so the chains below do not depend on each other's order.
void RegisterPlatformBindings(LuaState& lua) {
  LuaEnum(lua, "RuntimePlatform")
      .Value("windows", PlatformKind::windows)
      .Value("android", PlatformKind::android)
      .Value("ios", PlatformKind::ios);
  LuaEnum(lua, "NetworkReachability")
      .Value("NotReachable", NetworkReachability::NotReachable)
      .Value("ReachableViaCarrierDataNetwork", NetworkReachability::ReachableViaCarrierDataNetwork)
      .Value("ReachableViaLocalAreaNetwork", NetworkReachability::ReachableViaLocalAreaNetwork);
  // A property given one accessor can only be read, and a script that assigns to it gets an error;
  // sleepTimeout names a setter too.
  LuaClass<Screen>(lua, "Screen")
      .StaticProperty<&Screen::width>("width")
      .StaticProperty<&Screen::height>("height")
      .StaticProperty<&Screen::dpi>("dpi")
      .StaticProperty<&Screen::sleepTimeout, &Screen::set_sleepTimeout>("sleepTimeout");
  LuaClass<Application>(lua, "Application")
      .StaticProperty<&Application::platform>("platform")
      .StaticProperty<&Application::isEditor>("isEditor")
      .StaticProperty<&Application::persistentDataPath>("persistentDataPath")
      .StaticProperty<&Application::dataPath>("dataPath")
      .StaticProperty<&Application::streamingAssetsPath>("streamingAssetsPath")
      .StaticProperty<&Application::version>("version")
      .StaticProperty<&Application::internetReachability>("internetReachability")
      .StaticProperty<&Application::targetFrameRate, &Application::set_targetFrameRate>("targetFrameRate")
      .Static<&QuitNow, &Application::Quit>("Quit");
  LuaClass<SystemInfo>(lua, "SystemInfo")
      .StaticProperty<&SystemInfo::deviceModel>("deviceModel")
      .StaticProperty<&SystemInfo::deviceUniqueIdentifier>("deviceUniqueIdentifier");
  // Each getter name holds two overloads, the wrapper without a default first. Save is bound to
  // SavePrefs, not to PlayerPrefs::Save, so that a failure raises instead of returning a status.
  LuaClass<PlayerPrefs>(lua, "PlayerPrefs")
      .Static<&PlayerPrefs::HasKey>("HasKey")
      .Static<&GetInt1, &PlayerPrefs::GetInt>("GetInt")
      .Static<&GetFloat1, &PlayerPrefs::GetFloat>("GetFloat")
      .Static<&GetString1, &PlayerPrefs::GetString>("GetString")
      .Static<&PlayerPrefs::SetInt>("SetInt")
      .Static<&PlayerPrefs::SetFloat>("SetFloat")
      .Static<&PlayerPrefs::SetString>("SetString")
      .Static<&PlayerPrefs::DeleteKey>("DeleteKey")
      .Static<&PlayerPrefs::DeleteAll>("DeleteAll")
      .Static<&SavePrefs>("Save");
}

}  // namespace engine
