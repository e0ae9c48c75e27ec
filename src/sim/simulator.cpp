/*
 * Runs the simulated devices on one thread. Run waits on the waker and every device's socket, then
 * Serve and Respond pass each datagram to the device's logic, with faults altering or withholding
 * the answer, and Emit sends it at once or when its scheduled time comes. A restart begins as its
 * reply goes out and ends in RunTimers, which also sends the periodic reports. mutex_ and a
 * device's own mutex are never held together, while the log's mutex may be taken inside a
 * device's.
 */
#include "sim/simulator.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

#include "sim/wire.h"

namespace kxsim {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a burst from one socket may hold the thread before the other devices get their turn.
constexpr int kBurst = 64;
constexpr milliseconds kIdleWait{1000};

DeviceSettings FactorySettings(const DeviceConfig& config) {
  DeviceSettings settings = config.settings;
  // 0 stands for unset: the device then starts with DevIp equal to the address it is bound to.
  if (settings.devIp == 0) settings.devIp = config.address;
  return settings;
}

std::string HexByte(std::uint8_t b) {
  constexpr char kDigits[] = "0123456789abcdef";
  return {kDigits[b >> 4], kDigits[b & 0xF]};
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  text.reserve(bytes.size() * 3);
  for (std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += HexByte(b);
  }
  return text;
}

// Negative fields, and an oversizeBy of 0, switch a change off. Truncation comes last, so it
// measures the padded reply: 10 bytes with oversizeBy 4 and truncateTo 12 become 14, then 12. The
// length byte is not adjusted to the new size.
void ApplyReplyFault(const Fault& fault, std::uint8_t code, std::vector<std::uint8_t>& reply) {
  if (fault.lengthByte >= 0 && reply.size() > 2) reply[2] = static_cast<std::uint8_t>(fault.lengthByte);
  if (fault.portIndex >= 0 && wire::IsPerPort(code) && reply.size() > 3) {
    reply[3] = static_cast<std::uint8_t>(fault.portIndex);
  }
  if (fault.oversizeBy > 0) reply.insert(reply.end(), static_cast<std::size_t>(fault.oversizeBy), std::uint8_t{0});
  if (fault.truncateTo >= 0 && static_cast<std::size_t>(fault.truncateTo) < reply.size()) {
    reply.resize(static_cast<std::size_t>(fault.truncateTo));
  }
}

// Reports go only to a loopback server, even when AllowAnyAddress lets devices live elsewhere. An
// interval of 0 has to switch them off, or the next report would be due again on every pass.
void ScheduleReport(const DeviceSettings& running, std::optional<Clock::time_point>& nextReport,
                    Clock::time_point now) {
  // A device announces itself as soon as it is up, then every interval.
  if (wire::IsLoopback(running.reportServerIp) && running.reportServerTime > 0) {
    nextReport = now;
  } else {
    nextReport.reset();
  }
}

}  // namespace

Device::Device(const DeviceConfig& config, net::SocketHandle socket)
    : address_(config.address),
      socket_(socket),
      logic_(FactorySettings(config), config.firmwareAnyOrder),
      restartMs_(std::max(0, config.restartMs)),
      lossRandom_(config.address) {}

Device::~Device() { net::CloseUdp(socket_); }

std::uint32_t Device::Address() const {
  std::lock_guard lock(mutex_);
  return address_;
}

DeviceSettings Device::Running() const {
  std::lock_guard lock(mutex_);
  return logic_.Running();
}

DeviceSettings Device::Pending() const {
  std::lock_guard lock(mutex_);
  return logic_.Pending();
}

bool Device::Locked() const {
  std::lock_guard lock(mutex_);
  return logic_.Locked();
}

bool Device::InUpdateMode() const {
  std::lock_guard lock(mutex_);
  return logic_.InUpdateMode();
}

bool Device::Restarting() const {
  std::lock_guard lock(mutex_);
  return restarting_;
}

std::vector<std::vector<std::uint8_t>> Device::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void Device::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void Device::SetFault(std::uint8_t code, const Fault& fault) {
  std::lock_guard lock(mutex_);
  if (fault == Fault{}) {
    std::erase_if(faults_, [code](const auto& entry) { return entry.first.first == code; });
    return;
  }
  // Only firmware data packets carry a number; for other codes a set packet is ignored, since
  // FaultFor looks those up under -1.
  const int packet = code == wire::kFirmwareData ? fault.packet : -1;
  faults_[{code, packet}] = FaultState{fault, 0, 0};
}

