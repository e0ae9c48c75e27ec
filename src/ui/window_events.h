#pragma once

#include <QEvent>
#include <QString>
#include <future>
#include <memory>

#include "protocol/device_record.h"

namespace tavrel {

// Event types are the window message numbers workers post, all inside Qt's user range.
enum WindowEvent : int {
  WM_DEVICE_UPDATE = 2029,
  WM_LOG_LINE = 2031,
  WM_PROGRESS = 2034,
  WM_IP_REPORT = 2135,
  WM_SEARCH_REPLY = 2424,
  // Our own: the end of a search, and a message box a worker waits on.
  WM_SEARCH_ENDED = 2036,
  WM_WORKER_MESSAGE = 2037,
};

struct DeviceUpdateEvent : QEvent {
  explicit DeviceUpdateEvent(DeviceRecordPtr r, std::weak_ptr<DeviceRecord> changed = {})
      : QEvent(static_cast<Type>(WM_DEVICE_UPDATE)), record(std::move(r)), refreshed(std::move(changed)) {}
  DeviceRecordPtr record;  // null: refresh the list and the pages
  // With no record: the one whose flow ended, so only its row is refreshed; empty: every row.
  std::weak_ptr<DeviceRecord> refreshed;
};

struct ProgressEvent : QEvent {
  ProgressEvent(int position) : QEvent(static_cast<Type>(WM_PROGRESS)), position(position) {}
  ProgressEvent(int low, int high) : QEvent(static_cast<Type>(WM_PROGRESS)), isRange(true), low(low), high(high) {}
  int position = 0;
  bool isRange = false;
  int low = 0;
  int high = 0;
};

struct WorkerMessageEvent : QEvent {
  WorkerMessageEvent(QString t, QString c, int i, std::shared_ptr<std::promise<int>> a)
      : QEvent(static_cast<Type>(WM_WORKER_MESSAGE)),
        text(std::move(t)),
        caption(std::move(c)),
        icon(i),
        answer(std::move(a)) {}
  ~WorkerMessageEvent() override {
    // A box that was never shown still releases the worker waiting on it.
    if (!answered) answer->set_value(0);
  }
  QString text;
  QString caption;
  int icon;
  std::shared_ptr<std::promise<int>> answer;
  bool answered = false;
};

}  // namespace tavrel
