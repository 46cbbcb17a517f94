// SPDX-License-Identifier: MIT
// torvex-tool export: pages as the reader shows them, text in the forms
// other programs read, damaged items left out, the same output every time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "common/png_image.h"
#include "export/search_text.h"
#include "export/text_forms.h"
#include "formats/dmf_writer.h"
#include "formats/glyph_sheet.h"
#include "formats/issue_writer.h"
#include "formats/pcx_writer.h"
#include "formats/program_writer.h"
#include "machine/vga.h"
#include "support/archive_writer.h"
#include "support/test_support.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::RunProcess;
using testing_support::TempDir;
using tool_test::Tool;

// A page that shows what the two forms draw differently: every colour pair
// (attribute bit 7 a bright background in the window, blinking on the text
// screen), line-drawing characters whose ninth column continues, and text.
content::TextPage PatternPage(const std::string& text, bool blinking) {
  content::TextPage page{};
  for (int cell = 0; cell < 2000; ++cell) {
    page[cell * 2] = static_cast<uint8_t>(cell % 3 == 0 ? 0xC0 + cell % 32 : 'a' + cell % 26);
    const int attribute = (cell * 7) % 256;
    page[cell * 2 + 1] = static_cast<uint8_t>(blinking ? attribute : attribute & 0x7F);
  }
  tools::PutPageText(page, 2, 1, text, 0x1F);
  // The reader leaves the text screen's cursor in column 80 of row 24: black
  // on black there, so that it shows in no phase of its blinking.
  page[23 * 160 + 79 * 2] = ' ';
  page[23 * 160 + 79 * 2 + 1] = 0x00;
  return page;
}

// Every file of the site's search index, one after another.
std::string SearchFiles(const fs::path& site) {
  std::string all;
  for (const auto& entry : fs::recursive_directory_iterator(site / "search"))
    if (entry.is_regular_file()) all += ReadFileBytes(entry.path());
  return all;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Two issues of three articles (two pages each, the last one a page of its
// own), the picture, the glyph sheet and a module for each issue.
void WriteMagazine(const fs::path& dir) {
  std::vector<uint8_t> picture(720 * 720);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>((i % 720 / 5 + i / 720 / 3) % 16);
  WriteBytes(dir / "TORVEX.EXE", tools::BuildProgramFile(tools::EncodePcx(picture, 720, 720)));
  WriteBytes(dir / "TORVEX.002", tools::MakeGlyphSheet([](uint16_t x, uint16_t y) -> uint8_t {
               return (x * 7 + y * 3) % 5 == 0 ? 15 : (x + y * 2) % 7 == 0 ? 7 : 0;
             }));
  for (int n = 1; n <= 2; ++n) {
    tools::IssueContent issue;
    issue.titlePage = PatternPage("TITLE PAGE " + std::to_string(n), true);
    for (int a = 1; a <= 3; ++a) {
      tools::IssueArticle article;
      article.title = "Article " + std::to_string(a) + "... <&> \x84\x94";
      for (int p = 1; p <= (a == 3 ? 1 : 2); ++p)
        article.pages.push_back(PatternPage(article.title + " page " + std::to_string(p), true));
      issue.articles.push_back(article);
    }
    issue.endPage = PatternPage("END PAGE " + std::to_string(n), false);
    const std::string name = "QX0" + std::to_string(n) + "95";
    WriteBytes(dir / (name + ".003"), tools::BuildIssueFile(issue));
    WriteBytes(dir / (name + ".002"), tools::WriteDmf(tools::DemoTune()));
  }
}

tool_test::ToolRun Export(const fs::path& magazine, const fs::path& out, std::vector<std::string> options = {}) {
  std::vector<std::string> args{"export", "-q", "--music-length", "2"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(magazine.string());
  args.push_back(out.string());
  return Tool(args);
}

// Every file under dir by its relative name, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = ReadFileBytes(entry.path());
  }
  return files;
}

// The pixels of a region of a PNG, as RGB bytes.
std::vector<uint8_t> Region(const tools::RgbImage& image, int x0, int y0, int width, int height) {
  std::vector<uint8_t> out;
  for (int y = y0; y < y0 + height; ++y) {
    const auto row = image.rgb.begin() + (static_cast<ptrdiff_t>(y) * image.width + x0) * 3;
    out.insert(out.end(), row, row + width * 3);
  }
  return out;
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteMagazine(magazine_.path()); }
  TempDir magazine_;
  TempDir work_;
};

// The reader, headless, shows the title page, article 1 page 1 and 2, and
// at the end the end page on the text screen; each snapshot equals the
// export of that page pixel for pixel.
TEST_F(ExportTest, PagesEqualTheReadersOwnSnapshots) {
  const fs::path out = work_.path() / "out";
  ASSERT_EQ(0, Export(magazine_.path(), out).exitCode);
  const auto script = work_.Write("script.txt",
                                  "key Enter\nwait 5\nsnap title\n"
                                  "key Enter\nwait 40\nsnap a01-p01\n"
                                  "key PgDn\nwait 40\nsnap a01-p02\n"
                                  "key Esc\nwait 100\nsnap end\n");
  const auto run = RunProcess({TORVEX_BINARY, "--headless", "--script", script.string(), "--snap-dir",
                               work_.path().string(), magazine_.path().string()});
  ASSERT_EQ(0, run.exitCode) << run.out << run.err;

  for (const std::string page : {"title", "a01-p01", "a01-p02"}) {
    const auto snap = tools::ReadPng(work_.path() / (page + ".png"), 720, 480);
    const auto exported = tools::ReadPng(out / "QX0195" / (page + ".png"), 640, 200);
    EXPECT_TRUE(Region(snap, 40, 40, 640, 200) == exported.rgb) << page;
  }
  const auto end = tools::ReadPng(work_.path() / "end.png", 720, 400);
  EXPECT_TRUE(end.rgb == tools::ReadPng(out / "QX0195" / "end-textmode.png", 720, 400).rgb);
}

