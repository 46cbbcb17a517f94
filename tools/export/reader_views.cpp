// SPDX-License-Identifier: MIT
#include "export/reader_views.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "content/article_viewer.h"
#include "content/headline_font.h"
#include "content/issue_file.h"
#include "display/drawing.h"
#include "display/picture.h"
#include "host/screen_render.h"
#include "machine/vga.h"

namespace tools {

namespace {

// The reader has one index, one font and one video memory; one user at a time.
std::mutex machine;

// Holds the machine and works in folder (unless it is empty) until it goes
// out of scope.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder) : hold_(machine) {
    if (folder.empty()) return;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(folder);
  }
  ~InFolder() {
    std::error_code ec;
    if (!old_.empty()) std::filesystem::current_path(old_, ec);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::lock_guard<std::mutex> hold_;
  std::filesystem::path old_;
};

// Palette index of a rendered pixel: each colour of the standard palette has
// its own levels of red, green and blue, and the levels 0, 85, 170 and 255
// differ in their top two bits.
int LevelKey(uint32_t word) { return (word >> 18 & 0x30) | (word >> 12 & 0x0C) | (word >> 6 & 0x03); }
std::array<uint8_t, 64> IndexTable() {
  std::array<uint8_t, 64> table{};
  for (uint8_t i = 0; i < 16; ++i) table[LevelKey(host::PaletteWord(machine::kPalette[i]))] = i;
  return table;
}

IndexedImage Crop(const uint32_t* words, int stride, int x0, int y0, int width, int height) {
  static const std::array<uint8_t, 64> index = IndexTable();
  IndexedImage out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    const uint32_t* from = words + static_cast<size_t>(y0 + y) * stride + x0;
    uint8_t* to = &out.pixels[static_cast<size_t>(y) * width];
    // Runs of one colour are the rule: each run is looked up once.
    uint32_t word = from[0];
    uint8_t colour = index[LevelKey(word)];
    for (int x = 0; x < width; ++x) {
      if (from[x] != word) {
        word = from[x];
        colour = index[LevelKey(word)];
      }
      to[x] = colour;
    }
  }
  return out;
}

// Each thread renders into screens of its own, kept from one picture to the next.
struct Screens {
  machine::VideoMemory video;
  machine::TextScreen text;
  std::array<uint32_t, machine::kScreenWidth * machine::kScreenHeight> words;
};
Screens& ThreadScreens() {
  thread_local const std::unique_ptr<Screens> screens(new Screens());
  return *screens;
}

// Eight pixels' bits of one plane byte spread over eight bytes, the leftmost
// pixel (the byte's top bit) first in memory.
constexpr std::array<uint64_t, 256> kSpreadBits = [] {
  std::array<uint64_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    for (int i = 0; i < 8; ++i) table[b] |= static_cast<uint64_t>(b >> (7 - i) & 1) << (8 * i);
  }
  return table;
}();

// The colour index of each pixel of a region: its bits in the four planes,
// which the graphics screen shows in the standard palette. Read from the
// planes, not from a rendering in RGB, so that only the region costs time;
// regions on byte boundaries are read eight pixels at a time.
IndexedImage PlaneIndices(const machine::VideoMemory& video, int x0, int y0, int width, int height) {
  IndexedImage out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  const bool aligned = x0 % 8 == 0 && width % 8 == 0;
  for (int y = 0; y < height; ++y) {
    const uint32_t row = static_cast<uint32_t>(y0 + y) * machine::kRowBytes;
    uint8_t* to = &out.pixels[static_cast<size_t>(y) * width];
    if (aligned) {
      for (int x = 0; x < width; x += 8) {
        const uint32_t offset = row + static_cast<uint32_t>((x0 + x) / 8);
        const uint64_t eight = kSpreadBits[video.plane[0][offset]] | kSpreadBits[video.plane[1][offset]] << 1 |
                               kSpreadBits[video.plane[2][offset]] << 2 | kSpreadBits[video.plane[3][offset]] << 3;
        for (int i = 0; i < 8; ++i) to[x + i] = static_cast<uint8_t>(eight >> (8 * i));
      }
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const uint32_t offset = row + static_cast<uint32_t>((x0 + x) / 8);
      const int bit = 7 - (x0 + x) % 8;
      to[x] = static_cast<uint8_t>((video.plane[0][offset] >> bit & 1) | (video.plane[1][offset] >> bit & 1) << 1 |
                                   (video.plane[2][offset] >> bit & 1) << 2 | (video.plane[3][offset] >> bit & 1) << 3);
    }
  }
  return out;
}

