// SPDX-License-Identifier: MIT
// Writes DMF modules ("DDMF", versions 6 to 8): the file header, then the
// chunks SEQU, PATT (with packed rows), SMPI and SMPD, and ENDE. Used for test
// fixtures and for the demo magazine's music.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct DmfEffect {
  uint8_t number = 0;  // 0: none
  uint8_t data = 0;
};

// One track on one row; all zero is an empty cell.
struct DmfCell {
  uint8_t instrument = 0;  // sample number from 1; 0 none
  uint8_t note = 0;        // 1-108 (C0 = 1), 129-236 buffered, 255 note off; 0 none
  uint8_t volume = 0;      // 1-255 linear; 0 none
  DmfEffect instrumentEffect;
  DmfEffect noteEffect;
  DmfEffect volumeEffect;
};

// The global track's entry on one row: effect 1 tick speed, 2 BPM speed,
// 3 beat, 4 tick delay, 5 external flag, 6 speed slide up, 7 speed slide down.
struct DmfGlobal {
  uint8_t effect = 0;  // 0: none
  uint8_t data = 0;
};

struct DmfPattern {
  uint8_t tracks = 4;       // 1-32
  uint8_t rowsPerBeat = 4;  // 0-15, the beat byte's high nibble
  uint16_t rows = 64;
  std::vector<DmfCell> cells;     // rows x tracks, row by row; missing cells are empty
  std::vector<DmfGlobal> global;  // one per row; missing rows are empty
};

struct DmfSample {
  std::string name;  // at most 30 bytes
  std::string data;  // the stored bytes: signed PCM, or packed when `packed`
  std::optional<uint32_t> unpackedLength;  // the stored size when not given
  uint32_t loopStart = 0;  // bytes
  uint32_t loopEnd = 0;    // bytes
  uint16_t c3Frequency = 8363;  // Hz
  uint8_t volume = 255;  // 1-255; 0 leaves it unset
  bool loop = false;
  bool sixteenBit = false;
  bool packed = false;
  bool library = false;      // kept in a separate sample library
  std::string libraryName;   // at most 8 bytes, written from version 8 on
};

// A chunk the writer emits as given (after SEQU), for chunks a player skips.
struct DmfChunk {
  std::string id;  // 4 bytes
  std::string content;
};

struct DmfModule {
  uint8_t version = 8;
  std::string trackerName = "XTRACKER";  // at most 8 bytes
  std::string songName;                  // at most 30 bytes
  std::string composer;                  // at most 20 bytes
  uint8_t day = 1, month = 1, year = 95;  // year - 1900
  uint16_t loopStart = 0;  // order indices
  uint16_t loopEnd = 0;
  std::vector<uint16_t> orders;
  std::vector<DmfPattern> patterns;
  std::vector<DmfSample> samples;
  std::vector<DmfChunk> extraChunks;
};

// The module's file bytes. Throws std::invalid_argument for a name, chunk id
// or count that does not fit its field.
std::string WriteDmf(const DmfModule& module);

// One chunk: identifier, 32-bit length, content.
std::string DmfChunkBytes(const std::string& id, const std::string& content);

// The packed data of one pattern (as stored after its 8-byte pattern header).
std::string PackDmfPattern(const DmfPattern& pattern);

// A small module that sounds: one 8-bit looped sample and a few notes over
// `tracks` tracks, in the given format version. For tests and benchmarks.
DmfModule DemoTune(uint8_t version = 8, uint8_t tracks = 4);

}  // namespace tools
