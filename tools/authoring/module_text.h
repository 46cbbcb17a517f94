// SPDX-License-Identifier: MIT
// A small text form of a tracker module, turned into a DMF module: the tempo,
// samples synthesised from waveforms and noise, patterns written track by
// track, and the order in which the patterns play.
//
//   song     Blue Hours            # at most 30 characters
//   composer torvex                # at most 20 characters
//   tempo    120                   # beats per minute
//   beat     4                     # rows per beat
//   sample 1 bass  saw   length=600 decay=250 volume=200
//   sample 2 pad   organ loop volume=120
//   pattern intro 64               # name and number of rows
//     1 step=4: C-2/1 . G-1 . | A-1 . F-1 G-1
//     3 at=32 step=8 repeat=4: C-4/2@180
//   order intro intro verse
//
// Sample waves: sine, square, pulse, saw, triangle, organ, pluck, noise, kick.
// Sample settings: length and decay in milliseconds, attack in milliseconds,
// volume 1..255, loop (repeats the wave for as long as a note lasts; decay
// does not apply). A tonal sample played at C-3 sounds the C below middle C.
//
// A track line puts its steps on the rows at, at+step, ... (at=0 and step=1
// unless given), its whole list repeat times. Steps: "." nothing, "^" note
// off, a note such as C-4 or F#2 with optional /instrument and @volume
// (1..255). A note without /instrument plays the track's last instrument;
// "|" may separate bars and is skipped.
#pragma once

#include <string>
#include <string_view>

#include "formats/dmf_writer.h"

namespace tools {

struct ModuleText {
  DmfModule module;
  double seconds = 0;  // how long the order list plays before it starts again
};

// Throws std::invalid_argument with every problem of the text, one a line,
// each as "source:line: " and the problem.
ModuleText ParseModuleText(std::string_view text, const std::string& source);

}  // namespace tools
