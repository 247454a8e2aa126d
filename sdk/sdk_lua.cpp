/*
 * Publishes SDKManager to Lua. Most entries bind its functions directly, but the analytics calls
 * go through wrappers that first turn each loosely typed script value into text with Text. The
 * success and first-login flags stay plain bools.
 */
#include "sdk/sdk_lua.h"

#include <cmath>
#include <cstdio>

#include "engine/lua/lua_class.h"
#include "sdk/sdk_manager.h"

namespace {

// Scripts pass analytics values as numbers or texts; the platform takes text.
std::string Text(const engine::LuaValue& v) {
  if (v.is_string()) return v.AsString();
  if (v.is_number()) {
    double d = v.AsNumber();
    char buf[32];
    // Whole numbers below 1e15 print without point or exponent: 100 gives "100". The rest keep 14
    // significant digits: 1.5 gives "1.5", 0.1 + 0.2 gives "0.3", and 1e15 gives "1e+15". Both
    // forms fit in the 32 bytes.
    if (d == std::floor(d) && std::fabs(d) < 1e15)
      std::snprintf(buf, sizeof buf, "%.0f", d);
    else
      std::snprintf(buf, sizeof buf, "%.14g", d);
    return buf;
  }
  if (v.is_bool()) return v.AsBool() ? "true" : "false";
  // Nil, tables and other kinds become empty text instead of raising an error.
  return "";
}

void AnalyzeLogin(const engine::LuaValue& account, bool first) { SDKManager::analyzeLogin(Text(account), first); }
void AnalyzePay(const engine::LuaValue& order, const engine::LuaValue& amount, bool succ) {
  SDKManager::analyzePay(Text(order), Text(amount), succ);
}
void AnalyzeLevelUp(const engine::LuaValue& level, const engine::LuaValue& token) {
  SDKManager::analyzeLevelUp(Text(level), Text(token));
}
void AnalyzeOther(const engine::LuaValue& action, const engine::LuaValue& param) {
  SDKManager::analyzeOther(Text(action), Text(param));
}
void AnalyzeShuShu(const engine::LuaValue& action, const engine::LuaValue& param) {
  SDKManager::analyzeShuShu(Text(action), Text(param));
}

}  // namespace

// Static entries need no instance; the Method ones do, since their C++ functions are non-static.
// Both properties are writable, and a script that sets isProcessing changes whether Share and
// SaveImage will start.
void RegisterSdkLua(engine::LuaState& lua) {
  engine::LuaClass<SDKManager>(lua, "SDKManager")
      .Base<Manager>()
      .Property<&SDKManager::isProcessing, &SDKManager::isProcessing>("isProcessing")
      .Property<&SDKManager::isFocus, &SDKManager::isFocus>("isFocus")
      .Static<&SDKManager::InitSdk>("InitSdk")
      .Static<&SDKManager::Login>("Login")
      .Static<&SDKManager::Logout>("Logout")
      .Static<&SDKManager::Exit>("Exit")
      .Static<&SDKManager::ExitGame>("ExitGame")
      .Static<&SDKManager::Pay>("Pay")
      .Static<&SDKManager::Commit>("Commit")
      .Method<&SDKManager::GetMetaString>("GetMetaString")
      .Method<&SDKManager::GetMetaInt>("GetMetaInt")
      .Static<&AnalyzeLogin>("analyzeLogin")
      .Static<&AnalyzePay>("analyzePay")
      .Static<&AnalyzeLevelUp>("analyzeLevelUp")
      .Static<&AnalyzeOther>("analyzeOther")
      .Static<&AnalyzeShuShu>("analyzeShuShu")
      .Static<&SDKManager::androidIsLiuHai>("androidIsLiuHai")
      .Static<&SDKManager::GetPhoneIMEI>("GetPhoneIMEI")
      .Static<&SDKManager::IsAdult>("IsAdult")
      .Method<&SDKManager::Share>("Share")
      .Method<&SDKManager::SaveImage>("SaveImage");
}
