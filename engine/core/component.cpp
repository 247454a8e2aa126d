/*
 * Answers for a component's name, tag, transform and messages by forwarding to its GameObject.
 * While gameObject_ is null, each call falls back to the component's own name, a default tag, a
 * null transform or doing nothing.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"

namespace engine {

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const { return gameObject_ ? gameObject_->name() : Object::name(); }

void Component::set_name(std::string n) {
  if (gameObject_) {
    gameObject_->set_name(std::move(n));
  } else {
    Object::set_name(std::move(n));
  }
}

const std::string& Component::tag() const {
  // Static because tag() returns a reference, which must outlive the call.
  static const std::string untagged(kUntagged);
  return gameObject_ ? gameObject_->tag() : untagged;
}

bool Component::CompareTag(std::string_view t) const { return tag() == t; }

void Component::SendMessage(std::string_view method, std::string_view text) const {
  if (gameObject_) gameObject_->SendMessage(method, text);
}

}  // namespace engine
