#include "shell/start_up_command.h"

#include "shell/manager_name.h"

namespace {
// The framework's environment check; nothing can fail it in this client.
bool CheckEnvironment() { return true; }
}  // namespace

void StartUpCommand::Execute(const Message& message) {
  (void)message;
  if (!CheckEnvironment()) return;
  AppFacade::Instance().RegisterCommand<SocketCommand>(NotiConst::DISPATCH_MESSAGE);
}

void SocketCommand::Execute(const Message& message) { [[maybe_unused]] const std::any& body = message.Body; }
