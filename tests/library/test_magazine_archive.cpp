// SPDX-License-Identifier: MIT
// Opening a magazine from a folder, its TORVEX.EXE, or an archive written by
// libarchive: where the reader ends up, what is left out, what is refused,
// and that nothing lands outside the cache.
#include "library/magazine_archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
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

// Names the file systems would not take, and folder bombs: left out with a
// note that names the member, shortened and escaped, before anything is made
// for them; the rest of the magazine opens.
TEST_F(MagazineArchiveTest, NamesTooLongOrTooDeepAreLeftOut) {
  std::string huge = "0";
  while (huge.size() < 64 * 1024) huge += "/a";
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += "d/";
  struct Case {
    const char* what;
    std::string name;
    const char* note;
  };
  const Case cases[] = {
      {"64 KB", huge, "a name longer than the system's path limit"},
      {"path limit", "Mag/" + std::string(4100, 'n'), "a name longer than the system's path limit"},
      {"long part", "Mag/" + std::string(300, 'p') + "/f", "a name with a part longer than 255 bytes"},
      {"deep", deep + "f", "a name more than 32 folders deep"},
      {"terminal", "Mag/\x1b]0;owned\x07\x1b[2J.txt", "left out 'Mag/\\x1B]0;owned\\x07\\x1B[2J.txt', a link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ArchiveMember> members = kMagazine;
    // The terminal case is left out for its type, so that its note is the point.
    members.push_back(c.what == std::string("terminal") ? ArchiveMember{c.name, "", AE_IFLNK, "x"}
                                                          : ArchiveMember{c.name, "x"});
    const fs::path archive = root() / "archives" / (std::string(c.what) + ".tar");
    ASSERT_TRUE(WriteArchive(archive, ArchiveFormat::Tar, members));
    std::string error;
    std::vector<std::string> notes;
    const fs::path dir = OpenMagazine(archive.string(), error, notes);
    ASSERT_FALSE(dir.empty()) << error;
    ASSERT_EQ(notes.size(), 1u);
    const std::string& note = notes.front();
    if (c.what != std::string("terminal")) {
      EXPECT_NE(note.find(c.note), std::string::npos) << note;
      EXPECT_NE(note.find(" bytes, cut)"), std::string::npos) << note;
      EXPECT_LT(note.size(), archive.string().size() + 200) << note;
    } else {
      EXPECT_NE(note.find(c.note), std::string::npos) << note;
    }
    EXPECT_EQ(note.find('\x1b'), std::string::npos) << note;
    EXPECT_EQ(note.find(".unpack-"), std::string::npos) << note;
    EXPECT_EQ(testing_support::ReadFileBytes(dir / "Torvex.exe"), "program");
    EXPECT_FALSE(fs::exists(dir.parent_path() / "0"));
    EXPECT_FALSE(fs::exists(dir.parent_path() / "d"));
    EXPECT_EQ(Strays(), std::vector<std::string>{});
  }
}

// Folders count among the members: many members each deep in folders of
// their own make more folders than the bound allows.
TEST_F(MagazineArchiveTest, FoldersCountAmongTheMembers) {
  // Ten thousand folders are made before the bound is passed: in memory, where that is quick.
  testing_support::SmallTmpfs tmpfs(64 << 20);
  if (tmpfs.mounted()) setenv("XDG_CACHE_HOME", tmpfs.path().c_str(), 1);
  const fs::path cacheDir = tmpfs.mounted() ? tmpfs.path() / "torvex" : cache();
  std::vector<ArchiveMember> members = kMagazine;
  for (int m = 0; m < 400; ++m) {
    std::string name;
    for (int level = 0; level < 30; ++level) name += "m" + std::to_string(m) + "/";
    members.push_back({name, "", AE_IFDIR});
  }
  const fs::path archive = root() / "archives" / "folders.tar";
  ASSERT_TRUE(WriteArchive(archive, ArchiveFormat::Tar, members));
  std::string error;
  std::vector<std::string> notes;
  EXPECT_TRUE(OpenMagazine(archive.string(), error, notes).empty());
  EXPECT_NE(error.find("it holds more than 10000 members and folders"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(cacheDir));
}

// Every decompressed byte counts against the bound: a member left out
// (here for its absolute name) cannot hide a bomb.
TEST_F(MagazineArchiveTest, LeftOutMembersCountAgainstTheLimit) {
  for (const auto& [what, member] : {std::pair{"left out", ArchiveMember{"/abs/zeros", "", AE_IFREG, "", 0}},
                                     {"kept and left out", ArchiveMember{"Mag/../zeros", "", AE_IFREG, "", 0}}}) {
    SCOPED_TRACE(what);
    std::vector<ArchiveMember> members = kMagazine;
    ArchiveMember bomb = member;
    bomb.zeros = library::kMaxArchiveBytes / 2 + 1;
    if (std::string(what) == "kept and left out") members.push_back({"Mag/QX0195.002", "", AE_IFREG, "", bomb.zeros});
    members.push_back(bomb);
    if (std::string(what) == "left out") members.push_back({"/abs/more", "", AE_IFREG, "", bomb.zeros});
    const fs::path archive = root() / "archives" / (std::string(what) + ".tar.gz");
    ASSERT_TRUE(WriteArchive(archive, ArchiveFormat::TarGz, members));
    std::string error;
    std::vector<std::string> notes;
    EXPECT_TRUE(OpenMagazine(archive.string(), error, notes).empty());
    EXPECT_NE(error.find("its members come to more than 64 MiB unpacked"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(cache()));
  }
}

// A FIFO given as the magazine is refused at once, never waited on.
TEST_F(MagazineArchiveTest, AFifoIsRefusedWithoutWaiting) {
  const fs::path fifo = root() / "magazine.zip";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::string error;
  std::vector<std::string> notes;
  auto opened = std::async(std::launch::async, [&] { return OpenMagazine(fifo.string(), error, notes); });
  if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Lets a reader that waits in open() go, so that the test ends.
    close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    ADD_FAILURE() << "opening a FIFO waits for a writer";
  }
  EXPECT_TRUE(opened.get().empty());
  EXPECT_NE(error.find("it is neither a folder nor a file but a FIFO"), std::string::npos) << error;
}

// Unpack folders left by a reader that is gone are removed however young;
// one that a running reader holds locked stays, however old.
TEST_F(MagazineArchiveTest, OnlyUnlockedUnpackFoldersAreSwept) {
  const fs::path stale = cache() / ".unpack-AAAAAA", held = cache() / ".unpack-BBBBBB";
  for (const fs::path& dir : {stale, held}) {
    fs::create_directories(dir / "Mag");
    std::ofstream(dir / "Mag" / "QX0195.003") << "half";
  }
  fs::last_write_time(held, fs::file_time_type::clock::now() - std::chrono::hours(5));
  const int lock = open(held.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(0, flock(lock, LOCK_EX));
  const fs::path archive = root() / "archives" / "mag.zip";
  ASSERT_TRUE(WriteArchive(archive, ArchiveFormat::Zip, kMagazine));
  std::string error;
  std::vector<std::string> notes;
  const fs::path dir = OpenMagazine(archive.string(), error, notes);
  close(lock);
  ASSERT_FALSE(dir.empty()) << error;
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_EQ(testing_support::ReadFileBytes(held / "Mag" / "QX0195.003"), "half");
  EXPECT_EQ(testing_support::ReadFileBytes(dir / "QX0195.003"), "issue");
}

// Damaged 7z and RAR archives name the member, with libarchive's own words
// where it has any.
TEST_F(MagazineArchiveTest, DamageIsNamedWithTheMember) {
  const fs::path sevenZip = root() / "7z";
  ASSERT_TRUE(WriteArchive(sevenZip, ArchiveFormat::SevenZip,
                           {{"Mag/Torvex.exe", std::string(5000, 'p')}, {"Mag/QX0195.003", "issue"}}));
  const std::string sevenBytes = testing_support::ReadFileBytes(sevenZip);
  ASSERT_TRUE(testing_support::WriteRar(root() / "rar", {{"MAG/TORVEX.EXE", "program"}, {"MAG/QX0195.003", "issue"}}));
  const std::string rarBytes = testing_support::ReadFileBytes(root() / "rar");
  struct Case {
    const char* file;
    const std::string& bytes;
    size_t at;  // the byte changed
    const char* where;
  };
  const Case cases[] = {
      {"data.7z", sevenBytes, 40, "at its member 'Mag/Torvex.exe': "},   // the compressed data
      {"start.7z", sevenBytes, 15, "at its first member: "},             // where the header lies
      {"header.rar", rarBytes, 78, "at the member after 'MAG/TORVEX.EXE': "},  // the second header's size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string bytes = c.bytes;
    bytes[c.at] = static_cast<char>(bytes[c.at] ^ 0x55);
    const fs::path archive = dir_.Write(c.file, bytes);
    std::string error;
    std::vector<std::string> notes;
    EXPECT_TRUE(OpenMagazine(archive.string(), error, notes).empty());
    EXPECT_NE(error.find(std::string("it is damaged ") + c.where), std::string::npos) << error;
    EXPECT_EQ(error.find("unknown error"), std::string::npos) << error;
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define TORVEX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TORVEX_ADDRESS_SANITIZER 1
#endif
#endif

// Out of memory while an archive is opened: a message, no abort, no unpack
// folder left behind. The opening runs in a fresh process of this program,
// whose memory holds no free blocks left by other tests, under a limit that
// leaves no room for the archive's bytes.
TEST_F(MagazineArchiveTest, RunningOutOfMemoryIsAMessage) {
#ifdef TORVEX_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit leaves";
#else
  std::vector<ArchiveMember> members = kMagazine;
  members.push_back({"Mag/QX0195.002", "", AE_IFREG, "", 40 << 20});
  const fs::path archive = root() / "archives" / "big.tar";
  ASSERT_TRUE(WriteArchive(archive, ArchiveFormat::Tar, members));
  setenv("TORVEX_TEST_ARCHIVE", archive.c_str(), 1);
  const auto run = testing_support::RunProcess(
      {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=MagazineArchiveTest.OpenUnderAMemoryLimit"});
  unsetenv("TORVEX_TEST_ARCHIVE");
  EXPECT_EQ(0, run.exitCode) << run.out << run.err;
  EXPECT_NE(run.out.find("error: cannot open the magazine '" + archive.string() + "': out of memory"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(!fs::exists(cache()) || Strays().empty());
#endif
}

// The other half of the test above, run only by it.
TEST_F(MagazineArchiveTest, OpenUnderAMemoryLimit) {
  const char* archive = std::getenv("TORVEX_TEST_ARCHIVE");
  if (archive == nullptr) GTEST_SKIP() << "run by RunningOutOfMemoryIsAMessage";
  std::ifstream status("/proc/self/statm");
  size_t pages = 0;
  status >> pages;
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = pages * static_cast<size_t>(sysconf(_SC_PAGESIZE)) + (16 << 20);
  ASSERT_EQ(0, setrlimit(RLIMIT_AS, &limit));
  std::string error;
  std::vector<std::string> notes;
  const bool opened = !OpenMagazine(archive, error, notes).empty();
  std::printf("%s\n", opened ? "opened" : ("error: " + error).c_str());
}

}  // namespace
