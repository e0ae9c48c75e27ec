#pragma once

#include <QComboBox>
#include <QStringList>
#include <QTest>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include "base/ipv4_text.h"
#include "protocol/device_record.h"

namespace tavrel::test {

// A record as a read leaves it: every field set, each port and group with values of its own, so
// that a value stored into the wrong port or field shows.
inline std::shared_ptr<DeviceRecord> SampleRecord(int ports, std::uint8_t extKind, int groups = 3) {
  auto record = std::make_shared<DeviceRecord>(TextToIp("127.0.0.2"));
  const char name[] = "KX-Lab2";
  std::copy(name, name + sizeof name - 1, record->DevName.begin());
  record->DisplayName = "Lab 二号";  // an alias from the remark file
  const char version[] = "V4.3a";
  std::copy(version, version + sizeof version - 1, record->DevVersion.begin());
  record->DevMac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  record->PortCount = static_cast<std::uint8_t>(ports);
  record->ExtKind = extKind;
  record->IpAllocType = 1;
  record->DevIp = TextToIp("192.168.1.200");
  record->DevIpMask = TextToIp("255.255.255.0");
  record->DevIpGate = TextToIp("192.168.1.1");
  record->DnsServer1 = TextToIp("192.168.1.2");
  record->DnsServer2 = TextToIp("8.8.4.4");
  record->ResEnable = 1;
  record->ReportServerIp = TextToIp("192.168.1.10");
  record->ReportServerPort = 9999;
  record->ReportServerTime = 10;
  record->Ports.assign(static_cast<std::size_t>(ports), PortParams{});
  for (int i = 0; i < ports; ++i) {
    PortParams& p = record->Ports[static_cast<std::size_t>(i)];
    p.ComBtv = static_cast<std::uint8_t>(7 - i % 8);
    p.ComDataLen = 8;
    p.ComStop = static_cast<std::uint8_t>(i % 2);
    p.ComCheck = static_cast<std::uint8_t>(i % 3);
    p.ComNetMode = static_cast<std::uint8_t>(i % 2);  // TcpServer and TcpClient: both checked
    p.ComNetLive = static_cast<std::uint8_t>(20 + i);
    p.ComNetPort = static_cast<std::uint16_t>(4001 + i);
    p.ComNetServerIp = TextToIp("10.0.0.1") + static_cast<std::uint32_t>(i);
    p.ComNetServerPort = static_cast<std::uint16_t>(8000 + i);
    p.ComNetServerType = static_cast<std::uint8_t>(i % 2);
    const std::string host = "host" + std::to_string(i + 1) + ".example.net";
    std::copy(host.begin(), host.end(), p.ComNetSerhttp.begin());
    p.ComNetMaxLink = 1;
  }
  for (int i = 0; i < groups; ++i) {
    record->ExtGroups.push_back({1, static_cast<std::uint8_t>(i % 3), static_cast<std::uint16_t>(5000 + i),
                                 TextToIp("192.168.1.5") + static_cast<std::uint32_t>(i),
                                 static_cast<std::uint16_t>(9000 + i)});
  }
  return record;
}

// Every parameter field of a record as text, so that two records compare with a readable diff.
inline std::string Dump(const DeviceRecord& r) {
  std::ostringstream out;
  const auto bytes = [&](const auto& field) {
    for (auto b : field) out << static_cast<int>(b) << ',';
    out << ' ';
  };
  out << "name ";
  bytes(r.DevName);
  out << "version ";
  bytes(r.DevVersion);
  out << "mac ";
  bytes(r.DevMac);
  out << "alloc " << int{r.IpAllocType} << " ip " << r.DevIp << " mask " << r.DevIpMask << " gate " << r.DevIpGate
      << " dns " << r.DnsServer1 << '/' << r.DnsServer2 << " reset " << int{r.ResEnable} << " report "
      << r.ReportServerIp << ':' << r.ReportServerPort << '/' << int{r.ReportServerTime} << '\n';
  for (const PortParams& p : r.Ports) {
    out << "port " << int{p.ComBtv} << ' ' << int{p.ComDataLen} << ' ' << int{p.ComStop} << ' ' << int{p.ComCheck}
        << " net " << int{p.ComNetMode} << ' ' << int{p.ComNetLive} << ' ' << p.ComNetPort << ' ' << p.ComNetServerIp
        << ':' << p.ComNetServerPort << " type " << int{p.ComNetServerType} << " max " << int{p.ComNetMaxLink}
        << " name ";
    bytes(p.ComNetSerhttp);
    out << '\n';
  }
  for (const ExtGroup& g : r.ExtGroups) {
    out << "group " << g.Used << ' ' << int{g.WorkType} << ' ' << g.LocalPort << ' ' << g.RemoteIp << ':'
        << g.RemotePort << '\n';
  }
  return out.str();
}

// A list of UTF-8 texts, as the pages show them.
inline QStringList Texts(std::initializer_list<const char*> texts) {
  QStringList list;
  for (const char* text : texts) list << QString::fromUtf8(text);
  return list;
}

// Chooses a line of a drop-down list with the keyboard, as a user does (so the list reports it).
// A list that does not move (disabled) is left as it is.
inline void Choose(QComboBox* box, int index) {
  for (int step = 0; step < box->count() && box->currentIndex() != index; ++step) {
    QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
  }
}

}  // namespace tavrel::test
