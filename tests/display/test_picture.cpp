// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "display/picture.h"
#include "formats/pcx_writer.h"
#include "formats/program_writer.h"
#include "machine/vga.h"
#include "support/test_support.h"

namespace {

using testing_support::ScopedCwd;
using testing_support::TempDir;

constexpr uint16_t kWidth = 720;
constexpr uint32_t kPerLine = 90;

// Planes of a height-line picture: stretches of noise and of solid bytes,
// so that the encoding has long runs and many literal bytes.
std::array<std::vector<uint8_t>, 4> MakePlanes(uint16_t height, uint32_t seed) {
  std::mt19937 random(seed);
  std::array<std::vector<uint8_t>, 4> planes;
  for (auto& plane : planes) {
    plane.resize(kPerLine * height);
    size_t i = 0;
    while (i < plane.size()) {
      const size_t stretch = std::min<size_t>(1 + random() % 150, plane.size() - i);
      const bool solid = random() % 2 == 0;
      const auto fill = static_cast<uint8_t>(random());
      for (size_t k = 0; k < stretch; ++k) plane[i + k] = solid ? fill : static_cast<uint8_t>(random());
      i += stretch;
    }
  }
  return planes;
}

void ExpectRowsEqual(const std::array<std::vector<uint8_t>, 4>& planes, uint16_t height) {
  const auto& video = machine::Video();
  for (int p = 0; p < 4; ++p) {
    for (uint16_t r = 0; r < height; ++r) {
      ASSERT_EQ(0, std::memcmp(&video.plane[p][r * kPerLine], &planes[p][r * kPerLine], kPerLine))
          << "plane " << p << " row " << r;
    }
  }
}

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::ResetVga();
    display::ResetPicture();
  }
  TempDir dir_;
};

TEST_F(PictureTest, RunMarkerOnChunkBoundaryAndTrailerInRow720) {
  // The first chunk holds the file bytes behind the header; its last byte is
  // the picture's byte 128 + 65520. The picture is one whose marker there
  // starts a run of two or more, so that losing the count shows.
  const int64_t boundary = display::kPcxHeaderBytes + display::kPictureChunkBytes - 1;
  std::array<std::vector<uint8_t>, 4> planes;
  std::string pcx;
  const auto longRunAtBoundary = [&] {
    return pcx.size() > static_cast<size_t>(boundary + 1) && static_cast<uint8_t>(pcx[boundary]) >= 0xC2;
  };
  for (uint32_t seed = 1; !longRunAtBoundary(); ++seed) {
    planes = MakePlanes(720, seed);
    pcx = tools::EncodePcxPlanes(planes, kWidth, 720, {.crossLineRuns = false, .markerAt = boundary});
    ASSERT_LT(seed, 100u);
  }
  const std::string trailer = "\x08\x02\x04\x20\x05\x07\x01\x2C\x10\x20\x40\x50\x11";
  dir_.Write("TORVEX.EXE", tools::BuildProgramFile(pcx, trailer));
  ScopedCwd cwd(dir_.path());

  display::LoadPicture("torvex.exe", display::PictureOffset);

  ExpectRowsEqual(planes, 720);
  // The settings trailer is decoded as picture data too, into row 720 of plane 0.
  const auto& plane0 = machine::Video().plane[0];
  EXPECT_EQ(0, std::memcmp(&plane0[720 * kPerLine], trailer.data(), trailer.size()));
  EXPECT_EQ(0, plane0[720 * kPerLine + trailer.size()]);
}

TEST_F(PictureTest, RunsAcrossPlaneAndPictureLines) {
  const auto planes = MakePlanes(480, 11);
  const std::string pcx = tools::EncodePcxPlanes(planes, kWidth, 480, {.crossLineRuns = true});
  dir_.Write("PIC.PCX", pcx);
  ScopedCwd cwd(dir_.path());
  display::LoadPicture("PIC.PCX", 0);
  ExpectRowsEqual(planes, 480);
}

TEST_F(PictureTest, DecoderStateCarriesAcrossChunks) {
  // Two bytes per plane line: a run of five fills plane 0 and plane 1 and
  // goes on into plane 2; a run split by the chunk end finishes plane 3 and
  // goes on into the next picture line, at offset 2 of plane 0.
  display::ResetPicture(2);
  const uint8_t first[] = {0xC5, 0xAA, 0x01, 0xC3};
  const uint8_t second[] = {0xBB, 0x02};
  display::DecodeChunk(first, sizeof first);
  display::DecodeChunk(second, sizeof second);
  const auto& v = machine::Video();
  const std::array<std::array<uint8_t, 4>, 4> expected{{
      {0xAA, 0xAA, 0xBB, 0x02},
      {0xAA, 0xAA, 0x00, 0x00},
      {0xAA, 0x01, 0x00, 0x00},
      {0xBB, 0xBB, 0x00, 0x00},
  }};
  for (int p = 0; p < 4; ++p) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(expected[p][i], v.plane[p][i]) << "plane " << p << " byte " << i;
  }
}

TEST_F(PictureTest, MissingOrShortFiles) {
  ScopedCwd cwd(dir_.path());
  display::LoadPicture("TORVEX.EXE", display::PictureOffset);
  const auto& v = machine::Video();
  for (const auto& plane : v.plane) {
    EXPECT_TRUE(std::all_of(plane.begin(), plane.end(), [](uint8_t b) { return b == 0; }));
  }
  // A header cut short is a read that delivered fewer bytes than asked.
  dir_.Write("SHORT.EXE", std::string(display::PictureOffset + 100, '\0'));
  EXPECT_EXIT(display::LoadPicture("SHORT.EXE", display::PictureOffset), ::testing::ExitedWithCode(100), "");
}

TEST(PcxWriterTest, HeaderAsTheLoaderAndOtherReadersExpectIt) {
  const std::string pcx = tools::EncodePcx(std::vector<uint8_t>(720 * 2, 9), 720, 2);
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(pcx[i]); };
  const auto word = [&](size_t i) { return byte(i) | byte(i + 1) << 8; };
  EXPECT_EQ(10, byte(0));
  EXPECT_EQ(5, byte(1));
  EXPECT_EQ(1, byte(2));
  EXPECT_EQ(1, byte(3));
  EXPECT_EQ(719, word(8));
  EXPECT_EQ(1, word(10));
  EXPECT_EQ(640, word(12));
  EXPECT_EQ(480, word(14));
  EXPECT_EQ(4, byte(65));
  EXPECT_EQ(90, word(66));
  EXPECT_EQ(1, word(68));
  // Colour 9 (light blue): 21, 21, 63 stored as 87, 87, 255.
  EXPECT_EQ(87, byte(16 + 27));
  EXPECT_EQ(87, byte(17 + 27));
  EXPECT_EQ(255, byte(18 + 27));
  // Colour 9 sets planes 0 and 3; each plane line is one run of 63 and one of 27.
  const std::string line("\xFF\xFF\xDB\xFF\xFF\x00\xDB\x00\xFF\x00\xDB\x00\xFF\xFF\xDB\xFF", 16);
  EXPECT_EQ(pcx.substr(128), line + line);
}

}  // namespace
