/*
 * Collects eight bundled PNG sizes, 16 to 256 pixels, into one icon that backs up the theme
 * lookup.
 */
#include "ui/app_icon.h"

#include <QString>

namespace tavrel {

QIcon AppIcon() {
  QIcon builtIn;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    builtIn.addFile(QStringLiteral(":/icons/%1x%1/apps/%2.png").arg(size).arg(QLatin1String(kAppId)),
                    QSize(size, size));
  }
  return QIcon::fromTheme(QLatin1String(kAppId), builtIn);
}

}  // namespace tavrel
