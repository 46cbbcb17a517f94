// SPDX-License-Identifier: MIT
#include "music/music_playback.h"

#include <algorithm>
#include <charconv>

namespace music {

namespace {

constexpr uint16_t kPortBase = 0x200;
constexpr uint16_t kPortStep = 16;
constexpr uint8_t kBufferKB = 2;
constexpr uint8_t kVoices = 32;
constexpr uint8_t kAmplification = 7;

// An option text such as " 11 " read as a decimal number, blanks dropped.
uint8_t OptionNumber(int field, int option) {
  std::string digits(setup::OptionText(field, option));
  digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
  unsigned value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return static_cast<uint8_t>(value);
}

}  // namespace

machine::PlayerConfig PlayerConfigFrom(const setup::SoundSettings& s) {
  machine::PlayerConfig c{};
  c.device = static_cast<uint8_t>(s.deviceIndex - 1);
  c.port = static_cast<uint16_t>(kPortBase + kPortStep * s.portIndex);
  c.irq = OptionNumber(setup::kIrqField, s.irqIndex);
  c.dma = OptionNumber(setup::kDmaField, s.dmaIndex);
  c.rateKHz = static_cast<uint8_t>(s.frequency / 1000);
  c.bufferKB = kBufferKB;
  c.amplification = kAmplification;
  c.voices = kVoices;
  return c;
}

void StartMusic(const std::string& musicFile) {
  const setup::SoundSettings& settings = setup::Settings();
  machine::PlayerInit(PlayerConfigFrom(settings));
  uint8_t error = 0;
  uint8_t state = 0;
  machine::PlayerStatus(error, state);
  ReportPlayerError(error);
  machine::PlayerSetVolume(settings.volume);
  ReportLoadError(machine::PlayerLoad(musicFile));
  machine::PlayerStart();
  machine::PlayerStatus(error, state);
  ReportPlayerError(error);
}

void StopMusic() {
  machine::PlayerStop();
  machine::PlayerFreeModule();
  machine::PlayerDone();
}

void SetMusicVolume(uint8_t volume) { machine::PlayerSetVolume(volume); }

}  // namespace music
