#include "maintenance/firmware_upload.h"

#include <algorithm>
#include <span>

#include "base/text_format.h"
#include "lang/language.h"
#include "protocol/commands.h"

namespace tavrel {
namespace {

void SetLinkTimeout(DeviceRecord& record, int timeout) {
  if (!record.Link) return;
  record.Link->ReceiveTimeout = timeout;
  record.Link->RetryCount = 3;
}

std::string OutcomeLine(const DeviceRecord& record, std::string_view key, int result) {
  std::string line = LangText(key) + " ";
  if (result == 0) return line + LangText("IDS_SUCC");
  return line + LangText("IDS_FAILED") + record.ResultText;
}

std::string DurationText(std::chrono::seconds left) {
  const auto total = left.count();
  const auto hours = total / 3600;
  const auto minutes = total / 60 % 60;
  const auto seconds = total % 60;
  std::string text;
  if (hours > 0) text = std::to_string(hours) + ":";
  const auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  text += hours > 0 ? two(minutes) : std::to_string(minutes);
  return text + ":" + two(seconds);
}

// Why a data packet failed: the link's or the length error's text, or the device's refusal with
// its status byte, which a status reply carries and nothing else names.
std::string PacketFailureReason(const DeviceRecord& record) {
  if (record.LastStatus < 0) return record.ResultText;
  std::string refused = LangText("IDS_FAILED");
  refused.erase(0, refused.find_first_not_of(' '));
  return FormatText(LangText("IDS_REASON_FMT"),
                    {refused, FormatText(LangText("IDS_DEV_STATUS"), {std::int64_t{record.LastStatus}})});
}

// A stop asked for between two commands ends the upload there; the device stays in update mode.
bool StopRequested(FlowHost& host) {
  if (host.stopRequested == 0) return false;
  host.PostLog(LangText("IDS_FLOW_STOPPED"));
  return true;
}

// Sets busy on the calling thread, so a launch that would overlap another flow is refused
// before the caller hands anything over.
bool TakeRecord(DeviceRecord& record) { return !record.busy.exchange(true); }

std::thread StartWorker(const DeviceRecordPtr& record, std::shared_ptr<FlowHost> host) {
  try {
    return std::thread([record, host = std::move(host)] {
      const ReleaseBusy release{*record};
      UploadFirmware(*record, *host);
    });
  } catch (...) {
    record->busy = false;
    throw;
  }
}

}  // namespace

int FirmwarePacketCount(std::size_t length) {
  return static_cast<int>((length + kFirmwarePacketBytes - 1) / kFirmwarePacketBytes);
}

int UploadFirmware(DeviceRecord& record, FlowHost& host) {
  host.ready = 0;
  // An empty image could only come from a caller's mistake; erasing a device to write nothing
  // would leave it without firmware.
  if (record.FirmwareImage.empty()) {
    host.ready = 1;
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::span<const std::uint8_t> image = record.FirmwareImage;
  const int packets = FirmwarePacketCount(image.size());
  host.PostProgressRange(1, packets + 2);
  int counter = 0;

  host.PostLog(LangText("IDS_START_FIRMWIREUPDATE"));
  int result = EnterFirmwareUpdate(record, &host);
  host.PostLog(OutcomeLine(record, "IDS_ENTER_FIRMWIREUPDATE", result));
  if (result == 0) {
    counter = 1;
    if (StopRequested(host)) {
      result = kFlowStopped;
    } else {
      host.PostLog(LangText("IDS_BEGIN_EREASE_FIRMWIRE"));
      result = EraseFirmware(record);
      host.PostLog(OutcomeLine(record, "IDS_EREASE_FIRMWIRE", result));
    }
  }
  if (result == 0) {
    host.PostProgress(1);
    counter = 2;
    host.PostLog(LangText("IDS_UPDATEING"));
    SetLinkTimeout(record, kFirmwareDataTimeout);
    int failedPacket = -1;
    bool stoppedInData = false;
    for (int i = 0; i < packets; ++i) {
      if (StopRequested(host)) {
        result = kFlowStopped;
        stoppedInData = true;
        break;
      }
      const std::size_t offset = static_cast<std::size_t>(i) * kFirmwarePacketBytes;
      const auto chunk = image.subspan(offset, std::min(kFirmwarePacketBytes, image.size() - offset));
      result = SendFirmwareData(record, static_cast<std::uint8_t>(i), chunk);
      if (result != 0) {
        failedPacket = i;
        break;
      }
      host.PostProgress(counter);
      ++counter;
    }
    SetLinkTimeout(record, kDefaultReceiveTimeout);
    if (failedPacket >= 0) {
      host.ShowMessage(
          FormatText(LangText("IDS_SEND_FIRMWIRE_ERR"), {std::int64_t{failedPacket}, PacketFailureReason(record)}),
          kFirmwareBoxCaption, kIconWarning);
    } else if (result == 0 && StopRequested(host)) {
      result = kFlowStopped;
    } else if (result == 0) {
      host.PostLog(LangText("IDS_SEND_FIRMWIRE_END"));
      result = EndFirmwareUpdate(record);
      host.PostLog(OutcomeLine(record, "IDS_RESTART_DEV", result));
    }
    // The bar stands at the last packet the device acknowledged, not at the one that failed.
    if (failedPacket >= 0 || stoppedInData) --counter;
  }

  host.ready = 1;
  if (result != 0 && result != kFlowStopped) {
    const std::string failed = LangText("IDS_UPDATE_FAILED");
    host.PostLog(failed);
    host.ShowMessage(failed, kFirmwareBoxCaption, kIconWarning);
  }
  std::vector<std::uint8_t>().swap(record.FirmwareImage);
  if (counter != 0) host.PostProgress(counter);
  return result;
}

std::thread LaunchFirmwareUpload(DeviceRecordPtr record, std::shared_ptr<FlowHost> host) {
  if (!TakeRecord(*record)) return {};
  return StartWorker(record, std::move(host));
}

std::thread LaunchFirmwareUpload(DeviceRecordPtr record, std::shared_ptr<FlowHost> host,
                                 std::vector<std::uint8_t> image) {
  if (!TakeRecord(*record)) return {};
  record->FirmwareImage = std::move(image);
  return StartWorker(record, std::move(host));
}

int FirmwarePacketsSent(int position, int total) { return std::clamp(position - 1, 0, std::max(total, 0)); }

std::string FirmwareProgressText(int sent, int total, std::chrono::milliseconds elapsed) {
  if (sent <= 0 || elapsed.count() <= 0) {
    return FormatText(LangText("IDS_FIRM_PROGRESS_START"), {std::int64_t{std::max(sent, 0)}, std::int64_t{total}});
  }
  const long long remaining = std::max(total - sent, 0);
  const long long leftMs = elapsed.count() * remaining / sent;
  const std::chrono::seconds left((leftMs + 999) / 1000);
  return FormatText(LangText("IDS_FIRM_PROGRESS"), {std::int64_t{sent}, std::int64_t{total}, DurationText(left)});
}

}  // namespace tavrel
