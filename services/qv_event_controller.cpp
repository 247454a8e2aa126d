/*
 * Holds the parts of the event table that do not depend on listener types: cleanup, dropping empty
 * entries and building the mismatch error.
 */
#include "services/qv_event_controller.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {
std::string Readable(const char* mangled) {
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, hence std::free; when it fails the mangled name is
  // used.
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && text ? std::string(text.get()) : std::string(mangled);
}
}  // namespace

void QvEventController::Cleanup() {
  // Names are gathered first because erasing an entry inside the range-for would invalidate its
  // iterator.
  std::vector<std::string> doomed;
  for (const auto& [name, list] : m_theRouter) {
    if (std::find(m_permanentEvents.begin(), m_permanentEvents.end(), name) == m_permanentEvents.end()) {
      doomed.push_back(name);
    }
  }
  for (const auto& name : doomed) m_theRouter.erase(name);
}

void QvEventController::OnListenerRemoved(const std::string& name) {
  auto found = m_theRouter.find(name);
  // Dropping the entry also frees the name to take a different signature later.
  if (found != m_theRouter.end() && (!found->second || found->second->empty())) m_theRouter.erase(found);
}

void QvEventController::ThrowMismatch(const std::string& name, const char* what, std::type_index have,
                                      const std::type_info& given) {
  throw ListenerSignatureError(std::string("cannot ") + what + " a listener of signature " + Readable(given.name()) +
                               " for event \"" + name + "\": its listeners have signature " + Readable(have.name()));
}