TEST_F(ExportTest, ScaleAndAspectGiveThePictureSizes) {
  struct Case {
    std::vector<std::string> options;
    int windowWidth, windowHeight, textWidth, textHeight, titleHeight, pictureHeight;
  } cases[] = {
      {{}, 640, 200, 720, 400, 22, 720},
      {{"--scale", "2"}, 1280, 400, 1440, 800, 44, 1440},
      // 4:3: the graphics screen's rows 9/8 as tall, the text screen's 27/20.
      {{"--aspect"}, 640, 225, 720, 540, 24, 810},
      {{"--scale", "3", "--aspect"}, 1920, 675, 2160, 1620, 74, 2430},
  };
  for (const Case& c : cases) {
    const fs::path out = work_.path() / ("out" + std::to_string(c.windowWidth) + std::to_string(c.windowHeight));
    ASSERT_EQ(0, Export(magazine_.path(), out, c.options).exitCode);
    // ReadPng checks the size.
    EXPECT_NO_THROW(tools::ReadPng(out / "QX0295" / "a02-p02.png", c.windowWidth, c.windowHeight));
    EXPECT_NO_THROW(tools::ReadPng(out / "QX0295" / "a02-p02-textmode.png", c.textWidth, c.textHeight));
    EXPECT_NO_THROW(tools::ReadPng(out / "QX0295" / "a02-title.png", c.windowWidth / 16 * 10, c.titleHeight));
    EXPECT_NO_THROW(tools::ReadPng(out / "picture.png", c.textWidth, c.pictureHeight));
  }
}

TEST_F(ExportTest, TwoExportsAreByteIdentical) {
  ASSERT_EQ(0, Export(magazine_.path(), work_.path() / "one").exitCode);
  ASSERT_EQ(0, Export(magazine_.path(), work_.path() / "two").exitCode);
  const auto one = Tree(work_.path() / "one");
  EXPECT_GT(one.size(), 60u);
  EXPECT_TRUE(one == Tree(work_.path() / "two"));
  // No temporary folder is left beside the output.
  EXPECT_EQ((std::vector<std::string>{"one", "two"}), tool_test::Listing(work_.path()));
}

