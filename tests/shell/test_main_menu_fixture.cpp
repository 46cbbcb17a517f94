// SPDX-License-Identifier: MIT
#include "test_main_menu_fixture.h"

#include <png.h>

#include <fstream>
#include <stdexcept>

#include "content/article_viewer.h"
#include "content/headline_font.h"
#include "content/issue_file.h"
#include "display/drawing.h"
#include "display/text_graphics.h"
#include "input/mouse.h"
#include "formats/dmf_writer.h"
#include "formats/glyph_sheet.h"
#include "formats/issue_writer.h"
#include "formats/pcx_writer.h"
#include "formats/program_writer.h"
#include "music/music_playback.h"
#include "host/host.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/vga.h"
#include "setup/settings_record.h"
#include "shell/catalogue.h"
#include "shell/main_menu.h"
#include "shell/startup.h"

namespace reader_test {

namespace {

// The picture is square, 720 by 720: rows 0..479 are the main screen, and rows from 480 down hold
// the panel artwork, as Picture below lays them out.
constexpr int kPictureSize = 720;

// The main screen part is a fine pattern of every colour, so that a panel that
// restores the wrong bytes shows; the lower part (panel artwork) another one
// without colours 0, 1 and 15, which the panels' list entries use. The save
// areas are plain colour 15 as in the real picture.
std::vector<uint8_t> Picture() {
  std::vector<uint8_t> pixels(kPictureSize * kPictureSize);
  for (int y = 0; y < kPictureSize; ++y) {
    for (int x = 0; x < kPictureSize; ++x) {
      // Upper part example: at x 9, y 1 the colour is (3 + 5) % 16 = 8, so neighbouring pixels
      // differ every three columns.
      uint8_t c = static_cast<uint8_t>((x / 3 + y * 5) % 16);
      // 2 + n % 12 gives only colours 2..13, which keeps 0, 1 and 15 out of the artwork.
      if (y >= 480) c = static_cast<uint8_t>(2 + (x / 8 + y / 4) % 12);
      // This overrides the artwork pattern for x 464 and up, giving the save areas plain colour
      // 15.
      if (y >= 480 && x >= 464) c = 15;
      pixels[y * kPictureSize + x] = c;
    }
  }
  return pixels;
}

// Every glyph cell gets its own pattern of the two drawn values, in the cell's
// rows 2..15 as a real font's letters lie, clear of the list rows' edges.
std::string GlyphSheet() {
  return tools::MakeGlyphSheet([](uint16_t x, uint16_t y) -> uint8_t {
    // (y + 22) % 23 equals (y - 1) mod 23 for y of 1 and up, so cells are 23 rows tall and cell
    // row 0 falls on y 1, 24, 47 and so on; y 0 counts as row 22 and stays clear.
    const int cellRow = (y + 22) % 23;
    if (cellRow < 2 || cellRow > 15) return 0;
    if ((x * 7 + y * 3) % 5 == 0) return 15;
    if ((x + y * 2) % 7 == 0) return 7;
    return 0;
  });
}

std::string IssueBytes(int issueNumber, const IssuePlan& plan) {
  tools::IssueContent issue;
  // The title page is filled with the letter 'a' plus the issue number, and its text carries the
  // number, so each issue's title page differs.
  issue.titlePage = tools::FilledPage(static_cast<uint8_t>('a' + issueNumber), 0x1E);
  tools::PutPageText(issue.titlePage, 10, 5, "TITLE PAGE " + std::to_string(issueNumber), 0x4F);
  for (int a = 1; a <= plan.articles; ++a) {
    tools::IssueArticle article;
    article.title = ArticleTitle(issueNumber, a);
    for (int p = 1; p <= plan.pagesPerArticle; ++p) {
      // Each page is filled with its page digit, and its attribute comes from the article number
      // mod 8. For example, article 3 gets 0x37 and article 9 repeats article 1's 0x17; the
      // printed title and page number still set them apart.
      content::TextPage page = tools::FilledPage(static_cast<uint8_t>('0' + p), static_cast<uint8_t>(0x10 * (a % 8) + 7));
      tools::PutPageText(page, 2, 1, article.title + " PAGE " + std::to_string(p), 0x70);
      article.pages.push_back(page);
    }
    issue.articles.push_back(article);
  }
  issue.endPage = tools::FilledPage('E', 0x07);
  return tools::BuildIssueFile(issue);
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  // The file is opened in binary mode and truncated, so writing a magazine again over the same
  // folder replaces each file whole.
  std::ofstream(path, std::ios::binary) << bytes;
}

// The bounds are inclusive and the pixels are stored row by row, giving (x2 - x1 + 1) * (y2 - y1 +
// 1) of them. For example, ScreenPixels gives 720 * 480.
std::vector<uint8_t> Region(int x1, int y1, int x2, int y2) {
  std::vector<uint8_t> out;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) out.push_back(display::GetPixel(x, y));
  }
  return out;
}

