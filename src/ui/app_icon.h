#pragma once

#include <QIcon>

namespace tavrel {

// The reverse-DNS name of the desktop entry, the metainfo and the icon.
inline constexpr const char* kAppId = TAVREL_APP_ID;

// The icon theme's icon of that name (the installed one, or a theme's own), else the same
// pictures built into the program, so that a build tree or a bare copy still shows it.
QIcon AppIcon();

}  // namespace tavrel
