// The exchange and the flows built on it, against a device the input plays: for every request the
// link sends, the input says which datagrams come back, when (on a virtual clock, so a time-out
// costs nothing), from whom, and how damaged. Single commands, the read flow, the write flow and
// the firmware upload run through the link's transport seam, and what must never happen is
// checked as it happens: a command that succeeds without a reply that says so, a write sent after
// a failed step, a record changed by a failing read, a firmware packet counted that was never
// acknowledged or sent with other bytes than its part of the image.
//
// Input: mode, device shape, one parameter byte (command count or image size), the command
// selectors of the single-command mode, then the script. Each request the device hears takes one
// reaction from the script: 0xFF makes the send fail; any other byte r announces r % 4 datagrams,
// each a kind byte and a delay byte and whatever the kind needs (see Schedule). Once the script
// is used up the device answers every request properly after 1 ms.
#include <time.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/flow_host.h"
#include "base/text_format.h"
#include "fuzz_support.h"
#include "lang/language.h"
#include "maintenance/firmware_upload.h"
#include "params/read_flow.h"
#include "params/write_flow.h"
#include "protocol/commands.h"
#include "protocol/device_record.h"
#include "protocol/link_transport.h"
#include "record_fields.h"

namespace {

using tavrel::DeviceRecord;
using tavrel::fuzz::Input;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

constexpr std::uint32_t kDeviceAddress = 0x7F000002;
constexpr std::uint32_t kStrangerAddress = 0x7F000063;
constexpr std::size_t kChunkBytes = 200;

enum class ReplyKind { Status, PortStatus, Read, PortRead, Groups };

struct CommandShape {
  std::size_t capacity;
  int length;  // the reply's byte 2; for the groups, 1 + 10 × byte 3
  ReplyKind kind;
};

// What each command's reply must look like, written out from the command table rather than taken
// from the code under test.
std::optional<CommandShape> ShapeOf(std::uint8_t code) {
  switch (code) {
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x71:
      return CommandShape{4, 1, ReplyKind::Status};
    case 0x09:
    case 0x0A:
    case 0x0F:
      return CommandShape{5, 2, ReplyKind::PortStatus};
    case 0x79:
      return CommandShape{26, 23, ReplyKind::Read};
    case 0x81:
      return CommandShape{4, 1, ReplyKind::Read};
    case 0x82:
      return CommandShape{23, 20, ReplyKind::Read};
    case 0x83:
      return CommandShape{8, 5, ReplyKind::PortRead};
    case 0x84:
      return CommandShape{14, 11, ReplyKind::PortRead};
    case 0x86:
      return CommandShape{11, 8, ReplyKind::Read};
    case 0x87:
      return CommandShape{35, 32, ReplyKind::PortRead};
    case 0xE1:
      return CommandShape{255, -1, ReplyKind::Groups};
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFD:
      return CommandShape{6, 1, ReplyKind::Status};
    default:
      return std::nullopt;
  }
}

std::uint8_t CodeOf(const Bytes& frame) { return frame.size() > 1 ? frame[1] : 0; }

struct DeviceShape {
  int ports = 0;
  int extKind = 0;
  int groups = 0;
  bool allowMac = false;
};

// The reply a well-behaved device gives to `frame`.
Bytes ProperReply(const Bytes& frame, const DeviceShape& shape) {
  const std::uint8_t code = CodeOf(frame);
  const std::uint8_t port = frame.size() > 3 ? frame[3] : 0;
  Bytes reply{0xFF, code, 0};
  const auto fill = [&reply, code](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) reply.push_back(static_cast<std::uint8_t>(0x21 + code + 7 * i));
  };
  const auto text = [&reply](std::string_view value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) reply.push_back(i < value.size() ? static_cast<std::uint8_t>(value[i]) : 0);
  };
  switch (code) {
    case 0x79:
      reply.insert(reply.end(), {0x02, 0x4B, 0x7F, 0x00, 0x00, 0x02});
      reply.push_back(static_cast<std::uint8_t>(shape.ports | (shape.extKind << 6)));
      text("KX-FUZZ", 10);
      text("V1.0", 6);
      break;
    case 0x81:
      reply.push_back(1);
      break;
    case 0x82:
      fill(20);
      break;
    case 0x83:
      reply.push_back(port);
      fill(4);
      break;
    case 0x84:
      reply.push_back(port);
      fill(10);
      break;
    case 0x86:
      fill(8);
      break;
    case 0x87:
      reply.push_back(port);
      reply.push_back(1);
      text("server.kx", 30);
      break;
    case 0xE1:
      reply.push_back(static_cast<std::uint8_t>(shape.groups));
      fill(10 * static_cast<std::size_t>(shape.groups));
      break;
    case 0x09:
    case 0x0A:
    case 0x0F:
      reply.push_back(port);
      reply.push_back(0);
      break;
    default:
      reply.push_back(0);
      break;
  }
  reply[2] = static_cast<std::uint8_t>(reply.size() - 3);
  return reply;
}