// This is the inverse of Region, in the same row-by-row order, so a vector Region took from the
// same bounds fits exactly.
void PutRegion(int x1, int y1, int x2, int y2, const std::vector<uint8_t>& pixels) {
  size_t i = 0;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) display::PutPixel(x, y, pixels[i++]);
  }
}

}  // namespace

std::string ArticleTitle(int issue, int article) {
  return "ARTICLE " + std::to_string(issue) + "-" + std::to_string(article);
}

void WriteMagazine(const std::filesystem::path& dir, const MagazinePlan& plan) {
  WriteBytes(dir / "TORVEX.EXE",
             tools::BuildProgramFile(tools::EncodePcx(Picture(), kPictureSize, kPictureSize)));
  WriteBytes(dir / "TORVEX.002", GlyphSheet());
  // Issues are numbered from 1 by their place in the plan, so ArticleTitle(2, a) names the
  // articles of the plan's second issue.
  for (size_t i = 0; i < plan.issues.size(); ++i) {
    WriteBytes(dir / plan.issues[i].name, IssueBytes(static_cast<int>(i + 1), plan.issues[i]));
  }
  const std::string tune = tools::WriteDmf(tools::DemoTune());
  // Every music name gets the same demo tune.
  for (const std::string& name : plan.music) WriteBytes(dir / name, tune);
}

// Only the count and the first differing index are kept; the index is turned into a position by
// width. For example, with width 400 at (264, 253), index 805 reports (269, 255).
std::string Differences(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int width,
                        int x0, int y0) {
  if (got.size() != want.size()) return "sizes differ";
  size_t count = 0, first = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] == want[i]) continue;
    if (count++ == 0) first = i;
  }
  if (count == 0) return "";
  return std::to_string(count) + " pixels differ, first at (" + std::to_string(x0 + first % width) + ", " +
         std::to_string(y0 + first / width) + "): " + std::to_string(got[first]) + " instead of " +
         std::to_string(want[first]);
}

std::vector<uint8_t> ScreenPixels() { return Region(0, 0, 719, 479); }

// This assumes a 720-wide row-by-row vector such as ScreenPixels returns.
uint8_t PixelAt(const std::vector<uint8_t>& pixels, int x, int y) { return pixels[y * 720 + x]; }

std::vector<uint8_t> VisiblePlanes() {
  std::vector<uint8_t> out;
  for (const auto& plane : machine::Video().plane) {
    // The planes are appended one after another, each cut to its first 480 rows of
    // machine::kRowBytes bytes.
    out.insert(out.end(), plane.begin(), plane.begin() + 480 * machine::kRowBytes);
  }
  return out;
}

std::vector<uint8_t> SnapPixels(const std::filesystem::path& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, png.c_str())) throw std::runtime_error("cannot read " + png.string());
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // The PNG is decoded to plain RGB so that each pixel can be matched against the palette's
  // colours.
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    throw std::runtime_error("cannot decode " + png.string());
  }
  std::vector<uint8_t> out;
  // The i + 2 bound stops before an incomplete last triple.
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    // 255 marks a colour found in no palette entry; if two entries match, the later one wins.
    uint8_t index = 255;
    for (uint8_t c = 0; c < 16; ++c) {
      const machine::Rgb& p = machine::kPalette[c];
      if (p.r == rgb[i] && p.g == rgb[i + 1] && p.b == rgb[i + 2]) index = c;
    }
    out.push_back(index);
  }
  return out;
}

void ReaderTest::TearDown() {
  // Music is stopped before the host goes down, and the working-directory guard is released before
  // the temporary directory it points into.
  music::StopMusic();
  host::HostStop();
  host::ResetHost();
  cwd_.reset();
  dir_.reset();
}

