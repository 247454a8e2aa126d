// The data folder's components in the engine's type registry: TimerManager (with Run, its repeating
// timed call) and the NPC placement tool (NpcTool, ShowMode). Main thread; repeated calls do nothing.
#pragma once

void RegisterDataTypes();