std::size_t StatusByte(std::uint8_t code) {
  const auto shape = ShapeOf(code);
  return shape && shape->kind == ReplyKind::PortStatus ? 4 : 3;
}

struct Datagram {
  Bytes bytes;
  std::uint32_t sender = kDeviceAddress;
  Clock::time_point arrival;
  std::uint64_t order = 0;  // equal arrivals come in the order they were scheduled
  bool readError = false;
};

// What the link did between two points where a command is known to have ended.
struct ExchangeRecord {
  int sends = 0;
  Bytes frame;
  Clock::time_point lastSend;
  int lastTimeout = 0;
  // The exchange returned 0: its last step was taking a datagram that fitted the buffer (any
  // datagram it drops is followed by more waiting).
  bool returnedReply = false;
  Datagram reply;
};

// With EXCHANGE_FUZZ_TRACE set, what the device hears and says is printed, to read a finding by.
bool Tracing() {
  static const bool tracing = std::getenv("EXCHANGE_FUZZ_TRACE") != nullptr;
  return tracing;
}

void Trace(Clock::time_point now, const char* what, std::span<const std::uint8_t> bytes = {}) {
  if (!Tracing()) return;
  const auto ms = std::chrono::duration_cast<milliseconds>(now.time_since_epoch() - std::chrono::hours(24)).count();
  std::fprintf(stderr, "%8lld ms %-10s", static_cast<long long>(ms), what);
  for (const std::uint8_t b : bytes.first(std::min<std::size_t>(bytes.size(), 24))) std::fprintf(stderr, " %02X", b);
  std::fprintf(stderr, bytes.size() > 24 ? " ... (%zu bytes)\n" : "\n", bytes.size());
}

// Plays the device and the clock behind one link.
class VirtualDevice final : public tavrel::LinkTransport {
 public:
  VirtualDevice(Input& script, DeviceShape shape) : script_(script), shape_(shape) { current_ = this; }
  ~VirtualDevice() override { current_ = nullptr; }
  VirtualDevice(const VirtualDevice&) = delete;
  VirtualDevice& operator=(const VirtualDevice&) = delete;

  // The device of the run in progress on this thread, for the flows' own pauses.
  static VirtualDevice* Current() { return current_; }

  void Attach(const tavrel::TqSocket& link) { link_ = &link; }
  void UseImage(std::span<const std::uint8_t> image) { image_.assign(image.begin(), image.end()); }
  // After a failed step of the write flow nothing may be sent any more.
  void ForbidSends() { sendsForbidden_ = true; }
  void Pause(Clock::duration duration) { now_ += duration; }
  bool PacketSent(int number) const {
    return number >= 0 && number < 256 && packetsSent_.test(static_cast<std::size_t>(number));
  }

  Clock::time_point Now() override { return now_; }
  int Open(std::uint16_t) override { return 0; }

