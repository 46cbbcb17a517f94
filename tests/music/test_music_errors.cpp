// SPDX-License-Identifier: MIT
// The music's failures: each load result code from a damaged or refused file,
// the forced sound device error, and the exact reports with exit code 1.
#include <cstdlib>
#include <random>

#include "display/drawing.h"
#include "music/music_fixture.h"
#include "music/music_playback.h"
#include "machine/sound_system.h"
#include "machine/vga.h"
#include "setup/settings_record.h"

namespace music_test {
namespace {

// The exact standard output of a report: a header line, the message, then a blank line.
std::string Report(const std::string& line) { return "DMF-Error:\n" + line + "\n\n"; }
std::string LoadReport(const std::string& text) { return Report("ERROR loading DMF: " + text); }

// Takes the bytes by value, so the caller's module stays intact; at must be inside the string.
std::string Patched(std::string bytes, size_t at, char value) {
  bytes[at] = value;
  return bytes;
}

// The offset of a chunk's identifier in a written module.
size_t ChunkAt(const std::string& bytes, const std::string& id) { return bytes.find(id, 66); }

// present false means the test writes no file at all; text is the expected message after "ERROR
// loading DMF: ".
struct LoadCase {
  const char* label;
  std::string bytes;  // empty name below: no file at all
  bool present;
  const char* text;
};

// Each fault is cut or patched from a freshly written module, so the cases do not depend on one
// another.
std::vector<LoadCase> LoadCases() {
  const std::string tune = tools::WriteDmf(tools::DemoTune());
  tools::DmfModule twoSamples = tools::DemoTune();
  // Copies the first sample, so the written SMPI announces two samples.
  twoSamples.samples.push_back(twoSamples.samples[0]);
  const std::string two = tools::WriteDmf(twoSamples);
  const size_t smpd = ChunkAt(two, "SMPD");
  // SMPD that holds the first sample only, though SMPI announces two.
  const std::string firstOnly = two.substr(smpd + 8, 4 + twoSamples.samples[0].data.size());
  // A sample marked as stored in a library, with no data of its own, is refused at load time with
  // its own message.
  tools::DmfModule library = tools::DemoTune();
  library.samples[0].library = true;
  library.samples[0].data.clear();
  library.samples[0].libraryName = "SAMPLES";

  // Byte 4 is the version, as in "DDMF\x08". The file ending 6 bytes into SMPI holds the
  // identifier and only 2 of the 4 length bytes.
  return {
      {"text file", "This is no module.\r\n", true, "not a DDMF file"},
      {"empty file", "", true, "not a DDMF file"},
      {"version 5", Patched(tune, 4, 5), true, "not a supported DDMF file"},
      {"version 9", Patched(tune, 4, 9), true, "not a supported DDMF file"},
      {"header cut", tune.substr(0, 40), true, "diskread error"},
      {"cut inside PATT", tune.substr(0, ChunkAt(tune, "PATT") + 20), true, "diskread error"},
      {"chunk length cut", tune.substr(0, ChunkAt(tune, "SMPI") + 6), true, "diskread error"},
      {"sample header cut", Patched(tune, ChunkAt(tune, "SMPI") + 8, 2), true, "diskread error"},
      {"SMPD short of SMPI", two.substr(0, smpd) + tools::DmfChunkBytes("SMPD", firstOnly) + "ENDE", true,
       "diskread error"},
      {"no ENDE", tune.substr(0, tune.size() - 4), true, "diskread error"},
      {"missing file", "", false, "could not open file"},
      {"library sample", tools::WriteDmf(library), true, "sample stored in libary"},
  };
}

// The parameter becomes the settings' deviceIndex, so every load fault is checked once per device.
class LoadFaultTest : public MusicTest, public ::testing::WithParamInterface<uint8_t> {};

// The file is removed before each case, so a "missing file" case cannot pick up the previous
// case's file. Each start runs in a child because a report ends the process with exit code 1.
TEST_P(LoadFaultTest, EachFaultEndsWithItsReport) {
  setup::Settings().deviceIndex = GetParam();
  for (const LoadCase& c : LoadCases()) {
    SCOPED_TRACE(c.label);
    std::remove("QX0195.002");
    if (c.present) Write("QX0195.002", c.bytes);
    const ChildResult r = RunChild([] { music::StartMusic("QX0195.002"); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, LoadReport(c.text));
  }
}

// " No Device " and the Gravis UltraSound.
INSTANTIATE_TEST_SUITE_P(Devices, LoadFaultTest, ::testing::Values(1, 2));

// Calls the loader directly, without a child. Every proper prefix of a valid module is refused:
// lengths 0 to 3 give code 1, and every longer cut gives 3, the code ReportLoadError shows as
// "diskread error".
TEST_F(MusicTest, EveryCutIsRefusedAndDamageNeverCrashes) {
  const std::string tune = tools::WriteDmf(tools::DemoTune());
  machine::PlayerInit(music::PlayerConfigFrom({2, 1, 1, 1, 44000, 255}));
  for (size_t length = 0; length < tune.size(); ++length) {
    Write("QX0195.002", tune.substr(0, length));
    ASSERT_EQ(machine::PlayerLoad("QX0195.002"), length < 4 ? 1 : 3) << length;
  }
  // Damaged bytes anywhere: a code, or a module that plays.
  std::mt19937 random(1995);
  for (int i = 0; i < 300; ++i) {
    std::string damaged = tune;
    // The fixed seed makes the same 300 damaged modules every run, each with 3 random bytes set at
    // random offsets.
    for (int n = 0; n < 3; ++n) damaged[random() % damaged.size()] = static_cast<char>(random());
    Write("QX0195.002", damaged);
    // A module refused with any code passes. One that loads must play for 200 ms without crashing.
    if (machine::PlayerLoad("QX0195.002") != 0) continue;
    machine::PlayerStart();
    AdvanceClock(200);
    machine::PlayerStop();
  }
}

// In the child, the screen is switched to graphics and then an atexit handler is registered. The
// handler runs when the report ends the process, so its line comes after the report's output and
// shows the video mode and screen text at exit.
TEST_F(MusicTest, ReportsGoBackToTextModeAndWriteTheScreen) {
  const ChildResult r = RunChild([] {
    display::SetGraphicsMode();
    std::atexit([] {
      const auto& mem = machine::Text().mem;
      std::string rows[2];
      for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 28; ++col) rows[row] += static_cast<char>(mem[row * 160 + col * 2]);
      std::printf("mode %d|%s|%s\n", machine::GetVideoMode(), rows[0].c_str(), rows[1].c_str());
    });
    music::ReportLoadError(3);
  });
  EXPECT_EQ(r.exitCode, 1);
  // The first row is padded with spaces to 28 characters, and the second is cut at 28 characters,
  // ending "diskread ".
  EXPECT_EQ(r.out, LoadReport("diskread error") + "mode 3|DMF-Error:                  |ERROR loading DMF: diskread \n");
}

// Load codes without a text of their own (8 and 255 here) fall back to one message, and unknown
// player codes (6, 0x80) give "unknown...".
TEST_F(MusicTest, ReportTextsForEveryCode) {
  const struct {
    bool load;
    uint8_t code;
    const char* line;
  } cases[] = {
      {true, 4, "ERROR loading DMF: not enough DOS mem"},
      {true, 6, "ERROR loading DMF: could not alloc hmem"},
      {true, 8, "ERROR loading DMF: huh ?\xC2\xA1!\xC2\xBF"},
      {true, 255, "ERROR loading DMF: huh ?\xC2\xA1!\xC2\xBF"},
      {false, 1, "DMF Player ERROR: internal error"},
      {false, 3, "DMF Player ERROR: mem manager error"},
      {false, 5, "DMF Player ERROR: not enough memory"},
      {false, 0x84, "DMF Player ERROR: Hmem destroyed"},
      {false, 0x86, "DMF Player ERROR: not enough DOS memory"},
      {false, 0xC0, "DMF Player ERROR: A20 enable failed -> install HIMEM.SYS"},
      {false, 0xC2, "DMF Player ERROR: no 386 or already in V86 mode & no VCPI"},
      {false, 6, "DMF Player ERROR: unknown..."},
      {false, 0x80, "DMF Player ERROR: unknown..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ChildResult r = RunChild([&] { c.load ? music::ReportLoadError(c.code) : music::ReportPlayerError(c.code); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, Report(c.line));
  }
  // Both calls run in one child, and the expected exit code is 0, so neither call may end the
  // process for code 0.
  const ChildResult none = RunChild([] {
    music::ReportLoadError(0);
    music::ReportPlayerError(0);
  });
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.out, "");
}

TEST_F(MusicTest, DeviceErrorEndsBeforeTheFileIsOpened) {
  // A card the sound system has no driver for, and a rate no card can mix at.
  const setup::SoundSettings cases[] = {{9, 1, 1, 1, 22000, 255}, {3, 1, 1, 1, 5000, 255}};
  for (const setup::SoundSettings& s : cases) {
    setup::Settings() = s;
    // The file does not exist: opening it would give "could not open file".
    const ChildResult r = RunChild([] { music::StartMusic("QX0195.002"); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, Report("DMF Player ERROR: sounddevice error"));
  }
}

}  // namespace
}  // namespace music_test
