/*
 * Numbers objects from 1 and points each one's shared link at it until destruction clears that
 * link.
 */
#include "engine/core/object.h"

namespace engine {

namespace {
int g_next_instance_id = 1;
}

Object::Object() : Object(std::string()) {}

Object::Object(std::string name)
    : name_(std::move(name)), instance_id_(g_next_instance_id++), link_(std::make_shared<detail::ObjectLink>()) {
  link_->object = this;
}

Object::~Object() { MarkDestroyed(); }

}  // namespace engine