  int Send(std::uint32_t address, std::uint16_t, std::span<const std::uint8_t> datagram) override {
    FUZZ_CHECK(!sendsForbidden_);
    FUZZ_CHECK(address == kDeviceAddress);
    const Bytes frame(datagram.begin(), datagram.end());
    const std::uint8_t code = CodeOf(frame);
    // Every try drains what is queued, and taking a datagram costs no virtual time: nothing that
    // arrived before this moment may still wait.
    for (const Datagram& d : queue_) FUZZ_CHECK(d.arrival >= now_);
    if (exchange_.sends == 0) {
      // The first send of an exchange: a command answered only at a later try may still owe
      // replies, and its next request must wait until they are due no more.
      if (owedUntil_[code]) FUZZ_CHECK(now_ >= *owedUntil_[code]);
      owedUntil_[code].reset();
      exchange_.frame = frame;
    } else {
      FUZZ_CHECK(frame == exchange_.frame);  // a retry sends the same request again
    }
    if (code == 0xFC) CheckFirmwarePacket(frame);
    ++exchange_.sends;
    exchange_.lastSend = now_;
    exchange_.lastTimeout = link_ != nullptr ? link_->ReceiveTimeout : 0;
    exchange_.returnedReply = false;
    sent_.push_back(frame);

    const std::optional<std::uint8_t> reaction =
        script_.Empty() ? std::nullopt : std::optional<std::uint8_t>(script_.Byte());
    if (reaction == 0xFF) {
      Trace(now_, "send fails", frame);
      return ENETUNREACH;
    }
    Trace(now_, "request", frame);
    codesSent_.set(code);
    Schedule(frame, reaction);
    return 0;
  }

  tavrel::net::WaitResult WaitReadable(Clock::time_point deadline) override {
    exchange_.returnedReply = false;
    const auto next = Next();
    if (next != queue_.end() && next->arrival <= std::max(now_, deadline)) {
      now_ = std::max(now_, next->arrival);
      return tavrel::net::WaitResult::Readable;
    }
    now_ = std::max(now_, deadline);
    Trace(now_, "time-out");
    return tavrel::net::WaitResult::Timeout;
  }

  int Read(std::span<std::uint8_t> buffer, std::size_t& length, std::uint32_t& sender, bool& wouldBlock) override {
    exchange_.returnedReply = false;
    wouldBlock = false;
    const auto next = Next();
    if (next == queue_.end() || next->arrival > now_) {
      wouldBlock = true;
      return EAGAIN;
    }
    Datagram d = std::move(*next);
    queue_.erase(next);
    if (d.readError) {
      Trace(now_, "read error");
      return ECONNREFUSED;
    }
    Trace(now_, d.sender == kDeviceAddress ? "taken" : "taken(x)", d.bytes);
    std::copy_n(d.bytes.begin(), std::min(d.bytes.size(), buffer.size()), buffer.begin());
    length = d.bytes.size();
    sender = d.sender;
    exchange_.returnedReply = length <= buffer.size();
    exchange_.reply = std::move(d);
    return 0;
  }

  // Ends the exchange in progress (if a request went out since the last call) and returns it.
  ExchangeRecord Close() {
    ExchangeRecord closed = std::move(exchange_);
    exchange_ = ExchangeRecord{};
    if (closed.sends == 0) return closed;
    Trace(now_, closed.returnedReply ? "-- replied" : "-- no reply");
    if (closed.returnedReply && closed.sends > 1) {
      owedUntil_[CodeOf(closed.frame)] = closed.lastSend + milliseconds(closed.lastTimeout);
    }
    return closed;
  }

  // A command reported success: its exchange must have taken a reply of the right shape, from
  // the device, after the request, that is no late reply to another command of this link.
  void CheckSucceeded(const ExchangeRecord& e) const {
    FUZZ_CHECK(e.sends > 0);
    FUZZ_CHECK(e.returnedReply);
    const std::uint8_t code = CodeOf(e.frame);
    const auto shape = ShapeOf(code);
    FUZZ_CHECK(shape.has_value());
    const Bytes& reply = e.reply.bytes;
    FUZZ_CHECK(e.reply.sender == kDeviceAddress);
    FUZZ_CHECK(e.reply.arrival >= e.lastSend);
    FUZZ_CHECK(reply.size() >= 3 && reply.size() <= shape->capacity);
    const int announced = reply[2];
    FUZZ_CHECK(reply.size() >= 3 + static_cast<std::size_t>(announced));
    FUZZ_CHECK(reply[1] == code || !codesSent_.test(reply[1]));
    switch (shape->kind) {
      case ReplyKind::Groups:
        FUZZ_CHECK(reply.size() >= 4 && reply[3] <= tavrel::kMaxExtGroups && announced == 1 + 10 * reply[3]);
        break;
      case ReplyKind::PortRead:
        FUZZ_CHECK(announced == shape->length && reply[3] == e.frame.at(3));
        break;
      case ReplyKind::Status:
      case ReplyKind::PortStatus:
        FUZZ_CHECK(announced == shape->length && reply.at(StatusByte(code)) == 0);
        break;
      case ReplyKind::Read:
        FUZZ_CHECK(announced == shape->length);
        break;
    }
  }

