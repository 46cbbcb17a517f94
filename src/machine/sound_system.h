// SPDX-License-Identifier: MIT
// The module sound system: DMF playback through libopenmpt and SDL audio.
#pragma once

#include <cstdint>
#include <string>

namespace machine {

// Handed over field by field; device 0 none, 1 GUS, 2 SB, 3 SB Pro, 4 SB 16.
struct PlayerConfig {
  uint8_t device;
  uint16_t port;
  uint8_t irq;
  uint8_t dma;
  uint8_t rateKHz;
  uint8_t bufferKB;
  uint8_t voices;
  uint8_t amplification;
};

void PlayerInit(const PlayerConfig& config);
void PlayerStatus(uint8_t& error, uint8_t& state);
void PlayerSetVolume(uint8_t volume);
uint8_t PlayerLoad(const std::string& fileName);
void PlayerStart();
void PlayerStop();
void PlayerFreeModule();
void PlayerDone();

}  // namespace machine

namespace machine {

// Headless mode: the host advances the virtual clock and the sound system
// renders that much audio in step (discarded, or appended to the WAV file
// set with SetAudioRecordPath).
void SoundSystemAdvance(uint32_t milliseconds);
// Records from now on what the card puts out, at its own rate and sample
// format (44100 Hz 16-bit stereo when no card plays), into a WAV file whose
// length follows the virtual clock. An empty path finishes the recording
// under way. False when the file cannot be created, with errno telling why.
bool SetAudioRecordPath(const std::string& path);
// Writes the WAV header for what has been recorded and closes the file;
// also run by the run-time error stop and on a terminating signal.
void FinishAudioRecording();
// True once a recording could not be written (reported on standard error).
bool AudioRecordingFailed();

// Releases everything and returns to the state at program start. For tests.
void ResetSoundSystem();

}  // namespace machine
