// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <zlib.h>

#include <numeric>

#include "display/drawing.h"
#include "display/picture.h"
#include "authoring/demo_picture.h"
#include "authoring/dither.h"
#include "authoring/picture_layout.h"
#include "common/png_image.h"
#include "machine/vga.h"
#include "setup/settings_record.h"
#include "support/test_support.h"
#include "tool_test.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::ScopedCwd;
using testing_support::TempDir;
using tool_test::Listing;
using tool_test::Tool;

tools::RgbImage Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  tools::RgbImage image{w, h, {}};
  // Pixels are stored as three bytes each, in rows, so the vector holds w * h * 3 bytes.
  for (int i = 0; i < w * h; ++i) image.rgb.insert(image.rgb.end(), {r, g, b});
  return image;
}

class PictureToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The video memory, the loaded picture and the settings are shared state, so each test resets
    // them.
    machine::ResetVga();
    display::ResetPicture();
    setup::ResetSettings();
  }
  // Loads TORVEX.EXE's picture into video memory as the reader does.
  void LoadProgramPicture() { display::LoadPicture("TORVEX.EXE", display::PictureOffset); }

  TempDir dir_;
  ScopedCwd cwd_{dir_.path()};
};

TEST_F(PictureToolTest, DemoPictureReachesVideoMemoryThroughTheProgramFile) {
  ASSERT_EQ(0, Tool({"picture", "--demo", "picture.pcx"}).exitCode);
  auto run = Tool({"program", "--picture", "picture.pcx", "--settings",
                   "device=5,port=2,irq=3,dma=2,rate=44,volume=128", "TORVEX.EXE"});
  ASSERT_EQ(0, run.exitCode) << run.err;
  const std::string program = ReadFileBytes("TORVEX.EXE");
  const std::string pcx = ReadFileBytes("picture.pcx");
  // The program file holds the PCX unchanged at PictureOffset.
  EXPECT_EQ(pcx, program.substr(display::PictureOffset, pcx.size()));
  // The settings record adds exactly 13 bytes after the picture.
  EXPECT_EQ(display::PictureOffset + pcx.size() + 13, program.size());

  LoadProgramPicture();
  const std::vector<uint8_t> drawn = tools::DrawDemoPicture();
  // Every pixel of the 720 by 720 picture is compared, not a sample of them.
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 720; ++x) ASSERT_EQ(drawn[y * 720 + x], display::GetPixel(x, y)) << x << "," << y;

  setup::ReadSetupRecord((dir_.path() / "TORVEX.EXE").string());
  const setup::SoundSettings& s = setup::Settings();
  EXPECT_EQ(5, s.deviceIndex);
  EXPECT_EQ(2, s.portIndex);
  EXPECT_EQ(3, s.irqIndex);
  EXPECT_EQ(2, s.dmaIndex);
  // The setting rate=44 is stored so that it reads back as a frequency of 44000.
  EXPECT_EQ(44000, s.frequency);
  EXPECT_EQ(128, s.volume);
}

TEST_F(PictureToolTest, WithoutSettingsTheProgramFileHasNoRecord) {
  ASSERT_EQ(0, Tool({"picture", "--demo", "picture.pcx"}).exitCode);
  ASSERT_EQ(0, Tool({"program", "--picture", "picture.pcx", "TORVEX.EXE"}).exitCode);
  // Without --settings, the file ends right after the picture.
  EXPECT_EQ(display::PictureOffset + ReadFileBytes("picture.pcx").size(), ReadFileBytes("TORVEX.EXE").size());
  setup::ReadSetupRecord((dir_.path() / "TORVEX.EXE").string());
  // Reading a file with no record leaves the initial settings in place.
  EXPECT_EQ(setup::kInitialSettings.volume, setup::Settings().volume);
  EXPECT_EQ(setup::kInitialSettings.deviceIndex, setup::Settings().deviceIndex);
}

