// SPDX-License-Identifier: MIT
// The two reports of the sound system's failures, in the words the user sees.
#include <cstdlib>
#include <string>

#include "display/drawing.h"
#include "host/host.h"
#include "music/music_playback.h"
#include "machine/vga.h"

namespace music {

namespace {

struct CodeText {
  uint8_t code;
  std::string_view text;
};

constexpr CodeText kPlayerErrors[] = {
    {1, "internal error"},
    {2, "internal error"},
    {3, "mem manager error"},
    {4, "sounddevice error"},
    {5, "not enough memory"},
    {0x81, "Hmem not installed"},
    {0x82, "Hmem destroyed"},
    {0x83, "not enough Hmem memory"},
    {0x84, "Hmem destroyed"},
    {0x85, "Hmem I/O error"},
    {0x86, "not enough DOS memory"},
    {0xC0, "A20 enable failed -> install HIMEM.SYS"},
    {0xC1, "not enough free XMS"},
    {0xC2, "no 386 or already in V86 mode & no VCPI"},
};
constexpr std::string_view kUnknownPlayerError = "unknown...";

constexpr CodeText kLoadErrors[] = {
    {1, "not a DDMF file"},
    {2, "not a supported DDMF file"},
    {3, "diskread error"},
    {4, "not enough DOS mem"},
    {5, "could not open file"},
    {6, "could not alloc hmem"},
    {7, "sample stored in libary"},
};
// "huh ?¡!¿" in code page 437.
constexpr std::string_view kUnknownLoadError = "huh ?\xAD!\xA8";

template <size_t N>
std::string_view Lookup(const CodeText (&table)[N], uint8_t code, std::string_view unknown) {
  for (const CodeText& entry : table) {
    if (entry.code == code) return entry.text;
  }
  return unknown;
}

[[noreturn]] void Report(std::string_view prefix, std::string_view text) {
  display::RestoreVideoMode();
  machine::ConsoleWriteLine("DMF-Error:");
  machine::ConsoleWriteLine(std::string(prefix) + std::string(text));
  machine::ConsoleWriteLine("");
  machine::PlayerDone();
  // In a window the report stays on its text screen until dismissed.
  host::WaitForDismiss();
  host::HostStop();
  std::exit(1);
}

}  // namespace

std::string_view PlayerErrorText(uint8_t code) { return Lookup(kPlayerErrors, code, kUnknownPlayerError); }
std::string_view LoadErrorText(uint8_t code) { return Lookup(kLoadErrors, code, kUnknownLoadError); }

void ReportPlayerError(uint8_t code) {
  if (code != 0) Report("DMF Player ERROR: ", PlayerErrorText(code));
}

void ReportLoadError(uint8_t code) {
  if (code != 0) Report("ERROR loading DMF: ", LoadErrorText(code));
}

}  // namespace music
