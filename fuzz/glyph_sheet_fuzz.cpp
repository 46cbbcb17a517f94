// SPDX-License-Identifier: MIT
// The glyph sheet and headlines drawn from it. Input: x (two bytes), y, the
// two colours, list placement (low bit), the text's length and the text, then
// the sheet's bytes (cut or padded to a sheet).
#include <cstdint>
#include <string>

#include "content/headline_font.h"
#include "display/drawing.h"
#include "fuzz_support.h"
#include "formats/glyph_sheet.h"
#include "machine/vga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kParams = 7;
  if (size < kParams) return 0;
  fuzz::EnterScratch();
  const auto x = static_cast<uint16_t>(data[0] | data[1] << 8);
  const uint16_t y = data[2];
  const bool list = data[5] & 1;
  const size_t textLength = std::min<size_t>(data[6], size - kParams);
  const std::string text(reinterpret_cast<const char*>(data + kParams), textLength);
  const size_t rest = kParams + textLength;
  const std::string raw(reinterpret_cast<const char*>(data + rest),
                        std::min<size_t>(size - rest, content::kGlyphSheetBytes));
  const std::string sheet = tools::MakeGlyphSheet(raw);
  fuzz::WriteFile("TORVEX.002", sheet.data(), sheet.size());

  machine::ResetVga();
  content::ResetHeadlineFont();
  fuzz::RunToStop([&] {
    if (!content::LoadHeadlineFont("TORVEX.002")) fuzz::Fail("a whole sheet was not loaded");
    content::DrawHeadline(x, y, data[3], data[4], text, list);
  });
  content::FreeHeadlineFont();
  return 0;
}
