// SPDX-License-Identifier: MIT
// A long session of random use: the whole reader, headless in this process,
// over the demo magazine and over a magazine of 400 issues, driven by a
// seeded random script of keys, moves and clicks that opens every panel over
// and over and changes issues and music. After every panel the screen under
// it must have come back exactly, and the memory in use must stay level.
//
// The panels are watched by wrapping shell::OpenPanel and shell::ClosePanel
// at link time (see CMakeLists.txt), so the reader runs unchanged.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "content/article_viewer.h"
#include "content/headline_font.h"
#include "content/issue_file.h"
#include "display/drawing.h"
#include "display/text_graphics.h"
#include "input/mouse.h"
#include "commands.h"
#include "music/music_playback.h"
#include "host/host.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/vga.h"
#include "setup/settings_record.h"
#include "shell/catalogue.h"
#include "shell/issue_panel.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define TORVEX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TORVEX_ASAN 1
#endif
#endif
#ifdef TORVEX_ASAN
// The sanitizer runtime's count of the bytes its allocator has handed out.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes of the heap in use, as the allocator in force counts them.
size_t HeapInUse() {
#ifdef TORVEX_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// What the panel watch saw.
struct PanelWatch {
  std::vector<uint8_t> before;  // rows 0..479 of the four planes
  int pointerX = 0, pointerY = 0;
  int opened = 0, closed = 0;
  int mismatches = 0;
  std::string firstMismatch;
  std::vector<size_t> heap;  // in use after each close
  std::string issue, music;  // as a panel last found them
  int issueChanges = 0, musicChanges = 0;
};
PanelWatch watch;

std::vector<uint8_t> VisiblePlanes() {
  std::vector<uint8_t> out;
  for (const auto& plane : machine::Video().plane) {
    out.insert(out.end(), plane.begin(), plane.begin() + 480 * machine::kRowBytes);
  }
  return out;
}

// The pointer is drawn where it was before the panel and where closing puts
// it; the 8x8 boxes it covers at both places are left out of the comparison.
void MaskPointer(std::vector<uint8_t>& planes, int driverX, int driverY) {
  const int firstColumn = (driverX + input::kPointerXOffset) / 8;
  for (int y = driverY; y < std::min(driverY + 8, 480); ++y) {
    for (int column = firstColumn; column <= std::min(firstColumn + 1, static_cast<int>(machine::kRowBytes) - 1); ++column) {
      for (int p = 0; p < 4; ++p) planes[static_cast<size_t>(p * 480 + y) * machine::kRowBytes + column] = 0;
    }
  }
}

uint8_t Colour(const std::vector<uint8_t>& planes, int x, int y) {
  const size_t byte = static_cast<size_t>(y) * machine::kRowBytes + static_cast<size_t>(x / 8);
  const int bit = 7 - x % 8;
  uint8_t colour = 0;
  for (int p = 0; p < 4; ++p) colour |= ((planes[p * 480 * machine::kRowBytes + byte] >> bit) & 1) << p;
  return colour;
}

// "" when the screens match, else the first pixel that differs. The pointer
// leaves its colours (4 and 12) on pixels of colour 10 wherever it passes, as
// its erasing skips them; such pixels are not differences of the panel.
std::string Difference(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
  const size_t planeBytes = 480 * machine::kRowBytes;
  for (size_t i = 0; i < planeBytes; ++i) {
    bool same = true;
    for (int p = 0; p < 4; ++p) same = same && before[p * planeBytes + i] == after[p * planeBytes + i];
    if (same) continue;
    const int y = static_cast<int>(i / machine::kRowBytes), x0 = static_cast<int>(i % machine::kRowBytes) * 8;
    for (int x = x0; x < x0 + 8; ++x) {
      const uint8_t was = Colour(before, x, y), is = Colour(after, x, y);
      if (was == is || (was == 10 && (is == 4 || is == 12))) continue;
      return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(is) + ", was " +
             std::to_string(was);
    }
  }
  return "";
}

}  // namespace

extern "C" void __real__ZN5shell9OpenPanelERKNS_13PanelGeometryE(const shell::PanelGeometry& g);
extern "C" void __real__ZN5shell10ClosePanelERKNS_13PanelGeometryE(const shell::PanelGeometry& g);

