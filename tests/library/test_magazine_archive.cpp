// SPDX-License-Identifier: MIT
// Opening a magazine from a folder, its TORVEX.EXE, or an archive written by
// libarchive: where the reader ends up, what is left out, what is refused,
// and that nothing lands outside the cache.
#include "library/magazine_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/archive_writer.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using library::OpenMagazine;
using testing_support::ArchiveFormat;
using testing_support::ArchiveMember;
using testing_support::WriteArchive;

class MagazineArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CACHE_HOME");
    if (old != nullptr) oldCache_ = old;
    setenv("XDG_CACHE_HOME", (root() / "cache").c_str(), 1);
    fs::create_directory(root() / "outside");
    fs::create_directory(root() / "archives");
  }
  void TearDown() override {
    if (oldCache_.empty()) {
      unsetenv("XDG_CACHE_HOME");
    } else {
      setenv("XDG_CACHE_HOME", oldCache_.c_str(), 1);
    }
  }

  const fs::path& root() const { return dir_.path(); }
  fs::path cache() const { return root() / "cache" / "torvex"; }

  // Every path under root that is neither an archive of the test, the empty
  // outside folder, nor inside a finished copy in the cache.
  std::vector<std::string> Strays() const {
    std::vector<std::string> strays;
    const fs::path archives = root() / "archives";
    for (auto it = fs::recursive_directory_iterator(root()); it != fs::recursive_directory_iterator(); ++it) {
      const fs::path relative = fs::relative(it->path(), cache());
      const std::string copy = relative.begin()->string();
      const bool inCopy = copy.size() == 64 && copy.find_first_not_of("0123456789abcdef") == std::string::npos;
      const bool known = it->path() == root() / "outside" || it->path() == root() / "cache" || it->path() == cache() ||
                         it->path() == archives || it->path().parent_path() == archives;
      if (!inCopy && !known) strays.push_back(it->path().string());
    }
    return strays;
  }

  testing_support::TempDir dir_;
  std::string oldCache_;
};

const std::vector<ArchiveMember> kMagazine{
    {"Mag/", "", AE_IFDIR},
    {"Mag/Torvex.exe", "program"},
    {"Mag/QX0195.003", "issue"},
    {"readme.txt", "read me"},
};

TEST_F(MagazineArchiveTest, FoldersAndTheProgramFileAreOpenedInPlace) {
  testing_support::TempDir mag;
  const fs::path program = mag.Write("torvex.EXE", "program");
  std::string error;
  std::vector<std::string> notes;
  EXPECT_EQ(OpenMagazine(mag.path().string(), error, notes), mag.path());
  EXPECT_EQ(OpenMagazine(program.string(), error, notes), mag.path());
  EXPECT_EQ(library::MagazineName(program.string()), mag.path().filename().string());
  EXPECT_EQ(library::MagazineName(mag.path().string() + "/"), mag.path().filename().string());
  EXPECT_TRUE(OpenMagazine((mag.path() / "missing").string(), error, notes).empty());
  EXPECT_NE(error.find("missing': no such file or folder"), std::string::npos) << error;
  EXPECT_TRUE(notes.empty());
  EXPECT_FALSE(fs::exists(cache()));
}

// Each format libarchive writes: unpacked once into a folder named by the
// content, the folder holding TORVEX.EXE found, the archive only read.
TEST_F(MagazineArchiveTest, EachFormatIsUnpackedOnceIntoTheCache) {
  for (const auto& [format, file] : {std::pair{ArchiveFormat::Zip, "mag.zip"}, {ArchiveFormat::SevenZip, "mag.7z"},
                                     {ArchiveFormat::Tar, "mag.tar"}}) {
    SCOPED_TRACE(file);
    const fs::path archive = root() / "archives" / file;
    ASSERT_TRUE(WriteArchive(archive, format, kMagazine));
    const std::string bytes = testing_support::ReadFileBytes(archive);
    std::string error;
    std::vector<std::string> notes;
    const fs::path dir = OpenMagazine(archive.string(), error, notes);
    ASSERT_FALSE(dir.empty()) << error;
    EXPECT_EQ(dir.filename(), "Mag");
    EXPECT_EQ(dir.parent_path().parent_path(), cache());
    EXPECT_EQ(testing_support::ReadFileBytes(dir / "Torvex.exe"), "program");
    EXPECT_EQ(testing_support::ReadFileBytes(dir / "QX0195.003"), "issue");
    EXPECT_EQ(testing_support::ReadFileBytes(dir.parent_path() / "readme.txt"), "read me");
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(library::MagazineName(archive.string()), file);

    // The copy is the reader's: what it writes there is found again.
    std::ofstream(dir / "Torvex.exe", std::ios::app) << "+record";
    EXPECT_EQ(OpenMagazine(archive.string(), error, notes), dir);
    EXPECT_EQ(testing_support::ReadFileBytes(dir / "Torvex.exe"), "program+record");
    EXPECT_EQ(testing_support::ReadFileBytes(archive), bytes);
    EXPECT_EQ(Strays(), std::vector<std::string>{});
  }
}

