// LoadParam: one queued template load of QvAssetCacheMgr (its loadlist entry). A value record.
#pragma once
#include <string>

#include "assets/qv_iload_asset.h"
#include "engine/lua/lua_handle.h"

struct LoadParam {
  std::string abName;
  std::string resName;
  engine::LuaFunction func;     // may be empty; released once called
  GameObjectCallback callback;  // may be empty
};
