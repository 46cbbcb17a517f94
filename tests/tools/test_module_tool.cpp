// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <set>

#include "authoring/module_text.h"
#include "machine/sound_system.h"
#include "support/test_support.h"
#include "tool_test.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::ScopedCwd;
using testing_support::TempDir;
using tool_test::Listing;
using tool_test::LoadInPlayer;
using tool_test::Tool;

// The tune exercises a comment, three wave kinds, and the step, at and repeat options. With
// step=4, track 1 places C-2/1 on row 0, "." on row 4, C#2 on row 8, D-2@99 on row 12, E-2 on row
// 16, ^ on row 20, "." on row 24 and F#1 on row 28; "|" takes no row.
const char* kTune =
    "song     Test Tune   # a comment\n"
    "composer Tester\n"
    "tempo    120\n"
    "beat     4\n"
    "sample 1 bass saw length=300 decay=100 volume=200\n"
    "sample 2 pad  organ loop volume=100\n"
    "sample 3 hat  noise length=50\n"
    "pattern a 32\n"
    "  1 step=4: C-2/1 . C#2 D-2@99 | E-2 ^ . F#1\n"
    "  2 at=8: G-3/2\n"
    "  4 step=8 repeat=4: C-4/3\n"
    "pattern b 16\n"
    "  1: A-1/1\n"
    "order a b a\n";

class ModuleToolTest : public ::testing::Test {
 protected:
  // The temporary folder is declared before cwd_, so it exists before the working directory moves
  // into it.
  TempDir dir_;
  ScopedCwd cwd_{dir_.path()};
};

TEST_F(ModuleToolTest, ModuleIsWrittenAsDescribedAndThePlayerLoadsIt) {
  tools::ModuleText text = tools::ParseModuleText(kTune, "tune.txt");
  const tools::DmfModule& m = text.module;
  EXPECT_EQ("Test Tune", m.songName);
  EXPECT_EQ("Tester", m.composer);
  ASSERT_EQ(3u, m.samples.size());
  EXPECT_EQ(200, m.samples[0].volume);
  EXPECT_FALSE(m.samples[0].loop);
  EXPECT_TRUE(m.samples[1].loop);
  EXPECT_EQ(m.samples[1].data.size(), m.samples[1].loopEnd);
  // "order a b a" becomes pattern indices 0, 1, 0.
  EXPECT_EQ((std::vector<uint16_t>{0, 1, 0}), m.orders);
  ASSERT_EQ(2u, m.patterns.size());
  const tools::DmfPattern& a = m.patterns[0];
  // Track 3 is never named, yet the pattern is four tracks wide because track 4 is used.
  EXPECT_EQ(4, a.tracks);  // the highest track used
  EXPECT_EQ(32, a.rows);
  // The tempo travels as effect 2 in the pattern's first global row.
  EXPECT_EQ(2, a.global[0].effect);  // the tempo, in beats per minute
  EXPECT_EQ(120, a.global[0].data);
  // Cells are stored row by row and tracks are numbered from 1. For example, cell(8, 2) is entry 8
  // * 4 + 1 = 33.
  auto cell = [&](int row, int track) { return a.cells[row * a.tracks + track - 1]; };
  EXPECT_EQ(25, cell(0, 1).note);  // C-2
  EXPECT_EQ(1, cell(0, 1).instrument);
  EXPECT_EQ(0, cell(4, 1).note);
  EXPECT_EQ(26, cell(8, 1).note);       // C#2
  // C#2 has no "/n", yet it carries instrument 1, the last one named on its track.
  EXPECT_EQ(1, cell(8, 1).instrument);  // every note strikes with its instrument
  EXPECT_EQ(99, cell(12, 1).volume);
  // "^" is stored as note 255 and "." as note 0.
  EXPECT_EQ(255, cell(20, 1).note);  // note off
  EXPECT_EQ(0, cell(24, 1).note);
  EXPECT_EQ(2, cell(8, 2).instrument);
  // repeat=4 with step=8 strikes the hat on rows 0, 8, 16 and 24.
  for (int row : {0, 8, 16, 24}) EXPECT_EQ(3, cell(row, 4).instrument) << row;
  // 80 rows at 8 rows a second.
  EXPECT_DOUBLE_EQ(10.0, text.seconds);

  dir_.Write("tune.txt", kTune);
  auto run = Tool({"module", "tune.txt", "QX0126.002"});
  ASSERT_EQ(0, run.exitCode) << run.err;
  // The tool's output must be byte for byte what WriteDmf makes of the parsed module.
  EXPECT_EQ(tools::WriteDmf(m), ReadFileBytes("QX0126.002"));
  EXPECT_EQ(0, LoadInPlayer("QX0126.002"));
}

