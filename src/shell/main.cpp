// SPDX-License-Identifier: MIT
// torvex [OPTIONS] [MAGAZINE]: reads the magazine in MAGAZINE (a folder, its
// TORVEX.EXE, or an archive), or in the current directory.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/demo_magazine.h"
#include "machine/dos_file.h"
#include "host/host.h"
#include "library/magazine_archive.h"
#include "host/screenshot.h"
#include "machine/sound_system.h"
#include "shell/place.h"
#include "shell/startup.h"

namespace {

constexpr const char* kVersion = TORVEX_VERSION;
constexpr const char* kLicence =
    "Licensed under the MIT licence; the character sets are under CC BY-SA 4.0\n"
    "(the details are in the file copyright of the package's documentation).\n";
constexpr int kUsageError = 2;
constexpr int kFailure = 1;

constexpr const char* kUsage =
    "Usage: torvex [OPTIONS] [MAGAZINE]\n"
    "Reads the disk magazine in MAGAZINE (default: the current directory):\n"
    "a folder, the TORVEX.EXE in it, or an archive (zip, 7z, rar, lha, tar),\n"
    "which is unpacked into a folder of the user's cache.\n"
    "\n"
    "Options:\n"
    "  --demo              open the demo magazine installed with the program (a copy\n"
    "                      in the user's data folder keeps its settings)\n"
    "  --headless          no window and no sound device; time runs virtually\n"
    "  --script FILE       input events, one a line (key, move, down, up, click,\n"
    "                      wait, snap)\n"
    "  --snap-dir DIR      where the script's snap NAME writes NAME.png\n"
    "  --record FILE.wav   write the music to a WAV file (headless)\n"
    "  --square-pixels     show pixels 1:1 instead of stretched to 4:3\n"
    "  --fullscreen        start in full screen (F11 or Alt+Enter toggles it)\n"
    "  --scale N           a window N times the screen's size (N from 1 to 8)\n"
    "  --filter F          how the picture is brought to the window's size: sharp\n"
    "                      (default: crisp, edges soften by at most one pixel),\n"
    "                      nearest (blocky, uneven pixels) or linear (soft)\n"
    "  --open PLACE        after the setup screen, open an issue, an article and a\n"
    "                      page of it, e.g. QX0226/3/2\n"
    "  --watch             open the magazine again, at the page shown, whenever\n"
    "                      torvex-tool build has written it anew\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Keys: Up and Down choose an article, Enter shows it, PgDn and PgUp turn its\n"
    "pages; Alt+N the issue panel, Alt+V the volume, Alt+C the information\n"
    "panel; Esc leaves (the end page stays until a key or a click). Alt+Enter or\n"
    "F11 toggles full screen, F12 or Ctrl+F5 saves a screenshot. The mouse works\n"
    "the buttons with its left button.\n"
    "\n"
    "torvex --demo opens the demo magazine; its sources are in\n"
    "/usr/share/doc/torvex/examples. torvex-tool builds a magazine's files from\n"
    "such sources and exports magazines (see torvex-tool(1)).\n";

struct CommandLine {
  host::HostOptions host;
  std::string magazine;
  bool demo = false;
};

// A magazine that cannot be opened: on standard error and, for a user who
// started the reader from the desktop, in a message box.
int OpenError(const CommandLine& line, const std::string& message) {
  std::fprintf(stderr, "torvex: %s\n", message.c_str());
  if (!line.host.headless) host::ShowErrorBox(message);
  return kUsageError;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "torvex: %s\nTry 'torvex --help' for more information.\n", message.c_str());
  return kUsageError;
}

// Paths given on the command line are taken from where the program was
// started, before it changes into the magazine directory; where that is
// deeper than the system's path limit, they stay as given.
std::string Absolute(const std::string& path) {
  if (machine::CurrentDirectoryPath(path.size()) == "./") return path;
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.string();
}

