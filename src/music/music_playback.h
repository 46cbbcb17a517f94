// SPDX-License-Identifier: MIT
// The music: the user's sound settings handed to the module sound
// system, the module started, stopped and turned up or down, and the reports
// that end the program when the sound system fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/sound_system.h"
#include "setup/settings_record.h"

namespace music {

// Loads the module file (a bare name in the current directory) and plays it
// with the settings of the run. Returns only when the music plays; any error
// ends the program with its report and exit code 1.
void StartMusic(const std::string& musicFile);
// Stops the music and releases the sound system.
void StopMusic();
// 0..255, at once.
void SetMusicVolume(uint8_t volume);

// Return at once for code 0; otherwise back to text mode, the three-line
// report, the sound system released, and the program ends with exit code 1.
void ReportPlayerError(uint8_t code);
void ReportLoadError(uint8_t code);

// The configuration block StartMusic fills from the settings.
machine::PlayerConfig PlayerConfigFrom(const setup::SoundSettings& settings);

// The reports' texts (code page 437) for a code.
std::string_view PlayerErrorText(uint8_t code);
std::string_view LoadErrorText(uint8_t code);

}  // namespace music
