// Script bindings of the asset front: one registration per class, RegisterAssetsLua for them all.
// Register after the engine's bindings and the shell's (Manager must be registered first).
#pragma once

namespace engine {
class LuaState;
}

void RegisterAssetsLua(engine::LuaState& lua);
void RegisterQvAssetCacheMgrLua(engine::LuaState& lua);  // QvAssetCacheMgr, LoadParam
void RegisterResourceManagerLua(engine::LuaState& lua);