 private:
  std::vector<Datagram>::iterator Next() {
    return std::min_element(queue_.begin(), queue_.end(), [](const Datagram& a, const Datagram& b) {
      return a.arrival != b.arrival ? a.arrival < b.arrival : a.order < b.order;
    });
  }

  // Delays up to about a second in steps of 5 ms, then up to 11 s in steps of 200 ms, so late
  // answers to the 9 s and 5 s firmware commands can be played too.
  static milliseconds Delay(std::uint8_t d) { return milliseconds(d < 200 ? d * 5 : (d - 200) * 200); }

  // Kind byte k: k & 7 picks the datagram (0 the proper reply, 1 with byte 3 or 4 (status, port
  // or first field) from the next byte, 2 the proper reply to an earlier request, the next byte
  // counting back, 3 raw bytes: a length byte and that many, 4 with byte 2 from the next byte,
  // 5 with byte 1 from the next byte, 6 a receive error, 7 the proper reply with 1..8 bytes too
  // many); 0x08 cuts it to the next byte modulo its length, 0x10 sends it from another address.
  void Schedule(const Bytes& frame, std::optional<std::uint8_t> reaction) {
    const auto add = [this](Datagram d, milliseconds delay) {
      d.arrival = now_ + delay;
      d.order = order_++;
      queue_.push_back(std::move(d));
    };
    const auto proper = [&] {
      Datagram d;
      d.bytes = ProperReply(frame, shape_);
      return d;
    };
    if (!reaction) {
      add(proper(), milliseconds(1));
      return;
    }
    const int count = *reaction % 4;
    for (int i = 0; i < count; ++i) {
      const std::uint8_t kind = script_.Byte();
      const milliseconds delay = Delay(script_.Byte());
      Datagram d = proper();
      switch (kind & 7) {
        case 1:
          d.bytes.at(StatusByte(CodeOf(frame))) = script_.Byte();
          break;
        case 2:
          d.bytes = ProperReply(sent_[sent_.size() - 1 - script_.Byte() % sent_.size()], shape_);
          break;
        case 3: {
          const auto raw = script_.Bytes(script_.Byte() % 48);
          d.bytes.assign(raw.begin(), raw.end());
          break;
        }
        case 4:
          d.bytes[2] = script_.Byte();
          break;
        case 5:
          d.bytes[1] = script_.Byte();
          break;
        case 6:
          d.readError = true;
          break;
        case 7:
          d.bytes.insert(d.bytes.end(), 1 + script_.Byte() % 8, std::uint8_t{0x5A});
          break;
        default:
          break;
      }
      if ((kind & 0x08) != 0 && !d.bytes.empty()) d.bytes.resize(script_.Byte() % d.bytes.size());
      if ((kind & 0x10) != 0) d.sender = kStrangerAddress;
      add(std::move(d), delay);
    }
  }

  // Every copy of a data packet carries exactly its 200-byte part of the image.
  void CheckFirmwarePacket(const Bytes& frame) {
    FUZZ_CHECK(frame.size() >= 6);
    const std::size_t number = frame[3];
    const std::size_t length = frame[4];
    FUZZ_CHECK(frame[2] == length + 3 && frame.size() == length + 6);
    FUZZ_CHECK(number * kChunkBytes < image_.size());
    const auto chunk = std::span(image_).subspan(number * kChunkBytes);
    FUZZ_CHECK(length == std::min(kChunkBytes, chunk.size()));
    FUZZ_CHECK(std::equal(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(length), frame.begin() + 5));
    std::uint8_t sum = frame[5 + length];
    for (std::size_t i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + frame[5 + i]);
    FUZZ_CHECK(sum == 0);
    packetsSent_.set(number);
  }

  static thread_local VirtualDevice* current_;

  Input& script_;
  DeviceShape shape_;
  const tavrel::TqSocket* link_ = nullptr;
  Clock::time_point now_{std::chrono::hours(24)};
  std::vector<Datagram> queue_;
  std::uint64_t order_ = 0;
  std::vector<Bytes> sent_;
  std::bitset<256> codesSent_;
  std::array<std::optional<Clock::time_point>, 256> owedUntil_{};
  ExchangeRecord exchange_;
  Bytes image_;
  std::bitset<256> packetsSent_;
  bool sendsForbidden_ = false;
};

