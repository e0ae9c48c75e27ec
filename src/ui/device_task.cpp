#include "ui/device_task.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QVBoxLayout>
#include <mutex>

#include "lang/language.h"

namespace tavrel {
namespace {

// What a worker and the UI thread share. The receiver clears itself under the lock before it
// goes away, and a worker posts only under the same lock, so nothing ever reaches a destroyed
// receiver; Qt drops a queued call whose receiver is deleted before it runs.
struct TaskLink {
  std::mutex mutex;
  QObject* receiver = nullptr;
};

// Lives as a child of the context, so it dies with it.
class TaskReceiver : public QObject {
 public:
  TaskReceiver(QObject* context, std::shared_ptr<TaskLink> link) : QObject(context), link_(std::move(link)) {
    const std::lock_guard lock(link_->mutex);
    link_->receiver = this;
  }
  ~TaskReceiver() override {
    const std::lock_guard lock(link_->mutex);
    link_->receiver = nullptr;
  }

 private:
  std::shared_ptr<TaskLink> link_;
};

void Deliver(const std::shared_ptr<TaskLink>& link, std::function<void()> done) {
  const std::lock_guard lock(link->mutex);
  QObject* receiver = link->receiver;
  if (receiver == nullptr) return;
  QMetaObject::invokeMethod(
      receiver,
      [receiver, done = std::move(done)] {
        receiver->deleteLater();
        done();
      },
      Qt::QueuedConnection);
}

}  // namespace

bool StartDeviceTask(QObject* context, DeviceRecordPtr record, std::shared_ptr<FlowHost> host, DeviceSequence sequence,
                     std::function<void(int result)> done) {
  // Claimed here rather than on the worker, so nothing can take the record in between.
  if (record->busy.exchange(true)) return false;
  auto link = std::make_shared<TaskLink>();
  auto* receiver = new TaskReceiver(context, link);
  try {
    std::thread([record, host = std::move(host), sequence = std::move(sequence), done = std::move(done),
                 link]() mutable {
      int result = 0;
      {
        struct Release {
          DeviceRecord& record;
          ~Release() { record.busy = false; }
        } release{*record};
        result = sequence(*record, *host);
      }
      // Busy is released first, so the record is idle again when `done` runs.
      Deliver(link, [done = std::move(done), result] { done(result); });
    }).detach();
  } catch (...) {
    delete receiver;
    record->busy = false;
    throw;
  }
  return true;
}

void WhenWorkerEnds(QObject* context, std::thread worker, std::function<void()> done) {
  auto link = std::make_shared<TaskLink>();
  auto* receiver = new TaskReceiver(context, link);
  try {
    std::thread([worker = std::move(worker), link, done = std::move(done)]() mutable {
      if (worker.joinable()) worker.join();
      Deliver(link, std::move(done));
    }).detach();
  } catch (...) {
    delete receiver;
    throw;
  }
}

DeviceWaitBox::DeviceWaitBox(const QString& title, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("deviceWaitBox"));
  setWindowTitle(title);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QString::fromStdString(LangText("IDS_WAIT_DEVICE")), this);
  label->setObjectName(QStringLiteral("waitText"));
  layout->addWidget(label);
  auto* bar = new QProgressBar(this);
  bar->setObjectName(QStringLiteral("waitBar"));
  bar->setRange(0, 0);  // no figures to show: the device's answer is all there is
  bar->setTextVisible(false);
  bar->setAccessibleName(label->text());
  layout->addWidget(bar);
  setMinimumWidth(320);
}

void DeviceWaitBox::closeEvent(QCloseEvent* event) { event->ignore(); }

bool DeviceWaitBox::Run(QWidget* window, const QString& title, DeviceRecordPtr record, std::shared_ptr<FlowHost> host,
                        DeviceSequence sequence) {
  auto* box = new DeviceWaitBox(title, window);
  const bool started = StartDeviceTask(box, std::move(record), std::move(host), std::move(sequence), [box](int) {
    box->hide();
    box->deleteLater();
  });
  if (!started) {
    delete box;
    return false;
  }
  box->show();
  return true;
}

}  // namespace tavrel
