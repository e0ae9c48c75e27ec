// Runs on a 1280 x 800 offscreen screen at scaling 1.5 (see CMakeLists.txt): the main window must
// open within what is left of it, 853 x 533 logical pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include "lang/language.h"
#include "support/temp_home.h"
#include "ui/tavrel_dlg.h"
#include "ui/window_state.h"

namespace tavrel {
namespace {

class SmallScreenTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
  }

  // The window as the program opens it, and whether its frame lies within the screen's area.
  static void ExpectShownWithinTheScreen(const char* what) {
    CTavrelDlg window;
    window.SetReadStarter([](DeviceRecordPtr, bool) {});
    window.show();
    QCoreApplication::processEvents();
    const QRect area = window.screen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(853, 533)) << "the screen this test is meant for";
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << what << ": " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height();
    EXPECT_GE(window.width(), window.minimumSizeHint().width()) << what;
    EXPECT_GE(window.height(), window.minimumSizeHint().height()) << what;
  }
};

TEST_F(SmallScreenTest, TheFirstStartFitsTheScreen) { ExpectShownWithinTheScreen("first start"); }

TEST_F(SmallScreenTest, APlacementFromALargerScreenIsMadeToFit) {
  ASSERT_TRUE(SaveWindowPlacement(WindowStatePath(), {QRect(300, 200, 1600, 1000), false, {600, 1000}}));
  ExpectShownWithinTheScreen("placement from a 1920 x 1200 screen");
}

}  // namespace
}  // namespace tavrel
