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
    for (int x = 0; x < width; ++x) to[x] = index[LevelKey(from[x])];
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

// Draws with the machine held and copies rows first..last of the video
// memory; renders that copy once the machine is free for the next drawing.
template <typename Draw>
const uint32_t* DrawAndRender(const std::filesystem::path& folder, int first, int last, Draw draw) {
  Screens& screens = ThreadScreens();
  {
    InFolder in(folder);
    draw();
    for (int p = 0; p < 4; ++p) {
      const auto& plane = machine::Video().plane[p];
      std::copy(plane.begin() + first * machine::kRowBytes, plane.begin() + (last + 1) * machine::kRowBytes,
                screens.video.plane[p].begin() + first * machine::kRowBytes);
    }
  }
  host::RenderGraphics(screens.video, screens.words.data());
  return screens.words.data();
}

}  // namespace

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
  const uint32_t* screen =
      DrawAndRender({}, 40, 40 + kWindowHeight - 1, [&] { content::ShowPage(path, offset); });
  return Crop(screen, machine::kScreenWidth, 40, 40, kWindowWidth, kWindowHeight);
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
  const uint32_t* screen = DrawAndRender({}, 253, 253 + kTitleHeight - 1, [&] {
    display::FillBox(264, 253, 663, 274, 15);
    content::DrawHeadline(1, 1, 4, 12, title, true);
  });
  return Crop(screen, machine::kScreenWidth, 264, 253, kTitleWidth, kTitleHeight);
}

IndexedImage PictureImage(const std::filesystem::path& folder, const std::string& programFile) {
  // The monitor shows rows 0..479; the rows below are rendered from a copy
  // moved up by 240 rows.
  constexpr int kPictureSize = 720, kShift = 240;
  const uint32_t* top = DrawAndRender(folder, 0, machine::kPlaneBytes / machine::kRowBytes - 1, [&] {
    display::ResetPicture();
    display::DecodePicture(programFile, display::PictureOffset);
  });
  IndexedImage out = Crop(top, machine::kScreenWidth, 0, 0, kPictureSize, machine::kScreenHeight);
  Screens& screens = ThreadScreens();
  for (auto& plane : screens.video.plane) std::copy(plane.begin() + kShift * machine::kRowBytes, plane.end(), plane.begin());
  host::RenderGraphics(screens.video, screens.words.data());
  const IndexedImage rest = Crop(screens.words.data(), machine::kScreenWidth, 0, machine::kScreenHeight - kShift,
                                 kPictureSize, kPictureSize - machine::kScreenHeight);
  out.height = kPictureSize;
  out.pixels.insert(out.pixels.end(), rest.pixels.begin(), rest.pixels.end());
  return out;
}

IndexedImage SheetImage(std::string_view sheet) {
  IndexedImage out{content::kSheetWidth, content::kSheetHeight, {}};
  out.pixels.reserve(sheet.size());
  for (const char c : sheet) out.pixels.push_back(static_cast<uint8_t>(c) < 16 ? static_cast<uint8_t>(c) : 0);
  return out;
}

}  // namespace tools
