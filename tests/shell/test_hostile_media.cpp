// SPDX-License-Identifier: MIT
// The whole reader on media that fight back: a read-only magazine, a disk
// that fills up under a recording, a stop by a signal, and a magazine deeper
// than the system's path limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "machine/dos_file.h"
#include "setup/settings_record.h"
#include "shell/catalogue.h"
#include "shell/startup.h"
#include "support/test_support.h"
#include "test_main_menu_fixture.h"

namespace reader_test {
namespace {

using testing_support::ProcessResult;
using testing_support::ReadFileBytes;
using testing_support::RunProcess;
using testing_support::SmallTmpfs;
using testing_support::TempDir;

const MagazinePlan kPlan{{{"QX0195.003", 3, 2}, {"QX0295.003", 2, 1}}, {"QX0195.002", "QX0295.002"}};

// Through the setup screen, some music in the main menu, and out.
std::string Session(int retraces) { return "key Enter\nwait " + std::to_string(retraces) + "\nkey Esc\n"; }

// Stores settings as the magazine's record: a Sound Blaster 16 at 44 kHz.
void ChooseSoundBlaster16(const std::filesystem::path& magazine) {
  setup::Settings() = setup::SoundSettings{5, 1, 1, 1, 44000, 255};
  setup::WriteSetupRecord((magazine / "TORVEX.EXE").string());
  setup::ResetSettings();
}

uint32_t Le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
  return v;
}

// A WAV file whose header describes the card's format and exactly the data there.
void ExpectWholeWav(const std::string& wav, uint32_t rate, uint32_t frameBytes) {
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(Le32(wav, 24), rate);
  EXPECT_EQ(Le32(wav, 28), rate * frameBytes);
  EXPECT_EQ(Le32(wav, 40), wav.size() - 44);
  EXPECT_EQ((wav.size() - 44) % frameBytes, 0u);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Every file of the magazine may only be read: it is read, nothing is written,
// and the session runs to its end.
TEST(HostileMedia, ReadOnlyMagazineIsReadAndLeftAlone) {
  SmallTmpfs disk(8 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  WriteMagazine(disk.path(), kPlan);
  ChooseSoundBlaster16(disk.path());
  const std::string program = ReadFileBytes(disk.path() / "TORVEX.EXE");
  ASSERT_TRUE(disk.MakeReadOnly());
  TempDir work;
  work.Write("session.txt", "key Enter\nkey Alt+N\nkey PgDn\nkey Enter\nwait 2\nsnap second\nkey Esc\n");
  const ProcessResult run = RunProcess({TORVEX_BINARY, "--headless", "--script", "session.txt", "--snap-dir",
                                        work.path().string(), disk.path().string()},
                                       work.path());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("Runtime error"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("DMF-Error"), std::string::npos) << run.out;
  EXPECT_EQ(ReadFileBytes(disk.path() / "TORVEX.EXE"), program);
  EXPECT_TRUE(std::filesystem::exists(work.path() / "second.png"));
}

// A snapshot name cut short by a NUL would have been the program file itself,
// snapshots going to the magazine when the reader is started in it.
TEST(HostileMedia, SnapshotNameWithANulIsAScriptError) {
  TempDir magazine;
  WriteMagazine(magazine.path(), kPlan);
  const std::string program = ReadFileBytes(magazine.path() / "TORVEX.EXE");
  magazine.Write("session.txt", std::string("key Enter\nsnap TORVEX.EXE\0\nkey Esc\n", 35));
  const ProcessResult run = RunProcess({TORVEX_BINARY, "--headless", "--script", "session.txt"}, magazine.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "torvex: script " + (magazine.path() / "session.txt").string() +
                         ", line 2: snap NAME must be printable characters\n");
  EXPECT_EQ(ReadFileBytes(magazine.path() / "TORVEX.EXE"), program);
}

// A recording that runs out of room is reported once with the reason, stays
// a valid WAV of what was written, and the run fails.
TEST(HostileMedia, RecordingOntoAFullDiskIsReportedAndStaysValid) {
  SmallTmpfs disk(128 << 10);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  TempDir magazine;
  WriteMagazine(magazine.path(), kPlan);
  ChooseSoundBlaster16(magazine.path());
  magazine.Write("session.txt", Session(600));
  const std::string wav = (disk.path() / "out.wav").string();
  const ProcessResult run =
      RunProcess({TORVEX_BINARY, "--headless", "--script", "session.txt", "--record", wav, "."}, magazine.path());
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_EQ(Count(run.err, "torvex: the recording " + wav + " could not be written: No space left on device\n"), 1u)
      << run.err;
  const std::string bytes = ReadFileBytes(wav);
  EXPECT_GT(bytes.size(), 64u << 10);
  ExpectWholeWav(bytes, 44000, 4);
}

// The same script gives the same recording, byte for byte: the card's own
// rate and format, no random dither, a virtual day that starts at midnight.
TEST(HostileMedia, RecordingsOfOneScriptAreIdentical) {
  TempDir magazine;
  WriteMagazine(magazine.path(), kPlan);
  ChooseSoundBlaster16(magazine.path());
  magazine.Write("session.txt", Session(90));
  std::vector<std::string> recordings;
  for (const char* name : {"a.wav", "b.wav"}) {
    const ProcessResult run =
        RunProcess({TORVEX_BINARY, "--headless", "--script", "session.txt", "--record", name, "."}, magazine.path());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.err.find("holds only silence"), std::string::npos) << run.err;
    recordings.push_back(ReadFileBytes(magazine.path() / name));
  }
  ExpectWholeWav(recordings[0], 44000, 4);
  EXPECT_GT(recordings[0].size(), 44u + 44000 * 4);
  EXPECT_NE(recordings[0].find_first_not_of('\0', 44), std::string::npos);  // music, not only silence
  EXPECT_TRUE(recordings[0] == recordings[1]);
}

// With no sound card chosen the recording is silence, and the reader says so.
TEST(HostileMedia, RecordingWithNoDeviceSaysItIsSilent) {
  TempDir magazine;
  WriteMagazine(magazine.path(), kPlan);
  magazine.Write("session.txt", Session(30));
  const ProcessResult run =
      RunProcess({TORVEX_BINARY, "--headless", "--script", "session.txt", "--record", "out.wav", "."}, magazine.path());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string wav = (magazine.path() / "out.wav").string();
  EXPECT_EQ(Count(run.err, "torvex: the recording " + wav + " holds only silence: no sound card played (\"No Device\")\n"),
            1u)
      << run.err;
  const std::string bytes = ReadFileBytes(magazine.path() / "out.wav");
  EXPECT_EQ(bytes.find_first_not_of('\0', 44), std::string::npos);
}

// A recording stopped by a signal ends where its header says.
TEST(HostileMedia, SignalLeavesAWholeRecording) {
  TempDir magazine;
  WriteMagazine(magazine.path(), kPlan);
  ChooseSoundBlaster16(magazine.path());
  magazine.Write("session.txt", Session(1000000));
  const std::filesystem::path wav = magazine.path() / "out.wav";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(magazine.path().c_str()) != 0) _exit(127);
    execl(TORVEX_BINARY, TORVEX_BINARY, "--headless", "--script", "session.txt", "--record", "out.wav", ".",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto written = [&] {
    std::error_code ec;
    const auto size = std::filesystem::file_size(wav, ec);
    return ec ? 0 : size;
  };
  for (int i = 0; i < 600 && written() < (1u << 20); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  const std::string bytes = ReadFileBytes(wav);
  EXPECT_GT(bytes.size(), 1u << 20);
  ExpectWholeWav(bytes, 44000, 4);
}

// A magazine deeper than the system's path limit: the program works relative
// to the folder it is in, so the record is written and the issue lists fill.
TEST(HostileMedia, MagazineBeyondThePathLimit) {
  TempDir base;
  const std::filesystem::path start = std::filesystem::current_path();
  std::filesystem::current_path(base.path());
  std::filesystem::path deep;
  for (int i = 0; i < 24; ++i) {
    const std::string part = std::to_string(i) + std::string(200, 'd');
    std::filesystem::create_directory(part);
    std::filesystem::current_path(part);
    deep /= part;
  }
  WriteMagazine(".", kPlan);
  const uint64_t size = std::filesystem::file_size("TORVEX.EXE");

  shell::ResetStartup();
  shell::ResetCatalogue();
  shell::LocateProgramFile();
  EXPECT_EQ(shell::ProgramDir(), "./");
  setup::WriteSetupRecord(shell::ProgramPath());
  EXPECT_EQ(std::filesystem::file_size("TORVEX.EXE"), size + 13);
  shell::ScanIssueFiles(shell::ProgramDir());
  EXPECT_EQ(shell::IssueLabels().count, 2);
  EXPECT_EQ(shell::MusicLabels().count, 2);
  shell::ResetCatalogue();
  shell::ResetStartup();

  // The whole program, given the long path, gets there too.
  std::filesystem::resize_file("TORVEX.EXE", size);
  base.Write("session.txt", Session(2));
  const ProcessResult run =
      RunProcess({TORVEX_BINARY, "--headless", "--script", "session.txt", deep.string()}, base.path());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(std::filesystem::file_size("TORVEX.EXE"), size + 13);
  // And started in it, where its snapshots go by default.
  std::filesystem::resize_file("TORVEX.EXE", size);
  std::ofstream("inside.txt") << "key Enter\nwait 2\nsnap main\nkey Esc\n";
  const ProcessResult inside = RunProcess({TORVEX_BINARY, "--headless", "--script", "inside.txt"});
  EXPECT_EQ(inside.exitCode, 0) << inside.out << inside.err;
  EXPECT_EQ(std::filesystem::file_size("TORVEX.EXE"), size + 13);
  EXPECT_TRUE(std::filesystem::exists("main.png"));
  std::filesystem::current_path(start);
  RunProcess({"/bin/rm", "-rf", (base.path() / *deep.begin()).string()});
}

}  // namespace
}  // namespace reader_test
