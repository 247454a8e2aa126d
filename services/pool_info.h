// PoolInfo: a description of a pool (name, template, size, fixed size). Nothing reads or fills it.
#pragma once
#include <string>

#include "engine/core/game_object.h"

struct PoolInfo {
  std::string poolName;
  engine::Ref<engine::GameObject> prefab;
  int poolSize = 0;
  bool fixedSize = false;
};
