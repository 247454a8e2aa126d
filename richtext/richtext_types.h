// Registers the rich-text components with the engine's type registry, so templates and AddComponent
// create them by name and operations are reached by name. Safe to call more than once; main thread.
#pragma once

void RegisterRichTextTypes();
