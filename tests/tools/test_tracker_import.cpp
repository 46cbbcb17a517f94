// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdlib>

#include "formats/tracker_import.h"
#include "machine/sound_system.h"
#include "support/test_support.h"
#include "tool_test.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::ScopedCwd;
using testing_support::TempDir;
using tool_test::LoadInPlayer;
using tool_test::Tool;

void Put16Be(std::string& s, size_t at, int v) { s[at] = static_cast<char>(v >> 8), s[at + 1] = static_cast<char>(v); }
void Put16(std::string& s, size_t at, int v) { s[at] = static_cast<char>(v), s[at + 1] = static_cast<char>(v >> 8); }
void Put32(std::string& s, size_t at, uint32_t v) { Put16(s, at, v & 0xFFFF), Put16(s, at + 2, v >> 16); }

// A 4-channel ProTracker module: one looped square-wave sample, two patterns.
std::string WriteMod() {
  std::string mod(1084 + 2 * 1024, '\0');
  mod.replace(0, 8, "test mod");
  mod.replace(20, 6, "square");
  Put16Be(mod, 42, 32);  // 64 bytes
  mod[45] = 64;          // volume
  Put16Be(mod, 48, 32);  // the whole sample loops
  mod[950] = 2;
  mod[952] = 0, mod[953] = 1;
  mod.replace(1080, 4, "M.K.");
  auto cell = [&](int pattern, int row, int channel, int sample, int period, int effect, int param) {
    const size_t at = 1084 + pattern * 1024 + (row * 4 + channel) * 4;
    mod[at] = static_cast<char>((sample & 0xF0) | period >> 8);
    mod[at + 1] = static_cast<char>(period & 0xFF);
    mod[at + 2] = static_cast<char>((sample & 0x0F) << 4 | effect);
    mod[at + 3] = static_cast<char>(param);
  };
  cell(0, 0, 0, 1, 428, 0xF, 6);     // C-2, speed 6
  cell(0, 1, 1, 0, 0, 0xF, 150);     // tempo 150
  cell(0, 4, 1, 1, 214, 0xC, 32);    // C-3 at half volume
  cell(0, 8, 2, 1, 320, 0x4, 0x44);  // vibrato: dropped
  cell(0, 16, 0, 0, 0, 0xD, 0);      // break: the pattern ends here
  cell(1, 0, 3, 1, 856, 0, 0);       // C-1
  for (int i = 0; i < 64; ++i) mod += static_cast<char>(i < 32 ? 100 : -100);
  return mod;
}

// A Scream Tracker 3 module: one looped unsigned sample, one pattern over
// channels 0 to 3.
std::string WriteS3m() {
  std::string s3m(256, '\0');
  s3m.replace(0, 8, "test s3m");
  s3m[28] = 0x1A, s3m[29] = 16;
  Put16(s3m, 32, 2), Put16(s3m, 34, 1), Put16(s3m, 36, 1);
  Put16(s3m, 40, 0x1320), Put16(s3m, 42, 2);
  s3m.replace(44, 4, "SCRM");
  s3m[48] = 64, s3m[49] = 6, s3m[50] = 125, s3m[51] = static_cast<char>(0xB0);
  for (int ch = 0; ch < 32; ++ch) s3m[64 + ch] = static_cast<char>(ch < 4 ? ch : 255);
  s3m[96] = 0, s3m[97] = static_cast<char>(255);
  Put16(s3m, 98, 112 / 16);  // the instrument
  Put16(s3m, 100, 192 / 16);  // the pattern
  // Instrument at 112, its sample at 288, after the pattern.
  s3m[112] = 1;
  Put16(s3m, 112 + 14, 288 / 16);
  Put32(s3m, 112 + 16, 64), Put32(s3m, 112 + 20, 0), Put32(s3m, 112 + 24, 64);
  s3m[112 + 28] = 64, s3m[112 + 31] = 1;
  Put32(s3m, 112 + 32, 8363);
  s3m.replace(112 + 48, 6, "square");
  s3m.replace(112 + 76, 4, "SCRS");
  std::string rows;
  rows += "\xA0\x40\x01\x14\x96";  // channel 0: C-4, instrument 1, tempo 150
  rows += std::string("\x41\x20", 2);  // channel 1: volume 32
  rows += '\0';
  rows += std::string("\x82\x08\x44", 3);  // row 1, channel 2: vibrato, dropped
  rows += '\0';
  rows += std::string(6, '\0');  // rows 2 to 7
  rows += std::string("\x80\x03\x00", 3);  // row 8: break
  rows += std::string(56, '\0');
  std::string pattern(2, '\0');
  Put16(pattern, 0, static_cast<int>(rows.size() + 2));
  s3m.replace(192, pattern.size() + rows.size(), pattern + rows);
  s3m.resize(288, '\0');
  for (int i = 0; i < 64; ++i) s3m += static_cast<char>(i < 32 ? 0x80 + 100 : 0x80 - 100);
  return s3m;
}