extern "C" void __wrap__ZN5shell9OpenPanelERKNS_13PanelGeometryE(const shell::PanelGeometry& g) {
  ++watch.opened;
  if (watch.opened > 1) {
    watch.issueChanges += shell::CurrentIssueFile() != watch.issue;
    watch.musicChanges += shell::CurrentMusicFile() != watch.music;
  }
  watch.issue = shell::CurrentIssueFile();
  watch.music = shell::CurrentMusicFile();
  watch.before = VisiblePlanes();
  watch.pointerX = input::PointerX();
  watch.pointerY = input::PointerY();
  __real__ZN5shell9OpenPanelERKNS_13PanelGeometryE(g);
}

extern "C" void __wrap__ZN5shell10ClosePanelERKNS_13PanelGeometryE(const shell::PanelGeometry& g) {
  __real__ZN5shell10ClosePanelERKNS_13PanelGeometryE(g);
  ++watch.closed;
  std::vector<uint8_t> after = VisiblePlanes();
  for (std::vector<uint8_t>* planes : {&watch.before, &after}) {
    MaskPointer(*planes, watch.pointerX, watch.pointerY);
    MaskPointer(*planes, input::PointerX(), input::PointerY());
  }
  if (const std::string difference = Difference(watch.before, after); !difference.empty()) {
    if (watch.mismatches++ == 0) {
      watch.firstMismatch = "panel " + std::to_string(watch.closed) + " at byte column " +
                            std::to_string(g.screenColumn) + ": " + difference;
    }
  }
  watch.heap.push_back(HeapInUse());
}

namespace {

using testing_support::ScopedCwd;
using testing_support::TempDir;

// The random script. Events are chosen so that the script stays in step with
// the reader: on the main screen nothing leaves the main menu or opens a panel
// except the panel openers themselves, and inside a panel nothing closes it
// except its closer.
class SessionScript {
 public:
  explicit SessionScript(uint32_t seed) : random_(seed) {}

  // At least events script events (a click counts three).
  std::string Make(int events) {
    while (events_ < events) {
      MainScreen(Pick(1, 12));
      switch (Pick(0, 2)) {
        case 0: InfoPanel(); break;
        case 1: VolumePanel(); break;
        default: IssuePanel(); break;
      }
      ++panels_;
    }
    // The main menu ends at the first Esc; the others only matter if the
    // script fell out of step, when they still bring the session to its end.
    for (int i = 0; i < 4; ++i) Line("key Esc", 1);
    return text_.str();
  }
  int panels() const { return panels_; }
  int events() const { return events_; }

 private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int percent) { return Pick(1, 100) <= percent; }

  void Line(const std::string& line, int events) {
    text_ << line << '\n';
    events_ += events;
  }
  void Key(const std::string& name) { Line("key " + name, 1); }
  void Move(int x, int y) { Line("move " + std::to_string(x) + " " + std::to_string(y), 1); }
  void Click(int x, int y) { Line("click " + std::to_string(x) + " " + std::to_string(y), 3); }
  void Wait() { Line("wait " + std::to_string(Pick(1, 4)), 1); }

  // Keys that do nothing in any panel and nothing drastic on the main screen.
  void HarmlessKey() {
    static const char* const kKeys[] = {"a", "Z", "7", "Space", "Tab", "Backspace", "Home", "End",
                                        "Left", "Right", "Alt+Q", "Alt+X", "#", "?"};
    Key(kKeys[Pick(0, std::size(kKeys) - 1)]);
  }

  // A point of the rectangle x1..x2, y1..y2 away from the one at bx1..bx2, by1..by2.
  std::pair<int, int> PointAvoiding(int x1, int y1, int x2, int y2, int bx1, int by1, int bx2, int by2) {
    for (;;) {
      const int x = Pick(x1, x2), y = Pick(y1, y2);
      if (x < bx1 || x > bx2 || y < by1 || y > by2) return {x, y};
    }
  }

  // The button bar: paging, the cursor, showing articles; moves anywhere short
  // of the exit button, clicks on the buttons left of the panel openers.
  void MainScreen(int count) {
    static const char* const kKeys[] = {"Up", "Down", "Up", "Down", "PgUp", "PgDn", "PgDn", "Enter"};
    for (int i = 0; i < count; ++i) {
      switch (Pick(0, 5)) {
        case 0: case 1: Key(kKeys[Pick(0, std::size(kKeys) - 1)]); break;
        case 2: HarmlessKey(); break;
        case 3: Move(Pick(370, 637), Pick(448, 479)); break;
        case 4: Click(Pick(370, 530), Pick(448, 479)); break;
        default: Wait(); break;
      }
    }
  }

