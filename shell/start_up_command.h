// StartUpCommand and SocketCommand: the two commands of the client.
//
// "StartUp" runs StartUpCommand once (AppFacade::StartUp removes it afterwards): it attaches a message
// view (AppView) to the scene object "GlobalGenerator" when there is one, registers the
// "DispatchMessage" command, registers the managers in their fixed order ("LuaScriptMgr",
// "SoundManager", "NetworkManager", "SDKManager", "ResourceManager", "ThreadManager",
// "ObjectPoolManager", "QvAssetbundleLoad", "UIManager"), attaches AppView, QvInputMgr, QvTimerManager and SceneManager
// to the manager host object unregistered, and registers "GameManager" last. Each component's creation step runs as it
// is attached, so a manager may rely on every one before it; the game manager's starts the resource check.
// Util.CallMethod is connected to the script host as soon as that exists. "DispatchMessage" runs SocketCommand, which
// takes the socket message body and does nothing else. Main thread.
#pragma once
#include "shell/base/app_facade.h"

class StartUpCommand : public ControllerCommand {
 public:
  void Execute(const Message& message) override;
};

class SocketCommand : public ControllerCommand {
 public:
  void Execute(const Message& message) override;
};
