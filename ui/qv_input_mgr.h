// QvInputMgr: the input manager the start-up attaches (unregistered) to the manager host object.
//
// For now it only exists: it examines no input, casts no rays and calls no script. As a component
// singleton it is found through Instance() by the scene search; it does not record itself at creation.
// Lifetime: a component on the manager host object for the whole process. Main thread only.
#pragma once
#include "shell/base/component_singleton.h"

class QvInputMgr : public ComponentSingleton<QvInputMgr> {};