// A FastTracker 2 module: two channels, one pattern of 16 rows, one
// instrument with one looped, delta-encoded sample and a volume envelope.
std::string WriteXm() {
  std::string xm(336, '\0');
  xm.replace(0, 17, "Extended Module: ");
  xm.replace(17, 7, "test xm");
  xm[37] = 0x1A;
  Put16(xm, 58, 0x0104);
  Put32(xm, 60, 276);
  Put16(xm, 64, 1), Put16(xm, 68, 2), Put16(xm, 70, 1), Put16(xm, 72, 1), Put16(xm, 74, 1);
  Put16(xm, 76, 6), Put16(xm, 78, 125);
  std::string rows;
  rows += std::string("\x31\x01\x50\x0F\x96", 5);  // channel 0: C-4, instrument 1, volume 64, tempo 150
  rows += std::string("\x98\x04\x44", 3);            // channel 1: vibrato, dropped
  rows += std::string("\x80\x80", 2);                  // row 1: empty
  rows += std::string("\x83\x61\x01\x80", 4);          // row 2: key off; empty
  for (int row = 3; row < 16; ++row) rows += std::string("\x80\x80", 2);
  std::string pattern(9, '\0');
  Put32(pattern, 0, 9);
  Put16(pattern, 5, 16), Put16(pattern, 7, static_cast<int>(rows.size()));
  xm += pattern + rows;
  std::string instrument(263, '\0');
  Put32(instrument, 0, 263);
  instrument.replace(4, 6, "square");
  Put16(instrument, 27, 1);
  Put32(instrument, 29, 40);
  instrument[233] = 1;  // a volume envelope
  std::string sample(40, '\0');
  Put32(sample, 0, 64), Put32(sample, 4, 0), Put32(sample, 8, 64);
  sample[12] = 64, sample[14] = 1;  // forward loop, 8-bit
  std::string deltas;
  for (int i = 0; i < 64; ++i) deltas += static_cast<char>(i == 0 ? 100 : i == 32 ? -200 : 0);
  return xm + instrument + sample + deltas;
}

// The loudest sample of the first seconds that libopenmpt plays of a DMF.
int Loudest(const std::string& dmf) {
  int error = 0;
  openmpt_module* module =
      openmpt_module_create_from_memory2(dmf.data(), dmf.size(), nullptr, nullptr, nullptr, nullptr, &error, nullptr, nullptr);
  if (!module) return -1;
  std::vector<int16_t> mono(44100);
  openmpt_module_read_mono(module, 44100, mono.size(), mono.data());
  openmpt_module_destroy(module);
  int peak = 0;
  for (int16_t v : mono) peak = std::max(peak, std::abs(static_cast<int>(v)));
  return peak;
}

TEST(TrackerImportTest, AModConvertsWithItsTempoVolumesBreaksAndLoopedSample) {
  tools::TrackerImport m = tools::ImportTrackerModule(WriteMod());
  EXPECT_EQ("ProTracker MOD", m.format);
  EXPECT_EQ("test mod", m.module.songName);
  EXPECT_EQ((std::vector<uint16_t>{0, 1}), m.module.orders);
  ASSERT_EQ(2u, m.module.patterns.size());
  const tools::DmfPattern& p = m.module.patterns[0];
  EXPECT_EQ(4, p.tracks);
  EXPECT_EQ(17, p.rows);  // cut at the break
  EXPECT_EQ(2, p.global[0].effect);
  EXPECT_EQ(125, p.global[0].data);  // speed 6 at tempo 125: 125 beats of four rows a minute
  EXPECT_EQ(150, p.global[1].data);
  EXPECT_EQ(37, p.cells[0].note);  // ProTracker's C-2 is DMF's C-3, the sample's own pitch
  EXPECT_EQ(1, p.cells[0].instrument);
  EXPECT_EQ(49, p.cells[4 * 4 + 1].note);
  EXPECT_EQ(127, p.cells[4 * 4 + 1].volume);
  EXPECT_EQ(25, m.module.patterns[1].cells[3].note);  // C-1 an octave below
  ASSERT_EQ(31u, m.module.samples.size());
  EXPECT_EQ(64u, m.module.samples[0].data.size());
  EXPECT_TRUE(m.module.samples[0].loop);
  EXPECT_EQ(64u, m.module.samples[0].loopEnd);
  EXPECT_EQ((std::vector<std::string>{"vibrato (4xx): 1 time"}), m.dropped);
}

