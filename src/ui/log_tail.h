#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QPlainTextEdit;

namespace tavrel {

// Appends lines to the end of the main window's log box. The view follows the end only while it
// shows the end already, so a user reading an earlier line is not pulled away; scrolling back
// to the bottom makes it follow again. It lives as a child of the box.
class LogTail : public QObject {
 public:
  explicit LogTail(QPlainTextEdit* box);

  void Append(const QString& line) { AppendLines({line}); }
  // Lines that arrived together go in with one insertion, which costs little more than one line.
  void AppendLines(const QStringList& lines);

 private:
  bool ShowsEnd() const;
  void FollowEnd();

  QPlainTextEdit* box_;
  bool followPending_ = false;
  int valueWhenQueued_ = 0;
};

}  // namespace tavrel
