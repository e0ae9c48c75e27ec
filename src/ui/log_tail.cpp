#include "ui/log_tail.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace tavrel {

LogTail::LogTail(QPlainTextEdit* box) : QObject(box), box_(box) {}

bool LogTail::ShowsEnd() const {
  const QScrollBar* bar = box_->verticalScrollBar();
  return bar->value() >= bar->maximum();
}

void LogTail::AppendLines(const QStringList& lines) {
  if (lines.isEmpty()) return;
  const bool follow = followPending_ || ShowsEnd();
  QString text;
  for (const QString& line : lines) {
    text += line;
    text += QLatin1Char('\n');
  }
  // A cursor of its own at the end leaves the user's caret and selection where they are.
  QTextCursor end(box_->document());
  end.movePosition(QTextCursor::End);
  end.insertText(text);
  if (!follow || followPending_) return;
  // Scrolling costs more than inserting and grows with the log, so lines that come together are
  // followed once, before the box next paints.
  followPending_ = true;
  valueWhenQueued_ = box_->verticalScrollBar()->value();
  QMetaObject::invokeMethod(this, &LogTail::FollowEnd, Qt::QueuedConnection);
}

void LogTail::FollowEnd() {
  followPending_ = false;
  QScrollBar* bar = box_->verticalScrollBar();
  if (bar->value() != valueWhenQueued_) return;  // the user scrolled in the meantime
  box_->moveCursor(QTextCursor::End);
  box_->ensureCursorVisible();
  // The caret's line may already count as visible with the view a line short of the end, which
  // would end the following; the view goes all the way down.
  bar->setValue(bar->maximum());
}

}  // namespace tavrel