TEST(TrackerImportTest, AnS3mConvertsItsChannelsNotesAndUnsignedSample) {
  tools::TrackerImport m = tools::ImportTrackerModule(WriteS3m());
  EXPECT_EQ("Scream Tracker 3 S3M", m.format);
  EXPECT_EQ((std::vector<uint16_t>{0}), m.module.orders);
  ASSERT_EQ(1u, m.module.patterns.size());
  const tools::DmfPattern& p = m.module.patterns[0];
  EXPECT_EQ(4, p.tracks);
  EXPECT_EQ(9, p.rows);
  EXPECT_EQ(150, p.global[0].data);  // the pattern's tempo command over the initial tempo
  EXPECT_EQ(37, p.cells[0].note);    // C-4 plays the sample at its C4 rate: DMF's C-3
  EXPECT_EQ(127, p.cells[1].volume);
  ASSERT_EQ(1u, m.module.samples.size());
  EXPECT_EQ(100, m.module.samples[0].data[0]);  // made signed
  EXPECT_EQ(-100, m.module.samples[0].data[63]);
  EXPECT_EQ(8363, m.module.samples[0].c3Frequency);
  EXPECT_EQ((std::vector<std::string>{"vibrato (Hxy): 1 time"}), m.dropped);
}

TEST(TrackerImportTest, AnXmConvertsItsFirstSamplesAndNamesWhatDmfLacks) {
  tools::TrackerImport m = tools::ImportTrackerModule(WriteXm());
  EXPECT_EQ("FastTracker 2 XM", m.format);
  ASSERT_EQ(1u, m.module.patterns.size());
  const tools::DmfPattern& p = m.module.patterns[0];
  EXPECT_EQ(2, p.tracks);
  EXPECT_EQ(16, p.rows);
  EXPECT_EQ(150, p.global[0].data);
  EXPECT_EQ(37, p.cells[0].note);  // XM's C-4 plays the sample at its own rate: DMF's C-3
  EXPECT_EQ(255, p.cells[0].volume);
  EXPECT_EQ(255, p.cells[2 * 2].note);  // key off
  ASSERT_EQ(1u, m.module.samples.size());
  EXPECT_EQ(100, m.module.samples[0].data[31]);  // the deltas summed
  EXPECT_EQ(-100, m.module.samples[0].data[32]);
  EXPECT_TRUE(m.module.samples[0].loop);
  EXPECT_EQ((std::vector<std::string>{"vibrato (4xx): 1 time", "volume envelopes: 1 time"}), m.dropped);
}

// All three through the tool, the reader's player and libopenmpt: they load and sound.
TEST(TrackerImportTest, ConvertedModulesLoadInThePlayerAndSound) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  dir.Write("song.mod", WriteMod());
  dir.Write("song.s3m", WriteS3m());
  dir.Write("song.xm", WriteXm());
  for (const char* source : {"song.mod", "song.s3m", "song.xm"}) {
    SCOPED_TRACE(source);
    auto run = Tool({"module", source, "QX0126.002"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(std::string(source) + ": dropped vibrato")) << run.err;
    EXPECT_EQ(0, LoadInPlayer("QX0126.002"));
    EXPECT_GT(Loudest(ReadFileBytes("QX0126.002")), 1000);
  }
  dir.Write("bad.s3m", WriteS3m().substr(0, 150));
  auto cut = Tool({"module", "bad.s3m", "QX0126.002"});
  EXPECT_EQ(1, cut.exitCode);
  EXPECT_NE(std::string::npos, cut.err.find("the module is cut off at byte 150")) << cut.err;
}

// Damaged modules: every byte of the test modules changed in turn to values
// that matter (zero, all ones, a large count), and every length cut off. Each
// converts or is refused with a reason; none crashes or asks for gigabytes.
TEST(TrackerImportTest, DamagedModulesAreConvertedOrRefusedNeverCrash) {
  for (const std::string& good : {WriteMod(), WriteS3m(), WriteXm()}) {
    std::vector<std::string> damaged;
    for (size_t at = 0; at < good.size(); ++at) {
      for (char value : {'\0', '\xFF', '\x7F'}) {
        std::string bad = good;
        bad[at] = value;
        damaged.push_back(bad);
      }
    }
    for (size_t length = 0; length < good.size(); length += 7) damaged.push_back(good.substr(0, length));
    for (const std::string& bad : damaged) {
      if (!tools::IsTrackerModule(bad)) continue;
      try {
        tools::TrackerImport m = tools::ImportTrackerModule(bad);
        tools::WriteDmf(m.module);
      } catch (const std::invalid_argument&) {
      }
    }
  }
}

}  // namespace
