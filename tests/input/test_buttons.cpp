// SPDX-License-Identifier: MIT
// Buttons: the hit test with inclusive edges, the raised and pressed looks,
// and the input wait in which a key wins over a held button.
#include "input/buttons.h"
#include <vector>

#include "input_fixture.h"

namespace {

using ButtonsTest = InputTest;

TEST_F(ButtonsTest, PointerInRectCountsAllFourEdgesAndAsksTheDriverAfresh) {
  machine::MouseHostMoveTo(100, 50);  // screen 180, 50; the pointer is never drawn
  struct Case {
    input::ButtonRect rect;
    bool inside;
  };
  const Case cases[] = {
      {{180, 40, 200, 60}, true},  {{181, 40, 200, 60}, false},  // left edge
      {{170, 40, 180, 60}, true},  {{170, 40, 179, 60}, false},  // right edge
      {{170, 50, 200, 60}, true},  {{170, 51, 200, 60}, false},  // top edge
      {{170, 40, 200, 50}, true},  {{170, 40, 200, 49}, false},  // bottom edge
      {{180, 50, 180, 50}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(input::PointerInRect(c.rect), c.inside)
        << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
  }
  EXPECT_EQ(input::PointerX(), 320);  // the drawn position is not consulted
}

struct BevelPixel {
  uint16_t x, y;
  uint8_t colour;
};

void ExpectPixels(const std::vector<BevelPixel>& pixels) {
  for (const BevelPixel& p : pixels) EXPECT_EQ(display::GetPixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(ButtonsTest, RaisedAndPressedLooks) {
  display::FillBox(0, 0, 719, 479, 7);
  input::DrawBevel(10, 20, 30, 40);
  ExpectPixels({{10, 20, 15}, {20, 20, 15}, {10, 30, 15},  // top, left edges white
                {20, 40, 8},  {30, 30, 8},                  // bottom, right dark
                {30, 20, 8},  {10, 40, 8},  {30, 40, 8},    // corners
                {20, 30, 7}});                              // inside untouched
  input::DrawBevel(30, 40, 10, 20);
  ExpectPixels({{20, 40, 15}, {30, 30, 15}, {30, 40, 15},  // bottom, right white
                {20, 20, 8},  {10, 30, 8},                  // top, left dark
                {10, 20, 8},  {30, 20, 8},  {10, 40, 8}});
}

TEST_F(ButtonsTest, DrawBevelLeavesThePointerDrawnAndIntact) {
  display::FillBox(0, 0, 719, 479, 7);
  input::ShowPointer();  // screen 400, 400
  input::DrawBevel(396, 396, 420, 420);
  EXPECT_EQ(display::GetPixel(400, 400), 4);
  input::HidePointer();
  EXPECT_EQ(display::GetPixel(400, 400), 7);
  EXPECT_EQ(display::GetPixel(396, 400), 15);
}

TEST_F(ButtonsTest, WaitInputGivesKeysBeforeHeldButtons) {
  machine::MouseHostSetButtons(1);
  machine::PushKeyCode('a');
  machine::PushKeyCode(0);
  machine::PushKeyCode(machine::kScanPgDn);
  EXPECT_EQ(input::WaitInput(), 'a');
  EXPECT_EQ(input::WaitInput(), 0);
  EXPECT_EQ(input::WaitInput(), machine::kScanPgDn);
  EXPECT_EQ(input::WaitInput(), 1);
  EXPECT_EQ(input::WaitInput(), 1);  // still held: the wait ends at once again
  machine::MouseHostSetButtons(2);
  EXPECT_EQ(input::WaitInput(), 2);
}

}  // namespace
