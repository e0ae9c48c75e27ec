/*
 * Checks the lock and the parameter writes of a simulated device. A device starts locked and
 * refuses writes with status 2; 0x02 with the right password opens it, and writes then collect in
 * Pending while Running and the read replies keep the old values. 0x0D with "saver" restarts the
 * device, which makes the pending values current, may move it to another address and locks it
 * again; 0x0C with "reset" brings back the starting settings. Status 1 stands for a malformed
 * request, a wrong password or a wrong word, and 3 for a port the device lacks.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "sim/test_bench.h"
#include "sim/udp_probe.h"

namespace kxsim::test {
namespace {

// Long enough that a request sent right after the save reply still meets the restart.
constexpr int kRestartMs = 100;

Bytes Status(std::uint8_t code, std::uint8_t status) { return {0xFF, code, 0x01, status}; }
// Replies to the per-port codes carry the port before the status, so their length byte is 2.
Bytes PortStatus(std::uint8_t code, std::uint8_t port, std::uint8_t status) { return {0xFF, code, 0x02, port, status}; }

// The settings a device starts with are also the ones 0x0C restores, as the reset tests show.
DeviceSettings TwoPorts(const std::string& password) {
  DeviceSettings s;
  s.portCount = 2;
  s.extKind = 1;
  s.password = password;
  return s;
}

// One valid request of every parameter write, with the values `ExpectWritten` looks for.
std::vector<Bytes> EveryWrite(std::uint32_t newIp) {
  // Left without a closing zero and padded to 30 bytes; with the port and type in front, the 0x0F
  // payload has the 32 bytes the device asks for.
  Bytes serhttp = TextBytes("example.org", false);
  serhttp.resize(30, 0);
  return {
      Frame(0x03, TextBytes("KX-NEWNAME", false)),
      Frame(0x04, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}),
      Frame(0x05, {0}),
      Frame(0x06, {2}),
      Frame(0x07, Cat({U32(newIp), U32(0xFFFFF000), U32(0x7F0000FE)})),
      Frame(0x08, Cat({U32(0xC0A80009), U16(7000), {5}})),
      Frame(0x09, {1, 0, 6, 7, 1, 2}),
      Frame(0x0A, Cat({{1, 1, 3}, U16(4001), U32(0xC0A8000A), U16(4002)})),
      Frame(0x0B, TextBytes("newpass")),
      Frame(0x0E, Cat({U32(0x08080404), U32(0x09090909)})),
      Frame(0x0F, Cat({{0, 1}, serhttp})),
      Frame(0x71, Cat({{2, 1, 2}, U16(5000), U32(0xC0A8000B), U16(5001), {0, 1}, U16(6000), U32(0), U16(6001)})),
  };
}

// Mirrors the requests of EveryWrite, so a value changed there has to be changed here too. s is a
// copy, and the caller's settings stay as they were.
DeviceSettings ExpectWritten(DeviceSettings s, std::uint32_t newIp) {
  s.name = "KX-NEWNAME";
  s.mac = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
  s.resEnable = 0;
  s.ipAllocType = 2;
  s.devIp = newIp;
  s.devIpMask = 0xFFFFF000;
  s.devIpGate = 0x7F0000FE;
  s.reportServerIp = 0xC0A80009;
  s.reportServerPort = 7000;
  s.reportServerTime = 5;
  // From the 0x09 payload 1, 0, 6, 7, 1, 2: the first byte picks port 1 and the last four become
  // these fields. The second byte appears in none of them.
  s.ports[1].comBtv = 6;
  s.ports[1].comDataLen = 7;
  s.ports[1].comStop = 1;
  s.ports[1].comCheck = 2;
  s.ports[1].comNetMode = 1;
  s.ports[1].comNetLive = 3;
  s.ports[1].comNetPort = 4001;
  s.ports[1].comNetServerIp = 0xC0A8000A;
  s.ports[1].comNetServerPort = 4002;
  s.password = "newpass";
  s.dnsServer1 = 0x08080404;
  s.dnsServer2 = 0x09090909;
  s.ports[0].comNetServerType = 1;
  const std::string host = "example.org";
  // Copies only the text, so the rest of the field must already be zero to equal the padded bytes
  // that were sent.
  std::copy(host.begin(), host.end(), s.ports[0].comNetSerhttp.begin());
  // Follows the 0x71 payload: a count of 2, then ten bytes for each group, in the order sent.
  s.extGroups = {{1, 2, 5000, 0xC0A8000B, 5001}, {0, 1, 6000, 0, 6001}};
  return s;
}

Bytes ExpectedWriteReply(const Bytes& request, std::uint8_t status) {
  const std::uint8_t code = request[1];
  // Byte 3 is the first one after 0xFF, code and length, and these three codes put the port there.
  // A request passed in with one of them therefore needs a payload.
  if (code == 0x09 || code == 0x0A || code == 0x0F) return PortStatus(code, request[3], status);
  return Status(code, status);
}

class LockAndWrite : public ::testing::Test {
 protected:
  // Where the device started, even after a restart has moved it; Dev().Address() gives its present
  // address.
  std::uint32_t Here() const { return bench_.AddressOf(0); }
  Device& Dev() { return bench_[0]; }

  void Unlock(const std::string& password = "secret") {
    // Uses the device's present address, so it also works after a move.
    ASSERT_EQ(probe_.Ask(Dev().Address(), Frame(0x02, TextBytes(password))), Status(0x02, 0));
  }

  // The save has to go to the address the device still has, given in at; on return it may already
  // answer at another one.
  void SaveAndWaitRestart(std::uint32_t at) {
    ASSERT_EQ(probe_.Ask(at, Frame(0x0D, TextBytes("saver"))), Status(0x0D, 0));
    ASSERT_TRUE(WaitUntil([&] { return !Dev().Restarting(); }));
  }

  TestBench bench_{1, TwoPorts("secret"), kRestartMs};
  UdpProbe probe_;
};

TEST_F(LockAndWrite, LockedDeviceRefusesEveryParameterWrite) {
  const DeviceSettings before = Dev().Running();
  // The spare address differs from the device's own, so a devIp write that slipped through would
  // show in Pending.
  for (const Bytes& request : EveryWrite(bench_.SpareAddress())) {
    SCOPED_TRACE(static_cast<int>(request[1]));
    EXPECT_EQ(probe_.Ask(Here(), request), ExpectedWriteReply(request, 2));
  }
  EXPECT_TRUE(Dev().Locked());
  EXPECT_EQ(Dev().Pending(), before);
}

TEST_F(LockAndWrite, UnlockComparesAtMostTwelvePasswordBytes) {
  const struct {
    const char* what;
    std::string stored;
    Bytes request;
    std::uint8_t status;
  } rows[] = {
      {"right password", "secret", Frame(0x02, TextBytes("secret")), 0},
      {"wrong password", "secret", Frame(0x02, TextBytes("secreT")), 1},
      {"prefix of the password", "secret", Frame(0x02, TextBytes("secre")), 1},
      {"password plus more", "secret", Frame(0x02, TextBytes("secrets")), 1},
      {"empty for a device with a password", "secret", Frame(0x02, {0}), 1},
      {"empty password", "", Frame(0x02, {0}), 0},
      {"twelve bytes", "abcdefghijkl", Frame(0x02, TextBytes("abcdefghijkl")), 0},
      {"thirteenth byte is not compared", "abcdefghijkl", Frame(0x02, TextBytes("abcdefghijklm")), 0},
      {"eleven of twelve", "abcdefghijkl", Frame(0x02, TextBytes("abcdefghijk")), 1},
      {"no payload", "secret", Frame(0x02), 1},
      {"length byte disagrees", "secret", {0xFF, 0x02, 0x03, 's', 0}, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    DeviceSettings settings;
    settings.password = row.stored;
    // The row's index picks a different spare address for each device, since the devices of
    // earlier rows are still there.
    Device* device = bench_.Sim().AddDevice({bench_.SpareAddress(static_cast<int>(&row - rows)), settings, 0});
    ASSERT_NE(device, nullptr) << bench_.Sim().LastError();
    EXPECT_EQ(probe_.Ask(device->Address(), row.request), Status(0x02, row.status));
    // A new device is locked until the right password comes, so a refused row must leave it
    // locked.
    EXPECT_EQ(device->Locked(), row.status != 0);
  }
}

TEST_F(LockAndWrite, WrongPasswordClosesAnOpenDevice) {
  Unlock();
  EXPECT_FALSE(Dev().Locked());
  // One wrong password is enough to lock an open device again; the next write gets status 2.
  EXPECT_EQ(probe_.Ask(Here(), Frame(0x02, TextBytes("guess"))), Status(0x02, 1));
  EXPECT_TRUE(Dev().Locked());
  EXPECT_EQ(probe_.Ask(Here(), Frame(0x05, {0})), Status(0x05, 2));
}

TEST_F(LockAndWrite, WritesWaitForSaveThenShowAndTheDeviceRelocks) {
  const std::uint32_t newIp = Here();  // same address: this test is about the values
  const DeviceSettings before = Dev().Running();
  Unlock();
  for (const Bytes& request : EveryWrite(newIp)) {
    SCOPED_TRACE(static_cast<int>(request[1]));
    EXPECT_EQ(probe_.Ask(Here(), request), ExpectedWriteReply(request, 0));
  }
  const DeviceSettings expected = ExpectWritten(before, newIp);
  // All the writes were acknowledged, yet only Pending has changed.
  EXPECT_EQ(Dev().Running(), before);
  EXPECT_EQ(Dev().Pending(), expected);
  // Reads show the running values: port 1 still answers with 0, 8, 0, 0 rather than the 6, 7, 1, 2
  // just written.
  EXPECT_EQ(probe_.Ask(Here(), Frame(0x83, {1})), (Bytes{0xFF, 0x83, 0x05, 1, 0, 8, 0, 0}));

  ASSERT_EQ(probe_.Ask(Here(), Frame(0x0D, TextBytes("saver"))), Status(0x0D, 0));
  EXPECT_TRUE(Dev().Restarting());
  // The 20 ms wait ends well inside the 100 ms restart, so silence here means that the device is
  // down.
  EXPECT_TRUE(probe_.Ask(Here(), Frame(0x79, TextBytes("search")), milliseconds(20)).empty());
  ASSERT_TRUE(WaitUntil([&] { return !Dev().Restarting(); }));

  EXPECT_EQ(Dev().Running(), expected);
  EXPECT_TRUE(Dev().Locked());
  EXPECT_EQ(probe_.Ask(Here(), Frame(0x83, {1})), (Bytes{0xFF, 0x83, 0x05, 1, 6, 7, 1, 2}));
  const Bytes search = probe_.Ask(Here(), Frame(0x79, TextBytes("search")));
  ASSERT_EQ(search.size(), 26u);
  // Bytes 3 to 8 of the search reply hold the MAC.
  EXPECT_EQ(Bytes(search.begin() + 3, search.begin() + 9), (Bytes{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}));
  EXPECT_EQ(probe_.Ask(Here(), Frame(0x05, {1})), Status(0x05, 2));
  // The new password came into force with the restart.
  EXPECT_EQ(probe_.Ask(Here(), Frame(0x02, TextBytes("secret"))), Status(0x02, 1));
  EXPECT_EQ(probe_.Ask(Here(), Frame(0x02, TextBytes("newpass"))), Status(0x02, 0));
}

TEST_F(LockAndWrite, MalformedOrMisdirectedWritesAreRefused) {
  // Opened first, so that a refusal below comes from the request and not from the lock.
  Unlock();
  const DeviceSettings before = Dev().Pending();
  // Where the length is right, the port decides: eleven bytes of 5 fit 0x0A and name port 5, so
  // the status is 3, while twelve zeros name port 0 but are too long and give 1. The last row has
  // the right word without its closing zero, which is refused as well.
  const struct {
    const char* what;
    Bytes request;
    Bytes reply;
  } rows[] = {
      {"name of 11 bytes", Frame(0x03, TextBytes("KX-ELEVEN01", false)), Status(0x03, 1)},
      {"MAC of 5 bytes", Frame(0x04, {1, 2, 3, 4, 5}), Status(0x04, 1)},
      {"reset button without value", Frame(0x05), Status(0x05, 1)},
      {"net params of 11 bytes", Frame(0x07, Bytes(11, 1)), Status(0x07, 1)},
      {"IP report of 8 bytes", Frame(0x08, Bytes(8, 1)), Status(0x08, 1)},
      {"serial line of 5 bytes", Frame(0x09, {0, 0, 1, 8, 0}), PortStatus(0x09, 0, 1)},
      {"port network of 12 bytes", Frame(0x0A, Bytes(12, 0)), PortStatus(0x0A, 0, 1)},
      {"server name of 31 bytes", Frame(0x0F, Bytes(31, 0)), PortStatus(0x0F, 0, 1)},
      {"password of 13 bytes and zero", Frame(0x0B, TextBytes("abcdefghijklm")), Status(0x0B, 1)},
      {"password without payload", Frame(0x0B), Status(0x0B, 1)},
      {"DNS of 7 bytes", Frame(0x0E, Bytes(7, 0)), Status(0x0E, 1)},
      {"ext groups count disagrees", Frame(0x71, Cat({{2}, Bytes(10, 0)})), Status(0x71, 1)},
      {"ext groups without count", Frame(0x71), Status(0x71, 1)},
      {"length byte disagrees", {0xFF, 0x05, 0x02, 0x01}, Status(0x05, 1)},
      {"serial line of a port the device lacks", Frame(0x09, {2, 0, 1, 8, 0, 0}), PortStatus(0x09, 2, 3)},
      {"port network of a port the device lacks", Frame(0x0A, Bytes(11, 5)), PortStatus(0x0A, 5, 3)},
      {"server name of a port the device lacks", Frame(0x0F, Cat({{2}, Bytes(31, 0)})), PortStatus(0x0F, 2, 3)},
      {"save with the wrong word", Frame(0x0D, TextBytes("savex")), Status(0x0D, 1)},
      {"reset with the wrong word", Frame(0x0C, TextBytes("reset", false)), Status(0x0C, 1)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(probe_.Ask(Here(), row.request), row.reply);
  }
  EXPECT_EQ(Dev().Pending(), before);
  EXPECT_FALSE(Dev().Restarting());
}

TEST_F(LockAndWrite, EmptyNameAndNoGroupsAreValidWrites) {
  Unlock();
  // No payload means an empty name here, whereas the password write 0x0B needs at least its
  // closing zero.
  EXPECT_EQ(probe_.Ask(Here(), Frame(0x03)), Status(0x03, 0));
  // The count byte must be present even when it is 0; a 0x71 without it is malformed.
  EXPECT_EQ(probe_.Ask(Here(), Frame(0x71, {0})), Status(0x71, 0));
  EXPECT_EQ(Dev().Pending().name, "");
  EXPECT_TRUE(Dev().Pending().extGroups.empty());
}

TEST_F(LockAndWrite, PasswordChangeWaitsForSave) {
  Unlock();
  ASSERT_EQ(probe_.Ask(Here(), Frame(0x0B, TextBytes("other"))), Status(0x0B, 0));
  EXPECT_EQ(probe_.Ask(Here(), Frame(0x02, TextBytes("other"))), Status(0x02, 1));
  // The failed attempt locked the device, so the old password, still the valid one, opens it
  // again. The pending password survives that lock and is saved next.
  Unlock("secret");
  SaveAndWaitRestart(Here());
  EXPECT_EQ(Dev().Running().password, "other");
  EXPECT_EQ(probe_.Ask(Here(), Frame(0x02, TextBytes("secret"))), Status(0x02, 1));
  Unlock("other");
}

TEST_F(LockAndWrite, RestartAtANewLoopbackAddressMovesTheDevice) {
  const std::uint32_t target = bench_.SpareAddress();
  Unlock();
  ASSERT_EQ(probe_.Ask(Here(), Frame(0x07, Cat({U32(target), U32(0xFF000000), U32(0)}))), Status(0x07, 0));
  SaveAndWaitRestart(Here());
  EXPECT_EQ(Dev().Address(), target);
  // Ask returns only the bytes, so the comma expression sends and then receives, to get the
  // sender's address and port as well.
  auto reply = (probe_.Send(target, Frame(0x79, TextBytes("search"))), probe_.Receive());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->from, target);
  EXPECT_EQ(reply->fromPort, 64444);
  // The old address must fall silent, or the device would answer at both.
  EXPECT_TRUE(probe_.Ask(Here(), Frame(0x79, TextBytes("search")), milliseconds(100)).empty());
}

TEST_F(LockAndWrite, NonLoopbackDevIpKeepsTheAddressAndSaysSo) {
  std::ostringstream log;
  bench_.Sim().SetLog(&log);
  Unlock();
  ASSERT_EQ(probe_.Ask(Here(), Frame(0x07, Cat({U32(0xC0A80709), U32(0xFFFFFF00), U32(0xC0A80701)}))), Status(0x07, 0));
  SaveAndWaitRestart(Here());
  // The stream is local and the bench outlives it, so the pointer is taken back before the test
  // ends.
  bench_.Sim().SetLog(nullptr);
  EXPECT_EQ(Dev().Address(), Here());
  // The setting is saved as written although the device stays where it was, so the 0x82 reply
  // names an address it does not answer at.
  EXPECT_EQ(Dev().Running().devIp, 0xC0A80709u);
  const Bytes net = probe_.Ask(Here(), Frame(0x82));
  ASSERT_EQ(net.size(), 23u);
  // Bytes 4 to 7 of the 0x82 reply hold devIp, highest byte first.
  EXPECT_EQ(Bytes(net.begin() + 4, net.begin() + 8), U32(0xC0A80709));
  EXPECT_NE(log.str().find("192.168.7.9, which is not a loopback address"), std::string::npos) << log.str();
}

TEST_F(LockAndWrite, FactoryResetRestoresSettingsPasswordAndAddressEvenWhileLocked) {
  // Taken before any write, so it can stand for the factory state in the comparison after the
  // reset.
  const DeviceSettings factory = Dev().Running();
  const std::uint32_t target = bench_.SpareAddress();
  Unlock();
  for (const Bytes& request : EveryWrite(target))
    ASSERT_EQ(probe_.Ask(Here(), request), ExpectedWriteReply(request, 0));
  SaveAndWaitRestart(Here());
  ASSERT_EQ(Dev().Address(), target);
  ASSERT_TRUE(Dev().Locked());

  // Sent to the new address and without unlocking: unlike the writes, 0x0C is accepted by a locked
  // device.
  ASSERT_EQ(probe_.Ask(target, Frame(0x0C, TextBytes("reset"))), Status(0x0C, 0));
  EXPECT_TRUE(Dev().Restarting());
  ASSERT_TRUE(WaitUntil([&] { return !Dev().Restarting(); }));
  EXPECT_EQ(Dev().Running(), factory);
  EXPECT_EQ(Dev().Address(), Here());
  EXPECT_TRUE(Dev().Locked());
  // The original password works again although "newpass" had been saved.
  Unlock("secret");
}

TEST_F(LockAndWrite, FactoryResetDiscardsUnsavedWrites) {
  Unlock();
  ASSERT_EQ(probe_.Ask(Here(), Frame(0x05, {0})), Status(0x05, 0));
  ASSERT_EQ(probe_.Ask(Here(), Frame(0x0C, TextBytes("reset"))), Status(0x0C, 0));
  ASSERT_TRUE(WaitUntil([&] { return !Dev().Restarting(); }));
  EXPECT_EQ(Dev().Running().resEnable, 1);
  // Pending must go back too; a leftover 0 would come into force with the next save.
  EXPECT_EQ(Dev().Pending().resEnable, 1);
}

}  // namespace
}  // namespace kxsim::test