// Only looks the fault up; Respond advances the counts. The pointer leads into faults_, so it
// holds only while the device stays locked.
Device::FaultState* Device::FaultFor(const std::vector<std::uint8_t>& request) {
  if (request.size() < 2) return nullptr;
  const std::uint8_t code = request[1];
  auto it = faults_.end();
  // Payload byte 0 of a data packet is its number.
  if (code == wire::kFirmwareData && request.size() > 3) it = faults_.find({code, request[3]});
  // A fault for this packet number wins; the one for any packet is the fallback, and -1 can match
  // no byte value.
  if (it == faults_.end()) it = faults_.find({code, -1});
  return it == faults_.end() ? nullptr : &it->second;
}

void Device::SetFirmwareAnyOrder(bool anyOrder) {
  std::lock_guard lock(mutex_);
  logic_.SetFirmwareAnyOrder(anyOrder);
}

std::vector<std::uint8_t> Device::FirmwareImage() const {
  std::lock_guard lock(mutex_);
  return logic_.FirmwareImage();
}

int Device::FirmwareUpdates() const {
  std::lock_guard lock(mutex_);
  return logic_.FirmwareUpdates();
}

Simulator::Simulator() = default;

Simulator::~Simulator() { Stop(); }

void Simulator::SetLog(std::ostream* out) {
  std::lock_guard lock(logMutex_);
  log_ = out;
}

void Simulator::SetFirmwareDir(const std::string& dir) {
  std::lock_guard lock(mutex_);
  firmwareDir_ = dir;
}

void Simulator::AllowAnyAddress(bool allow) {
  std::lock_guard lock(mutex_);
  anyAddress_ = allow;
}

Device* Simulator::AddDevice(const DeviceConfig& config) {
  {
    std::lock_guard lock(mutex_);
    if (!anyAddress_ && !wire::IsLoopback(config.address)) {
      lastError_ = net::AddressText(config.address) + " is not a 127.x address";
      return nullptr;
    }
  }
  std::string error;
  net::SocketHandle socket = net::OpenUdp(config.address, wire::kCommandPort, error);
  if (socket == net::kNoSocket) {
    std::lock_guard lock(mutex_);
    lastError_ = error;
    return nullptr;
  }
  std::unique_ptr<Device> device(new Device(config, socket));
  // Needs no device lock: the thread cannot see the device before it is in devices_.
  ScheduleReport(device->logic_.Running(), device->nextReport_, Clock::now());
  Device* added = device.get();
  {
    std::lock_guard lock(mutex_);
    devices_.push_back(std::move(device));
  }
  // Ends the current wait, whose socket list lacks the new device.
  waker_.Wake();
  return added;
}

std::string Simulator::LastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

void Simulator::Start() {
  if (thread_.joinable()) return;
  running_ = true;
  thread_ = std::thread([this] { Run(); });
}

void Simulator::Stop() {
  running_ = false;
  // Comes after running_ is cleared; the other way round the thread could drain the wake, see true
  // and wait again.
  waker_.Wake();
  if (thread_.joinable()) thread_.join();
}

std::vector<Device*> Simulator::Devices() {
  std::lock_guard lock(mutex_);
  std::vector<Device*> devices;
  for (const auto& device : devices_) devices.push_back(device.get());
  return devices;
}

void Simulator::Run() {
  std::vector<Device*> devices;
  std::vector<net::SocketHandle> sockets;
  std::vector<bool> readable;
  while (running_) {
    // Taken afresh on each pass, so new devices and sockets replaced by a restart are picked up.
    // Slot 0 is the waker and devices[i] is at i + 1.
    devices = Devices();
    sockets.assign(1, waker_.Handle());
    for (Device* device : devices) sockets.push_back(device->socket_);

    Clock::time_point now = Clock::now();
    // Rounded up: 0.4 ms cut to 0 would make poll return at once, over and over, until the
    // deadline came.
    net::WaitReadable(sockets, std::chrono::ceil<milliseconds>(NextDeadline(now) - now), readable);
    if (!running_) break;
    if (readable[0]) waker_.Drain();

    now = Clock::now();
    for (std::size_t i = 0; i < devices.size(); ++i) {
      if (readable[i + 1]) Serve(*devices[i], now);
    }

    now = Clock::now();
    std::vector<Scheduled> due;
    auto firstLater = std::stable_partition(scheduled_.begin(), scheduled_.end(),
                                            [now](const Scheduled& item) { return item.at <= now; });
    // Moved out first, since Emit may add a stale copy to scheduled_ while this batch is sent. The
    // stable partition keeps replies in the order they were queued.
    due.assign(std::make_move_iterator(scheduled_.begin()), std::make_move_iterator(firstLater));
    scheduled_.erase(scheduled_.begin(), firstLater);
    for (const Scheduled& item : due) {
      std::lock_guard lock(item.device->mutex_);
      Emit(*item.device, item, now);
    }
    // After the replies, so a restart of 0 ms begun in this pass also ends in it.
    for (Device* device : devices) RunTimers(*device, now);
  }
}

