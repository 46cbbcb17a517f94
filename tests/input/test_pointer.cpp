// SPDX-License-Identifier: MIT
// The software pointer: drawn over the screen, erased from its save buffer,
// moved only when the driver's position changed.
#include <vector>

#include "input_fixture.h"

namespace {

using PointerTest = InputTest;

// Checks the 8x8 block at screen (x, y): pointer pixels where opaque, else background.
void ExpectPointerAt(uint16_t x, uint16_t y, uint8_t background) {
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      const uint8_t c = input::PointerImage[i][j];
      EXPECT_EQ(display::GetPixel(x + j, y + i), c != 0 ? c : background) << "row " << i << " col " << j;
    }
  }
}

void ExpectBlock(uint16_t x, uint16_t y, uint8_t colour) {
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) EXPECT_EQ(display::GetPixel(x + j, y + i), colour);
  }
}

TEST_F(PointerTest, ShowDrawsAtDriverPositionPlus80AndHideRestores) {
  Paint(0, 0, 719, 479, 3);
  input::ShowPointer();
  // Start position: driver 320, 400 -> screen 400, 400.
  ExpectPointerAt(400, 400, 3);
  input::HidePointer();
  ExpectBlock(400, 400, 3);
}

TEST_F(PointerTest, BackgroundOfColour10IsNotRestored) {
  Paint(0, 0, 719, 479, 3);
  display::PutPixel(400, 400, 10);  // under the opaque hot spot (colour 4)
  display::PutPixel(407, 400, 10);  // under a transparent pixel
  input::ShowPointer();
  input::HidePointer();
  EXPECT_EQ(display::GetPixel(400, 400), 4);
  EXPECT_EQ(display::GetPixel(407, 400), 10);
  EXPECT_EQ(display::GetPixel(401, 401), 3);
}

TEST_F(PointerTest, PollMouseMovesTheDrawnPointerOnlyWhenThePositionChanged) {
  Paint(0, 0, 719, 479, 6);
  input::ShowPointer();
  machine::MouseHostMoveTo(100, 50);
  EXPECT_EQ(input::PollMouse(), 0);
  ExpectBlock(400, 400, 6);
  ExpectPointerAt(180, 50, 6);
  EXPECT_EQ(input::PointerX(), 100);
  EXPECT_EQ(input::PointerY(), 50);

  // Unchanged position: nothing is redrawn, so a pixel painted over the pointer stays.
  display::PutPixel(180, 50, 9);
  input::PollMouse();
  EXPECT_EQ(display::GetPixel(180, 50), 9);
}

TEST_F(PointerTest, PollMouseReportsAllThreeButtons) {
  machine::MouseHostSetButtons(5);
  EXPECT_EQ(input::PollMouse(), 5);
}

// Button changes that come and go between two asks (one retrace apart): each
// is reported once, the other half at the next ask; the pointer's own position
// reads in between take nothing away.
TEST_F(PointerTest, ShortClicksBetweenTwoAsksAreSeen) {
  struct Case {
    const char* what;
    std::vector<uint16_t> before;  // host button states before the first ask
    std::vector<uint8_t> asks;     // what the following asks report
  };
  const Case cases[] = {
      {"tap", {1, 0}, {1, 0, 0}},
      {"right tap", {2, 0}, {2, 0}},
      {"left held, right tapped", {1, 3, 1}, {3, 1, 1}},
  };
  for (const auto& c : cases) {
    SetUp();
    for (const uint16_t bits : c.before) machine::MouseHostSetButtons(bits);
    for (size_t i = 0; i < c.asks.size(); ++i) {
      EXPECT_EQ(input::PollMouse(), c.asks[i]) << c.what << ", ask " << i;
    }
  }
  // Held across an ask, released and pressed again before the next: the
  // release is seen, then the new press.
  SetUp();
  machine::MouseHostSetButtons(1);
  EXPECT_EQ(input::PollMouse(), 1);
  machine::MouseHostSetButtons(0);
  machine::MouseHostSetButtons(1);
  EXPECT_EQ(input::PollMouse(), 0);
  EXPECT_EQ(input::PollMouse(), 1);
}

TEST_F(PointerTest, NotClippedBelowTheScreenNorAtTheRightEdge) {
  Paint(0, 470, 719, 490, 2);
  machine::MouseHostMoveTo(636, 476);  // screen x 716..723, rows 476..483
  input::PollMouse();
  EXPECT_EQ(display::GetPixel(716, 483), 4);  // an off-screen row takes the pointer
  EXPECT_EQ(display::GetPixel(719, 483), 4);
  machine::MouseHostMoveTo(10, 10);
  input::PollMouse();
  ExpectBlock(712, 476, 2);
  for (int y = 476; y < 484; ++y) {
    for (int x = 716; x < 720; ++x) EXPECT_EQ(display::GetPixel(x, y), 2);
  }
}

TEST_F(PointerTest, MouseResetForgetsWhatWasSaved) {
  Paint(0, 0, 719, 479, 3);
  input::ShowPointer();
  input::MouseReset();
  for (const auto& row : input::PointerSave()) {
    for (uint8_t c : row) EXPECT_EQ(c, input::kNothingSaved);
  }
  input::HidePointer();  // nothing to put back
  ExpectPointerAt(400, 400, 3);
}

}  // namespace
