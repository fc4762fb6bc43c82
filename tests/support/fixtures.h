// Test support: the GoogleTest fixtures the unit tests share.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/fatal_catcher.h"
#include "support/temp_folder.h"
#include "textio/errors.h"
#include "textio/units.h"

namespace quindrelax {

// Tests that run with fatal stops turned into RunStop exceptions; the hook
// is removed after each test.
class CatchFatalStops : public ::testing::Test {
 protected:
  void SetUp() override { report_run_errors_as_values(); }
  void TearDown() override { set_fatal_hook(nullptr); }
};

// Tests that run in a fresh folder of their own, which is the current
// folder. Afterwards the fatal hook is removed, every file unit is closed
// and the folder goes.
class InTempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = std::make_unique<TempFolder>("quindrelax-" + suite_name(), true);
    folder = work_->path();
  }
  void TearDown() override {
    set_fatal_hook(nullptr);
    close_all_files();
    work_.reset();
  }
  // The absolute name of a file in the folder, as the program prepares it.
  std::string absolute(const std::string& name) const { return work_->file(name); }

  std::string folder;

 private:
  static std::string suite_name() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info != nullptr ? info->test_suite_name() : "test";
  }
  std::unique_ptr<TempFolder> work_;
};

}  // namespace quindrelax
