// StartUpCommand and SocketCommand: the two commands of the client.
//
// "StartUp" runs StartUpCommand once (AppFacade::StartUp removes it afterwards): it registers the
// "DispatchMessage" command and brings up the managers in their fixed order. "DispatchMessage" runs
// SocketCommand, which takes the socket message body and does nothing else. Main thread.
#pragma once
#include "shell/app_facade.h"

class StartUpCommand : public ControllerCommand {
 public:
  void Execute(const Message& message) override;
};

class SocketCommand : public ControllerCommand {
 public:
  void Execute(const Message& message) override;
};
