// SPDX-License-Identifier: MIT
// The user's copy of the installed demo: made through temporary names that a
// failure removes, with the system's own reason, onto a real full disk.
#include "library/demo_magazine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;

TEST(DemoMagazineTest, ACopyOntoAFullDiskLeavesNoPartialFile) {
  testing_support::TempDir installed;
  installed.Write("QX0126.003", std::string(4000, 'i'));
  installed.Write("TORVEX.EXE", std::string(1 << 20, 'p'));
  testing_support::SmallTmpfs disk(256 << 10);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const fs::path user = disk.path() / "demo";
  try {
    library::CopyMissingDemoFiles(installed.path(), user);
    ADD_FAILURE() << "a megabyte was copied onto a disk of 256 KiB";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.code(), std::errc::no_space_on_device) << e.what();
    EXPECT_EQ(e.code().message(), "No space left on device");
  }
  for (const auto& entry : fs::directory_iterator(user)) {
    // Only whole copies are left: no temporary or partial file.
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name, "QX0126.003");
    EXPECT_EQ(ReadFileBytes(entry.path()), ReadFileBytes(installed.path() / name));
  }
  EXPECT_EQ(ReadFileBytes(installed.path() / "TORVEX.EXE"), std::string(1 << 20, 'p'));
}

}  // namespace
