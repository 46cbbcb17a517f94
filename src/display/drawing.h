// SPDX-License-Identifier: MIT
// The 720x480 16-colour planar graphics mode and its drawing primitives,
// all working on machine::Video(): rows of 90 bytes, offsets taken as
// 16-bit quantities, the leftmost pixel of a byte in its top bit.
#pragma once

#include <cstdint>

namespace display {

// Enters the graphics mode (screen black), remembering the mode it replaces.
void SetGraphicsMode();
// Back to the mode that was active before SetGraphicsMode, cleared.
void RestoreVideoMode();
// The mode SetGraphicsMode replaced (text mode until it has run).
uint8_t SavedVideoMode();

// Display refresh off and on; drawing goes on while the screen is dark.
void ScreenOff();
void ScreenOn();
// Returns at the start of the next vertical retrace.
void WaitRetrace();

// Graphics Controller mode register: read mode (bit 3) and write mode (bits 0-1).
// Drawing runs in the base state (0, 0); a batch of CopyVideo calls in (0, 1).
void SetDrawMode(uint8_t readMode, uint8_t writeMode);

// x >= 720 is ignored by PutPixel and reads as 0 in GetPixel.
void PutPixel(uint16_t x, uint16_t y, uint8_t colour);
uint8_t GetPixel(uint16_t x, uint16_t y);
// Pixels x1..x2 of row y; the ends may come in either order.
void DrawHLine(uint16_t x1, uint16_t x2, uint16_t y, uint8_t colour);
void FillBox(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour);
// Bresenham line, both ends included, the same pixels from either end.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
// Article-list row: kind 2 turns its colour-15 background into 1, kind 1 back.
void MarkRow(uint16_t kind, uint16_t row);
// Within x1..x2 of row y, pixels of colour match take colour newColour.
void MaskedHLine(uint16_t x1, uint16_t x2, uint16_t y, uint8_t match, uint8_t newColour);
// Moves count byte positions of all four planes from source to destination;
// overlapping moves are exact.
void CopyVideo(uint16_t source, uint16_t destination, uint16_t count);

// Saved mode and draw mode back to their initial values, for tests.
void ResetDrawing();

}  // namespace display