// Draws with the machine held and copies the rows of the region from the
// video memory; reads the region's colours from that copy once the machine
// is free for the next drawing.
template <typename Draw>
IndexedImage DrawAndRead(const std::filesystem::path& folder, int x0, int y0, int width, int height, Draw draw) {
  Screens& screens = ThreadScreens();
  {
    InFolder in(folder);
    draw();
    for (int p = 0; p < 4; ++p) {
      const auto& plane = machine::Video().plane[p];
      std::copy(plane.begin() + y0 * machine::kRowBytes, plane.begin() + (y0 + height) * machine::kRowBytes,
                screens.video.plane[p].begin() + y0 * machine::kRowBytes);
    }
  }
  return PlaneIndices(screens.video, x0, y0, width, height);
}

}  // namespace

content::ArticleIndex ReadIndex(const std::filesystem::path& folder, const std::string& issueFile) {
  InFolder in({});
  content::ReadArticleIndex((folder / issueFile).string());
  return content::CurrentArticleIndex();
}

bool LoadFont(const std::filesystem::path& folder, const std::string& sheetFile) {
  InFolder in(folder);
  return content::LoadHeadlineFont(sheetFile);
}

void FreeFont() {
  std::lock_guard<std::mutex> hold(machine);
  content::FreeHeadlineFont();
}

IndexedImage WindowImage(const std::filesystem::path& folder, const std::string& issueFile, uint32_t offset) {
  // A name with a folder in it is opened as it is, without a change of directory.
  const std::string path = (folder / issueFile).string();
  return DrawAndRead({}, 40, 40, kWindowWidth, kWindowHeight, [&] { content::ShowPage(path, offset); });
}

IndexedImage TextModeImage(const content::TextPage& page) {
  Screens& screens = ThreadScreens();
  machine::TextScreen& text = screens.text;
  std::copy(page.begin(), page.end(), text.mem.begin());
  text.maxScanLine = host::kTextGlyphHeight - 1;
  text.cursorColumn = 1;
  text.cursorRow = 1;
  host::RenderText(text, machine::Font8x16(), {true, false}, screens.words.data());
  return Crop(screens.words.data(), host::kTextScreenWidth, 0, 0, host::kTextScreenWidth,
              host::kTextScreenHeight);
}

IndexedImage TitleImage(const std::string& title) {
  // The list box's first row: cleared as the article list clears its box,
  // then the title centred in it as the list places titles.
  return DrawAndRead({}, 264, 253, kTitleWidth, kTitleHeight, [&] {
    display::FillBox(264, 253, 663, 274, 15);
    content::DrawHeadline(1, 1, 4, 12, title, true);
  });
}

IndexedImage PictureImage(const std::filesystem::path& folder, const std::string& programFile) {
  // All 720 rows, also those below the 480 the monitor shows: the video
  // memory holds them.
  constexpr int kPictureSize = 720;
  return DrawAndRead(folder, 0, 0, kPictureSize, kPictureSize, [&] {
    display::ResetPicture();
    display::DecodePicture(programFile, display::PictureOffset);
  });
}

IndexedImage SheetImage(std::string_view sheet) {
  IndexedImage out{content::kSheetWidth, content::kSheetHeight, {}};
  out.pixels.reserve(sheet.size());
  for (const char c : sheet) out.pixels.push_back(static_cast<uint8_t>(c) < 16 ? static_cast<uint8_t>(c) : 0);
  return out;
}

}  // namespace tools
