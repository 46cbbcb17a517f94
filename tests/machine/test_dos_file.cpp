// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/dos_file.h"
#include "support/test_support.h"

namespace {

using machine::DosFile;
using testing_support::ScopedCwd;
using testing_support::TempDir;

std::vector<std::string> Names(std::initializer_list<const char*> names) {
  return std::vector<std::string>(names.begin(), names.end());
}

TEST(FindFiles, DosPatternRules) {
  TempDir dir;
  for (const char* name : {"QX0195.002", "qx0295.002", "QX12.002", "QX01950.002", "QX195.002", "TORVEX.002",
                           "QX0195.003", "QX0195.0021", "README", "a.b"}) {
    dir.Write(name, "");
  }
  std::filesystem::create_directory(dir.path() / "QX9999.002");
  const std::string d = dir.path().string() + "/";
  struct Case {
    const char* pattern;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // '?' takes one character or nothing at the end of the name part;
      // directories count; order is by upper-cased bytes.
      {"QX????.002", Names({"QX0195.002", "qx0295.002", "QX12.002", "QX195.002", "QX9999.002"})},
      {"qx0195.00?", Names({"QX0195.002", "QX0195.003"})},
      {"*.002", Names({"QX0195.002", "QX01950.002", "qx0295.002", "QX12.002", "QX195.002", "QX9999.002",
                       "TORVEX.002"})},
      {"TORVEX.002", Names({"TORVEX.002"})},
      {"torvex.*", Names({"TORVEX.002"})},
      {"*", Names({"README"})},
      {"?.?", Names({"a.b"})},
      {"QX?195.002", Names({"QX0195.002"})},
      {"NOPE.002", Names({})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(machine::FindFiles(d, c.pattern), c.expected) << c.pattern;
  }
  ScopedCwd cwd(dir.path());
  EXPECT_EQ(machine::FindFiles("", "TORVEX.002"), Names({"TORVEX.002"}));
  EXPECT_TRUE(machine::FileExists("torvex.002"));
  EXPECT_FALSE(machine::FileExists("TORVEX.003"));
}

TEST(FindFiles, MissingDirectoryFindsNothing) {
  EXPECT_TRUE(machine::FindFiles("/nonexistent-torvex-dir/", "*.*").empty());
}

TEST(DosFile, OpensAnySpellingReadsWritesAndSeeks) {
  TempDir dir;
  dir.Write("qx0195.003", "0123456789");
  ScopedCwd cwd(dir.path());
  DosFile file;
  ASSERT_EQ(machine::OpenFile("QX0195.003", file), 0);
  uint64_t size = 0;
  EXPECT_EQ(machine::FileSize(file, size), 0);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(machine::FileSeek(file, 4), 0);
  char buf[8] = {};
  uint32_t done = 0;
  EXPECT_EQ(machine::BlockRead(file, buf, 8, done), 0);
  EXPECT_EQ(done, 6u);  // a short read is not an error of its own
  EXPECT_EQ(std::string(buf, done), "456789");
  EXPECT_EQ(machine::FileSeek(file, 0), 0);
  EXPECT_EQ(machine::BlockWrite(file, "AB", 2, done), 0);
  uint64_t position = 0;
  EXPECT_EQ(machine::FilePosition(file, position), 0);
  EXPECT_EQ(position, 2u);
  EXPECT_EQ(machine::CloseFile(file), 0);
  EXPECT_EQ(machine::CloseFile(file), 103);  // not open
  EXPECT_EQ(testing_support::ReadFileBytes(dir.path() / "qx0195.003"), "AB23456789");
}

// Opens name in a child process, as an unprivileged user when the tests run
// as root (who may write any file); returns the child's result of open, or
// 100 + that result when the file opened but a write to it failed.
int OpenAsUser(const char* name, int (*open)(std::string_view, DosFile&)) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    DosFile file;
    const int error = open(name, file);
    uint32_t done = 0;
    _exit(error == 0 && machine::BlockWrite(file, "x", 1, done) != 0 ? 100 : error);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DosFile, OpenErrors) {
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  const auto readOnly = dir.Write("READONLY.DAT", "x");
  chmod(readOnly.c_str(), 0444);
  ScopedCwd cwd(dir.path());
  DosFile file;
  EXPECT_EQ(machine::OpenFile("MISSING.DAT", file), machine::kErrFileNotFound);
  EXPECT_EQ(file.fd, -1);
  // Readable but not writable: opened for reading, where writes fail, unless
  // writing is what the file is opened for.
  EXPECT_EQ(OpenAsUser("readonly.dat", machine::OpenFile), 100);
  EXPECT_EQ(OpenAsUser("readonly.dat", machine::OpenFileReadWrite), machine::kErrAccessDenied);
  std::filesystem::create_directory(dir.path() / "SUBDIR");
  EXPECT_EQ(machine::OpenFile("SUBDIR", file), machine::kErrAccessDenied);
}

// Names in a magazine folder that are no plain file: a link to a file
// outside, a FIFO, a socket. The directory search passes them by, and an
// open refuses them at once (a FIFO never keeps it waiting) with a reason
// that says what they are.
TEST(DosFile, OnlyPlainFilesAreOpened) {
  TempDir outside, dir;
  const auto secret = outside.Write("id_rsa", "secret");
  dir.Write("QX0126.003", "issue");
  std::filesystem::create_symlink(secret, dir.path() / "QX0126.002");
  ASSERT_EQ(0, mkfifo((dir.path() / "QX0226.002").c_str(), 0644));
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (dir.path() / "QX0326.002").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(0, bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address));
  ScopedCwd cwd(dir.path());
  EXPECT_EQ(machine::FindFiles("", "QX????.00?"), std::vector<std::string>{"QX0126.003"});
  for (const char* name : {"QX0126.002", "qx0226.002", "QX0326.002"}) {
    SCOPED_TRACE(name);
    DosFile file;
    EXPECT_EQ(machine::OpenFile(name, file), machine::kErrAccessDenied);
    EXPECT_EQ(file.fd, -1);
    EXPECT_EQ(machine::OpenFileReadWrite(name, file), machine::kErrAccessDenied);
  }
  close(sock);
  EXPECT_EXIT(
      {
        DosFile file;
        machine::OpenOrStop("QX0126.002", file, "OpenMusic");
      },
      ::testing::ExitedWithCode(5), "^torvex: QX0126.002: it is a symbolic link, not a file the reader opens\n$");
  EXPECT_EXIT(
      {
        DosFile file;
        machine::OpenOrStop("QX0226.002", file, "OpenMusic");
      },
      ::testing::ExitedWithCode(5), "^torvex: QX0226.002: it is a FIFO, not a file the reader opens\n$");
}

