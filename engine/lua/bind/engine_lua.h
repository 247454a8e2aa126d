// Script bindings of the engine's own classes: one registration function per engine folder, and one call
// that registers them all. Register after the state is created; bases come before derived classes.
//
//   core:     Object, GameObject, Component, Transform, Behaviour, Time, Space
//   platform: Screen, Application, SystemInfo, PlayerPrefs, RuntimePlatform, NetworkReachability
//   assets:   Asset, AssetBundle, TextAsset, Texture2D, Sprite, AudioClip, Font, Material
//   audio:    AudioSource, AudioListener
//   ui:       the UI toolkit, cameras and input (engine/ui/lua), when that library is built
//   anim:     Tween, Ease (engine/anim/lua), when that library is built
//   physics:  colliders, Ray, RaycastHit, Physics, LayerMask (engine/physics/lua), when that library is built
// Debug and the value types (Vector2/3/4, Quaternion, Color) come with the state and its Lua library.
#pragma once

namespace engine {

class LuaState;

void RegisterCoreBindings(LuaState& lua);
void RegisterPlatformBindings(LuaState& lua);
void RegisterAssetBindings(LuaState& lua);
void RegisterAudioBindings(LuaState& lua);
void RegisterEngineBindings(LuaState& lua);

}  // namespace engine
