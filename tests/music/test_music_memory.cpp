// SPDX-License-Identifier: MIT
// The memory a music file may cost: only the module itself goes to the
// player, whatever follows it; a module beyond the sound system's bound, or
// memory that runs out, is the load error for memory, not a crash.
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "music/music_fixture.h"
#include "music/music_playback.h"
#include "machine/sound_system.h"
#include "setup/settings_record.h"

namespace music_test {
namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

// The demo tune with its first sample grown to the given size.
std::string TuneWithSample(size_t bytes) {
  tools::DmfModule m = tools::DemoTune();
  m.samples[0].data.assign(bytes, '\x10');
  return tools::WriteDmf(m);
}

long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(MusicTest, ModuleFollowedByGigabytesPlaysAtTheCostOfTheModule) {
  setup::Settings().deviceIndex = 2;
  const std::string path = Write("QX0195.002", tools::WriteDmf(tools::DemoTune()));
  std::filesystem::resize_file(path, 3 * kGiB);  // a sparse tail of zeros
  const long before = PeakResidentKiB();
  ASSERT_TRUE(machine::SetAudioRecordPath(WavPath()));
  music::StartMusic("QX0195.002");
  AdvanceClock(1000);
  music::StopMusic();
  EXPECT_LT(PeakResidentKiB() - before, 64 * 1024);
  const Recording r = FinishRecording(WavPath());
  EXPECT_GT(Peak(r, 0, r.Frames()), 1000);
}

TEST_F(MusicTest, LoadResultsOfLargeFiles) {
  struct Case {
    const char* label;
    std::string bytes;
    uint64_t sparseSize;  // 0: as written
    uint8_t code;
  };
  const std::string tune = tools::WriteDmf(tools::DemoTune());
  // A chunk that announces more than the file holds, however far it goes on.
  std::string announced = tune.substr(0, 66) + "INFO";
  announced += std::string("\xF0\xFF\xFF\x7F", 4);
  const Case cases[] = {
      {"chunk beyond the end of a large file", announced, 2 * kGiB, 3},
      {"module larger than the sound system takes", TuneWithSample(65u << 20), 0, 6},
      {"large module within the bound", TuneWithSample(40u << 20), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = Write("QX0195.002", c.bytes);
    if (c.sparseSize != 0) std::filesystem::resize_file(path, c.sparseSize);
    EXPECT_EQ(machine::PlayerLoad("QX0195.002"), c.code);
    machine::PlayerFreeModule();
  }
}

// Under a memory limit the load fails with the player's memory error and its
// report, where an allocation failure used to abort the program.
TEST_F(MusicTest, MemoryRunningOutIsTheLoadErrorForMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than a limit leaves";
#else
  Write("QX0195.002", TuneWithSample(40u << 20));
  const ChildResult child = RunChild([] {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    const rlim_t limit = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + (24u << 20);
    const rlimit bound{limit, limit};
    if (setrlimit(RLIMIT_AS, &bound) != 0) _exit(99);
    music::StartMusic("QX0195.002");
  });
  EXPECT_EQ(child.exitCode, 1);
  EXPECT_EQ(child.out, "DMF-Error:\nERROR loading DMF: could not alloc hmem\n\n");
#endif
}

}  // namespace
}  // namespace music_test