  // Opens a panel by its key or its button on the bar.
  void Open(const char* key, int buttonX) {
    if (Chance(50)) {
      Key(key);
    } else {
      Click(buttonX, 464);
    }
  }

  void InfoPanel() {
    Open("Alt+C", 620);
    for (int i = Pick(0, 6); i > 0; --i) {
      if (Chance(50)) {
        HarmlessKey();
      } else {
        const auto [x, y] = PointAvoiding(280, 182, 455, 309, 400, 192, 449, 217);
        Chance(50) ? Move(x, y) : Click(x, y);
      }
    }
    switch (Pick(0, 2)) {
      case 0: Key("Esc"); break;
      case 1: Key("Enter"); break;
      default: Click(424, 204); break;
    }
  }

  void VolumePanel() {
    Open("Alt+V", 588);
    for (int i = Pick(0, 8); i > 0; --i) {
      switch (Pick(0, 3)) {
        case 0: Key(Chance(50) ? "Up" : "Down"); break;
        case 1: Click(Chance(50) ? 344 : 370, 256); break;
        case 2: HarmlessKey(); break;
        default: {
          const auto [x, y] = PointAvoiding(320, 190, 391, 283, 333, 215, 382, 240);
          Move(x, y);
          break;
        }
      }
    }
    switch (Pick(0, 2)) {
      case 0: Key("Esc"); break;
      case 1: Key("Enter"); break;
      default: Click(357, 227); break;
    }
  }

  void IssuePanel() {
    Open("Alt+N", 548);
    static const char* const kMoves[] = {"Up", "Down", "PgUp", "PgDn", "PgDn", "Down"};
    static const int kButtons[][2] = {{437, 234}, {463, 234}, {437, 285}, {463, 285}};
    // Now and then down to the end of both lists of a big magazine.
    if (Chance(2)) {
      for (const char* key : {"Down", "PgDn"}) {
        for (int i = Pick(200, 420); i > 0; --i) Key(key);
      }
    }
    for (int i = Pick(0, 10); i > 0; --i) {
      switch (Pick(0, 4)) {
        case 0: case 1: Key(kMoves[Pick(0, std::size(kMoves) - 1)]); break;
        case 2: {
          const auto& b = kButtons[Pick(0, 3)];
          Click(b[0], b[1]);
          break;
        }
        case 3: HarmlessKey(); break;
        default: {
          const auto [x, y] = PointAvoiding(240, 162, 487, 374, 426, 304, 475, 360);
          Move(x, y);
          break;
        }
      }
    }
    switch (Pick(0, 3)) {
      case 0: Key("Esc"); break;
      case 1: Key("Enter"); break;
      case 2: Click(450, 316); break;
      default: Click(450, 347); break;
    }
  }

  std::mt19937 random_;
  std::ostringstream text_;
  int events_ = 0;
  int panels_ = 0;
};

std::string ToolRun(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  return tools::RunTool(args, out, err) == 0 ? "" : err.str();
}

// The demo magazine, made by the authoring tools from demo/ as the build does,
// with a Sound Blaster 16 at 22 kHz so that the music is rendered as it plays.
void MakeDemoMagazine(const std::filesystem::path& dir) {
  const std::string mag = dir.string() + "/";
  const std::filesystem::path demo = std::filesystem::path(TORVEX_SOURCE_DIR) / "demo";
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
  ASSERT_EQ(ToolRun({"font", font, mag + "TORVEX.002"}), "");
  ASSERT_EQ(ToolRun({"picture", "--demo", mag + "picture.pcx"}), "");
  ASSERT_EQ(ToolRun({"program", "--picture", mag + "picture.pcx", "--settings",
                     "device=5,port=2,irq=3,dma=2,rate=22,volume=200", mag + "TORVEX.EXE"}),
            "");
  std::filesystem::remove(mag + "picture.pcx");
  for (const std::string issue : {"QX0126", "QX0226"}) {
    ASSERT_EQ(ToolRun({"issue", (demo / issue).string(), mag + issue + ".003"}), "");
    ASSERT_EQ(ToolRun({"module", (demo / issue / "music.txt").string(), mag + issue + ".002"}), "");
  }
}

