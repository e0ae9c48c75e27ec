#include "ui/app_icon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "lang/language.h"
#include "support/temp_home.h"
#include "ui/tavrel_dlg.h"

namespace tavrel {
namespace {

class AppIconTest : public test::TempHome {};

// The offscreen platform has no icon theme, so what shows is the built-in copy of the icon.
TEST_F(AppIconTest, BuiltInPicturesServeEverySizeWithoutATheme) {
  const QIcon icon = AppIcon();
  ASSERT_FALSE(icon.isNull());
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
    const QImage image = icon.pixmap(size, size).toImage();
    ASSERT_EQ(image.size(), QSize(size, size));
    // The body is drawn in the middle; the corners stay transparent.
    EXPECT_GT(qAlpha(image.pixel(size / 2, size / 2)), 200);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  }
}

TEST_F(AppIconTest, MainWindowShowsTheIcon) {
  SelectLanguage("");
  CTavrelDlg window;
  EXPECT_EQ(window.windowIcon().pixmap(32, 32).toImage(), AppIcon().pixmap(32, 32).toImage());
}

}  // namespace
}  // namespace tavrel
