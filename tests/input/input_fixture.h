// SPDX-License-Identifier: MIT
// A clean machine for the input tests: cleared video memory, no keys, the
// mouse driver reset with wide ranges, the pointer at its start.
#pragma once

#include <gtest/gtest.h>

#include "display/drawing.h"
#include "input/mouse.h"
#include "host/host.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/vga.h"

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::ResetHost();
    machine::ResetVga();
    machine::ResetKeyboard();
    machine::ResetMouseDriver();
    display::ResetDrawing();
    input::ResetPointer();
    input::MouseReset();
    input::SetMouseXRange(0, 700);
    input::SetMouseYRange(0, 600);
  }

  // Paints the rectangle x1..x2, y1..y2 in colour.
  static void Paint(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour) {
    display::FillBox(x1, y1, x2, y2, colour);
  }
};