// Parses argv into line; returns -1 to go on, or the exit code to end with.
int ParseCommandLine(int argc, char** argv, CommandLine& line) {
  struct ValueOption {
    std::string_view name;
    std::string host::HostOptions::*field;
  };
  static const ValueOption kValueOptions[] = {
      {"--script", &host::HostOptions::scriptPath},
      {"--snap-dir", &host::HostOptions::snapDir},
      {"--record", &host::HostOptions::recordPath},
  };
  bool optionsEnded = false;
  std::optional<std::string> dir;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      if (dir) return UsageError("more than one magazine given");
      dir = std::string(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("torvex %s\n%s", kVersion, kLicence);
      return 0;
    } else if (arg == "--demo") {
      line.demo = true;
    } else if (arg == "--headless") {
      line.host.headless = true;
    } else if (arg == "--watch") {
      line.host.watch = true;
    } else if (arg == "--square-pixels") {
      line.host.squarePixels = true;
    } else if (arg == "--fullscreen") {
      line.host.fullscreen = true;
    } else if (arg == "--filter" || arg.starts_with("--filter=")) {
      static const std::pair<std::string_view, host::ScaleFilter> kFilters[] = {
          {"sharp", host::ScaleFilter::Sharp},
          {"nearest", host::ScaleFilter::Nearest},
          {"linear", host::ScaleFilter::Linear},
      };
      const std::string value = arg == "--filter" ? (i + 1 < argc ? argv[++i] : "") : std::string(arg.substr(9));
      const auto* found = std::find_if(std::begin(kFilters), std::end(kFilters),
                                       [&](const auto& filter) { return filter.first == value; });
      if (found == std::end(kFilters)) return UsageError("option '--filter' needs sharp, nearest or linear");
      line.host.filter = found->second;
    } else if (arg == "--open" || arg.starts_with("--open=")) {
      const std::string value = arg == "--open" ? (i + 1 < argc ? argv[++i] : "") : std::string(arg.substr(7));
      shell::Place place;
      if (!shell::ParsePlace(value, place)) {
        return UsageError("option '--open' needs a place such as QX0226, QX0226/3 or QX0226/3/2");
      }
      shell::SetStartPlace(place);
    } else if (arg == "--scale" || arg.starts_with("--scale=")) {
      const std::string value = arg == "--scale" ? (i + 1 < argc ? argv[++i] : "") : std::string(arg.substr(8));
      char* end = nullptr;
      const long scale = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || scale < 1 || scale > host::kMaxWindowScale) {
        return UsageError("option '--scale' needs a whole number from 1 to 8");
      }
      line.host.scale = static_cast<int>(scale);
    } else {
      const size_t equals = arg.find('=');
      const std::string_view name = arg.substr(0, equals);
      const ValueOption* option = nullptr;
      for (const auto& candidate : kValueOptions) {
        if (candidate.name == name) option = &candidate;
      }
      if (option == nullptr) return UsageError("unknown option '" + std::string(arg) + "'");
      std::string value;
      if (equals != std::string_view::npos) {
        value = std::string(arg.substr(equals + 1));
      } else if (i + 1 < argc) {
        value = argv[++i];
      }
      if (value.empty()) return UsageError("option '" + std::string(name) + "' needs a value");
      line.host.*(option->field) = Absolute(value);
    }
  }
  if (line.demo && dir) return UsageError("--demo opens the demo magazine; give no magazine with it");
  line.magazine = dir.value_or("");
  // Snapshots land where the program was started unless told otherwise.
  if (line.host.snapDir.empty()) line.host.snapDir = Absolute(".");
  // Screenshots go to the user's pictures folder, else where the program was started.
  line.host.screenshotDir = host::PicturesDir();
  if (line.host.screenshotDir.empty()) line.host.screenshotDir = Absolute(".");
  return -1;
}

// Changes into dir; a path longer than the system takes at once is walked
// a directory at a time.
void ChangeDirectory(const std::string& dir, std::error_code& ec) {
  std::filesystem::current_path(dir, ec);
  if (ec != std::errc::filename_too_long) return;
  const std::filesystem::path path(dir);
  for (const auto& part : path) {
    if (part.empty()) continue;  // after a trailing '/'
    std::filesystem::current_path(part, ec);
    if (ec) return;
  }
}

// --demo: the user's copy of the installed demo becomes the magazine; returns
// -1 to go on, or the exit code to end with.
int ChooseDemo(CommandLine& line) {
  std::string note, error;
  const std::filesystem::path dir = library::PrepareDemo(note, error);
  if (!note.empty()) std::fprintf(stderr, "torvex: %s\n", note.c_str());
  // The installed demo itself is opened: it is only ever read.
  if (!note.empty() && !dir.empty()) machine::OpenFilesForReadingOnly();
  if (dir.empty()) return OpenError(line, error);
  line.magazine = dir.string();
  return -1;
}

// Changes into the folder the magazine is read from (unpacking an archive
// first); returns -1 to go on, or the exit code to end with.
int EnterMagazine(CommandLine& line) {
  line.host.title = library::MagazineName(line.magazine);
  if (line.magazine.empty()) return -1;
  // A folder whose path is longer than the system takes at once can only be
  // entered a directory at a time; it is never an archive.
  std::error_code ec;
  ChangeDirectory(line.magazine, ec);
  if (!ec) return -1;
  std::string error;
  std::vector<std::string> notes;
  const std::filesystem::path dir = library::OpenMagazine(line.magazine, error, notes);
  // A refused archive gets its one message; what was left out matters only when it opens.
  if (dir.empty()) return OpenError(line, error);
  for (const auto& note : notes) std::fprintf(stderr, "torvex: %s\n", note.c_str());
  std::filesystem::current_path(dir, ec);
  if (ec) return OpenError(line, "cannot open magazine directory '" + line.magazine + "': " + ec.message());
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  if (const int code = ParseCommandLine(argc, argv, line); code >= 0) return code;
  if (line.demo) {
    if (const int code = ChooseDemo(line); code >= 0) return code;
  }
  if (const int code = EnterMagazine(line); code >= 0) return code;
  int code = 0;
  try {
    code = shell::RunProgram(line.host, line.magazine);
  } catch (const std::bad_alloc&) {
    std::fputs("torvex: out of memory\n", stderr);
    machine::RunError(machine::kErrHeapExhausted, "RunProgram");
  }
  // A recording that could not be written has been reported; the run failed
  // unless it already ends with a code of its own.
  if (code == 0 && machine::AudioRecordingFailed()) code = kFailure;
  return code;
}