void ReaderTest::MakeMagazine(const MagazinePlan& plan) {
  // Each call replaces the previous temporary magazine, which is why the looped tests call
  // TearDown between cases.
  dir_ = std::make_unique<testing_support::TempDir>();
  WriteMagazine(dir_->path(), plan);
  snaps_ = dir_->path() / "snaps";
  std::filesystem::create_directory(snaps_);
  cwd_ = std::make_unique<testing_support::ScopedCwd>(dir_->path());
}

void ReaderTest::StartReader(const std::string& script) {
  host::ResetHost();
  machine::ResetVga();
  machine::ResetKeyboard();
  machine::ResetMouseDriver();
  display::ResetDrawing();
  display::ResetTextGraphics();
  content::ResetHeadlineFont();
  content::ResetArticleIndex();
  content::ResetArticleViewer();
  input::ResetPointer();
  setup::ResetSettings();
  // The reset comes first, and the fixture's settings_ are then copied in, so a test can choose
  // the sound settings before starting.
  setup::Settings() = settings_;
  shell::ResetCatalogue();
  shell::ResetStartup();
  shell::ResetMainMenu();

  // dir_ is dereferenced here, so MakeMagazine must have run before StartReader.
  const std::filesystem::path scriptPath = dir_->path() / "script.txt";
  WriteBytes(scriptPath, script);
  host::HostOptions options;
  options.headless = true;
  options.scriptPath = scriptPath.string();
  options.snapDir = snaps_.string();
  std::string error;
  ASSERT_TRUE(host::HostStart(options, error)) << error;

  ASSERT_TRUE(shell::CheckFiles());
  shell::LocateProgramFile();
  display::SetGraphicsMode();
  content::LoadHeadlineFont("TORVEX.002");
  shell::ShowMainScreen(shell::CurrentIssueFile());
  input::MouseReset();
  input::SetPointerShape(input::DriverCursorShape);
  shell::SetPointerArea(1);
  music::StartMusic(shell::CurrentMusicFile());
}

std::vector<uint8_t> ReaderTest::ListBox() { return Region(264, 253, 663, 446); }

std::vector<uint8_t> ReaderTest::ExpectedListBox(int first, int markedRow) {
  // The live list box is saved first and put back at the end, so building the expectation leaves
  // no mark on the screen under test.
  const std::vector<uint8_t> saved = ListBox();
  display::FillBox(264, 253, 663, 446, 15);
  const content::ArticleIndex& index = content::CurrentArticleIndex();
  for (int row = 1; row <= 9; ++row) {
    const int article = first + row - 1;
    // Rows past the last article stay blank. For example, first 2 with 10 articles fills rows 1..9
    // with articles 2..10.
    if (article > index.articleCount) break;
    content::DrawHeadline(1, static_cast<uint16_t>(row), 4, 12, index.titles[article - 1], true);
  }
  display::MarkRow(2, static_cast<uint16_t>(markedRow));
  std::vector<uint8_t> expected = ListBox();
  PutRegion(264, 253, 663, 446, saved);
  return expected;
}

std::string ReaderTest::ListBoxDifferences(int first, int markedRow) {
  // 400 is the list box width, 663 - 264 + 1.
  return Differences(ListBox(), ExpectedListBox(first, markedRow), 400, 264, 253);
}

std::string ReaderTest::PageDifferences(const std::string& fileName, uint32_t offset) {
  // 640 is the page window width, 679 - 40 + 1.
  return Differences(PageWindow(), ExpectedPage(fileName, offset), 640, 40, 40);
}

std::vector<uint8_t> ReaderTest::PageWindow() { return Region(40, 40, 679, 239); }

std::vector<uint8_t> ReaderTest::ExpectedPage(const std::string& fileName, uint32_t offset) {
  const std::vector<uint8_t> saved = PageWindow();
  // The expectation is drawn by the reader's own page drawing, so this checks which page is shown
  // and how it was left, not the drawing code itself.
  content::ShowPage(fileName, offset);
  std::vector<uint8_t> expected = PageWindow();
  PutRegion(40, 40, 679, 239, saved);
  return expected;
}

uint32_t ReaderTest::PageOffset(int article, int page) {
  // The offset is the article's start offset plus whole pages before it. For example, article 3
  // page 2 is startOffsets[2] + kTextPageBytes.
  return static_cast<uint32_t>(content::CurrentArticleIndex().startOffsets[article - 1]) +
         content::kTextPageBytes * static_cast<uint32_t>(page - 1);
}

}  // namespace reader_test
