#include "app/version.h"

#include <cstdio>

#include "tavrel_version.h"

namespace tavrel {

std::string DisplayVersion(int major, int minor, int patch) {
  char text[48];
  std::snprintf(text, sizeof text, "V%d.%d.%02d", major, minor, patch);
  return text;
}

std::string ProgramDisplayVersion() {
  return DisplayVersion(TAVREL_VERSION_MAJOR, TAVREL_VERSION_MINOR, TAVREL_VERSION_PATCH);
}

const char* ProgramVersion() { return TAVREL_VERSION; }

}  // namespace tavrel
