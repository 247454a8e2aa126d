// The "?v=" stamp the update appends to every request so that no cache between the client and the
// server answers with an older copy. Pure functions; any thread.
#pragma once
#include <ctime>
#include <string>

// Year (4), month, day, hour on a 12-hour clock (01-12), minute, second: 14 digits.
std::string FormatStamp(const std::tm& local);
// The stamp of the current local time.
std::string CurrentStamp();
