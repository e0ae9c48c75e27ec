// The main window's size, place and split between two runs, and how it fits the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <map>

#include "base/paths.h"
#include "lang/language.h"
#include "support/temp_home.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_tavrel_dlg.h"
#include "ui/window_state.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

TEST(FitIntoAreaTest, ShrinksAndMovesTheWindowInsideTheArea) {
  // A laptop panel of 1280 x 800 at scaling 1.5, less a 24-pixel top bar.
  const QRect area(0, 24, 853, 509);
  const QMargins frame(4, 28, 4, 4);
  struct Row {
    const char* what;
    QRect wanted;
    bool centre;
    QRect fitted;
  };
  const Row rows[] = {
      {"fits already", QRect(100, 100, 600, 400), false, QRect(100, 100, 600, 400)},
      {"too large in both directions", QRect(0, 0, 980, 640), false, QRect(4, 52, 845, 477)},
      {"off the right and bottom edges", QRect(700, 400, 600, 400), false, QRect(249, 129, 600, 400)},
      {"above and left of the area", QRect(-300, -50, 500, 300), false, QRect(4, 52, 500, 300)},
      {"centred", QRect(0, 0, 601, 301), true, QRect(126, 140, 601, 301)},
      {"centred when too large", QRect(500, 500, 3000, 3000), true, QRect(4, 52, 845, 477)},
  };
  for (const Row& row : rows) {
    const QRect fitted = FitIntoArea(row.wanted, area, frame, row.centre);
    EXPECT_EQ(fitted, row.fitted) << row.what;
    EXPECT_TRUE(area.contains(fitted.marginsAdded(frame))) << row.what;
  }
}

class WindowStateTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
  }

  std::unique_ptr<CTavrelDlg> MakeWindow() {
    auto window = std::make_unique<CTavrelDlg>();
    window->SetReadStarter([](DeviceRecordPtr, bool) {});
    return window;
  }

  // Every regular file below the test's folders, with its contents.
  std::map<fs::path, std::string> Files() const {
    std::map<fs::path, std::string> files;
    for (const fs::path& root : {Home(), ConfigHome()}) {
      for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files[entry.path()] = ReadBytes(entry.path());
      }
    }
    return files;
  }

  static QRect Available(const QWidget& window) { return window.screen()->availableGeometry(); }
};

TEST_F(WindowStateTest, CloseWritesOnlyThePlacementAndTheNextWindowTakesItUp) {
  auto window = MakeWindow();
  window->show();
  window->setGeometry(10, 40, 780, 520);
  QSplitter* splitter = window->Widgets()->listSplitter;
  splitter->setSizes({200, 480});
  QCoreApplication::processEvents();
  const QList<int> sizes = splitter->sizes();
  ASSERT_EQ(sizes.size(), 2);
  const std::map<fs::path, std::string> before = Files();

  ASSERT_TRUE(window->close());
  std::map<fs::path, std::string> after = Files();
  ASSERT_EQ(after.count(WindowStatePath()), 1u) << "no placement file at " << WindowStatePath();
  EXPECT_EQ(WindowStatePath().parent_path(), SettingsFolder()) << "beside the settings file";
  after.erase(WindowStatePath());
  EXPECT_EQ(after, before) << "closing writes nothing but the placement";

  const std::optional<WindowPlacement> saved = LoadWindowPlacement(WindowStatePath());
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->geometry, QRect(10, 40, 780, 520));
  EXPECT_FALSE(saved->maximized);
  EXPECT_EQ(saved->splitterSizes, sizes);

  auto next = MakeWindow();
  EXPECT_EQ(next->geometry(), QRect(10, 40, 780, 520)) << "placed before it shows";
  next->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(next->Widgets()->listSplitter->sizes(), sizes);
}