// Each damage is named in one line; everything else is exported.
TEST_F(ExportTest, DamagedItemsAreNamedAndTheRestExported) {
  struct Case {
    std::string file;
    std::string bytes;  // the damaged file's new content
    std::string message;
    std::vector<std::string> missing;  // outputs left out
  };
  std::string pastTheEnd = ReadFileBytes(magazine_.path() / "QX0195.003");
  pastTheEnd[3100 + 4 + 3] = 0x7F;  // article 2 starts far beyond the end
  const std::string module = ReadFileBytes(magazine_.path() / "QX0195.002");
  const Case cases[] = {
      {"QX0195.003", std::string(5000, 'x'),
       "QX0195.003: 5000 bytes fit neither index form (3601 or 541 bytes, then 4000-byte pages); the issue is left out",
       {"QX0195"}},
      {"QX0195.003", pastTheEnd,
       "QX0195.003: article 2 \"Article 2... <&> \xC3\xA4\xC3\xB6\": 2 pages at byte 2130722033 lie beyond the end "
       "of the file (31601 bytes); the article is left out",
       {"QX0195/a02-p01.png", "QX0195/a02-title.png"}},
      {"QX0195.002", module.substr(0, 100), "QX0195.002: ", {"QX0195/music.flac"}},
      {"TORVEX.002", std::string(100, '\x0F'),
       "TORVEX.002: 100 bytes; a glyph sheet has 64000 (the glyph sheet and the article titles are left out)",
       {"headline-font.png", "QX0195/a01-title.png"}},
      {"TORVEX.EXE", "MZ", "TORVEX.EXE: 2 bytes, too short for the picture at byte 39365; the picture is left out",
       {"picture.png"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    TempDir magazine;
    WriteMagazine(magazine.path());
    WriteBytes(magazine.path() / c.file, c.bytes);
    const fs::path out = work_.path() / std::to_string(++n);
    const auto run = Export(magazine.path(), out);
    EXPECT_EQ(1, run.exitCode) << c.file;
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
    EXPECT_EQ(0u, run.err.find("torvex-tool export: " + c.message)) << run.err;
    for (const std::string& missing : c.missing) EXPECT_FALSE(fs::exists(out / missing)) << missing;
    EXPECT_TRUE(fs::exists(out / "QX0295" / "a03-p01.png")) << c.file;
    EXPECT_TRUE(fs::exists(out / "QX0295" / "issue.json")) << c.file;
  }
}

// A file name is shown as the DOS program showed it, in code page 437: the
// site's data stay UTF-8 and its links lead to the files written.
TEST_F(ExportTest, NamesThatAreNotUtf8AreReadAsCodePage437) {
  for (const char* ext : {".003", ".002"}) fs::rename(magazine_.path() / ("QX0195" + std::string(ext)), magazine_.path() / ("\x81X0195" + std::string(ext)));
  const fs::path out = work_.path() / "site";
  const auto run = Export(magazine_.path(), out);
  ASSERT_EQ(0, run.exitCode) << run.err;
  const std::string json = ReadFileBytes(out / "\xC3\xBCX0195" / "issue.json");
  const std::string search = SearchFiles(out);
  std::u32string decoded;
  EXPECT_TRUE(tools::FromUtf8(json, decoded));
  EXPECT_TRUE(tools::FromUtf8(search, decoded));
  EXPECT_NE(std::string::npos, json.find("\"name\": \"\xC3\xBCX0195.003\"")) << json.substr(0, 200);
  EXPECT_NE(std::string::npos, json.find("\"name\": \"\xC3\xBCX0195.002\"")) << json;
  EXPECT_TRUE(fs::exists(out / "\xC3\xBCX0195" / "\xC3\xBCX0195.002"));
  EXPECT_NE(std::string::npos, search.find("\"url\":\"%C3%BCX0195/title.html\"")) << search.substr(0, 200);
  const auto found = Tool({"find", "TITLE PAGE 1", magazine_.path().string()});
  EXPECT_EQ(0u, found.out.find("\xC3\xBCX0195  title page")) << found.out;
}

// Every issue file is exported, past the reader's catalogue of 400.
TEST(ExportManyTest, EveryIssueIsExported) {
  TempDir magazine, work;
  tools::IssueContent issue;
  const std::string bytes = tools::BuildIssueFile(issue);
  for (int year = 80; year <= 84; ++year) {
    for (int number = 10; number <= 90; ++number) magazine.Write("QX" + std::to_string(number * 100 + year) + ".003", bytes);
  }
  const fs::path out = work.path() / "site";
  const auto run = Tool({"export", magazine.path().string(), out.string()});
  EXPECT_EQ(out.string() + ": 405 issues, 810 pages, 0 music files; 2 items left out\n", run.out) << run.err;
  EXPECT_TRUE(fs::exists(out / "QX9084" / "end.txt"));
  // Each issue without music is named, once.
  EXPECT_NE(run.err.find("torvex-tool export: QX1080.003: no music (no QX1080.002); the issue is exported without it\n"),
            std::string::npos);
  EXPECT_EQ(405 + 2, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
}

// --reader links each page to the reader's site, which torvex-tool web
// writes with the magazine under its folder's name.
TEST_F(ExportTest, ReaderLinksNameTheMagazinesFolder) {
  const fs::path out = work_.path() / "text";
  ASSERT_EQ(0, Export(magazine_.path(), out, {"--reader", "../read/"}).exitCode);
  const std::string address = "../../read/index.html?magazine=" + magazine_.path().filename().string();
  EXPECT_NE(std::string::npos, ReadFileBytes(out / "QX0295/a01-p02.html").find("href=\"" + address + "#QX0295/1/2\""));
  EXPECT_NE(std::string::npos, ReadFileBytes(out / "QX0195/index.html").find("href=\"" + address + "#QX0195\""));
  const auto bad = Export(magazine_.path(), work_.path() / "bad", {"--reader", "javascript:alert(1)"});
  EXPECT_EQ(2, bad.exitCode);
  EXPECT_NE(std::string::npos, bad.err.find("--reader takes the address")) << bad.err;
  EXPECT_FALSE(fs::exists(work_.path() / "bad"));
}

TEST_F(ExportTest, AnExistingOutputIsReplacedOnlyWithForce) {
  const fs::path out = work_.path() / "out";
  ASSERT_EQ(0, Export(magazine_.path(), out).exitCode);
  EXPECT_TRUE(fs::is_regular_file(out / ".torvex-export"));
  WriteBytes(out / "old.txt", "old");
  const auto refused = Export(magazine_.path(), out);
  EXPECT_EQ(1, refused.exitCode);
  EXPECT_EQ("torvex-tool export: " + out.string() + " exists; give --force to replace it\n", refused.err);
  EXPECT_TRUE(fs::exists(out / "old.txt"));

  ASSERT_EQ(0, Export(magazine_.path(), out, {"--force"}).exitCode);
  EXPECT_FALSE(fs::exists(out / "old.txt"));
  EXPECT_TRUE(fs::exists(out / "QX0195" / "issue.json"));
  EXPECT_EQ((std::vector<std::string>{"out"}), tool_test::Listing(work_.path()));

  // An empty folder may be taken; a folder of the user's, even the current one, never.
  const fs::path empty = work_.path() / "empty";
  fs::create_directory(empty);
  EXPECT_EQ(0, Export(magazine_.path(), empty, {"--force"}).exitCode);
  const fs::path mine = work_.path() / "mine";
  fs::create_directories(mine / "chapters");
  WriteBytes(mine / "thesis.tex", "\\begin{document}");
  for (const fs::path& target : {mine, mine / "."}) {
    const auto kept = Export(magazine_.path(), target, {"--force"});
    EXPECT_EQ(1, kept.exitCode);
    EXPECT_NE(std::string::npos, kept.err.find("is not a folder an export made")) << kept.err;
    EXPECT_EQ((std::vector<std::string>{"chapters", "thesis.tex"}), tool_test::Listing(mine));
  }
  WriteBytes(work_.path() / "file", "a file of the user's");
  EXPECT_EQ(1, Export(magazine_.path(), work_.path() / "file", {"--force"}).exitCode);
  EXPECT_EQ("a file of the user's", ReadFileBytes(work_.path() / "file"));

  // An output folder that holds the magazine would lose it.
  const fs::path holder = work_.path() / "holder";
  fs::create_directories(holder / "magazine");
  WriteMagazine(holder / "magazine");
  for (const fs::path& target : {holder, holder / "magazine"}) {
    const auto holds = Export(holder / "magazine", target, {"--force"});
    EXPECT_EQ(1, holds.exitCode);
    EXPECT_NE(std::string::npos, holds.err.find("holds the magazine")) << holds.err;
    EXPECT_TRUE(fs::exists(holder / "magazine" / "QX0195.003"));
  }
}

// A magazine folder from a stranger: its module a link to a private file
// outside, an issue a link to the tool's environment, another a FIFO. None
// is read or published; each is named; the rest is exported.
TEST_F(ExportTest, LinksAndFifosAreLeftOutAndNamed) {
  TempDir home;
  const fs::path key = home.Write("id_rsa", "PRIVATE KEY");
  fs::remove(magazine_.path() / "QX0195.002");
  fs::create_symlink(key, magazine_.path() / "QX0195.002");
  fs::create_symlink("/proc/self/environ", magazine_.path() / "QX0395.003");
  ASSERT_EQ(0, mkfifo((magazine_.path() / "QX0495.003").c_str(), 0644));
  const fs::path out = work_.path() / "out";
  setenv("TORVEX_TEST_SECRET", "hunter2", 1);
  // The magazine's notes go to standard error as it is opened.
  ::testing::internal::CaptureStderr();
  const auto run = Export(magazine_.path(), out);
  const std::string notes = ::testing::internal::GetCapturedStderr();
  unsetenv("TORVEX_TEST_SECRET");
  ASSERT_EQ(0, run.exitCode) << run.err;
  for (const char* note : {"left out 'QX0195.002', a symbolic link", "left out 'QX0395.003', a symbolic link",
                           "left out 'QX0495.003', a FIFO"}) {
    EXPECT_NE(notes.find(note), std::string::npos) << notes;
  }
  for (const auto& [name, bytes] : Tree(out)) {
    EXPECT_EQ(bytes.find("PRIVATE KEY"), std::string::npos) << name;
    EXPECT_EQ(bytes.find("hunter2"), std::string::npos) << name;
  }
  EXPECT_FALSE(fs::exists(out / "QX0395"));
  EXPECT_TRUE(fs::exists(out / "QX0195" / "a01-p01.png"));
  EXPECT_FALSE(fs::exists(out / "QX0195" / "QX0195.002"));
}

// A file name that would set the terminal's title and clear its screen is
// shown escaped in the message that names it.
TEST_F(ExportTest, NamesInMessagesAreEscaped) {
  WriteBytes(magazine_.path() / "\x1b]0395.003", "\x07\x1b[2Jnot an issue");
  const auto run = Export(magazine_.path(), work_.path() / "out");
  EXPECT_EQ(1, run.exitCode) << run.err;
  EXPECT_NE(run.err.find("torvex-tool export: \\x1B]0395.003: 17 bytes fit neither index form"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
}

// A web server reads the site as anyone: folders 0777 and files 0666 less
// the umask, as any tool's output.
TEST_F(ExportTest, TheSiteIsAsOpenAsTheUmaskAllows) {
  for (const mode_t mask : {mode_t{022}, mode_t{027}}) {
    const mode_t old = umask(mask);
    const fs::path out = work_.path() / ("site" + std::to_string(mask));
    const auto run = Export(magazine_.path(), out);
    umask(old);
    ASSERT_EQ(0, run.exitCode) << run.err;
    for (const fs::path& path : {out, out / "QX0195", out / "index.html", out / "QX0195" / "a01-p01.png"}) {
      struct stat info {};
      ASSERT_EQ(0, stat(path.c_str(), &info)) << path;
      EXPECT_EQ((S_ISDIR(info.st_mode) ? 0777 : 0666) & ~mask, info.st_mode & 07777) << path;
    }
  }
}

// Staging folders left by a killed export go with the next export to the
// same place; one that a running export holds stays.
TEST_F(ExportTest, StaleStagingFoldersAreRemovedUnlessHeld) {
  const fs::path stale = work_.path() / ".out.export-AAAAAA", held = work_.path() / ".out.export-BBBBBB";
  const fs::path other = work_.path() / ".other.export-CCCCCC";
  for (const fs::path& dir : {stale, held, other}) {
    fs::create_directories(dir / "QX0195");
    WriteBytes(dir / "QX0195" / "a01-p01.png", "half");
  }
  const int lock = open(held.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(0, flock(lock, LOCK_EX));
  const auto run = Export(magazine_.path(), work_.path() / "out");
  close(lock);
  ASSERT_EQ(0, run.exitCode) << run.err;
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(held / "QX0195" / "a01-p01.png"));
  EXPECT_TRUE(fs::exists(other / "QX0195" / "a01-p01.png"));
}

// The music in both formats: libsndfile reads it back, with the length
// asked for, tagged with the module's title and the issue label, and the
// original module beside it; the same bytes on every run.
TEST_F(ExportTest, MusicIsRenderedTaggedAndTheSameEveryTime) {
  for (const auto& [format, extension] : std::vector<std::pair<std::string, std::string>>{{"flac", "flac"},
                                                                                           {"ogg", "ogg"}}) {
    const fs::path one = work_.path() / (format + "1"), two = work_.path() / (format + "2");
    ASSERT_EQ(0, Export(magazine_.path(), one, {"--music-format", format}).exitCode);
    ASSERT_EQ(0, Export(magazine_.path(), two, {"--music-format", format}).exitCode);
    const fs::path music = one / "QX0295" / ("music." + extension);
    EXPECT_EQ(ReadFileBytes(music), ReadFileBytes(two / "QX0295" / ("music." + extension))) << format;
    EXPECT_EQ(ReadFileBytes(magazine_.path() / "QX0295.002"), ReadFileBytes(one / "QX0295" / "QX0295.002"));
    SF_INFO info{};
    SNDFILE* file = sf_open(music.c_str(), SFM_READ, &info);
    ASSERT_NE(nullptr, file) << format << ": " << sf_strerror(nullptr);
    EXPECT_EQ(2 * 44100, info.frames) << format;
    EXPECT_EQ(2, info.channels);
    EXPECT_EQ(44100, info.samplerate);
    const char* title = sf_get_string(file, SF_STR_TITLE);
    const char* album = sf_get_string(file, SF_STR_ALBUM);
    EXPECT_EQ(tools::DemoTune().songName, std::string(title ? title : "")) << format;
    EXPECT_EQ("02/95", std::string(album ? album : "")) << format;
    sf_close(file);
  }
}

// All 256 characters go to Unicode and come back; 0, a blank cell, comes
// back as a space.
TEST(ExportTextTest, CodePage437MapsToUnicodeAndBack) {
  content::TextPage page = tools::FilledPage('x', 0x07);
  for (int c = 0; c < 256; ++c) page[(c / 64) * 160 + (c % 64) * 2] = static_cast<uint8_t>(c);
  const std::string text = tools::PageText(page);
  std::string back;
  ASSERT_TRUE(machine::Utf8ToCp437(text, back));
  for (int c = 0; c < 256; ++c) {
    const size_t at = static_cast<size_t>(c / 64) * 81 + c % 64;
    EXPECT_EQ(c == 0 ? ' ' : static_cast<char>(c), back[at]) << c;
  }
  for (const auto& [c, utf8] : std::vector<std::pair<int, std::string>>{
           {0x01, "☺"}, {0xB0, "░"}, {0xC9, "╔"}, {0xDB, "█"}, {0xE1, "ß"}, {0x84, "ä"}, {0xFB, "√"}}) {
    EXPECT_NE(std::string::npos, text.find(utf8)) << c;
  }
  // Rows keep their leading blanks and lose the trailing ones.
  EXPECT_EQ("\n", tools::PageText(tools::FilledPage(' ', 0x07)).substr(0, 1));
}

TEST(ExportTextTest, BinWithSauceRoundTrips) {
  const content::TextPage page = PatternPage("SAUCE", true);
  tools::SauceRecord about;
  about.title = "My magazine";
  about.author = "An author";
  about.group = "A group";
  about.date = "19950301";
  about.comments = {"01/95 My title 1/2"};
  const std::string bin = tools::PageBin(page, about);
  // The page, EOF, a comment block of one line, the record.
  ASSERT_EQ(4000u + 1 + 5 + 64 + 128, bin.size());
  EXPECT_EQ(std::string(page.begin(), page.end()), bin.substr(0, 4000));
  EXPECT_EQ('\x1A', bin[4000]);
  EXPECT_EQ("COMNT", bin.substr(4001, 5));
  const auto sauce = tools::ReadSauce(bin);
  ASSERT_TRUE(sauce.has_value());
  EXPECT_EQ("My magazine", sauce->title);
  EXPECT_EQ("An author", sauce->author);
  EXPECT_EQ("A group", sauce->group);
  EXPECT_EQ(std::vector<std::string>{"01/95 My title 1/2"}, sauce->comments);
  EXPECT_EQ("19950301", sauce->date);
  EXPECT_EQ(4000u, sauce->fileSize);
  EXPECT_EQ(tools::kSauceBinaryText, sauce->dataType);
  EXPECT_EQ(40, sauce->fileType);  // half of 80 columns
  EXPECT_EQ(tools::kSauceNinePixels, sauce->flags);
  EXPECT_EQ("IBM VGA", sauce->font);

  // The text-art tools read the same record.
  if (!fs::exists("/usr/bin/ansilove")) GTEST_SKIP() << "ansilove is not installed";
  TempDir dir;
  const auto file = dir.Write("page.bin", bin);
  const auto run = RunProcess({"/usr/bin/ansilove", "-s", file.string()});
  ASSERT_EQ(0, run.exitCode) << run.err;
  for (const char* line : {"Title: My magazine", "Author: An author", "Group: A group", "Date: 19950301",
                           "Datatype: 5", "Filetype: 40", "Flags: 0b00000100", "Tinfos: IBM VGA",
                           "Comments: 01/95 My title 1/2"}) {
    EXPECT_NE(std::string::npos, run.out.find(line)) << line << "\n" << run.out;
  }
}

// The ANSI form: SGR colours for each change of attribute, CR LF after rows
// that stop short of column 80, bytes a terminal would act on as blanks.
TEST(ExportTextTest, AnsiCarriesTheColours) {
  content::TextPage page = tools::FilledPage(' ', 0x07);
  tools::PutPageText(page, 0, 0, "Hi", 0x1E);   // yellow on blue
  tools::PutPageText(page, 2, 0, "!", 0x8C);    // bright red on black, blinking
  tools::PutPageText(page, 0, 1, "\x1b\x1a", 0x07);
  for (int c = 0; c < 80; ++c) page[2 * 160 + c * 2] = '#';
  tools::SauceRecord about;
  about.title = "t";
  about.date = "19950301";
  const std::string ansi = tools::PageAnsi(page, about);
  const std::string body = ansi.substr(0, ansi.find('\x1A'));
  EXPECT_EQ(0u, body.find("\x1b[0;1;33;44mHi\x1b[0;1;5;31;40m!\x1b[0m\r\n\x1b[0;37;40m  \x1b[0m\r\n\x1b[0;37;40m" +
                          std::string(80, '#') + "\x1b[0m\r\n"))
      << body;
  const auto sauce = tools::ReadSauce(ansi);
  ASSERT_TRUE(sauce.has_value());
  EXPECT_EQ(tools::kSauceCharacter, sauce->dataType);
  EXPECT_EQ(80, sauce->tinfo1);
  EXPECT_EQ(25, sauce->tinfo2);
  EXPECT_EQ(body.size(), sauce->fileSize);
}

}  // namespace

// A folder of magazines, folders and archives mixed, is one site: a first
// page listing them, each magazine's issues in its folder, one search over
// all of them; find searches them all.
TEST(CollectionTest, AFolderOfMagazinesIsOneSiteWithOneSearch) {
  TempDir collection, work, cache;
  const char* oldCache = std::getenv("XDG_CACHE_HOME");
  const std::string keptCache = oldCache ? oldCache : "";
  setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  const auto issueWith = [](const std::string& text) {
    tools::IssueContent issue;
    tools::PutPageText(issue.titlePage, 0, 0, text, 0x07);
    return tools::BuildIssueFile(issue);
  };
  fs::create_directory(collection.path() / "Alpha");
  WriteBytes(collection.path() / "Alpha" / "QX0126.003", issueWith("needle in alpha"));
  std::vector<uint8_t> picture(720 * 720, 1);
  ASSERT_TRUE(testing_support::WriteArchive(
      collection.path() / "beta mag.zip", testing_support::ArchiveFormat::Zip,
      {{"BETA/TORVEX.EXE", tools::BuildProgramFile(tools::EncodePcx(picture, 720, 720))},
       {"BETA/QX0226.003", issueWith("needle in beta")}}));
  WriteBytes(collection.path() / "README.txt", "not a magazine");

  const fs::path out = work.path() / "site";
  const auto run = Tool({"export", "--title", "Two <magazines>", collection.path().string(), out.string()});
  const auto found = Tool({"find", "needle", collection.path().string()});
  if (oldCache) setenv("XDG_CACHE_HOME", keptCache.c_str(), 1); else unsetenv("XDG_CACHE_HOME");

  EXPECT_EQ(0u, run.out.find(out.string() + ": 2 magazines, 2 issues, 4 pages, 0 music files")) << run.out << run.err;
  const std::string top = ReadFileBytes(out / "index.html");
  EXPECT_NE(std::string::npos, top.find("<title>Two &lt;magazines&gt;</title>")) << top;
  EXPECT_NE(std::string::npos, top.find("href=\"Alpha/index.html\"")) << top;
  EXPECT_NE(std::string::npos, top.find("href=\"beta-mag.zip/index.html\"")) << top;
  EXPECT_NE(std::string::npos, ReadFileBytes(out / "beta-mag.zip" / "index.html").find("<h1>beta mag.zip</h1>"));
  EXPECT_TRUE(fs::exists(out / "Alpha" / "QX0126" / "title.html"));
  EXPECT_TRUE(fs::exists(out / "beta-mag.zip" / "picture.png"));
  const std::string search = SearchFiles(out);
  EXPECT_NE(std::string::npos, search.find("\"issue\":\"Alpha  Issue 01/26\"")) << search.substr(0, 300);
  EXPECT_NE(std::string::npos, search.find("\"url\":\"beta-mag.zip/QX0226/title.html\"")) << search;
  EXPECT_FALSE(fs::exists(out / "Alpha" / "search.html"));

  EXPECT_EQ(0, found.exitCode) << found.err;
  EXPECT_EQ(
      "Alpha  QX0126  title page  page 1  line 1: needle in alpha\n"
      "beta mag.zip  QX0226  title page  page 1  line 1: needle in beta\n",
      found.out);
}

// --title names a magazine's site; else its folder's name does.
TEST_F(ExportTest, TheSiteCarriesTheMagazinesName) {
  for (const auto& [options, name] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{}, magazine_.path().filename().string()}, {{"--title", "Bagbiter"}, "Bagbiter"}}) {
    const fs::path out = work_.path() / name;
    ASSERT_EQ(0, Export(magazine_.path(), out, options).exitCode);
    EXPECT_NE(std::string::npos, ReadFileBytes(out / "index.html").find("<title>" + name + "</title>")) << name;
    EXPECT_NE(std::string::npos, ReadFileBytes(out / "QX0195" / "index.html").find(" · " + name + "</title>"));
  }
}

// The list of issues: by year with a list of the years, each title page a
// small picture made by averaging (strokes stay), loaded lazily at its size.
TEST(ExportIndexTest, IssuesAreGroupedByYearWithSmallTitlePages) {
  TempDir magazine, work;
  for (const char* name : {"QX0100", "QX0299", "QX0199"}) {
    tools::IssueContent issue;
    tools::PutPageText(issue.titlePage, 10, 5, std::string("Issue ") + name + " ###", 0x0F);
    WriteBytes(magazine.path() / (std::string(name) + ".003"), tools::BuildIssueFile(issue));
  }
  const fs::path out = work.path() / "site";
  Tool({"export", "-q", magazine.path().string(), out.string()});
  const std::string index = ReadFileBytes(out / "index.html");
  const size_t years = index.find("<nav class=\"years\" aria-label=\"Years\"><ul><li><a href=\"#year-1999\">1999</a></li>"
                                  "<li><a href=\"#year-2000\">2000</a></li></ul></nav>");
  const size_t first = index.find("<h2 id=\"year-1999\">"), one = index.find("QX0199/index.html"),
               two = index.find("QX0299/index.html"), second = index.find("<h2 id=\"year-2000\">"),
               three = index.find("QX0100/index.html");
  EXPECT_NE(std::string::npos, years) << index;
  EXPECT_TRUE(years < first && first < one && one < two && two < second && second < three) << index;
  EXPECT_NE(std::string::npos,
            index.find("<img class=\"thumbnail\" src=\"QX0199/thumbnail.png\" srcset=\"QX0199/thumbnail.png 1x, "
                       "QX0199/thumbnail-2x.png 2x\" width=\"240\" height=\"133\" loading=\"lazy\""))
      << index;
  const tools::RgbImage small = tools::ReadPng(out / "QX0199" / "thumbnail.png", 240, 133);
  tools::ReadPng(out / "QX0199" / "thumbnail-2x.png", 480, 267);
  // White text on black, averaged: greys between the two.
  const bool grey = std::any_of(small.rgb.begin(), small.rgb.end(), [](uint8_t v) { return v > 40 && v < 200; });
  EXPECT_TRUE(grey);
}

namespace {

// The members of an archive, read by libarchive, by name.
std::map<std::string, std::string> ArchiveMembers(const fs::path& path) {
  std::map<std::string, std::string> members;
  std::unique_ptr<archive, int (*)(archive*)> reader(archive_read_new(), archive_read_free);
  archive_read_support_format_all(reader.get());
  archive_read_support_filter_all(reader.get());
  if (archive_read_open_filename(reader.get(), path.c_str(), 1 << 16) != ARCHIVE_OK) return members;
  archive_entry* entry = nullptr;
  while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
    std::string bytes(static_cast<size_t>(archive_entry_size(entry)), '\0');
    if (archive_read_data(reader.get(), bytes.data(), bytes.size()) != static_cast<la_ssize_t>(bytes.size())) break;
    members[archive_entry_pathname(entry)] = bytes;
  }
  return members;
}

}  // namespace

// What archives keep: the originals, a zip per issue that the reader itself
// opens, their digests checked by sha256sum, a catalogue, a sitemap under
// the given address, and SAUCE records naming the magazine.
TEST_F(ExportTest, OriginalsZipsDigestsAndCatalogueAreKept) {
  // Issue 01/95's file was last written on 14 March 1995, 02/95's today.
  const timespec times[2] = {{795182400, 0}, {795182400, 0}};  // 1995-03-14 12:00 UTC
  ASSERT_EQ(0, utimensat(AT_FDCWD, (magazine_.path() / "QX0195.003").c_str(), times, 0));
  const fs::path out = work_.path() / "site";
  const auto run = Tool({"export", "--music-length", "2", "--title", "Bagbiter: the magazine of the Jargon File, 1995",
                         "--author", "Ann Ämmä", "--group", "Hackers", "--base-url", "https://example.org/mags&more",
                         magazine_.path().string(), out.string()});
  ASSERT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ("torvex-tool export: the magazine's name \"Bagbiter: the magazine of the Jargon File, 1995\" is longer "
            "than the 35 characters of a SAUCE record's field; the pages carry \"Bagbiter: the magazine of the Jargo\"\n",
            run.err);

  for (const std::string name : {"TORVEX.EXE", "TORVEX.002"})
    EXPECT_EQ(ReadFileBytes(magazine_.path() / name), ReadFileBytes(out / name)) << name;
  for (const std::string name : {"QX0195.003", "QX0195.002", "QX0295.003"})
    EXPECT_EQ(ReadFileBytes(magazine_.path() / name), ReadFileBytes(out / name.substr(0, 6) / name)) << name;

  const auto zip = ArchiveMembers(out / "QX0195" / "QX0195.zip");
  EXPECT_EQ((std::vector<std::string>{"QX0195/QX0195.002", "QX0195/QX0195.003", "QX0195/TORVEX.002", "QX0195/TORVEX.EXE"}),
            [&] {
              std::vector<std::string> names;
              for (const auto& [name, bytes] : zip) names.push_back(name);
              return names;
            }());
  for (const auto& [name, bytes] : zip) EXPECT_EQ(ReadFileBytes(magazine_.path() / name.substr(7)), bytes) << name;

  // The reader opens the zip as it is and shows the issue's title page.
  TempDir cache;
  const char* oldCache = std::getenv("XDG_CACHE_HOME");
  const std::string keptCache = oldCache ? oldCache : "";
  setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  const auto script = work_.Write("script.txt", "key Enter\nwait 5\nsnap title\n");
  const auto reader = RunProcess({TORVEX_BINARY, "--headless", "--script", script.string(), "--snap-dir",
                                  work_.path().string(), (out / "QX0195" / "QX0195.zip").string()});
  if (oldCache) setenv("XDG_CACHE_HOME", keptCache.c_str(), 1); else unsetenv("XDG_CACHE_HOME");
  ASSERT_EQ(0, reader.exitCode) << reader.out << reader.err;
  EXPECT_TRUE(Region(tools::ReadPng(work_.path() / "title.png", 720, 480), 40, 40, 640, 200) ==
              tools::ReadPng(out / "QX0195" / "title.png", 640, 200).rgb);

  // sha256sum itself checks every line.
  const auto sums = RunProcess({"/usr/bin/sha256sum", "--strict", "-c", "SHA256SUMS"}, out);
  EXPECT_EQ(0, sums.exitCode) << sums.out << sums.err;
  for (const char* path : {"catalogue.json: OK", "TORVEX.EXE: OK", "QX0195/QX0195.003: OK", "QX0195/QX0195.zip: OK"})
    EXPECT_NE(std::string::npos, sums.out.find(path)) << sums.out;

  // The catalogue, read by a JSON parser: each file's size and digest are the file's.
  const auto catalogue = RunProcess(
      {"/usr/bin/python3", "-c",
       "import hashlib, json, os, sys\n"
       "c = json.load(open('catalogue.json'))\n"
       "m = c['magazines'][0]\n"
       "files = [m['programFile'], m['glyphSheet']]\n"
       "for i in m['issues']:\n"
       "  print(i['label'], i['year'], i['pages'], '|'.join(a['title'] for a in i['articles']))\n"
       "  files += [i['issueFile'], i['moduleFile'], i['zip']]\n"
       "for f in files:\n"
       "  data = open(f['path'], 'rb').read()\n"
       "  assert f['size'] == len(data) and f['sha256'] == hashlib.sha256(data).hexdigest(), f\n"
       "print(c['title'], len(files))\n"},
      out);
  EXPECT_EQ(0, catalogue.exitCode) << catalogue.err;
  const std::string titles = "Article 1... <&> äö|Article 2... <&> äö|Article 3... <&> äö";
  EXPECT_EQ("01/95 1995 7 " + titles + "\n02/95 1995 7 " + titles +
                "\nBagbiter: the magazine of the Jargon File, 1995 8\n",
            catalogue.out);

  // The sitemap names every page under the address, escaped for XML.
  const std::string sitemap = ReadFileBytes(out / "sitemap.xml");
  EXPECT_NE(std::string::npos, sitemap.find("<url><loc>https://example.org/mags&amp;more/QX0195/a01-p02.html</loc></url>"))
      << sitemap;
  EXPECT_NE(std::string::npos, sitemap.find("<loc>https://example.org/mags&amp;more/index.html</loc>"));
  EXPECT_EQ(std::string::npos, sitemap.find("search.html"));
  EXPECT_EQ(7u * 2 + 2 * 1 + 1, static_cast<size_t>(std::count(sitemap.begin(), sitemap.end(), '\n')) - 3) << sitemap;

  // SAUCE: the magazine's name cut to 35, author (in code page 437) and
  // group, the issue's date, the page in a comment.
  for (const auto& [file, date, comment] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"QX0195/a01-p02.bin", "19950314", "01/95 Article 1... <&> \x84\x94 2/2"},
           {"QX0295/end.ans", "19950101", "02/95 end page"}}) {
    const auto sauce = tools::ReadSauce(ReadFileBytes(out / file));
    ASSERT_TRUE(sauce.has_value()) << file;
    EXPECT_EQ("Bagbiter: the magazine of the Jargo", sauce->title);
    EXPECT_EQ("Ann \x8Emm\x84", sauce->author);
    EXPECT_EQ("Hackers", sauce->group);
    EXPECT_EQ(date, sauce->date) << file;
    EXPECT_EQ(std::vector<std::string>{comment}, sauce->comments) << file;
  }

  // Without --base-url there is no sitemap; a bad address is refused.
  const fs::path plain = work_.path() / "plain";
  ASSERT_EQ(0, Export(magazine_.path(), plain).exitCode);
  EXPECT_FALSE(fs::exists(plain / "sitemap.xml"));
  EXPECT_TRUE(fs::exists(plain / "SHA256SUMS"));
  for (const char* url : {"example.org", "ftp://example.org/", "https:///path", "https://example.org/a b",
                          "https://example.org/?q=1", "https://example.org/%zz", "https://example.org/<x>"}) {
    const auto refused = Export(magazine_.path(), work_.path() / "refused", {"--base-url", url});
    EXPECT_EQ(2, refused.exitCode) << url;
    EXPECT_NE(std::string::npos, refused.err.find("--base-url")) << refused.err;
    EXPECT_FALSE(fs::exists(work_.path() / "refused"));
  }
}

// An issue whose files are more than the reader unpacks from an archive: its
// original is published, its zip left out and named.
TEST_F(ExportTest, AZipLargerThanTheReaderUnpacksIsLeftOut) {
  const fs::path issue = magazine_.path() / "QX0295.003";
  fs::resize_file(issue, fs::file_size(issue) + 4000 * ((64 << 20) / 4000 + 1));
  const fs::path out = work_.path() / "site";
  const auto run = Export(magazine_.path(), out);
  EXPECT_EQ(1, run.exitCode);
  EXPECT_NE(std::string::npos, run.err.find("QX0295.003: ")) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("MiB the reader unpacks; the issue's zip is left out")) << run.err;
  EXPECT_EQ(fs::file_size(issue), fs::file_size(out / "QX0295" / "QX0295.003"));
  EXPECT_FALSE(fs::exists(out / "QX0295" / "QX0295.zip"));
  EXPECT_TRUE(fs::exists(out / "QX0195" / "QX0195.zip"));
  EXPECT_EQ(0, RunProcess({"/usr/bin/sha256sum", "--strict", "-c", "SHA256SUMS"}, out).exitCode);
  EXPECT_EQ(std::string::npos, ReadFileBytes(out / "SHA256SUMS").find("QX0295.zip"));
}
