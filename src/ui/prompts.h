#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

class QWidget;

namespace tavrel {

// Every message box and file dialog goes through here, so tests can answer them. Production
// code gets QMessageBox and QFileDialog; a test queues answers first and reads what was asked.
class Prompts {
 public:
  struct Shown {
    QString text;
    QString caption;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  };

  // `defaultButton` is what Enter presses; NoButton leaves Qt's choice.
  static QMessageBox::StandardButton Message(QWidget* parent, const QString& text, const QString& caption,
                                             QMessageBox::Icon icon,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
  // `filter` is in the classic "Name(*.ext)|*.ext||" form. An empty result means cancelled.
  static QString OpenFileName(QWidget* parent, const QString& filter, const QString& defaultName = {});
  static QString SaveFileName(QWidget* parent, const QString& filter, const QString& defaultName = {});

  // The file-name prompt of the parameter and virtual serial port files: `open` asks for an
  // existing file; saving accepts a new name and asks before replacing an existing file. A
  // non-empty title replaces the dialog's own. Empty when cancelled.
  static QString PromptFilePath(QWidget* parent, bool open, const QString& title, const QString& initialName,
                                const QString& filter = {});

  // Test hooks: queued answers are used in order; with none queued, a box answers its default
  // button and a file prompt answers "cancelled" when hooks are on.
  static void UseTestAnswers(bool on);
  static void QueueAnswer(QMessageBox::StandardButton button);
  static void QueueFileName(const QString& path);
  static std::deque<Shown>& ShownMessages();

  // "Name(*.ext)|*.ext||" to Qt's "Name (*.ext)".
  static QString QtFilter(const QString& classic);
};

}  // namespace tavrel