Clock::time_point Simulator::NextDeadline(Clock::time_point now) {
  Clock::time_point deadline = now + kIdleWait;
  for (const Scheduled& item : scheduled_) deadline = std::min(deadline, item.at);
  for (Device* device : Devices()) {
    std::lock_guard lock(device->mutex_);
    if (device->restarting_) deadline = std::min(deadline, device->restartEnds_);
    if (device->nextReport_) deadline = std::min(deadline, *device->nextReport_);
  }
  return deadline;
}

void Simulator::Serve(Device& device, Clock::time_point now) {
  std::vector<std::uint8_t> buffer;
  std::uint32_t peer = 0;
  std::uint16_t peerPort = 0;
  // Datagrams beyond the burst stay queued in the socket, which the next pass finds readable
  // again.
  for (int i = 0; i < kBurst && net::ReceiveFrom(device.socket_, buffer, peer, peerPort); ++i) {
    Respond(device, peer, peerPort, buffer, now);
  }
}

void Simulator::Respond(Device& device, std::uint32_t peer, std::uint16_t peerPort,
                        const std::vector<std::uint8_t>& request, Clock::time_point now) {
  std::vector<std::uint8_t> image;
  bool firmwareCompleted = false;
  std::uint32_t address = 0;
  int updates = 0;
  {
    std::lock_guard lock(device.mutex_);
    address = device.address_;
    LogRequest(address, request);
    device.requests_.push_back(request);
    // A restarting device is deaf; so is one whose request is "lost" by a drop fault.
    if (device.restarting_) return;
    const std::uint8_t code = request.size() > 1 ? request[1] : 0;
    Fault fault;
    if (Device::FaultState* state = device.FaultFor(request)) {
      if (state->seen++ < state->fault.dropFirst) return;
      // A fault limited to its first few answers leaves later ones clean.
      if (state->fault.times <= 0 || state->answered++ < state->fault.times) fault = state->fault;
    }
    Outcome outcome;
    // A refusal bypasses the logic, so the device's state stays as it was. Three bytes are enough
    // for subspan(3), which is then empty.
    if (fault.refuseStatus >= 0 && request.size() >= 3 && request[0] == wire::kStart) {
      outcome.reply = StatusReply(code, std::span(request).subspan(3), static_cast<std::uint8_t>(fault.refuseStatus));
    } else {
      outcome = device.logic_.Handle(request);
    }
    // The remainder is 0 to 99, so 30 loses the draws 0 to 29 and 100 loses every answer. The
    // generator moves only while a loss is set.
    const bool lost =
        fault.replyLossPercent > 0 && static_cast<int>(device.lossRandom_() % 100) < fault.replyLossPercent;
    if (!outcome.reply.empty() && lost) {
      // The device did the work; only its answer goes missing. A restart it owes still comes.
      if (outcome.restart != RestartKind::None) {
        // The empty reply makes Emit send nothing and only start the restart.
        Emit(device, Scheduled{now, &device, 0, 0, {}, outcome.restart, false, {}}, now);
      }
    } else if (!outcome.reply.empty()) {
      ApplyReplyFault(fault, code, outcome.reply);
      // The restart travels with the reply, so a delayed answer delays it too, and the device goes
      // on serving until then.
      Scheduled item{now + milliseconds(std::max(0, fault.delayMs)),
                     &device,
                     peer,
                     peerPort,
                     std::move(outcome.reply),
                     outcome.restart,
                     fault.staleExtra,
                     milliseconds(std::max(0, fault.staleDelayMs))};
      if (fault.delayMs > 0) {
        scheduled_.push_back(std::move(item));
      } else {
        Emit(device, item, now);
      }
    }
    if (outcome.firmwareCompleted) {
      firmwareCompleted = true;
      image = device.logic_.FirmwareImage();
      updates = device.logic_.FirmwareUpdates();
    }
  }
  if (firmwareCompleted) WriteFirmware(address, updates, image);
}

