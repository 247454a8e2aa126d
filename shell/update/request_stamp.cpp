/*
 * Formats a broken-down local time as a fixed-width digit string.
 */
#include "shell/update/request_stamp.h"

#include <cstdio>

std::string FormatStamp(const std::tm& t) {
  // Hours 0 and 12 both become 12; hour 15 becomes 03.
  int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, hour12,
                t.tm_min, t.tm_sec);
  return buf;
}

std::string CurrentStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return FormatStamp(local);
}
