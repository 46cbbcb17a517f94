// SPDX-License-Identifier: MIT
#include "music/music_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "machine/waits.h"
#include "machine/sound_system.h"
#include "machine/vga.h"
#include "setup/settings_record.h"

namespace music_test {

// Forks and runs body in the child with its standard output sent into a fresh temporary file,
// waits for the child, then returns its exit status and everything it printed. This lets a test
// run code that ends the process.
ChildResult RunChild(const std::function<void()>& body) {
  char name[] = "/tmp/torvex-music-XXXXXX";
  const int fd = mkstemp(name);
  // Anything still buffered in the parent's stdout would otherwise be copied into the child and
  // printed twice.
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only the child's descriptor 1 is replaced, so the parent's output is unaffected.
    dup2(fd, 1);
    body();
    std::fflush(stdout);
    // _exit skips stdio flushing and atexit handlers, which is why the flush comes first. A body
    // that returns therefore always gives exit code 0.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ChildResult result;
  // A child ended by a signal has no exit status and is recorded as -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = testing_support::ReadFileBytes(name);
  close(fd);
  unlink(name);
  return result;
}

namespace {
// Reads a little-endian unsigned value of bytes bytes starting at at. For example, 0x44 0xAC 0x00
// 0x00 gives 44100. The caller must keep at + bytes within b; FinishRecording reads only below
// offset 44, after checking the size.
uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
  return v;
}
}  // namespace

Recording FinishRecording(const std::string& path) {
  machine::FinishAudioRecording();
  const std::string b = testing_support::ReadFileBytes(path);
  Recording r;
  // A file that is too short or is not RIFF/WAVE yields an empty Recording: rate, channels and
  // bits are 0 and Frames() is 0, so a Peak over it is 0.
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0) return r;
  r.channels = static_cast<uint16_t>(Le(b, 22, 2));
  r.rate = Le(b, 24, 4);
  r.bits = static_cast<uint16_t>(Le(b, 34, 2));
  // For stereo 16-bit, frameBytes is 2 × 16 / 8 = 4, so at 44100 Hz the byte rate checked at
  // offset 28 is 176400.
  const uint32_t frameBytes = r.channels * r.bits / 8u;
  // The RIFF size excludes its own 8-byte tag and size field, and the data size must cover every
  // byte after 44. Together these require the data chunk to be the only one after fmt and to end
  // the file.
  EXPECT_EQ(Le(b, 4, 4), b.size() - 8);
  EXPECT_EQ(Le(b, 20, 2), 1u);  // PCM
  EXPECT_TRUE(r.bits == 8 || r.bits == 16) << r.bits;
  EXPECT_EQ(Le(b, 28, 4), r.rate * frameBytes);
  EXPECT_EQ(Le(b, 32, 2), frameBytes);
  EXPECT_EQ(b.compare(36, 4, "data"), 0);
  EXPECT_EQ(Le(b, 40, 4), b.size() - 44);
  // The samples are copied as they are, in the file's little-endian order; an odd trailing byte is
  // dropped by the division.
  if (r.bits == 16) {
    r.samples.resize((b.size() - 44) / 2);
    std::memcpy(r.samples.data(), b.data() + 44, r.samples.size() * 2);
  } else {
    // 8-bit WAV is unsigned and centred on 128. For example, 200 becomes (200 − 128) × 256 =
    // 18432, and 0 becomes −32768.
    for (size_t i = 44; i < b.size(); ++i) r.samples.push_back(static_cast<int16_t>((static_cast<uint8_t>(b[i]) - 128) * 256));
  }
  return r;
}

// Frames are turned into sample indices by multiplying by the channel count, and the end is
// clamped to the samples held. A toFrame past the end is therefore fine, and an empty range gives
// 0.
int Peak(const Recording& r, size_t fromFrame, size_t toFrame) {
  int peak = 0;
  for (size_t i = fromFrame * r.channels; i < toFrame * r.channels && i < r.samples.size(); ++i)
    peak = std::max(peak, std::abs(static_cast<int>(r.samples[i])));
  return peak;
}

void AdvanceClock(uint32_t totalMs) {
  for (uint32_t done = 0; done < totalMs;) {
    // For example, 40 ms runs as 17, 17 and 6. A total of 0 calls Delay not at all.
    const uint32_t step = std::min<uint32_t>(17, totalMs - done);
    machine::Delay(step);
    done += step;
  }
}

tools::DmfModule SilentTune() {
  tools::DmfModule m = tools::DemoTune();
  // Every cell is reset to a default DmfCell while the cell count stays the same, so the pattern
  // layout and row counts match the demo tune.
  for (tools::DmfPattern& p : m.patterns) p.cells.assign(p.cells.size(), tools::DmfCell{});
  return m;
}

// dir_ and cwd_ are built before this body runs, so these resets already happen inside the scratch
// directory.
MusicTest::MusicTest() {
  host::ResetHost();
  machine::ResetVga();
  machine::ResetSoundSystem();
  setup::ResetSettings();
}

// Runs before the members are destroyed, so the sound system stops while the scratch directory
// still exists and is still current.
MusicTest::~MusicTest() { machine::ResetSoundSystem(); }

std::string MusicTest::Write(const std::string& name, const std::string& bytes) const {
  return dir_.Write(name, bytes).string();
}

// Every recording in a test reuses this one file, and each new recording overwrites it.
std::string MusicTest::WavPath() const { return (dir_.path() / "out.wav").string(); }

}  // namespace music_test