TEST_F(ModuleToolTest, TheDemoMusicLoadsHasFourTracksAndPlaysHalfAMinuteBeforeItLoops) {
  for (const char* issue : {"QX0126", "QX0226"}) {
    SCOPED_TRACE(issue);
    const auto source = tool_test::DemoDir() / issue / "music.txt";
    tools::ModuleText text = tools::ParseModuleText(ReadFileBytes(source), source.string());
    EXPECT_GE(text.module.patterns.front().tracks, 4);
    EXPECT_GE(text.seconds, 30.0);
    // Every track has notes somewhere, so all of them are heard.
    std::set<int> used;
    for (const auto& p : text.module.patterns)
      for (size_t i = 0; i < p.cells.size(); ++i)
        if (p.cells[i].note) used.insert(static_cast<int>(i % p.tracks));
    // The set of tracks with notes must be as large as the track count, so no track is silent in
    // every pattern.
    EXPECT_EQ(static_cast<size_t>(text.module.patterns.front().tracks), used.size());
    const std::string name = std::string(issue) + ".002";
    ASSERT_EQ(0, Tool({"module", source.string(), name}).exitCode);
    EXPECT_EQ(0, LoadInPlayer(name));
  }
}

TEST_F(ModuleToolTest, BadDescriptionsStopWithTheLineAndWriteNoFile) {
  const std::string head = "tempo 120\nsample 1 s sine\npattern a 16\n";
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {head + "  1: C-4\norder a\n", "tune.txt:4: the first note of track 1 needs an instrument"},
      {head + "  1: H-4/1\norder a\n", "tune.txt:4: \"H-4/1\" is not a step"},
      {head + "  1: C-4/2\norder a\n", "tune.txt:4: an instrument must be a number from 1 to 1"},
      {head + "  1 step=8: C-4/1 C-4 C-4\norder a\n", "tune.txt:4: the steps run past the pattern's 16 rows"},
      {head + "  33: C-4/1\norder a\n", "tune.txt:4: a track must be a number from 1 to 32"},
      {head + "  1: C-4/1\norder b\n", "the order names pattern \"b\", which is not defined"},
      {head + "  1: C-4/1\n", "the module has no order line"},
      {"sample 1 s flute\n", "tune.txt:1: unknown wave \"flute\""},
      {"sample 2 s sine\n", "tune.txt:1: samples are numbered 1, 2, 3 ... in order; expected 1"},
      {"sample 1 s sine volume=0\n", "tune.txt:1: volume must be a number from 1 to 255"},
      {"tempo fast\n", "tune.txt:1: the tempo must be a number from 32 to 255"},
      {"song " + std::string(31, 'x') + "\n", "the song's name holds at most 30 characters"},
      {"speed 6\n", "tune.txt:1: cannot read \"speed\""},
  };
  for (const Case& c : cases) {
    dir_.Write("tune.txt", c.text);
    const auto before = Listing(dir_.path());
    auto run = Tool({"module", "tune.txt", "QX0126.002"});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
    // The folder listing is compared before and after each run, so not even a partial output file
    // may appear.
    EXPECT_EQ(before, Listing(dir_.path()));
  }
}

TEST_F(ModuleToolTest, OneRunReportsEveryProblemOfTheText) {
  // Six problems on different lines. The only sample line has an unknown wave, so the module is
  // also reported as having no samples.
  dir_.Write("tune.txt", "tempo fast\nsample 1 s flute\npattern a 16\n  1: H-4/1\nspeed 6\norder a b\n");
  auto run = Tool({"module", "tune.txt", "QX0126.002"});
  EXPECT_EQ(1, run.exitCode);
  for (const char* expected :
       {"torvex-tool module: tune.txt:1: the tempo must be", "torvex-tool module: tune.txt:2: unknown wave \"flute\"",
        "torvex-tool module: tune.txt:4: \"H-4/1\" is not a step", "torvex-tool module: tune.txt:5: cannot read \"speed\"",
        "torvex-tool module: tune.txt: the module has no samples",
        "torvex-tool module: tune.txt: the order names pattern \"b\"", "torvex-tool module: 6 errors; nothing was written"}) {
    EXPECT_NE(std::string::npos, run.err.find(expected)) << expected << "\n" << run.err;
  }
  // The target file must not exist after a run that failed.
  EXPECT_FALSE(std::filesystem::exists("QX0126.002"));
}

}  // namespace
