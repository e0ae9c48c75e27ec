#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

inline constexpr std::uint16_t kDefaultReportPort = 9999;

// The listening port as SysConfig.ini holds it (ipReport/port), at most 19 characters; "9999"
// when the file or the key is absent.
std::string ReportPortText();

// The leading decimal number of the text (blanks and a sign allowed, nothing numeric gives 0),
// cut to its low 16 bits, as a port field holds any number it is given.
std::uint16_t ReportPortFromText(std::string_view text);

std::uint16_t LoadReportPort();

// Writes the port as "%d" under ipReport/port, creating the settings folder when missing.
bool SaveReportPort(std::uint16_t port);

}  // namespace tavrel