thread_local VirtualDevice* VirtualDevice::current_ = nullptr;

// The few texts the checks compare with, looked up once: the language does not change while the
// fuzzer runs.
struct Texts {
  std::string success = tavrel::LangText("IDS_SUCC");
  std::string prefixRefused = tavrel::LangText("IDS_DEV_PREFIX_REFUSED");
  std::string enterOk = tavrel::LangText("IDS_ENTER_FIRMWIREUPDATE") + " " + success;
  std::string eraseOk = tavrel::LangText("IDS_EREASE_FIRMWIRE") + " " + success;
  std::string restartOk = tavrel::LangText("IDS_RESTART_DEV") + " " + success;
};

const Texts& Lang() {
  static const Texts texts;
  return texts;
}

bool IsReadCommand(std::uint8_t code) {
  const auto shape = ShapeOf(code);
  return shape &&
         (shape->kind == ReplyKind::Read || shape->kind == ReplyKind::PortRead || shape->kind == ReplyKind::Groups);
}

// A failing read leaves the record as it was, except a search whose reply was taken but whose
// device name lacks the series prefix: that reply's identity is kept by design.
void CheckFailedReadKeptRecord(const DeviceRecord& record, std::uint8_t code, const std::vector<std::uint8_t>& before) {
  if (!IsReadCommand(code)) return;
  if (code == 0x79 &&
      record.ResultText.find(tavrel::FormatText(Lang().prefixRefused, {record.NameText()})) != std::string::npos) {
    return;
  }
  if (tavrel::fuzz::RecordFields(record) != before) {
    static_cast<void>(std::fprintf(stderr, "read command 0x%02X failed (%s) and changed the record\n", code,
                                   record.ResultText.c_str()));
    std::abort();
  }
}

enum class Mode { Commands, Read, Write, Firmware };

// The flows' window. Every call of a flow falls between two commands, so each one closes the
// exchange in progress; the result lines of the read and write flows and the outcome lines and
// progress of the upload tell which of them succeeded.
class FuzzHost final : public tavrel::FlowHost {
 public:
  FuzzHost(Mode mode, VirtualDevice& device, DeviceRecord& record, int packets)
      : mode_(mode), device_(device), record_(record), packets_(packets), before_(tavrel::fuzz::RecordFields(record)) {}

  void PostLog(const std::string& line, int) override {
    if (mode_ == Mode::Commands) return;
    const ExchangeRecord e = device_.Close();
    if (mode_ == Mode::Firmware) {
      FirmwareLine(line, e);
    } else if (line == record_.OperationName + " " + record_.ResultText) {
      StepLine(e);
    }
    before_ = tavrel::fuzz::RecordFields(record_);
  }
  void PostProgressRange(int, int) override { Between(); }
  void PostProgress(int position) override {
    if (mode_ != Mode::Firmware) {
      Between();
      return;
    }
    const ExchangeRecord e = device_.Close();
    FUZZ_CHECK(position >= position_);
    position_ = position;
    // Position i + 2 follows packet i, so a position counts position - 1 packets.
    const int counted = std::clamp(position - 1, 0, packets_);
    if (counted > counted_) {
      FUZZ_CHECK(counted == counted_ + 1);
      const int packet = counted - 1;
      FUZZ_CHECK(device_.PacketSent(packet));
      FUZZ_CHECK(e.sends > 0 && CodeOf(e.frame) == 0xFC && e.frame.at(3) == packet);
      device_.CheckSucceeded(e);
      counted_ = counted;
    }
  }
  void PostDeviceUpdate(std::shared_ptr<DeviceRecord>) override { Between(); }
  int ShowMessage(const std::string&, const std::string&, int) override {
    Between();
    return 0;
  }
  void PostSearchEnded() override { Between(); }

  int Counted() const { return counted_; }

 private:
  void Between() {
    if (mode_ != Mode::Commands) device_.Close();
  }

  void StepLine(const ExchangeRecord& e) {
    if (record_.ResultText == Lang().success) {
      device_.CheckSucceeded(e);
      return;
    }
    if (mode_ == Mode::Write) device_.ForbidSends();
    if (mode_ == Mode::Read && e.sends > 0) CheckFailedReadKeptRecord(record_, CodeOf(e.frame), before_);
  }