TEST_F(WindowStateTest, AMaximisedWindowOpensMaximisedAndKeepsItsNormalSize) {
  auto window = MakeWindow();
  window->show();
  window->setGeometry(5, 30, 770, 500);
  window->showMaximized();
  QCoreApplication::processEvents();
  ASSERT_TRUE(window->close());
  const std::optional<WindowPlacement> saved = LoadWindowPlacement(WindowStatePath());
  ASSERT_TRUE(saved.has_value());
  EXPECT_TRUE(saved->maximized);
  EXPECT_EQ(saved->geometry.size(), QSize(770, 500)) << "the size to go back to";

  auto next = MakeWindow();
  EXPECT_TRUE(next->windowState() & Qt::WindowMaximized);
}

TEST_F(WindowStateTest, APlacementBeyondTheScreenIsBroughtBack) {
  struct Row {
    const char* what;
    const char* file;
  };
  const Row rows[] = {
      {"far larger than the screen", "[MainWindow]\nX=0\nY=0\nWidth=5000\nHeight=4000\n"},
      {"on a screen that is gone", "[MainWindow]\nX=-3000\nY=-2000\nWidth=700\nHeight=500\n"},
      {"off the bottom right", "[MainWindow]\nX=700\nY=700\nWidth=760\nHeight=500\n"},
  };
  for (const Row& row : rows) {
    WriteBytes(WindowStatePath(), row.file);
    auto window = MakeWindow();
    window->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Available(*window).contains(window->frameGeometry()))
        << row.what << ": " << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
  }
}

TEST_F(WindowStateTest, AFileWithoutAUsableSizeIsIgnored) {
  const char* files[] = {
      "",
      "[MainWindow]\nX=10\nY=10\nWidth=700\n",
      "[MainWindow]\nX=10\nY=10\nWidth=0\nHeight=500\n",
      "[MainWindow]\nX=10\nY=ten\nWidth=700\nHeight=500\n",
      "[MainWindow]\nX=10\nY=10\nWidth=700\nHeight=99999999999\n",
      "[Other]\nX=10\nY=10\nWidth=700\nHeight=500\n",
  };
  for (const char* file : files) {
    WriteBytes(WindowStatePath(), file);
    EXPECT_FALSE(LoadWindowPlacement(WindowStatePath()).has_value()) << file;
  }
  // Without one, the window opens at its template's size, centred and within the screen.
  auto window = MakeWindow();
  const QRect shown = window->geometry();
  EXPECT_TRUE(Available(*window).contains(shown));
  EXPECT_NEAR(shown.center().x(), Available(*window).center().x(), 3);
  // A split without both widths is left to the layout.
  WriteBytes(WindowStatePath(), "[MainWindow]\nX=10\nY=10\nWidth=700\nHeight=500\nListWidth=300\n");
  const auto placement = LoadWindowPlacement(WindowStatePath());
  ASSERT_TRUE(placement.has_value());
  EXPECT_TRUE(placement->splitterSizes.isEmpty());
}

TEST_F(WindowStateTest, SavingKeepsTheFilesOtherLinesAndCreatesTheFolder) {
  ASSERT_FALSE(fs::exists(SettingsFolder()));
  WindowPlacement placement{QRect(1, 2, 300, 400), false, {100, 200}};
  ASSERT_TRUE(SaveWindowPlacement(WindowStatePath(), placement));
  EXPECT_EQ(
      ReadBytes(WindowStatePath()),
      "[MainWindow]\r\nX=1\r\nY=2\r\nWidth=300\r\nHeight=400\r\nMaximized=0\r\nListWidth=100\r\nPagesWidth=200\r\n");
  WriteBytes(WindowStatePath(), "; by hand\n[MainWindow]\nWidth=1\nTheme=dark\n");
  placement.maximized = true;
  ASSERT_TRUE(SaveWindowPlacement(WindowStatePath(), placement));
  const std::string text = ReadBytes(WindowStatePath());
  EXPECT_EQ(text.rfind("; by hand\n", 0), 0u) << text;
  EXPECT_NE(text.find("Theme=dark\n"), std::string::npos) << text;
  EXPECT_EQ(LoadWindowPlacement(WindowStatePath())->geometry, placement.geometry);
  EXPECT_TRUE(LoadWindowPlacement(WindowStatePath())->maximized);
}

}  // namespace
}  // namespace tavrel
