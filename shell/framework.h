// The composition of the framework: what the lower layers leave for the top to fill in.
//
// The registry, the script host and the loading screen sit below the classes they start, serve or drive,
// so each owns a hook that these functions fill. qvclient's wiring and the whole-client test fixtures
// call them before the start scene loads. Main thread.
#pragma once

namespace engine {
class LuaState;
}

// Registers every script-visible class on `lua`, folder by folder from the bottom layer up (bases before
// the classes that name them). The script host registers this on its state; the API reference is built
// from it.
void RegisterAllBindings(engine::LuaState& lua);

// Registers every component class of the engine and the framework with the type registry, folder by
// folder from the bottom layer up, so templates and GameObject.AddComponent find each by its class name.
// qvclient's wiring and the whole-client fixtures call it before the start scene loads; repeated calls
// do nothing.
void RegisterAllTypes();

// Connects the game manager's and the scene holder's script hooks to the registered script host and
// network front (InitStart, DoFile, OnInit, Unload, Close, Util.CallMethod, PlayerManager.Init). Each
// hook looks its manager up when it runs and does nothing when it is missing.
void ConnectScriptHost();

// Installs the registry's start-up command (StartUpCommand for "StartUp") and the script host's bindings
// (RegisterAllBindings).
void InstallShell();
