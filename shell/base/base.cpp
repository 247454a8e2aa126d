/*
 * Resolves managers by registry name and keeps each one found in a per-object map, so a repeat
 * lookup skips the registry.
 */
#include "shell/base/base.h"

#include "shell/base/app_facade.h"

AppFacade& Base::facade() const { return AppFacade::Instance(); }

engine::Component* Base::CachedComponent(std::string_view name) const {
  auto it = managers_.find(name);
  if (it != managers_.end() && it->second) return it->second.get();
  engine::Component* c = facade().GetManager<engine::Component>(name);
  // Overwrites a dead reference left under the same name; a miss is not stored, so the next call
  // asks the registry again.
  if (c != nullptr) managers_.insert_or_assign(std::string(name), engine::Ref<engine::Component>(c));
  return c;
}

void View::OnMessage(const Message& message) { (void)message; }
