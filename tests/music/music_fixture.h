// SPDX-License-Identifier: MIT
// Shared by the music tests: a scratch directory with modules made by the
// writer, a child process that may end the program, and WAV recordings made
// in step with the headless host's clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/dmf_writer.h"
#include "support/test_support.h"

namespace music_test {

struct ChildResult {
  int exitCode = -1;  // -1 when killed by a signal
  std::string out;    // standard output
};

// Runs body in a forked child with its standard output captured; a body that
// returns gives exit code 0.
ChildResult RunChild(const std::function<void()>& body);

struct Recording {
  uint32_t rate = 0;
  uint16_t channels = 0;
  uint16_t bits = 0;
  std::vector<int16_t> samples;  // interleaved, 8-bit ones widened to 16
  size_t Frames() const { return channels ? samples.size() / channels : 0; }
};
// Finishes the recording under way and reads the WAV file at path.
Recording FinishRecording(const std::string& path);

// Largest absolute sample in frames [from, to) of a recording.
int Peak(const Recording& r, size_t fromFrame, size_t toFrame);

// Advances the headless host's virtual clock by total milliseconds in
// retrace-sized steps; the host has the sound system render in step.
void AdvanceClock(uint32_t totalMs);

// A module like the demo tune without any notes: it plays, and is silent.
tools::DmfModule SilentTune();

// Reset of every module the music tests touch, in a scratch directory that
// is the current directory for the test.
class MusicTest : public ::testing::Test {
 protected:
  MusicTest();
  ~MusicTest() override;
  std::string Write(const std::string& name, const std::string& bytes) const;
  std::string WavPath() const;

  testing_support::TempDir dir_;
  testing_support::ScopedCwd cwd_{dir_.path()};
};

}  // namespace music_test
