// SPDX-License-Identifier: MIT
// The reader on a magazine handed over as an archive (made by libarchive, or
// byte by byte for the formats it only reads), or as its program file: headless through the same script as on the folder,
// with the same snapshots; the settings record kept in the cache's copy for
// the next start; a bad archive refused before the reader starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "setup/settings_record.h"
#include "support/archive_writer.h"
#include "support/test_support.h"
#include "test_main_menu_fixture.h"

namespace reader_test {
namespace {

namespace fs = std::filesystem;
using testing_support::ArchiveFormat;
using testing_support::ReadFileBytes;
using testing_support::RunProcess;

constexpr const char* kSession = "key Enter\nwait 2\nsnap start\nkey Down\nkey Enter\nwait 30\nsnap article\n";
// On the setup screen: Change, the Sound Blaster, then Enter through port,
// IRQ, DMA, frequency and volume; the dialog ends and stores the record.
constexpr const char* kChangeSettings =
    "snap first\nkey Right\nkey Enter\nkey Right\nkey Right\nkey Enter\n"
    "key Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nwait 1\n";

class ArchiveSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(magazine());
    WriteMagazine(magazine(), MagazinePlan{{{"QX0195.003", 5, 2}}, {"QX0195.002"}});
    const char* old = std::getenv("XDG_CACHE_HOME");
    if (old != nullptr) oldCache_ = old;
    setenv("XDG_CACHE_HOME", (dir_.path() / "cache").c_str(), 1);
  }
  void TearDown() override {
    if (oldCache_.empty()) {
      unsetenv("XDG_CACHE_HOME");
    } else {
      setenv("XDG_CACHE_HOME", oldCache_.c_str(), 1);
    }
  }

  fs::path magazine() const { return dir_.path() / "folder" / "Magazine"; }

  // An archive of the folder holding the magazine, so the magazine lies in a subfolder.
  fs::path Archive(ArchiveFormat format, const std::string& name) const {
    const fs::path archive = dir_.path() / name;
    EXPECT_TRUE(testing_support::WriteArchive(archive, format,
                                              testing_support::FolderMembers(dir_.path() / "folder", "")));
    return archive;
  }

  // The same as a DOS program would have packed it, in a format libarchive only reads.
  fs::path DosArchive(bool (*write)(const fs::path&, const std::vector<testing_support::ArchiveMember>&),
                      const std::string& name) const {
    std::vector<testing_support::ArchiveMember> members = testing_support::FolderMembers(dir_.path() / "folder", "");
    for (auto& member : members) std::replace(member.name.begin(), member.name.end(), '/', '\\');
    const fs::path archive = dir_.path() / name;
    EXPECT_TRUE(write(archive, members));
    return archive;
  }

  testing_support::ProcessResult Run(const std::string& script, const std::string& snaps,
                                     const fs::path& magazineArg) const {
    const fs::path scriptPath = dir_.Write(snaps + ".txt", script);
    fs::create_directories(dir_.path() / snaps);
    return RunProcess({TORVEX_BINARY, "--headless", "--script", scriptPath.string(), "--snap-dir",
                       (dir_.path() / snaps).string(), magazineArg.string()},
                      dir_.path());
  }

  testing_support::TempDir dir_;
  std::string oldCache_;
};

TEST_F(ArchiveSessionTest, ArchivesAndTheProgramFileShowWhatTheFolderShows) {
  struct Source {
    const char* name;
    fs::path arg;
  };
  // Archives first, while the magazine still has no settings record.
  const std::vector<Source> sources{
      {"zip", Archive(ArchiveFormat::Zip, "mag.zip")},
      {"7z", Archive(ArchiveFormat::SevenZip, "mag.7z")},
      {"tar", Archive(ArchiveFormat::Tar, "mag.tar")},
      {"lha", DosArchive(testing_support::WriteLha, "MAG.LZH")},
      {"rar", DosArchive(testing_support::WriteRar, "MAG.RAR")},
      {"program", magazine() / "TORVEX.EXE"},
      {"folder", magazine()},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.name);
    const auto result = Run(kSession, source.name, source.arg);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
  }
  for (const char* snap : {"start.png", "article.png"}) {
    const std::string want = ReadFileBytes(dir_.path() / "folder" / snap);
    ASSERT_FALSE(want.empty()) << snap;
    for (const char* name : {"zip", "7z", "tar", "lha", "rar", "program"}) {
      EXPECT_EQ(ReadFileBytes(dir_.path() / name / snap), want) << name << " " << snap;
    }
  }
}

TEST_F(ArchiveSessionTest, TheSettingsRecordIsKeptInTheCacheCopy) {
  const fs::path archive = Archive(ArchiveFormat::Zip, "mag.zip");
  const std::string archiveBytes = ReadFileBytes(archive);
  const auto first = Run(kChangeSettings, "first", archive);
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;

  // One copy in the cache, holding the record; the archive untouched.
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(dir_.path() / "cache" / "torvex")) copies.push_back(entry.path());
  ASSERT_EQ(copies.size(), 1u);
  setup::ResetSettings();
  setup::ReadSetupRecord((copies[0] / "Magazine" / "TORVEX.EXE").string());
  const setup::SoundSettings stored = setup::Settings();
  EXPECT_EQ(stored.deviceIndex, 3);
  EXPECT_EQ(stored.frequency, 22000);
  EXPECT_EQ(ReadFileBytes(archive), archiveBytes);
  setup::ResetSettings();

  // The next start finds it: the setup screen shows the stored device.
  const auto second = Run("snap second\n", "second", archive);
  EXPECT_EQ(second.exitCode, 1) << second.out << second.err;  // the script ends on the setup screen: Cancel
  const std::string before = ReadFileBytes(dir_.path() / "first" / "first.png");
  const std::string after = ReadFileBytes(dir_.path() / "second" / "second.png");
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(after.empty());
  EXPECT_NE(before, after);
}

TEST_F(ArchiveSessionTest, WhatIsLeftOutIsToldAndTheReaderStarts) {
  std::vector<testing_support::ArchiveMember> members = testing_support::FolderMembers(dir_.path() / "folder", "");
  members.push_back({"Magazine/link", "", AE_IFLNK, "/etc"});
  const fs::path archive = dir_.path() / "linked.tar";
  ASSERT_TRUE(testing_support::WriteArchive(archive, ArchiveFormat::Tar, members));
  const auto result = Run("snap setup\n", "linked", archive);
  EXPECT_EQ(result.exitCode, 1);  // the script ends on the setup screen: Cancel
  EXPECT_EQ(result.err, "torvex: " + archive.string() + ": left out 'Magazine/link', a link\n");
  EXPECT_TRUE(fs::exists(dir_.path() / "linked" / "setup.png"));
}

TEST_F(ArchiveSessionTest, ABadArchiveIsRefusedBeforeTheReaderStarts) {
  const fs::path notes = dir_.Write("notes.zip", "not an archive at all\n");
  const std::string whole = ReadFileBytes(Archive(ArchiveFormat::Zip, "whole.zip"));
  const fs::path truncated = dir_.Write("truncated.zip", whole.substr(0, whole.size() / 3));
  for (const fs::path& archive : {notes, truncated}) {
    SCOPED_TRACE(archive.filename());
    const auto result = Run("snap never\n", "bad", archive);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("torvex: cannot open the magazine archive '" + archive.string() + "': ", 0), 0u)
        << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(dir_.path() / "bad" / "never.png"));
  }
}

}  // namespace
}  // namespace reader_test