void Simulator::WriteFirmware(std::uint32_t address, int updates, const std::vector<std::uint8_t>& image) {
  std::string dir;
  {
    std::lock_guard lock(mutex_);
    dir = firmwareDir_;
  }
  if (dir.empty()) return;
  const auto path = std::filesystem::path(dir) / (net::AddressText(address) + "-" + std::to_string(updates) + ".bin");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // Closed before out is tested, as buffered bytes may fail only when flushed.
  out.close();
  Log(net::AddressText(address) +
      (out ? " firmware image of " + std::to_string(image.size()) + " bytes written to "
           : " cannot write the firmware image to ") +
      path.string());
}

void Simulator::Emit(Device& device, const Scheduled& item, Clock::time_point now) {
  if (!item.reply.empty()) net::SendTo(device.socket_, item.peer, item.peerPort, item.reply);
  if (item.stale) {
    // The copy carries no restart and no stale flag, so it neither restarts the device again nor
    // breeds another copy. item must not lie in scheduled_, which may reallocate here.
    scheduled_.push_back(
        Scheduled{now + item.staleDelay, &device, item.peer, item.peerPort, item.reply, RestartKind::None, false, {}});
  }
  if (item.restart != RestartKind::None) {
    device.restarting_ = true;
    device.restartKind_ = item.restart;
    device.restartEnds_ = now + milliseconds(device.restartMs_);
    // No reports while down; FinishRestart schedules them anew.
    device.nextReport_.reset();
  }
}

void Simulator::RunTimers(Device& device, Clock::time_point now) {
  std::lock_guard lock(device.mutex_);
  // First, because it may make a report due now, which then goes out in the same pass from the new
  // address.
  if (device.restarting_ && now >= device.restartEnds_) FinishRestart(device, now);
  if (device.nextReport_ && now >= *device.nextReport_) {
    const DeviceSettings& running = device.logic_.Running();
    net::SendTo(device.socket_, running.reportServerIp, running.reportServerPort, device.logic_.SearchReply());
    // The next report keeps the rhythm unless the thread ran late, which avoids a burst of overdue
    // ones. With 10 s and a report due at 100: sent at 101, the next is max(110, 106) = 110; sent
    // at 130, it is max(110, 135) = 135.
    const auto interval = std::chrono::seconds(running.reportServerTime);
    *device.nextReport_ = std::max(*device.nextReport_ + interval, now + interval / 2);
  }
}

void Simulator::FinishRestart(Device& device, Clock::time_point now) {
  device.logic_.FinishRestart(device.restartKind_);
  device.restarting_ = false;
  device.restartKind_ = RestartKind::None;
  const std::uint32_t target = device.logic_.Running().devIp;
  const std::string here = net::AddressText(device.address_);
  if (target != device.address_) {
    if (!wire::IsLoopback(target)) {
      Log(here + " restarted with DevIp " + net::AddressText(target) +
          ", which is not a loopback address; staying at " + here);
    } else {
      std::string error;
      // The new socket is opened before the old one is closed, so a failed move leaves the device
      // reachable where it was.
      net::SocketHandle socket = net::OpenUdp(target, wire::kCommandPort, error);
      if (socket == net::kNoSocket) {
        Log(here + " cannot move to its new DevIp (" + error + "); staying at " + here);
      } else {
        net::CloseUdp(device.socket_);
        device.socket_ = socket;
        device.address_ = target;
        Log(here + " restarted at " + net::AddressText(target));
      }
    }
  }
  ScheduleReport(device.logic_.Running(), device.nextReport_, now);
}

void Simulator::LogRequest(std::uint32_t address, const std::vector<std::uint8_t>& request) {
  std::lock_guard lock(logMutex_);
  if (log_ == nullptr) return;
  // A request of fewer than two bytes has no code and logs a dash instead.
  const std::string code = request.size() > 1 ? "0x" + HexByte(request[1]) : "-";
  *log_ << net::AddressText(address) << ' ' << code << ' ' << HexBytes(request) << '\n' << std::flush;
}

void Simulator::Log(const std::string& line) {
  std::lock_guard lock(logMutex_);
  if (log_ != nullptr) *log_ << line << '\n' << std::flush;
}

}  // namespace kxsim
