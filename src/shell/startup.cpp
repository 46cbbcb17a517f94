// SPDX-License-Identifier: MIT
#include "shell/startup.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/article_viewer.h"
#include "content/headline_font.h"
#include "display/drawing.h"
#include "input/mouse.h"
#include "music/music_playback.h"
#include "machine/dos_file.h"
#include "machine/keyboard.h"
#include "host/host.h"
#include "machine/vga.h"
#include "setup/settings_record.h"
#include "setup/setup_screen.h"
#include "shell/catalogue.h"
#include "shell/exit_screen.h"
#include "shell/main_menu.h"
#include "shell/page_files.h"
#include "shell/place.h"

namespace shell {

namespace {

std::string programPath;
std::string programDir;
std::string currentMusicFile;
std::string currentIssueFile;

constexpr std::string_view kFontFile = "TORVEX.002";
constexpr std::string_view kMusicPattern = "QX????.002";
constexpr std::string_view kIssuePattern = "QX????.003";
constexpr std::string_view kProgramFile = "TORVEX.EXE";

constexpr std::string_view kMissingFilesMessage[] = {
    "",
    "FILE NOT FOUND ERROR!",
    "",
    "Be Sure that you have the following files installed:",
    "",
    "  TORVEX.EXE       -> Main Program",
    "  TORVEX.002       -> Torvex-Datafile 1",
    "  QXxxxx.002       -> Torvex-Datafile 2",
    "  QXxxxx.003       -> Torvex-Datafile 3",
    "",
    "The xxxx in TORVEX.002 and TORVEX.003 specify the number of",
    "the issue. E.G. QX0195.002 and QX0195.003 for the first issue",
    "of 1995",
    "",
};

bool IsBlank(char c) { return c == ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The first entry matching pattern whose characters 3 to 6 are a number.
bool FindNumberedFile(std::string_view pattern, std::string& found) {
  for (const auto& name : machine::FindFiles("", pattern)) {
    if (IsIssueNumber(std::string_view(name).substr(2, 4))) {
      found = name;
      return true;
    }
  }
  return false;
}

// The files CheckFiles looks for that are not in the current directory.
std::vector<std::string> MissingFiles() {
  std::vector<std::string> missing;
  std::string found;
  if (machine::FindFiles("", kFontFile).empty()) missing.emplace_back(kFontFile);
  if (!FindNumberedFile(kMusicPattern, found)) missing.emplace_back("an issue's music QXnnyy.002");
  if (!FindNumberedFile(kIssuePattern, found)) missing.emplace_back("an issue's pages QXnnyy.003");
  return missing;
}

// A run-time error while the window is open: the report stays on the
// window's text screen, as on DOS, until a key, a click or closing; the
// stop then prints it on standard output and ends the program.
void ShowRunErrorInWindow(int code, std::string_view place) {
  machine::SetRunErrorHandler(nullptr);
  machine::SetVideoMode(machine::kTextMode);
  machine::TextWrite("Runtime error " + std::to_string(code) + " at " + std::string(place));
  host::WaitForDismiss();
  host::HostStop();
}

// The glyph sheet, the current issue's main screen, the pointer and the
// music; then the keys that lead to the place asked for, if any.
void StartMainScreen() {
  content::LoadHeadlineFont(std::string(kFontFile));
  ShowMainScreen(currentIssueFile);
  input::MouseReset();
  input::SetPointerShape(input::DriverCursorShape);
  SetPointerArea(1);
  music::StartMusic(currentMusicFile);
  QueueStartKeys();
}

}  // namespace

void ReopenAfterBuild() {
  const Place place = CurrentPlace();
  input::HidePointer();
  music::StopMusic();
  content::FreeHeadlineFont();
  machine::FlushKeys();
  ResetCatalogue();
  ResetMainMenu();
  content::ResetArticleViewer();
  // An issue or a tune the build took away gives way to the first there is.
  if (machine::FindFiles("", currentIssueFile).empty() || machine::FindFiles("", currentMusicFile).empty()) {
    CheckFiles();
  }
  SetStartPlace(place);
  if (std::string error; !ChooseStartIssue(error)) std::fprintf(stderr, "torvex: %s\n", error.c_str());
  StartMainScreen();
}

const std::string& ProgramPath() { return programPath; }
const std::string& ProgramDir() { return programDir; }
void SetProgramPath(std::string path) { programPath = std::move(path); }
void SetProgramDir(std::string dir) { programDir = std::move(dir); }
const std::string& CurrentMusicFile() { return currentMusicFile; }
const std::string& CurrentIssueFile() { return currentIssueFile; }
void SetCurrentMusicFile(std::string name) { currentMusicFile = std::move(name); }
void SetCurrentIssueFile(std::string name) { currentIssueFile = std::move(name); }

bool IsIssueNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool (*isDigit)(char) = IsDigit;
  if (i < text.size() && text[i] == '$') {
    isDigit = IsHexDigit;
    ++i;
  }
  const size_t digits = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  return i > digits && i == text.size();
}

bool CheckFiles() {
  if (machine::FindFiles("", kFontFile).empty()) return false;
  std::string music, issue;
  if (!FindNumberedFile(kMusicPattern, music)) return false;
  currentMusicFile = music;
  if (!FindNumberedFile(kIssuePattern, issue)) return false;
  currentIssueFile = issue;
  return true;
}

void ShowMissingFiles() {
  for (const auto line : kMissingFilesMessage) machine::ConsoleWriteLine(line);
}

void LocateProgramFile() {
  const auto found = machine::FindFiles("", kProgramFile);
  const std::string name = found.empty() ? std::string(kProgramFile) : found.front();
  programDir = machine::CurrentDirectoryPath(name.size());
  programPath = programDir + name;
}

int RunProgram(const host::HostOptions& options, const std::string& magazine) {
  std::string error;
  if (!CheckFiles()) {
    const std::string folder = machine::CurrentDirectoryPath(0);
    std::string missing;
    for (const auto& name : MissingFiles()) missing += (missing.empty() ? "" : ", ") + name;
    const std::string where = magazine.empty() ? "'" + folder + "'" : "'" + magazine + "' (looked in '" + folder + "')";
    std::fprintf(stderr, "torvex: no magazine in %s: missing %s\n", where.c_str(), missing.c_str());
    // In a window the message stays on its text screen, as the end page
    // does; without one (or headless) it is on standard output only.
    const bool windowed = !options.headless && host::HostStart(options, error);
    ShowMissingFiles();
    if (windowed) {
      host::WaitForDismiss();
      host::HostStop();
    }
    return 0;
  }
  LocateProgramFile();
  // The first issue's music and pages can come while the setup screen is shown.
  FetchFileSoon(currentMusicFile);
  FetchFileSoon(StartIssueFile());
  if (!host::HostStart(options, error)) {
    std::fprintf(stderr, "torvex: %s\n", error.c_str());
    // No window to run in is a usage error, as a wrong option is (--headless
    // runs without one); a script or a recording that cannot be used stays 1.
    return error.rfind("cannot open a window", 0) == 0 ? 2 : 1;
  }
  if (!options.headless) machine::SetRunErrorHandler(ShowRunErrorInWindow);
  machine::TextClear();
  setup::ReadSetupRecord(programPath);
  setup::ShowSetupScreen();
  setup::ShowSetupValues();
  if (!setup::RunSetupDialog()) {
    machine::TextSetAttribute(7);
    machine::TextClear();
    machine::SetRunErrorHandler(nullptr);
    host::HostStop();
    return 1;
  }
  setup::WriteSetupRecord(programPath);
  if (std::string placeError; !ChooseStartIssue(placeError)) std::fprintf(stderr, "torvex: %s\n", placeError.c_str());
  AwaitFile(std::string(kFontFile));
  AwaitFile(currentIssueFile);
  AwaitFile(currentMusicFile);

  display::SetGraphicsMode();
  StartMainScreen();
  host::AcceptBuilds(true);
  RunMainMenu();
  while (host::TakeBuildNotice()) {
    ReopenAfterBuild();
    RunMainMenu();
  }
  host::AcceptBuilds(false);

  input::HidePointer();
  music::StopMusic();
  content::FreeHeadlineFont();
  display::RestoreVideoMode();
  ShowExitScreen(currentIssueFile);
  host::WaitForDismiss();
  machine::SetRunErrorHandler(nullptr);
  host::HostStop();
  // The end page stays above the prompt once the window has gone.
  if (host::StdoutIsTerminal()) std::fputs(EndPageAnsi().c_str(), stdout);
  return 0;
}

void ResetStartup() {
  programPath.clear();
  programDir.clear();
  currentMusicFile.clear();
  currentIssueFile.clear();
}

}  // namespace shell
