// SPDX-License-Identifier: MIT
#include "host/sdl/keys.h"

#include <array>
#include <string>
#include <utility>

#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/vga.h"

namespace host {

namespace {

// A key press that SdlKeyDown turns into BIOS codes: a nonzero code is queued alone, and a zero
// code is queued followed by the scan byte.
struct ExtendedKey {
  SDL_Keycode key;
  uint8_t code;  // a character code, or 0 for an extended key
  uint8_t scan;
};

// Searched in order by SdlKeyDown, so if a keycode were listed twice only its first entry would be
// used.
constexpr std::array<ExtendedKey, 25> kKeys{{
    {SDLK_RETURN, 13, 0},     {SDLK_KP_ENTER, 13, 0},  {SDLK_ESCAPE, 27, 0},   {SDLK_BACKSPACE, 8, 0},
    {SDLK_TAB, 9, 0},         {SDLK_UP, 0, machine::kScanUp},   {SDLK_DOWN, 0, machine::kScanDown},
    {SDLK_LEFT, 0, machine::kScanLeft}, {SDLK_RIGHT, 0, machine::kScanRight}, {SDLK_PAGEUP, 0, machine::kScanPgUp},
    {SDLK_PAGEDOWN, 0, machine::kScanPgDn}, {SDLK_HOME, 0, 0x47}, {SDLK_END, 0, 0x4F},
    {SDLK_INSERT, 0, 0x52},   {SDLK_DELETE, 0, 0x53},  {SDLK_F1, 0, 0x3B},
    {SDLK_F2, 0, 0x3C},       {SDLK_F3, 0, 0x3D},      {SDLK_F4, 0, 0x3E},
    {SDLK_F5, 0, 0x3F},       {SDLK_F6, 0, 0x40},      {SDLK_F7, 0, 0x41},
    {SDLK_F8, 0, 0x42},       {SDLK_F9, 0, 0x43},      {SDLK_F10, 0, 0x44},
}};

// PC scan codes of the letters a..z, as the BIOS reports them with Alt.
constexpr std::array<uint8_t, 26> kLetterScan{0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                              0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                              0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The held buttons as bits (1 left, 2 right, 4 middle), kept between calls so that one button's
// change leaves the others as they are.
uint16_t buttonBits = 0;

// Alt+letter and Ctrl+letter arrive as key presses; the text SDL may send
// for them as well is not typed text.
bool ModifiersClaimText(SDL_Keymod mod) {
  // Right Alt or the mode key counts as AltGr, so Ctrl held with AltGr leaves the text alone,
  // while left Alt always claims it.
  const bool altGr = (mod & (KMOD_RALT | KMOD_MODE)) != 0;
  return (mod & KMOD_LALT) != 0 || ((mod & KMOD_CTRL) != 0 && !altGr);
}

}  // namespace

void SdlKeyDown(const SDL_Keysym& keysym) {
  const auto mod = static_cast<SDL_Keymod>(keysym.mod);
  const SDL_Keycode key = keysym.sym;
  // Only the letters a..z take this path; a modifier with any other key falls through to the
  // table.
  if (key >= SDLK_a && key <= SDLK_z && ModifiersClaimText(mod)) {
    const int letter = key - SDLK_a;
    // Left Alt wins when Ctrl is held too: a zero, then the letter's scan code, so Alt+C queues 0
    // and kLetterScan[2].
    if (mod & KMOD_LALT) {
      machine::PushKeyCode(0);
      machine::PushKeyCode(kLetterScan[letter]);
    } else {
      // Ctrl+letter gives the control character 1..26: Ctrl+A is 1, and Ctrl+Z is 26.
      machine::PushKeyCode(static_cast<uint8_t>(letter + 1));
    }
    return;
  }
  // A key not in the table queues nothing here; any character it types comes through SdlTextTyped.
  for (const ExtendedKey& entry : kKeys) {
    if (entry.key != key) continue;
    machine::PushKeyCode(entry.code);
    if (entry.code == 0) machine::PushKeyCode(entry.scan);
    return;
  }
}

void SdlTextTyped(const char* utf8) {
  // The modifiers are read as they stand now, so text that comes with an Alt or Ctrl letter press
  // is not queued a second time.
  if (ModifiersClaimText(SDL_GetModState())) return;
  std::string cp437;
  // When the conversion reports failure, none of the string is queued.
  if (!machine::Utf8ToCp437(utf8, cp437)) return;  // characters the BIOS could not deliver
  for (const char c : cp437) machine::PushKeyCode(static_cast<uint8_t>(c));
}

void SdlButtonChanged(uint8_t sdlButton, bool down) {
  static constexpr std::array<std::pair<uint8_t, uint16_t>, 3> kBits{
      {{SDL_BUTTON_LEFT, 1}, {SDL_BUTTON_RIGHT, 2}, {SDL_BUTTON_MIDDLE, 4}}};
  for (const auto& [button, bit] : kBits) {
    // A button other than these three changes no bit.
    if (button == sdlButton) buttonBits = down ? (buttonBits | bit) : (buttonBits & ~bit);
  }
  // The state is sent on every call, even when no bit changed.
  machine::MouseHostSetButtons(buttonBits);
}

// Only the local bits are cleared; the driver learns of it at the next button change.
void SdlButtonsReset() { buttonBits = 0; }

}  // namespace host
