/*
 * Sink shared by the three log templates: the format is dropped unread, and the arguments never
 * reach it.
 */
#include "shell/base/my_debugger.h"

void MyDebugger::Discard(std::string_view format) { (void)format; }