  void FirmwareLine(const std::string& line, const ExchangeRecord& e) {
    const std::array<std::pair<const std::string*, std::uint8_t>, 3> outcomes{
        {{&Lang().enterOk, 0xFA}, {&Lang().eraseOk, 0xFB}, {&Lang().restartOk, 0xFD}}};
    for (const auto& [success, code] : outcomes) {
      if (line == *success) {
        FUZZ_CHECK(e.sends > 0 && CodeOf(e.frame) == code);
        device_.CheckSucceeded(e);
      }
    }
  }

  Mode mode_;
  VirtualDevice& device_;
  DeviceRecord& record_;
  int packets_;
  std::vector<std::uint8_t> before_;
  int position_ = 0;
  int counted_ = 0;
};

Bytes MakeImage(std::size_t length, std::uint8_t seed) {
  Bytes image(length);
  for (std::size_t i = 0; i < length; ++i) image[i] = static_cast<std::uint8_t>(seed + i * 37 + (i >> 8));
  return image;
}

// A record with something other than zero in every field, so a command that writes where it
// must not shows.
void Prime(DeviceRecord& r, const DeviceShape& shape) {
  r.PortCount = static_cast<std::uint8_t>(shape.ports);
  r.ExtKind = static_cast<std::uint8_t>(shape.extKind);
  r.DevMac = {0x02, 0x4B, 1, 2, 3, 4};
  const std::string_view name = "KX-REC";
  std::copy(name.begin(), name.end(), r.DevName.begin());
  r.DisplayName = "KX-REC";
  r.IpAllocType = 1;
  r.DevIp = kDeviceAddress;
  r.DevIpMask = 0xFFFFFF00;
  r.DevIpGate = 0x7F000001;
  r.DnsServer1 = r.DnsServer2 = 0x08080808;
  r.ResEnable = 1;
  r.ReportServerIp = 0x7F000001;
  r.ReportServerPort = 9999;
  r.ReportServerTime = 3;
  tavrel::PortParams p;
  p.ComBtv = 5;
  p.ComDataLen = 8;
  p.ComNetMode = 1;
  p.ComNetLive = 9;
  p.ComNetPort = 4001;
  p.ComNetServerIp = 0x7F000001;
  p.ComNetServerPort = 5001;
  p.ComNetMaxLink = 1;
  r.Ports.assign(static_cast<std::size_t>(shape.ports), p);
  r.ExtGroups.assign(static_cast<std::size_t>(shape.groups), tavrel::ExtGroup{1, 2, 3, 4, 5});
  r.SetUnlockPassword("88888");
}

using Command = int (*)(DeviceRecord&, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>);

// The 27 commands, each as the single-command mode calls it.
constexpr std::array<Command, 27> kCommands{
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::SearchDevice(r);
    },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::GetResEnable(r);
    },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::GetNetParams(r);
    },
    [](DeviceRecord& r, std::uint8_t p, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::GetComBase(r, p);
    },
    [](DeviceRecord& r, std::uint8_t p, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::GetComNet(r, p);
    },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) { return tavrel::GetDns(r); },
    [](DeviceRecord& r, std::uint8_t p, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::GetComNetComm(r, p);
    },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::GetExtParams(r);
    },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::UnlockDevice(r);
    },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::SetDevName(r);
    },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) { return tavrel::SetMac(r); },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::SetResEnable(r);
    },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::SetIpAllocType(r);
    },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::SetNetParams(r);
    },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::SetIpReport(r);
    },
    [](DeviceRecord& r, std::uint8_t p, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::SetComBase(r, p);
    },
    [](DeviceRecord& r, std::uint8_t p, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::SetComNet(r, p);
    },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::SetPassword(r);
    },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::FactoryReset(r);
    },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::SaveAndRestart(r);
    },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) { return tavrel::SetDns(r); },
    [](DeviceRecord& r, std::uint8_t p, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::SetComNetComm(r, p);
    },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::SetExtParams(r);
    },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost& h, std::span<const std::uint8_t>) {
      return tavrel::EnterFirmwareUpdate(r, &h);
    },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::EraseFirmware(r);
    },
    [](DeviceRecord& r, std::uint8_t p, tavrel::FlowHost&, std::span<const std::uint8_t> image) {
      const auto number = static_cast<std::size_t>(p % tavrel::FirmwarePacketCount(image.size()));
      const auto chunk = image.subspan(number * kChunkBytes);
      return tavrel::SendFirmwareData(r, static_cast<std::uint8_t>(number),
                                      chunk.first(std::min(kChunkBytes, chunk.size())));
    },
    [](DeviceRecord& r, std::uint8_t, tavrel::FlowHost&, std::span<const std::uint8_t>) {
      return tavrel::EndFirmwareUpdate(r);
    },
};

}  // namespace

