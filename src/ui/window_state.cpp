#include "ui/window_state.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <algorithm>
#include <charconv>
#include <functional>
#include <string>
#include <system_error>

#include "base/ini_file.h"
#include "base/paths.h"

namespace tavrel {
namespace {

constexpr std::string_view kSection = "MainWindow";
// Larger than any screen: a value beyond it is not a window's.
constexpr int kLargestCoordinate = 100000;

std::optional<int> ReadNumber(const IniFile& file, std::string_view key) {
  const std::optional<std::string> text = file.Find(kSection, key);
  if (!text) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc{} || end != text->data() + text->size()) return std::nullopt;
  if (value < -kLargestCoordinate || value > kLargestCoordinate) return std::nullopt;
  return value;
}

// The window system tells the frame's width only once the window is shown; until then, a
// title bar and a thin border are assumed.
QMargins FrameOf(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  if (window.isVisible() && frame != client) {
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
  }
  constexpr int kBorder = 4;
  const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
  return {kBorder, title + kBorder, kBorder, kBorder};
}

// Runs an action once, when the watched window receives its first show event.
class FirstShowFilter : public QObject {
 public:
  FirstShowFilter(QObject* watched, std::function<void()> action) : QObject(watched), action_(std::move(action)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && action_) {
      std::function<void()> action = std::move(action_);
      action_ = nullptr;
      watched->removeEventFilter(this);
      action();
    }
    return false;
  }

 private:
  std::function<void()> action_;
};

}  // namespace

std::filesystem::path WindowStatePath() { return SettingsFolder() / "WindowState.ini"; }

std::optional<WindowPlacement> LoadWindowPlacement(const std::filesystem::path& path) {
  const IniFile file = IniFile::Load(path);
  const auto x = ReadNumber(file, "X");
  const auto y = ReadNumber(file, "Y");
  const auto width = ReadNumber(file, "Width");
  const auto height = ReadNumber(file, "Height");
  if (!x || !y || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  WindowPlacement placement;
  placement.geometry = QRect(*x, *y, *width, *height);
  placement.maximized = ReadNumber(file, "Maximized").value_or(0) != 0;
  const auto listWidth = ReadNumber(file, "ListWidth");
  const auto pagesWidth = ReadNumber(file, "PagesWidth");
  if (listWidth && pagesWidth && *listWidth > 0 && *pagesWidth > 0) placement.splitterSizes = {*listWidth, *pagesWidth};
  return placement;
}

bool SaveWindowPlacement(const std::filesystem::path& path, const WindowPlacement& placement) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // Lines the user added by hand stay; only the keys below change.
  IniFile file = IniFile::Load(path);
  const QRect& g = placement.geometry;
  file.Set(kSection, "X", std::to_string(g.x()));
  file.Set(kSection, "Y", std::to_string(g.y()));
  file.Set(kSection, "Width", std::to_string(g.width()));
  file.Set(kSection, "Height", std::to_string(g.height()));
  file.Set(kSection, "Maximized", placement.maximized ? "1" : "0");
  if (placement.splitterSizes.size() == 2) {
    file.Set(kSection, "ListWidth", std::to_string(placement.splitterSizes[0]));
    file.Set(kSection, "PagesWidth", std::to_string(placement.splitterSizes[1]));
  }
  return file.Save(path);
}

QRect FitIntoArea(const QRect& wanted, const QRect& available, const QMargins& frame, bool centre) {
  const QRect room = available.marginsRemoved(frame);
  const QSize size = wanted.size().boundedTo(room.size());
  QPoint topLeft = wanted.topLeft();
  if (centre) {
    topLeft = QPoint(room.left() + (room.width() - size.width()) / 2, room.top() + (room.height() - size.height()) / 2);
  }
  topLeft.setX(std::clamp(topLeft.x(), room.left(), std::max(room.left(), room.left() + room.width() - size.width())));
  topLeft.setY(std::clamp(topLeft.y(), room.top(), std::max(room.top(), room.top() + room.height() - size.height())));
  return {topLeft, size};
}

void RestoreMainWindow(QMainWindow& window, QSplitter& splitter) {
  const std::optional<WindowPlacement> saved = LoadWindowPlacement(WindowStatePath());
  const QRect wanted = saved ? saved->geometry : QRect(QPoint(), window.size());
  const auto place = [&window, wanted, known = saved.has_value()] {
    // A window saved on a screen that is gone opens in the middle of the one at hand.
    QScreen* screen = known ? QGuiApplication::screenAt(wanted.center()) : nullptr;
    const bool centre = screen == nullptr;
    if (screen == nullptr) screen = window.screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect atLeastMinimum(wanted.topLeft(), wanted.size().expandedTo(window.minimumSizeHint()));
    window.setGeometry(FitIntoArea(atLeastMinimum, screen->availableGeometry(), FrameOf(window), centre));
  };
  place();
  // The layout knows its true minimum only once the pages are shown, so the window is placed
  // again then, before it appears.
  window.installEventFilter(new FirstShowFilter(&window, place));
  if (!saved) return;
  if (saved->maximized) window.setWindowState(window.windowState() | Qt::WindowMaximized);
  if (saved->splitterSizes.size() == 2) splitter.setSizes(saved->splitterSizes);
}

void SaveMainWindow(const QMainWindow& window, const QSplitter& splitter) {
  WindowPlacement placement;
  placement.geometry = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
  placement.maximized = window.isMaximized();
  placement.splitterSizes = splitter.sizes();
  SaveWindowPlacement(WindowStatePath(), placement);
}

}  // namespace tavrel