TEST_F(MagazineArchiveTest, AnArchiveWithoutTheProgramOpensAtItsTop) {
  const fs::path archive = root() / "archives" / "loose.zip";
  ASSERT_TRUE(WriteArchive(archive, ArchiveFormat::Zip, {{"a/QX0195.003", "issue"}}));
  std::string error;
  std::vector<std::string> notes;
  const fs::path dir = OpenMagazine(archive.string(), error, notes);
  EXPECT_EQ(dir.parent_path(), cache());
  EXPECT_TRUE(fs::exists(dir / "a" / "QX0195.003"));
}

// Members that are unsafe are left out with a note, the rest is unpacked.
TEST_F(MagazineArchiveTest, UnsafeMembersAreLeftOut) {
  const std::string outside = (root() / "outside").string();
  struct Case {
    const char* what;
    ArchiveMember member;
    const char* note;
  };
  const Case cases[] = {
      {"dot-dot", {"../../../escaped.txt", "x"}, "left out '../../../escaped.txt', a name that leads out of its folder"},
      {"inner dot-dot", {"Mag/../../escaped.txt", "x"}, "a name that leads out of its folder"},
      {"absolute", {outside + "/absolute.txt", "x"}, "an absolute path"},
      {"symlink", {"Mag/link", "", AE_IFLNK, outside}, "left out 'Mag/link', a link"},
      {"hard link", {"Mag/hard", "", AE_IFREG, "/etc/passwd"}, "a link"},
      {"device", {"Mag/tty", "", AE_IFCHR}, "a device or special file"},
      {"case", {"mag/torvex.exe", "other"}, "a name that differs only in case from 'Mag'"},
      {"file case", {"Mag/TORVEX.EXE", "other"}, "differs only in case from 'Mag/Torvex.exe'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ArchiveMember> members = kMagazine;
    members.push_back(c.member);
    // A member written through the link would land outside.
    if (c.member.type == AE_IFLNK) members.push_back({"Mag/link/through.txt", "x"});
    const fs::path archive = root() / "archives" / (std::string("unsafe-") + c.what + ".tar");
    ASSERT_TRUE(WriteArchive(archive, ArchiveFormat::Tar, members));
    std::string error;
    std::vector<std::string> notes;
    const fs::path dir = OpenMagazine(archive.string(), error, notes);
    ASSERT_FALSE(dir.empty()) << error;
    const std::string note = notes.empty() ? "" : notes.front();
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_EQ(note.rfind(archive.string() + ": ", 0), 0u) << note;
    EXPECT_NE(note.find(c.note), std::string::npos) << note;
    EXPECT_EQ(testing_support::ReadFileBytes(dir / "Torvex.exe"), "program");
    EXPECT_FALSE(fs::is_symlink(dir / "link"));
    EXPECT_TRUE(fs::is_empty(root() / "outside"));
    EXPECT_EQ(Strays(), std::vector<std::string>{});
  }
}

// Archives that cannot be opened are refused as a whole, leaving no copy.
TEST_F(MagazineArchiveTest, BadArchivesAreRefused) {
  const fs::path whole = root() / "whole.zip";
  ASSERT_TRUE(WriteArchive(whole, ArchiveFormat::Zip, kMagazine));
  const std::string bytes = testing_support::ReadFileBytes(whole);
  struct Case {
    const char* file;
    const char* reason;
  };
  const Case cases[] = {
      {"big-member.zip", "its member 'Mag/QX0195.002' is larger than 64 MiB"},
      {"truncated.zip", "damaged"},
      {"truncated.7z", "damaged"},
      {"notes.txt", "it is not an archive the reader can open"},
      {"huge.zip", "it is larger than 64 MiB"},
      {"empty.tar", "it is not an archive the reader can open"},
  };
  std::vector<ArchiveMember> big = kMagazine;
  big.push_back({"Mag/QX0195.002", "", AE_IFREG, "", library::kMaxArchiveBytes + 1});
  ASSERT_TRUE(WriteArchive(root() / "big-member.zip", ArchiveFormat::Zip, big));
  dir_.Write("truncated.zip", bytes.substr(0, bytes.size() / 2));
  ASSERT_TRUE(WriteArchive(root() / "7z", ArchiveFormat::SevenZip, kMagazine));
  const std::string sevenZip = testing_support::ReadFileBytes(root() / "7z");
  fs::remove(root() / "7z");
  dir_.Write("truncated.7z", sevenZip.substr(0, sevenZip.size() - 40));
  dir_.Write("notes.txt", "These are not the files you are looking for.\n");
  fs::resize_file(dir_.Write("huge.zip", bytes), library::kMaxArchiveBytes + 1);
  dir_.Write("empty.tar", "");
  fs::remove(whole);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path archive = root() / c.file;
    std::string error;
    std::vector<std::string> notes;
    EXPECT_TRUE(OpenMagazine(archive.string(), error, notes).empty());
    EXPECT_EQ(error.rfind("cannot open the magazine archive '" + archive.string() + "': ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_TRUE(!fs::exists(cache()) || fs::is_empty(cache()));
  }
}

}  // namespace
