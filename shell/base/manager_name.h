// ManagerName and NotiConst: the registry names managers are registered under and the notification
// names routed through the manager registry. Values are what scripts and peers see; spellings are kept.
#pragma once
#include <string_view>

// Keys for AppFacade::GetManager. The value is what counts in a lookup, and it need not match the
// constant's name: Lua is "LuaScriptMgr" and Assets is "QvAssetbundleLoad". Each constant views a
// string literal, so it stays valid for the whole run and can be kept without a copy.
struct ManagerName {
  static constexpr std::string_view Lua = "LuaScriptMgr";
  static constexpr std::string_view Game = "GameManager";
  static constexpr std::string_view Timer = "TimeManager";  // never registered
  static constexpr std::string_view Sound = "SoundManager";
  // LuaHelper::GetPanelManager still looks this name up and hands back whatever the registry holds
  // under it.
  static constexpr std::string_view Panel = "PanelManager";  // never registered
  static constexpr std::string_view Network = "NetworkManager";
  static constexpr std::string_view Resource = "ResourceManager";
  static constexpr std::string_view Thread = "ThreadManager";
  static constexpr std::string_view ObjectPool = "ObjectPoolManager";
  static constexpr std::string_view Assets = "QvAssetbundleLoad";
  static constexpr std::string_view UI = "UIManager";
  static constexpr std::string_view SDK = "SDKManager";
  static constexpr std::string_view Player = "Player";  // never registered
};

// Names matched by their text, so a changed value must change wherever the same text is spelled
// out.
struct NotiConst {
  static constexpr std::string_view START_UP = "StartUp";
  static constexpr std::string_view DISPATCH_MESSAGE = "DispatchMessage";
  static constexpr std::string_view UPDATE_MESSAGE = "UpdateMessage";
  // Also a job kind: the same text serves as ThreadEvent::Key, as does UPDATE_DOWNLOAD's.
  static constexpr std::string_view UPDATE_EXTRACT = "UpdateExtract";
  static constexpr std::string_view UPDATE_CHECK = "UpdateCheck";
  static constexpr std::string_view UPDATE_START = "UpdateStart";
  static constexpr std::string_view UPDATE_ASK = "UpdateAsk";
  static constexpr std::string_view UPDATE_PROGRESS = "UpdateProcess";  // value spelled so
  static constexpr std::string_view UPDATE_DOWNLOAD = "UpdateDownload";
  static constexpr std::string_view UPDATE_FINISH = "UpdateFinish";
  static constexpr std::string_view UPDATE_FAILURE = "UpdateFailure";
  // When transfers run in parallel, a download's own callback gets a StalledTransfer as the body
  // here, not a string.
  static constexpr std::string_view THREAD_FAILURE = "ThreadFailure";
  static constexpr std::string_view EXTRACT_START = "ExtractStart";
  static constexpr std::string_view EXTRACT_PROGRESS = "ExtractProgress";
  static constexpr std::string_view EXTRACT_FINISH = "ExtractFinish";
};