TEST_F(PictureToolTest, PngInPaletteColoursArrivesExactly) {
  tools::RgbImage image = Solid(720, 720, 0, 0, 0);
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 720; ++x) {
      // Stripes 45 pixels wide and bands 90 pixels high step through all 16 palette colours. For
      // example, x 100, y 200 gives (2 + 2) % 16 = 4.
      const machine::Rgb& c = machine::kPalette[(x / 45 + y / 90) % 16];
      image.rgb[(y * 720 + x) * 3] = c.r;
      image.rgb[(y * 720 + x) * 3 + 1] = c.g;
      image.rgb[(y * 720 + x) * 3 + 2] = c.b;
    }
  dir_.Write("in.png", tools::EncodePng(image));
  ASSERT_EQ(0, Tool({"picture", "in.png", "picture.pcx"}).exitCode);
  ASSERT_EQ(0, Tool({"program", "--picture", "picture.pcx", "TORVEX.EXE"}).exitCode);
  LoadProgramPicture();
  // Sampling every 7th row and every 5th column still crosses every stripe and band.
  for (int y = 0; y < 720; y += 7)
    for (int x = 0; x < 720; x += 5) ASSERT_EQ((x / 45 + y / 90) % 16, display::GetPixel(x, y)) << x << "," << y;
}

TEST(DitherTest, ColoursOutsideThePaletteKeepTheirToneOnAverage) {
  // Mid grey lies between dark grey (85) and light grey (170).
  std::vector<uint8_t> out = tools::DitherToPalette(Solid(64, 64, 128, 128, 128));
  double sum = 0;
  for (uint8_t i : out) {
    // Dithering may use only the two greys on either side of 128.
    ASSERT_TRUE(i == 7 || i == 8) << int(i);
    sum += machine::kPalette[i].r;
  }
  // Averaging the red channel shows the mix keeps the mid grey's tone within 4 levels.
  EXPECT_NEAR(128, sum / out.size(), 4);
  // The header palette's levels (87, 171) count as palette colours too.
  EXPECT_EQ(7, tools::ExactPaletteIndex(171, 171, 171));
  EXPECT_EQ(9, tools::ExactPaletteIndex(87, 87, 255));
  EXPECT_EQ(-1, tools::ExactPaletteIndex(128, 128, 128));
}

TEST_F(PictureToolTest, BadInputStopsWithAClearMessageAndWritesNoFile) {
  dir_.Write("small.png", tools::EncodePng(Solid(640, 480, 0, 0, 170)));
  dir_.Write("text.png", "not a png");
  // A header that claims a million by a million pixels, over one pixel of data.
  std::string huge = tools::EncodePng(Solid(1, 1, 0, 0, 0));
  // In a PNG, bytes 16 to 23 are the width and height fields of the IHDR chunk; both are set to a
  // million.
  huge.replace(16, 8, std::string("\x00\x0F\x42\x40\x00\x0F\x42\x40", 8));
  // The chunk CRC covers the 4-byte chunk type and its 13 bytes of data, 17 bytes from offset 12.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17);
  // The CRC is stored big-endian right after them, at offset 29, so the file is still read as a
  // valid PNG.
  for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  dir_.Write("huge.png", huge);
  dir_.Write("text.pcx", std::string(200, 'x'));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  } cases[] = {
      {{"picture", "small.png", "out.pcx"}, 1, "small.png is 640x480 pixels; the picture must be 720x720"},
      {{"picture", "huge.png", "out.pcx"}, 1, "huge.png is 1000000x1000000 pixels"},
      {{"picture", "text.png", "out.pcx"}, 1, "cannot read PNG text.png"},
      {{"picture", "none.png", "out.pcx"}, 1, "cannot read PNG none.png"},
      {{"picture", "--demo", "out.bmp"}, 2, "written as OUTPUT.pcx (for torvex-tool program) or OUTPUT.png"},
      {{"picture", "text.pcx", "out.png"}, 1, "not a PCX picture"},
      {{"program", "--picture", "text.pcx", "TORVEX.EXE"}, 1, "text.pcx is not a 720x720 16-colour PCX"},
      {{"program", "--picture", "none.pcx", "TORVEX.EXE"}, 1, "cannot read none.pcx"},
      {{"program", "TORVEX.EXE"}, 2, "program needs --picture"},
      {{"program", "--picture", "text.pcx", "--settings", "device=9", "TORVEX.EXE"},
       2,
       "cannot read setting \"device=9\""},
      {{"program", "--picture", "text.pcx", "--settings", "volume=0", "TORVEX.EXE"}, 2, "cannot read setting"},
      {{"program", "--picture", "text.pcx", "--settings", "colour=1", "TORVEX.EXE"}, 2, "cannot read setting"},
  };
  for (const Case& c : cases) {
    const auto before = Listing(dir_.path());
    auto run = Tool(c.args);
    EXPECT_EQ(c.exitCode, run.exitCode) << c.args[1];
    EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
    // Each failing case must leave the folder exactly as it was.
    EXPECT_EQ(before, Listing(dir_.path()));
  }
}

