// Prints what one change of the device list costs with 10, 1,000 and 5,000 devices listed: an
// insert at a random sorted place and a refresh of a random row, first for the model under a
// shown table view (the view's layout and painting included), then through the main window
// (a new device also becomes current and fills the pages; a refresh of another device's row
// does not touch them).
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <vector>

#include "lang/language.h"
#include "ui/device_list_model.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_tavrel_dlg.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSizes[] = {10, 1000, 5000};
constexpr int kSamples = 300;

// Distinct random addresses in 127/8, in random order.
class Addresses {
 public:
  explicit Addresses(unsigned seed) : random_(seed) {}
  std::uint32_t Next() {
    std::uniform_int_distribution<std::uint32_t> host(0x7F000002u, 0x7FFFFFFEu);
    for (;;) {
      const std::uint32_t address = host(random_);
      if (used_.insert(address).second) return address;
    }
  }
  int Row(int rows) { return std::uniform_int_distribution<int>(0, rows - 1)(random_); }

 private:
  std::mt19937 random_;
  std::set<std::uint32_t> used_;
};

tavrel::DeviceRecordPtr Record(std::uint32_t address) {
  auto record = std::make_shared<tavrel::DeviceRecord>(address);
  record->DisplayName = "KX-SIM";
  return record;
}

struct Figure {
  double median = 0;
  double mean = 0;
};

// Microseconds per call of `step`, each followed by the event loop's turns, so that what the
// views do about the change (layout, painting) is counted with it.
// `prepare` runs before each sample, outside the time.
template <typename Step, typename Prepare>
Figure Measure(Step step, Prepare prepare) {
  std::vector<double> samples;
  samples.reserve(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    prepare();
    QCoreApplication::processEvents();
    const auto start = Clock::now();
    step(i);
    // The repaint a change asks for is posted while the change is handled: the second turn
    // paints.
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  Figure figure;
  for (const double s : samples) figure.mean += s / kSamples;
  std::nth_element(samples.begin(), samples.begin() + kSamples / 2, samples.end());
  figure.median = samples[kSamples / 2];
  return figure;
}

template <typename Step>
Figure Measure(Step step) {
  return Measure(step, [] {});
}

// Inserts keep each list within a tenth of its size: the list is filled again from empty when
// it has grown past that.
bool Grown(int rows, int size) { return rows > size + size / 10; }

void Print(const char* what, int listed, const Figure& f, const Figure& base) {
  std::printf("  %-34s %5d listed: median %8.1f us, mean %8.1f us  (median x%.2f of 10 listed)\n", what, listed,
              f.median, f.mean, f.median / base.median);
}

void ModelUnderView() {
  std::printf("model under a shown table view (%d samples each):\n", kSamples);
  Figure insertBase;
  Figure refreshBase;
  for (const int size : kSizes) {
    Addresses addresses(static_cast<unsigned>(size));
    tavrel::DeviceListModel model;
    QTableView view;
    view.setModel(&model);
    view.resize(400, 600);
    view.show();
    const auto fill = [&] {
      model.Clear();
      for (int i = 0; i < size; ++i) model.Insert(Record(addresses.Next()));
    };
    fill();
    std::vector<tavrel::DeviceRecordPtr> records = model.Records();
    const Figure refresh = Measure([&](int) {
      const int row = addresses.Row(model.rowCount());
      records[static_cast<std::size_t>(row)]->DisplayName = "KX-READ";
      model.Refresh(row);
    });
    const Figure insert = Measure(
        [&](int) {
          const int row = model.Insert(Record(addresses.Next()));
          view.setCurrentIndex(model.index(row, 0));
        },
        [&] {
          if (Grown(model.rowCount(), size)) fill();
        });
    if (size == kSizes[0]) {
      insertBase = insert;
      refreshBase = refresh;
    }
    Print("insert (and make it current)", size, insert, insertBase);
    Print("refresh of one row", size, refresh, refreshBase);
  }
}

void ThroughTheWindow() {
  std::printf("through the main window (%d samples each):\n", kSamples);
  Figure insertBase;
  Figure otherBase;
  Figure currentBase;
  for (const int size : kSizes) {
    Addresses addresses(static_cast<unsigned>(size) + 7);
    tavrel::CTavrelDlg window;
    window.SetReadStarter([](tavrel::DeviceRecordPtr, bool) {});
    window.show();
    const auto fill = [&] {
      window.Widgets()->clearListButton->click();
      for (int i = 0; i < size; ++i) window.Host()->PostDeviceUpdate(Record(addresses.Next()));
      QCoreApplication::processEvents();
    };
    fill();
    const std::vector<tavrel::DeviceRecordPtr> records = window.Records();
    const tavrel::DeviceRecordPtr current = window.CurrentDevice();
    const Figure other = Measure([&](int) {
      tavrel::DeviceRecordPtr record;
      do {
        record = records[static_cast<std::size_t>(addresses.Row(static_cast<int>(records.size())))];
      } while (record == current);
      window.Host()->PostDeviceRefresh(*record);
    });
    const Figure shown = Measure([&](int) { window.Host()->PostDeviceRefresh(*current); });
    const Figure insert = Measure([&](int) { window.Host()->PostDeviceUpdate(Record(addresses.Next())); },
                                  [&] {
                                    if (Grown(static_cast<int>(window.Records().size()), size)) fill();
                                  });
    if (size == kSizes[0]) {
      insertBase = insert;
      otherBase = other;
      currentBase = shown;
    }
    Print("new device (row, current, pages)", size, insert, insertBase);
    Print("refresh of another device's row", size, other, otherBase);
    Print("refresh of the current device", size, shown, currentBase);
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  tavrel::SelectLanguage("");
  ModelUnderView();
  ThroughTheWindow();
  return 0;
}
