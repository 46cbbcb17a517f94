// SPDX-License-Identifier: MIT
// The background picture: a 720x720 16-colour PCX stored inside the program
// file, decoded chunk by chunk straight into VideoMemory (line r -> row r).
#pragma once

#include <cstdint>
#include <string>

namespace display {

// Where the picture starts in TORVEX.EXE: the length of the part before it.
constexpr uint32_t PictureOffset = 39365;
// The file is read in chunks of this many bytes; a run may straddle two.
constexpr uint32_t kPictureChunkBytes = 65521;
constexpr uint32_t kPcxHeaderBytes = 128;

// Looks fileName up in the current directory and decodes the picture at
// offset; a missing file draws nothing.
void LoadPicture(const std::string& fileName, uint32_t offset);
// Opens fileName (read and write access), reads the header and decodes the
// rest of the file; a failed open draws nothing, a failed read stops the program.
void DecodePicture(const std::string& fileName, uint32_t offset);
// Decodes the count bytes of one chunk with the decoder state carried over
// from the previous chunk (plane, plane-line position, write offset, pending run).
void DecodeChunk(const uint8_t* chunk, uint32_t count);

// Decoder state back to its start: plane 0, offset 0, no pending run, and
// the given bytes per plane line.
void ResetPicture(uint8_t bytesPerLine = 90);

}  // namespace display
