#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <filesystem>
#include <optional>

class QMainWindow;
class QSplitter;

namespace tavrel {

// The main window's size, place and list/pages split between two runs. It is kept in a file of
// its own beside the settings file, written when the window closes: the settings file changes
// only when the user asks, and a lost state file costs nothing but the window's last size.
struct WindowPlacement {
  QRect geometry;  // the client area while neither maximised nor minimised, in logical pixels
  bool maximized = false;
  QList<int> splitterSizes;  // the list's width, then the pages'
};

std::filesystem::path WindowStatePath();

// nullopt when the file is missing or holds no usable size.
std::optional<WindowPlacement> LoadWindowPlacement(const std::filesystem::path& path);
// Creates the settings folder when missing; false when the file could not be written.
bool SaveWindowPlacement(const std::filesystem::path& path, const WindowPlacement& placement);

// Where a window whose client area would be `wanted` opens inside `available` (a screen's area
// without its panels) when the window system adds `frame` around it: shrunk to fit and moved
// inside, or centred in it when `centre` is set.
QRect FitIntoArea(const QRect& wanted, const QRect& available, const QMargins& frame, bool centre);

// Gives the window its size, place and split from the state file, or the template's size
// centred on the screen, always within the screen's available area. Call before showing it.
void RestoreMainWindow(QMainWindow& window, QSplitter& splitter);
// Writes the state file from the window as it is now.
void SaveMainWindow(const QMainWindow& window, const QSplitter& splitter);

}  // namespace tavrel