TEST_F(PictureToolTest, PngOutputIsTheDemoPictureInThePalette) {
  ASSERT_EQ(0, Tool({"picture", "--demo", "demo.png"}).exitCode);
  tools::RgbImage image = tools::ReadPng(dir_.path() / "demo.png", 720, 720);
  ASSERT_EQ(720, image.width);
  ASSERT_EQ(720, image.height);
  // Writing the demo as PNG and dithering it back gives the same palette indices.
  EXPECT_EQ(tools::DrawDemoPicture(), tools::DitherToPalette(image));
}

// The layout the reader needs: the template and the demo fit it; a picture
// drawn from scratch is told which regions differ, by name and place.
TEST_F(PictureToolTest, LayoutCheckNamesTheRegionsThatDiffer) {
  ASSERT_EQ(0, Tool({"picture", "--template", "template.png"}).exitCode);
  ASSERT_EQ(0, Tool({"picture", "--demo", "demo.pcx"}).exitCode);
  for (const char* fits : {"template.png", "demo.pcx"}) {
    auto run = Tool({"picture", "--check", fits});
    EXPECT_EQ(0, run.exitCode) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("fits the reader's layout")) << run.out;
  }
  // The template keeps the layout: its buttons are where the reader's are.
  std::vector<uint8_t> layout = tools::DitherToPalette(tools::ReadPng(dir_.path() / "template.png", 720, 720));
  // The template's pixels, turned into palette indices, raise no layout problem at all.
  EXPECT_TRUE(tools::PictureLayoutProblems(layout).empty());

  dir_.Write("plain.png", tools::EncodePng(Solid(720, 720, 0, 0, 170)));
  auto run = Tool({"picture", "--check", "plain.png"});
  EXPECT_EQ(1, run.exitCode);
  for (const char* expected :
       {"article list (x 264..663, y 253..446) is not plain white", "issue panel artwork (x 0..247, y 480..693) is empty",
        "volume panel artwork", "button \"previous page\" (x 371..392, y 454..475) lacks the raised edge",
        "button \"volume panel: softer\""}) {
    EXPECT_NE(std::string::npos, run.out.find(expected)) << expected << "\n" << run.out;
  }
  // The page window is not reported for the plain blue picture.
  EXPECT_EQ(std::string::npos, run.out.find("page window")) << run.out;
  // Building it still works, with the same words as warnings.
  run = Tool({"picture", "plain.png", "plain.pcx"});
  EXPECT_EQ(0, run.exitCode);
  EXPECT_NE(std::string::npos, run.err.find("torvex-tool picture: warning: article list")) << run.err;
}

TEST_F(PictureToolTest, APcxIsPreviewedAsPngAndTransparencyIsNoted) {
  ASSERT_EQ(0, Tool({"picture", "--demo", "demo.pcx"}).exitCode);
  auto run = Tool({"picture", "demo.pcx", "preview.png"});
  ASSERT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ("", run.err);
  EXPECT_EQ(tools::DrawDemoPicture(), tools::DitherToPalette(tools::ReadPng(dir_.path() / "preview.png", 720, 720)));

  std::vector<uint8_t> rgba;
  for (uint8_t index : tools::DrawDemoPicture()) {
    const machine::Rgb& c = machine::kPalette[index];
    // Every alpha value is 255, fully opaque.
    rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
  }
  dir_.Write("alpha.png", tools::EncodePngRgba(720, 720, rgba));
  run = Tool({"picture", "alpha.png", "alpha.pcx"});
  ASSERT_EQ(0, run.exitCode) << run.err;
  // The warning appears because the PNG has an alpha channel, even though no pixel is transparent.
  EXPECT_NE(std::string::npos, run.err.find("alpha.png has transparency, which the picture cannot keep")) << run.err;
  // The alpha channel is dropped, and the result matches the demo PCX byte for byte.
  EXPECT_EQ(ReadFileBytes("demo.pcx"), ReadFileBytes("alpha.pcx"));
}

}  // namespace
