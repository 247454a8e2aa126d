// ResName: tags a pooled scene object with the name of the pool it belongs to.
#pragma once
#include <string>

#include "engine/core/component.h"

class ResName : public engine::Component {
 public:
  std::string resName;
};
