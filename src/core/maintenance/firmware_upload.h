#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/flow_host.h"
#include "protocol/device_record.h"

namespace tavrel {

inline constexpr std::size_t kFirmwarePacketBytes = 200;
inline constexpr int kFirmwareDataTimeout = 1000;
// The caption of the upload's message boxes: the program's name, not a language text.
inline constexpr const char* kFirmwareBoxCaption = "Tavrel";
// Message box icons in the numbering of QMessageBox::Icon.
inline constexpr int kIconWarning = 2;
inline constexpr int kIconCritical = 3;

// Number of 200-byte packets (the last one shorter) an image of `length` bytes takes.
int FirmwarePacketCount(std::size_t length);

// Uploads record.FirmwareImage: enter update mode, erase, the packets at 1,000 ms per try, the
// end command; one outcome line per command and the failure boxes (caption "Tavrel"), which
// the worker waits on. Progress runs over 1..N+2: 1 after the erase, i+2 after packet i, N+2
// when complete; a failure leaves it where the counter stood. `ready` is clear while it runs.
// The image is released and FirmwareImage left empty in every outcome. Returns 0 on success,
// else the result of the command that failed.
int UploadFirmware(DeviceRecord& record, FlowHost& host);

// Marks the record busy at once and runs UploadFirmware on a thread of its own that holds the
// record and the host, releasing busy at its end. When another flow has the record, nothing
// happens and the thread returned is not joinable. The caller detaches or joins it.
std::thread LaunchFirmwareUpload(DeviceRecordPtr record, std::shared_ptr<FlowHost> host);
// The same, moving `image` into the record only once the record is ours, so a refused launch
// never touches the buffer of an upload that is still running.
std::thread LaunchFirmwareUpload(DeviceRecordPtr record, std::shared_ptr<FlowHost> host,
                                 std::vector<std::uint8_t> image);

// Packets sent from a progress position of the upload: position i + 2 follows packet i, so
// positions 0 and 1 come before the first packet and N + 2 (the end) counts as all N.
int FirmwarePacketsSent(int position, int total);

// The progress bar's text: packets sent of the total and, once a packet has gone, the time
// left estimated from `elapsed`, the time since the data phase began (position 1).
std::string FirmwareProgressText(int sent, int total, std::chrono::milliseconds elapsed);

}  // namespace tavrel