// The upload's pause before it enters update mode (std::this_thread::sleep_for) passes on the
// virtual clock; the fuzz target is linked with --wrap=nanosleep, so every other sleep is real.
// The linker's --wrap gives these two their names.
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" int __real_nanosleep(const timespec* request, timespec* remaining);
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" int __wrap_nanosleep(const timespec* request, timespec* remaining) {
  if (VirtualDevice* device = VirtualDevice::Current(); device != nullptr && request != nullptr) {
    device->Pause(std::chrono::seconds(request->tv_sec) + std::chrono::nanoseconds(request->tv_nsec));
    return 0;
  }
  return __real_nanosleep(request, remaining);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tavrel::fuzz::PrivateHome::Path();
  // The built-in texts, as the program starts with them: the checks tell outcomes by their lines.
  tavrel::SelectLanguage("");
  FUZZ_CHECK(Lang().success != Lang().prefixRefused);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const auto mode = static_cast<Mode>(in.Byte() % 4);
  const std::uint8_t shapeByte = in.Byte();
  DeviceShape shape;
  shape.ports = shapeByte % 5;
  shape.extKind = (shapeByte >> 3) % 3;
  shape.groups = (shapeByte >> 5) % 4;
  shape.allowMac = (shapeByte & 0x80) != 0;
  const std::uint8_t parameter = in.Byte();
  std::vector<std::uint8_t> selectors;
  if (mode == Mode::Commands) {
    const auto taken = in.Bytes(1 + parameter % 8);
    selectors.assign(taken.begin(), taken.end());
  }
  // Up to seven packets, the last one short or full as the size falls.
  const Bytes image = MakeImage(1 + (mode == Mode::Firmware ? parameter * 5u : parameter % 64 * 20u), shapeByte);
  const int packets = tavrel::FirmwarePacketCount(image.size());

  VirtualDevice device(in, shape);
  device.UseImage(image);
  DeviceRecord record(kDeviceAddress);
  record.Link = std::make_unique<tavrel::TqSocket>(0, tavrel::kDevicePort, kDeviceAddress);
  record.Link->UseTransport(&device);
  FUZZ_CHECK(record.Link->Open());
  device.Attach(*record.Link);
  if (mode != Mode::Read) Prime(record, shape);
  FuzzHost host(mode, device, record, packets);
  host.allowMacChange = shape.allowMac ? 1 : 0;

  switch (mode) {
    case Mode::Commands:
      for (const std::uint8_t selector : selectors) {
        const std::uint8_t port = static_cast<std::uint8_t>(selector / kCommands.size() % 5);
        const std::vector<std::uint8_t> before = tavrel::fuzz::RecordFields(record);
        const int result = kCommands[selector % kCommands.size()](record, port, host, image);
        const ExchangeRecord e = device.Close();
        if (result == 0) {
          device.CheckSucceeded(e);
        } else if (e.sends > 0) {
          CheckFailedReadKeptRecord(record, CodeOf(e.frame), before);
        }
      }
      break;
    case Mode::Read:
      tavrel::ReadAllParams(record, host, true);
      break;
    case Mode::Write: {
      record.Unlocked = 1;
      const std::uint32_t ipBefore = record.CurrentIp;
      const int result = tavrel::WriteConfig(record, host);
      if (result != 0) FUZZ_CHECK(record.CurrentIp == ipBefore);
      break;
    }
    case Mode::Firmware: {
      record.FirmwareImage = image;
      const int result = tavrel::UploadFirmware(record, host);
      if (result == 0) FUZZ_CHECK(host.Counted() == packets);
      FUZZ_CHECK(record.FirmwareImage.empty());
      break;
    }
  }
  device.Close();
  return 0;
}
