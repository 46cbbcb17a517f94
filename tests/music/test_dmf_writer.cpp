// SPDX-License-Identifier: MIT
// The writer's packed pattern rows: per-track counters over empty rows, and
// gaps longer than one counter can hold.
#include <gtest/gtest.h>

#include "formats/dmf_writer.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

tools::DmfCell Note(uint8_t instrument, uint8_t note) {
  tools::DmfCell c;
  c.instrument = instrument;
  c.note = note;
  return c;
}

TEST(DmfWriter, PacksRowsWithCounters) {
  tools::DmfPattern p;
  p.tracks = 1;
  p.rows = 4;
  p.cells = {Note(1, 49), {}, {}, Note(0, 49)};
  // Global track: one entry skipping rows 1-3. Track: an entry with instrument
  // and note skipping rows 1-2, then a note on row 3.
  EXPECT_EQ(tools::PackDmfPattern(p), Bytes({0x80, 3, 0xE0, 2, 1, 49, 0x20, 49}));

  p.rows = 300;
  p.cells = {Note(1, 49)};
  p.global = {{.effect = 2, .data = 125}};
  // 255 rows is the longest skip; row 256 carries an empty entry for the rest.
  EXPECT_EQ(tools::PackDmfPattern(p), Bytes({0x82, 255, 125, 0xE0, 255, 1, 49, 0x80, 43, 0x80, 43}));
}

TEST(DmfWriter, EffectsAndVolumeFollowTheInfoByteInOrder) {
  tools::DmfPattern p;
  p.tracks = 1;
  p.rows = 1;
  p.cells = {{2, 255, 64, {1, 2}, {3, 4}, {5, 6}}};
  EXPECT_EQ(tools::PackDmfPattern(p), Bytes({0x00, 0x7E, 2, 255, 64, 1, 2, 3, 4, 5, 6}));
}

TEST(DmfWriter, SampleHeadersGrowByTheLibraryNameFromVersionEight) {
  const std::string v7 = tools::WriteDmf(tools::DemoTune(7));
  const std::string v8 = tools::WriteDmf(tools::DemoTune(8));
  EXPECT_EQ(v8.size(), v7.size() + 8);
  EXPECT_EQ(v8.substr(0, 5), "DDMF\x08");
  EXPECT_EQ(v8.substr(v8.size() - 4), "ENDE");
  EXPECT_THROW(tools::DmfChunkBytes("LONGID", ""), std::invalid_argument);
}

}  // namespace
