/*
 * Passes each message to one replaceable observer, with a flag marking errors.
 */
#include "assets/client_log.h"

#include <utility>

namespace {
ClientLog::Observer& TheObserver() {
  // Built on first use, so logging also works during static initialisation.
  static ClientLog::Observer observer;
  return observer;
}
}  // namespace

void ClientLog::Log(std::string_view text) {
  if (auto& o = TheObserver()) o(false, text);
}

void ClientLog::LogError(std::string_view text) {
  if (auto& o = TheObserver()) o(true, text);
}

void ClientLog::SetObserver(Observer observer) { TheObserver() = std::move(observer); }
