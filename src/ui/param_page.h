#pragma once

#include <QWidget>

class QComboBox;
class QListWidget;

namespace tavrel {

struct DeviceRecord;
struct PortParams;

// One parameter page of the main window. A page edits the record it was last filled with in
// place; it never owns it. The caller keeps that record alive until the next Fill.
class CParamPage : public QWidget {
  Q_OBJECT

 public:
  explicit CParamPage(QWidget* parent = nullptr) : QWidget(parent) {}

  virtual int DialogId() const = 0;
  // Shows `current` (null: no current device).
  virtual void Fill(DeviceRecord* current) = 0;
  // Takes the controls and copies them into `target`: 0 done, 1 refused (no record, or a field
  // the user has to correct; its message has been shown).
  virtual int Store(DeviceRecord* target) = 0;
  // Gives the page the texts of the language in use, again after a switch.
  virtual void ApplyTexts();

  DeviceRecord* Current() const { return current_; }

 protected:
  // A flow running on a record owns its fields until it ends, so the pages' own stores wait.
  static bool Writable(const DeviceRecord* record);
  static int PortCountOf(const DeviceRecord* record);

  DeviceRecord* current_ = nullptr;
};

// Drop-down lists hold codes as their index. A code the list has no line for shows no line, and
// reading such a list back keeps the code it was given, so that storing an untouched page never
// rewrites what the device reported.
void ShowListIndex(QComboBox* box, int index);
int ReadListIndex(const QComboBox* box, int shownIndex);

// The port list of the Serial and Operation pages: one line "COM%d" per port, the port's index as
// the line's data. Lines that already match are kept, so a refill from the list's own selection
// handler never deletes the line being selected.
void ShowPortLines(QListWidget* list, int ports);
// Fills the port list for `current` (emptied without a device), keeps `selectedPort` inside it
// and selects that line; returns the selected port's block, or null when there is none.
const PortParams* SelectPortLine(QListWidget* list, const DeviceRecord* current, int& selectedPort);
// The port a change is stored into: the selected line, or 0 when none or out of range.
int PortIndexRule(const QListWidget* list, int ports);

}  // namespace tavrel
