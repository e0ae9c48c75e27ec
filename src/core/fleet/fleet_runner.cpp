/*
 * Runs one job over a list of device records on a small pool of threads and gathers one outcome
 * per record. Run starts the workers; Work takes the next free index from next_, lets RunOne do
 * that device, and stores the result at the same index, so outcomes keep the order of the records.
 * A DeviceHost stands between a flow and the observer, and running_ lists the hosts in use so that
 * RequestStop can reach them under mutex_. The functions at the end turn an outcome into text and
 * packet counts, and build the firmware upload job.
 */
#include "fleet/fleet_runner.h"

#include <algorithm>
#include <condition_variable>
#include <optional>
#include <thread>

#include "base/text_format.h"
#include "lang/language.h"
#include "maintenance/firmware_upload.h"

namespace tavrel {
namespace {

// How soon a stop set on an outside flag reaches the running devices.
constexpr std::chrono::milliseconds kStopPoll{20};

// Strips blanks at both ends, but not tabs or line breaks. Text of blanks alone returns early, so
// the last search is sure to find a character: "  a b " becomes "a b " and then, cut from position
// 3, "a b".
std::string Trimmed(std::string text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  text.erase(0, first);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

// Each device's own host: it keeps what the outcome needs (the last progress, the first message
// box) and hands the rest to the observer with the device's index.
class FleetRunner::DeviceHost : public FlowHost {
 public:
  DeviceHost(std::size_t index, FleetObserver& observer) : index_(index), observer_(observer) {}

  // Lines of a kind other than 0 are dropped and do not reach the observer.
  void PostLog(const std::string& line, int kind) override {
    if (kind == 0) observer_.DeviceLog(index_, line);
  }
  // The observer is not told of a new range by itself; it gets the range along with the next
  // position. The position restarts at low, so an outcome filled before that next post does not
  // pair an old position with the new range.
  void PostProgressRange(int low, int high) override {
    low_ = low;
    high_ = high;
    position_ = low;
  }
  void PostProgress(int position) override {
    position_ = position;
    observer_.DeviceProgress(index_, position, low_, high_);
  }
  void PostDeviceUpdate(std::shared_ptr<DeviceRecord> record) override { observer_.DeviceUpdated(index_, record); }
  // Nobody can answer, so the call returns at once with 1, the OK answer, and the flow goes on.
  // The first text is kept because it may become the failure text; later ones go to the observer
  // alone.
  int ShowMessage(const std::string& text, const std::string&, int) override {
    if (!firstMessage_) firstMessage_ = text;
    observer_.DeviceMessage(index_, text);
    return 1;
  }
  void PostSearchEnded() override {}

  void Fill(FleetOutcome& outcome) const {
    outcome.progress = position_;
    outcome.progressLow = low_;
    outcome.progressHigh = high_;
  }
  const std::optional<std::string>& FirstMessage() const { return firstMessage_; }

 private:
  std::size_t index_;
  FleetObserver& observer_;
  int low_ = 0;
  int high_ = 0;
  int position_ = 0;
  // Optional, so that an empty first message still counts as the first and is not replaced by a
  // later one.
  std::optional<std::string> firstMessage_;
};

// A job count of 0 or below becomes 1. Run casts the count to an unsigned type, where a negative
// number would turn into a huge one.
FleetRunner::FleetRunner(std::vector<DeviceRecordPtr> records, int jobs)
    : records_(std::move(records)), jobs_(std::max(jobs, 1)) {}

FleetRunner::~FleetRunner() = default;

// Blocks until the workers have ended. The outcomes and next_ are reset here but stop_ is not, so
// after a stop request a further Run on the same runner starts no device. An empty record list
// starts no thread and returns an empty vector.
std::vector<FleetOutcome> FleetRunner::Run(const FleetJob& job, FleetObserver& observer, const std::atomic<int>* stop) {
  outcomes_.assign(records_.size(), FleetOutcome{});
  next_ = 0;
  // No more threads than records: 3 records with 32 jobs start 3 threads, 100 records with 32 jobs
  // start 32.
  const std::size_t threads = std::min(records_.size(), static_cast<std::size_t>(jobs_));
  std::mutex doneMutex;
  std::condition_variable doneChanged;
  // Counts finished workers under doneMutex. Joining alone would not do, because the calling
  // thread must keep looking at the outside stop flag while it waits.
  std::size_t done = 0;
  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    try {
      workers.emplace_back([&] {
        Work(job, observer);
        const std::lock_guard lock(doneMutex);
        ++done;
        doneChanged.notify_all();
      });
    } catch (const std::system_error&) {
      // Fewer threads than asked for still do every device, only fewer at once.
      if (workers.empty()) Work(job, observer);
      // The wait below compares done with workers.size(), which counts just the threads that did
      // start, so it still comes to an end.
      break;
    }
  }
  {
    std::unique_lock lock(doneMutex);
    while (done < workers.size()) {
      if (stop == nullptr) {
        doneChanged.wait(lock);
        continue;
      }
      // Wakes when a worker finishes or after kStopPoll, whichever is first, and then looks at the
      // flag. The StopRequested test passes the stop on once instead of at each wake.
      doneChanged.wait_for(lock, kStopPoll);
      if (stop->load() != 0 && !StopRequested()) {
        // RequestStop takes mutex_, so doneMutex is released first: the two locks are not held
        // together, and workers can report their end meanwhile.
        lock.unlock();
        RequestStop();
        lock.lock();
      }
    }
  }
  for (std::thread& worker : workers) worker.join();
  // With the workers joined, outcomes_ can be read without a lock. RunOne never returns
  // kNotStarted, so an entry still in that state was not taken by a worker. Its DeviceEnded call
  // comes from the thread that called Run, without a DeviceStarted before it.
  for (std::size_t i = 0; i < outcomes_.size(); ++i) {
    FleetOutcome& outcome = outcomes_[i];
    if (outcome.state != FleetState::kNotStarted) continue;
    outcome.failureText = LangText("IDS_FLEET_NOT_STARTED");
    observer.DeviceEnded(i, outcome);
  }
  return outcomes_;
}

// stop_ must be set before the lock is taken. A host is then either already in running_ and marked
// by the loop, or it registers later and RunOne sees stop_ set. With the order reversed, a host
// registering in between could miss the stop.
void FleetRunner::RequestStop() {
  stop_ = 1;
  const std::lock_guard lock(mutex_);
  for (DeviceHost* host : running_) host->stopRequested = 1;
}

void FleetRunner::Work(const FleetJob& job, FleetObserver& observer) {
  while (!StopRequested()) {
    // The atomic step gives an index to one worker only, so workers write different elements of
    // outcomes_ without a lock; the vector keeps its size during the run. With 3 records and 2
    // threads, 0, 1 and 2 are handed out, and a worker that draws 3 or 4 ends.
    const std::size_t index = next_.fetch_add(1);
    if (index >= records_.size()) return;
    outcomes_[index] = RunOne(index, job, observer);
    observer.DeviceEnded(index, outcomes_[index]);
  }
}

// Runs the job on one record and turns its result into an outcome. The guard holds the record
// until this method returns. A record that is already busy returns before DeviceStarted, so the
// observer sees just its DeviceEnded.
FleetOutcome FleetRunner::RunOne(std::size_t index, const FleetJob& job, FleetObserver& observer) {
  DeviceRecord& record = *records_[index];
  FleetOutcome outcome;
  const BusyGuard busy(record);
  if (!busy.Acquired()) {
    outcome.state = FleetState::kBusy;
    outcome.failureText = LangText("IDS_FLEET_BUSY");
    return outcome;
  }
  DeviceHost host(index, observer);
  {
    const std::lock_guard lock(mutex_);
    running_.push_back(&host);
    // A stop that came between taking the index and this point still reaches the flow.
    if (StopRequested()) host.stopRequested = 1;
  }
  observer.DeviceStarted(index);
  FleetDevice device{index, record, host, {}};
  // The time covers the job alone, not the wait for a free worker.
  const auto started = std::chrono::steady_clock::now();
  try {
    outcome.result = job(device);
  } catch (const std::exception& error) {
    // Nothing may cross the worker thread; the device just counts as failed.
    outcome.result = 1;
    // The exception's text replaces whatever failure text the job had already set.
    device.failureText = error.what();
  }
  outcome.time = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  {
    const std::lock_guard lock(mutex_);
    // The host is a local object, so its pointer has to leave running_ before this method returns,
    // or RequestStop would write to a dead object. The catch above lets a job that throws a
    // standard exception get here too.
    running_.erase(std::find(running_.begin(), running_.end(), &host));
  }
  host.Fill(outcome);
  if (outcome.result == 0) {
    outcome.state = FleetState::kSucceeded;
  } else if (outcome.result == kFlowStopped) {
    outcome.state = FleetState::kStopped;
    outcome.failureText = LangText("IDS_FLOW_STOPPED");
  } else {
    outcome.state = FleetState::kFailed;
    // The failure text comes from the most specific source there is: the job's own text, then the
    // first message box, then the record's last operation and result. There "Restart device" and "
    // failed " give "Restart device failed", and an empty result leaves no trailing blank.
    if (!device.failureText.empty()) {
      outcome.failureText = device.failureText;
    } else if (host.FirstMessage()) {
      outcome.failureText = *host.FirstMessage();
    } else {
      outcome.failureText = Trimmed(record.OperationName + " " + Trimmed(record.ResultText));
    }
  }
  return outcome;
}

// Only a failure shows its failureText. The other states have a fixed text, so a stopped device
// reads IDS_FLEET_STOPPED here although its failureText holds IDS_FLOW_STOPPED. The empty return
// at the end is for a value outside the enumeration.
std::string FleetOutcomeText(const FleetOutcome& outcome) {
  switch (outcome.state) {
    case FleetState::kSucceeded:
      return LangText("IDS_FLEET_SUCCEEDED");
    case FleetState::kFailed:
      return FormatText(LangText("IDS_FLEET_FAILED"), {outcome.failureText});
    case FleetState::kStopped:
      return LangText("IDS_FLEET_STOPPED");
    case FleetState::kNotStarted:
      return LangText("IDS_FLEET_NOT_STARTED");
    case FleetState::kBusy:
      return LangText("IDS_FLEET_BUSY");
  }
  return {};
}

// The job shares ownership of the image, so it stays alive as long as a copy of the job does, and
// the workers only read it. The pointer must not be null, as it is dereferenced for each device.
FleetJob FirmwareFleetJob(std::shared_ptr<const std::vector<std::uint8_t>> image) {
  return [image = std::move(image)](FleetDevice& device) {
    device.record.FirmwareImage = *image;
    return UploadFirmware(device.record, device.host);
  };
}

// The upload's progress range ends two above the packet count, so a high end of 102 means 100
// packets. An outcome that never got a range has 0 there, and the clamp makes that 0 packets
// instead of -2.
int FirmwareTotal(const FleetOutcome& outcome) { return std::max(outcome.progressHigh - 2, 0); }

// The last posted position is a place in the progress range, so it is converted together with the
// total and not used as a count itself.
int FirmwareAcknowledged(const FleetOutcome& outcome) {
  return FirmwarePacketsSent(outcome.progress, FirmwareTotal(outcome));
}

}  // namespace tavrel
