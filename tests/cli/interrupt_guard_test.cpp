/*
 * Sends real signals to the test process while an InterruptGuard is alive, and checks what it
 * says, when it raises the host's stopRequested and which signal handling it leaves behind. The
 * guard's lines end up in a LogHost, which the tests poll through WaitForLines because the answer
 * comes asynchronously. Where signals are to count separately, a test waits for the line of one
 * before it sends the next. Dispositions belong to the whole process, so the last test also has to
 * put back what it changed.
 */
#include "cli/interrupt_guard.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "support/log_host.h"

namespace tavrel::cli {
namespace {

using namespace std::chrono_literals;

// Signals go to the whole process, as Ctrl-C and kill send them, not to the test's thread.
void SendToProcess(int signal) { ::kill(::getpid(), signal); }

// Returns as soon as at least `count` lines are there, so a surplus line passes; a test that needs
// an exact number checks it separately.
bool WaitForLines(const test::LogHost& host, std::size_t count) {
  for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
    if (host.Lines().size() >= count) return true;
    std::this_thread::sleep_for(2ms);
  }
  // One last look after the deadline catches a line that came during the final sleep.
  return host.Lines().size() >= count;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// `what` becomes the suffix of the test's name, so it must be unique in the list and made of
// characters that googletest allows in names.
struct SignalPair {
  const char* what;
  int first;
  int second;
};

class InterruptGuardPairTest : public ::testing::TestWithParam<SignalPair> {};

TEST_P(InterruptGuardPairTest, FirstSignalOnlyExplainsAndASecondWithinTheWindowAsksToStop) {
  test::LogHost host;
  {
    const InterruptGuard guard(
        host, "the widget is half built", [&host](const std::string& line) { host.PostLog(line, 0); },
        [] { return std::string("waiting for the slow command"); });
    SendToProcess(GetParam().first);
    // Pending signals of one number merge into one, so in the SIGINT pair a second sent too early
    // could be lost.
    ASSERT_TRUE(WaitForLines(host, 1));
    EXPECT_EQ(host.stopRequested, 0);
    const std::string first = host.Lines()[0];
    EXPECT_TRUE(Contains(first, "if it stopped now, the widget is half built")) << first;
    EXPECT_TRUE(Contains(first, "again within 5 s")) << first;

    SendToProcess(GetParam().second);
    ASSERT_TRUE(WaitForLines(host, 2));
    // Read right after the line has arrived, so this relies on the flag being raised no later than
    // the line is said.
    EXPECT_EQ(host.stopRequested, 1);
    const std::string second = host.Lines()[1];
    EXPECT_TRUE(Contains(second, "stopping after the current command; waiting for the slow command")) << second;

    SendToProcess(GetParam().first);
    ASSERT_TRUE(WaitForLines(host, 3));
    EXPECT_TRUE(Contains(host.Lines()[2], "already stopping")) << host.Lines()[2];
  }
  // Still alive: none of the signals ended the process.
  EXPECT_EQ(host.Lines().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptGuardPairTest,
                         ::testing::Values(SignalPair{"IntInt", SIGINT, SIGINT}, SignalPair{"TermHup", SIGTERM, SIGHUP},
                                           SignalPair{"HupInt", SIGHUP, SIGINT}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(InterruptGuardTest, ASignalLaterThanTheWindowIsAFirstOneAgain) {
  test::LogHost host;
  // The empty function means there is no command to name as being waited for, and 200 ms replaces
  // the 5 s window seen in the pair test.
  const InterruptGuard guard(
      host, "it is half done", [&host](const std::string& line) { host.PostLog(line, 0); }, {}, 200ms);
  SendToProcess(SIGINT);
  ASSERT_TRUE(WaitForLines(host, 1));
  EXPECT_TRUE(Contains(host.Lines()[0], "again within 200 ms")) << host.Lines()[0];
  // Twice the window, so the second signal comes too late to pair with the first. It opens a
  // window of its own, and the third, sent at once, pairs with it and asks to stop.
  std::this_thread::sleep_for(400ms);
  SendToProcess(SIGINT);
  ASSERT_TRUE(WaitForLines(host, 2));
  EXPECT_EQ(host.stopRequested, 0);
  EXPECT_TRUE(Contains(host.Lines()[1], "if it stopped now, it is half done")) << host.Lines()[1];
  SendToProcess(SIGINT);
  ASSERT_TRUE(WaitForLines(host, 3));
  EXPECT_EQ(host.stopRequested, 1);
  // The full stop is part of the check: with nothing to wait for, the sentence ends here instead
  // of going on with a semicolon and a reason.
  EXPECT_TRUE(Contains(host.Lines()[2], "stopping after the current command.")) << host.Lines()[2];
}

// A thread that was running before the guard does not block the signals, so one aimed at it is
// taken by the guard's handler there and must be explained like any other.
TEST(InterruptGuardTest, ASignalTakenByAThreadOlderThanTheGuardCountsToo) {
  // The destructor of jthread requests the stop and joins, so the loop ends even when an ASSERT
  // leaves the test early. Declared first, the thread also outlives the guard.
  std::jthread older([](const std::stop_token& stop) {
    while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
  });
  test::LogHost host;
  {
    const InterruptGuard guard(host, "it is half done", [&host](const std::string& line) { host.PostLog(line, 0); });
    ::pthread_kill(older.native_handle(), SIGTERM);
    ASSERT_TRUE(WaitForLines(host, 1));
    EXPECT_TRUE(Contains(host.Lines()[0], "termination request (SIGTERM) received")) << host.Lines()[0];
    ::pthread_kill(older.native_handle(), SIGINT);
    ASSERT_TRUE(WaitForLines(host, 2));
    EXPECT_EQ(host.stopRequested, 1);
  }
}

TEST(InterruptGuardTest, WithoutASayItExplainsThroughTheHostsLog) {
  test::LogHost host;
  // With no function given to say the lines, the explanation can reach Lines() only through the
  // host itself.
  const InterruptGuard guard(host, kWriteStopLeaves);
  SendToProcess(SIGTERM);
  ASSERT_TRUE(WaitForLines(host, 1));
  EXPECT_TRUE(Contains(host.Lines()[0], "the configuration is written but not saved")) << host.Lines()[0];
}

// Atomic because the handler may run on any thread that does not block the signal, while the test
// reads the count.
std::atomic<int> ownHandlerCalls{0};
extern "C" void OwnHandler(int) { ownHandlerCalls.fetch_add(1); }

// A null new action makes sigaction report the current handler without changing it.
void (*HandlerOf(int signal))(int) {
  struct sigaction current {};
  ::sigaction(signal, nullptr, &current);
  return current.sa_handler;
}

// With a null set nothing is changed, and the mask reported is that of the calling thread alone.
bool BlockedHere(int signal) {
  sigset_t mask;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

TEST(InterruptGuardTest, TheDispositionsComeBackWhenItEnds) {
  // The starting states differ on purpose: a guard that merely reset everything to the default
  // would fail for SIGINT and SIGHUP at the end.
  std::signal(SIGINT, OwnHandler);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_IGN);
  std::signal(SIGPIPE, SIG_DFL);
  test::LogHost host;
  {
    const InterruptGuard guard(host, "it is half done", [&host](const std::string& line) { host.PostLog(line, 0); });
    EXPECT_NE(HandlerOf(SIGINT), &OwnHandler);
    EXPECT_NE(HandlerOf(SIGTERM), SIG_DFL);
    // While SIGPIPE is ignored, a write to a pipe without a reader fails with an error instead of
    // ending the process.
    EXPECT_EQ(HandlerOf(SIGPIPE), SIG_IGN);
    // The thread that does the work never sees them.
    EXPECT_TRUE(BlockedHere(SIGINT));
    EXPECT_TRUE(BlockedHere(SIGTERM));
    // A hangup the program was started to ignore (nohup) stays ignored.
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    // Sent before the interrupt, so a hangup that was counted would take the first line and turn
    // the SIGINT into a request to stop.
    SendToProcess(SIGHUP);
    SendToProcess(SIGINT);
    ASSERT_TRUE(WaitForLines(host, 1));
    EXPECT_TRUE(Contains(host.Lines()[0], "interrupt (SIGINT)")) << host.Lines()[0];
    // The absence of a line cannot be waited for, so a stray one gets 100 ms to appear.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(host.Lines().size(), 1u) << "the ignored hangup was counted";
  }
  EXPECT_EQ(HandlerOf(SIGINT), &OwnHandler);
  EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
  EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
  EXPECT_EQ(HandlerOf(SIGPIPE), SIG_DFL);
  EXPECT_FALSE(BlockedHere(SIGINT));
  EXPECT_FALSE(BlockedHere(SIGTERM));
  // The SIGINT sent under the guard must not be passed on to the old handler, neither then nor
  // when the guard ends.
  EXPECT_EQ(ownHandlerCalls, 0);
  SendToProcess(SIGINT);
  // Delivery may happen on another thread, so the count is polled for up to 500 times 2 ms, about
  // one second.
  for (int i = 0; i < 500 && ownHandlerCalls == 0; ++i) std::this_thread::sleep_for(2ms);
  EXPECT_EQ(ownHandlerCalls, 1);
  // Left in place, these would change how later tests in the same process react to the signals.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
}

}  // namespace
}  // namespace tavrel::cli