// The demo magazine's issues and music, each under 200 names: 400 issues
// QX0180..QX2099 that alternate between the two, and as much music.
void MakeBigMagazine(const std::filesystem::path& dir) {
  MakeDemoMagazine(dir);
  if (::testing::Test::HasFatalFailure()) return;
  for (int i = 0; i < 400; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "QX%02d%02d", 1 + i % 20, 80 + i / 20);
    const std::string source = i % 2 == 0 ? "QX0126" : "QX0226";
    for (const char* ext : {".003", ".002"}) {
      if (std::string(name) == source) continue;
      std::filesystem::create_hard_link(dir / (source + ext), dir / (std::string(name) + ext));
    }
  }
  for (const char* old : {"QX0126.003", "QX0126.002", "QX0226.003", "QX0226.002"}) std::filesystem::remove(dir / old);
}

struct SoakCase {
  const char* name;
  void (*make)(const std::filesystem::path&);
  uint32_t seed;
  int events;
};

void PrintTo(const SoakCase& c, std::ostream* os) { *os << c.name; }

class SoakTest : public ::testing::TestWithParam<SoakCase> {};

// The reader brought up as start-up does, in the magazine as current directory.
void StartReader(const std::filesystem::path& script) {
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
  shell::ResetCatalogue();
  shell::ResetStartup();
  shell::ResetMainMenu();
  host::HostOptions options;
  options.headless = true;
  options.scriptPath = script.string();
  std::string error;
  ASSERT_TRUE(host::HostStart(options, error)) << error;
  ASSERT_TRUE(shell::CheckFiles());
  shell::LocateProgramFile();
  setup::ReadSetupRecord(shell::ProgramPath());
  display::SetGraphicsMode();
  ASSERT_TRUE(content::LoadHeadlineFont("TORVEX.002"));
  shell::ShowMainScreen(shell::CurrentIssueFile());
  input::MouseReset();
  input::SetPointerShape(input::DriverCursorShape);
  shell::SetPointerArea(1);
  music::StartMusic(shell::CurrentMusicFile());
}

TEST_P(SoakTest, EveryPanelGivesBackTheScreenUnderItAndMemoryStaysLevel) {
  const SoakCase& c = GetParam();
  if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf")) {
    GTEST_SKIP() << "the demo magazine's headline font is not installed";
  }
  TempDir dir;
  c.make(dir.path());
  ASSERT_FALSE(HasFatalFailure());
  SessionScript session(c.seed);
  const std::filesystem::path script = dir.path() / "soak.script";
  std::ofstream(script) << session.Make(c.events);
  ASSERT_GE(session.events(), c.events);

  ScopedCwd cwd(dir.path());
  watch = PanelWatch{};
  // Taken now, so that the watch's own record does not count as growth.
  watch.heap.reserve(static_cast<size_t>(session.panels()) + 16);
  StartReader(script);
  ASSERT_FALSE(HasFatalFailure());
  shell::RunMainMenu();
  music::StopMusic();
  host::ResetHost();

  EXPECT_EQ(watch.opened, session.panels());
  EXPECT_EQ(watch.closed, session.panels());
  EXPECT_EQ(watch.mismatches, 0) << watch.firstMismatch;
  // The session went through other issues and other music many times.
  EXPECT_GT(watch.issueChanges, 100);
  EXPECT_GT(watch.musicChanges, 100);
  // Level: after the first tenth of the session (the catalogue read, every
  // kind of panel and module seen) the heap may still reach a new high a few
  // times, as buffers meet a larger case, but not keep climbing as a leak does.
  ASSERT_GT(watch.heap.size(), 10u);
  const size_t settled = watch.heap.size() / 10;
  const size_t early = *std::max_element(watch.heap.begin(), watch.heap.begin() + settled);
  size_t late = early;
  int newHighs = 0;
  for (size_t i = settled; i < watch.heap.size(); ++i) {
    if (watch.heap[i] > late) {
      late = watch.heap[i];
      ++newHighs;
    }
  }
  EXPECT_LE(newHighs, 4) << "heap in use climbed " << newHighs << " times, from " << early << " to " << late;
  EXPECT_LE(late, early + 64 * 1024) << "heap in use grew from " << early << " to " << late << " bytes";
  std::printf("%s: %d events, %d panels, %d issue and %d music changes, heap %zu -> %zu bytes in %d steps\n",
              c.name, session.events(), session.panels(), watch.issueChanges, watch.musicChanges, early, late,
              newHighs);
}

INSTANTIATE_TEST_SUITE_P(Magazines, SoakTest,
                         ::testing::Values(SoakCase{"demo", MakeDemoMagazine, 1126, 100000},
                                           SoakCase{"issues400", MakeBigMagazine, 400, 100000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