TEST(DosFile, NamesInMessagesAreEscaped) {
  EXPECT_EQ(machine::QuoteName("QX0195.003"), "'QX0195.003'");
  EXPECT_EQ(machine::QuoteName("\x1b]0;title\x07\x1b[2Jé'\\"), "'\\x1B]0;title\\x07\\x1B[2Jé\\'\\\\'");
  EXPECT_EQ(machine::QuoteName(std::string(100, 'a'), 10), "'aaaaaaaaaa' (100 bytes, cut)");
  // Bytes that are no UTF-8, as DOS names in code page 437 are.
  EXPECT_EQ(machine::QuoteName("\x84\x94.TXT"), "'\\x84\\x94.TXT'");
  EXPECT_EXIT(
      {
        DosFile file;
        machine::OpenOrStop("/nonexistent-torvex-dir/\x1b[2J", file, "OpenIssue");
      },
      ::testing::ExitedWithCode(2), "^torvex: '/nonexistent-torvex-dir/\\\\x1B\\[2J': No such file or directory\n$");
}

// The run-time error stop runs in a death-test child whose standard output
// goes to a file the test reads afterwards.
TEST(RunError, ReportsOnStdoutAndExitsWithTheCode) {
  TempDir dir;
  dir.Write("SHORT.DAT", "abc");
  const std::string out = (dir.path() / "stdout.txt").string();
  const auto stopIn = [&](auto stop) {
    if (std::freopen(out.c_str(), "w", stdout) == nullptr) std::_Exit(99);
    std::printf("before ");  // buffered output comes out ahead of the report
    stop();
  };
  // Standard error names the file and the system's reason.
  EXPECT_EXIT(stopIn([] {
                DosFile file;
                machine::OpenOrStop("/nonexistent-torvex-dir/X", file, "OpenIssue");
              }),
              ::testing::ExitedWithCode(2), "^torvex: /nonexistent-torvex-dir/X: No such file or directory\n$");
  EXPECT_EQ(testing_support::ReadFileBytes(out), "before Runtime error 2 at OpenIssue\n");

  ScopedCwd cwd(dir.path());
  EXPECT_EXIT(stopIn([] {
                DosFile file;
                machine::OpenOrStop("short.dat", file, "OpenPicture");
                char buf[4];
                machine::ReadOrStop(file, buf, 4, "LoadPicture");
              }),
              ::testing::ExitedWithCode(100),
              "^torvex: SHORT.DAT: the file ends after 3 bytes; 4 bytes were to be read from byte 0\n$");
  EXPECT_EQ(testing_support::ReadFileBytes(out), "before Runtime error 100 at LoadPicture\n");
}

}  // namespace
