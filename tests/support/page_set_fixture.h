#pragma once

#include <QTabWidget>
#include <atomic>
#include <filesystem>
#include <memory>

#include "base/paths.h"
#include "lang/language.h"
#include "support/temp_home.h"
#include "ui/page_set.h"
#include "ui/prompts.h"

namespace tavrel::test {

// The five pages in a tab widget of their own, over a fresh home with the built-in language and
// a settings folder, with message boxes answered by the test.
class PageSetFixture : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    std::filesystem::create_directories(SettingsFolder());
    SelectLanguage("");
    Prompts::UseTestAnswers(true);
    tabs_ = std::make_unique<QTabWidget>();
    pages_ = std::make_unique<PageSet>(tabs_.get(), allowMac_);
  }

  void TearDown() override {
    pages_.reset();
    tabs_.reset();
    TempHome::TearDown();
  }

  std::atomic<int> allowMac_{1};
  std::unique_ptr<QTabWidget> tabs_;
  std::unique_ptr<PageSet> pages_;
};

}  // namespace tavrel::test
