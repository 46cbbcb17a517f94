// SPDX-License-Identifier: MIT
// Shared between the parts of the module sound system: the structure walk,
// the card's output format and the renderer that the SDL callback and the
// headless clock both pull from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace machine {

// Load result codes of PlayerLoad.
constexpr uint8_t kLoadOk = 0;
constexpr uint8_t kLoadNotDdmf = 1;
constexpr uint8_t kLoadUnsupported = 2;
constexpr uint8_t kLoadReadError = 3;
constexpr uint8_t kLoadCannotOpen = 5;
constexpr uint8_t kLoadNoModuleMemory = 6;
constexpr uint8_t kLoadLibrarySample = 7;

// Player error codes of PlayerStatus.
constexpr uint8_t kPlayerOk = 0;
constexpr uint8_t kPlayerDeviceError = 4;

// Checks a whole DMF file the way the loader reads it and returns the load
// result code for the first fault found (kLoadOk when the structure is sound).
uint8_t WalkDmf(std::string_view bytes);

// The walk over the first bytes of a file of fileSize bytes: kLoadOk with
// extent the bytes the module takes (through its end chunk), kWalkNeedsMore
// with extent the bytes that must be read before the walk can go on, or the
// load result code of a fault.
constexpr uint8_t kWalkNeedsMore = 0xFF;
uint8_t WalkDmfPrefix(std::string_view bytes, uint64_t fileSize, uint64_t& extent);

// What the chosen card puts out; channels 0 means no card (no output).
struct CardFormat {
  int rate = 0;
  int channels = 0;
  bool sixteenBit = false;
};
CardFormat CurrentCardFormat();
size_t CardFrameBytes(const CardFormat& format);

// Fills frames of the card's output: the playing module at the current
// volume, or the card's silence. Safe to call from the audio thread.
void RenderCard(uint8_t* out, size_t frames);

// Headless bookkeeping, told when the card is set up and released.
void RecordCardStarted();
void RecordCardStopped();

}  // namespace machine
