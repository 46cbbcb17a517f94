// SPDX-License-Identifier: MIT
#include "authoring/demo_picture.h"

#include <algorithm>
#include <array>
#include <string>

#include "authoring/picture_layout.h"
#include "machine/vga.h"

namespace tools {

namespace {

// Colour indices of the standard palette by name.
enum Colour : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15
};

// Holds a kPictureWidth by kPictureHeight image of palette indices, row-major and starting all
// white; Set silently drops pixels outside the picture, so shapes may run past its edges.
struct Canvas {
  std::vector<uint8_t> px = std::vector<uint8_t>(kPictureWidth * kPictureHeight, kWhite);
  void Set(int x, int y, uint8_t c) {
    if (x >= 0 && x < kPictureWidth && y >= 0 && y < kPictureHeight) px[y * kPictureWidth + x] = c;
  }
  // Both corners are inclusive, so Fill(x, y, x, y) sets one pixel; a rectangle with x2 < x1 or y2
  // < y1 draws nothing.
  void Fill(int x1, int y1, int x2, int y2, uint8_t c) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) Set(x, y, c);
  }
};

// The reader's own button frame: top and left edges white, bottom and right
// dark grey, drawn in the same order so that the corners match its redraws.
void RaisedEdge(Canvas& c, int x1, int y1, int x2, int y2) {
  // At the corners later lines overwrite earlier ones: the top-left pixel stays white, while the
  // top-right and bottom-left turn dark grey like the bottom-right.
  c.Fill(x1, y1, x2, y1, kWhite);
  c.Fill(x1, y1, x1, y2, kWhite);
  c.Fill(x1, y2, x2, y2, kDarkGrey);
  c.Fill(x2, y1, x2, y2, kDarkGrey);
}

// The mirror of RaisedEdge: the top-left corner is dark grey, and the later white lines take the
// other three corners.
void SunkenEdge(Canvas& c, int x1, int y1, int x2, int y2) {
  c.Fill(x1, y1, x2, y1, kDarkGrey);
  c.Fill(x1, y1, x1, y2, kDarkGrey);
  c.Fill(x1, y2, x2, y2, kWhite);
  c.Fill(x2, y1, x2, y2, kWhite);
}

// A grey raised panel with a black outline and a double edge.
void Panel(Canvas& c, int x1, int y1, int x2, int y2) {
  // The black outline takes the outer ring and the raised edge the ring inside it, so the grey
  // fill shows only from x1 + 2, y1 + 2 inwards.
  c.Fill(x1, y1, x2, y2, kGrey);
  c.Fill(x1, y1, x2, y1, kBlack);
  c.Fill(x1, y2, x2, y2, kBlack);
  c.Fill(x1, y1, x1, y2, kBlack);
  c.Fill(x2, y1, x2, y2, kBlack);
  RaisedEdge(c, x1 + 1, y1 + 1, x2 - 1, y2 - 1);
}

// Glyph pixels of code page 437 character ch in the ROM sets.
bool GlyphBit(const uint8_t* font, int height, uint8_t ch, int x, int y) {
  // Each glyph takes height bytes, one per row, with bit 7 as the leftmost column; in the 8x16
  // set, row 3 of character 65 is byte 65 * 16 + 3 = 1043.
  return (font[ch * height + y] >> (7 - x)) & 1;
}

// Text in the 8x16 set, over what is there.
void Text(Canvas& c, int x, int y, const std::string& text, uint8_t colour) {
  // Each character advances 8 pixels, and only set glyph bits are drawn, so the background shows
  // through.
  for (size_t i = 0; i < text.size(); ++i)
    for (int gy = 0; gy < 16; ++gy)
      for (int gx = 0; gx < 8; ++gx)
        if (GlyphBit(machine::Font8x16(), 16, static_cast<uint8_t>(text[i]), gx, gy))
          c.Set(x + 8 * static_cast<int>(i) + gx, y + gy, colour);
}

// The columns of an 8x8 glyph that hold ink; last < first for a blank.
struct InkSpan {
  int first = 8, last = -1;
};
// Scans all 64 bits of the glyph and widens the span to the leftmost and rightmost set columns.
InkSpan InkOf(uint8_t ch) {
  InkSpan span;
  for (int gy = 0; gy < 8; ++gy)
    for (int gx = 0; gx < 8; ++gx)
      if (GlyphBit(machine::Font8x8(), 8, ch, gx, gy)) {
        span.first = std::min(span.first, gx);
        span.last = std::max(span.last, gx);
      }
  return span;
}

// The 8x8 set set proportionally, for small labels: each glyph as wide as
// its ink and one pixel apart, a blank four pixels wide.
int SmallTextWidth(const std::string& text) {
  // Each glyph adds its ink width plus a one-pixel gap, a blank adds 4, and the final gap is taken
  // off: two glyphs inked in columns 1..5 give (5 + 1) * 2 - 1 = 11, and empty text gives 0.
  int w = 0;
  for (char ch : text) {
    InkSpan ink = InkOf(static_cast<uint8_t>(ch));
    w += ink.last < 0 ? 4 : ink.last - ink.first + 2;
  }
  return w > 0 ? w - 1 : 0;
}

void SmallText(Canvas& c, int x, int y, const std::string& text, uint8_t colour) {
  for (char ch : text) {
    const uint8_t g = static_cast<uint8_t>(ch);
    InkSpan ink = InkOf(g);
    if (ink.last < 0) {
      x += 4;
      continue;
    }
    // Columns are shifted left by ink.first so that the glyph's first inked column lands on x.
    for (int gy = 0; gy < 8; ++gy)
      for (int gx = ink.first; gx <= ink.last; ++gx)
        if (GlyphBit(machine::Font8x8(), 8, g, gx, gy)) c.Set(x + gx - ink.first, y + gy, colour);
    // Advances by the same amount SmallTextWidth counts, so centred small labels match what is
    // drawn.
    x += ink.last - ink.first + 2;
  }
}

void CentredText(Canvas& c, int x1, int x2, int y, const std::string& text, uint8_t colour) {
  // (x1 + x2 + 1 - width) / 2 centres on the inclusive span x1..x2; "HOW TO READ" is 88 pixels, so
  // between 10 and 251 it starts at (262 - 88) / 2 = 87.
  Text(c, (x1 + x2 + 1 - 8 * static_cast<int>(text.size())) / 2, y, text, colour);
}

void CentredSmallText(Canvas& c, int x1, int x2, int y, const std::string& text, uint8_t colour) {
  SmallText(c, (x1 + x2 + 1 - SmallTextWidth(text)) / 2, y, text, colour);
}

// Icons are drawn from rows of characters, one per pixel; '.' is transparent.
using Icon = std::vector<std::string>;

// The letters of the icon drawings and their colours; any other letter is the button's grey.
constexpr std::array<std::pair<char, uint8_t>, 11> kIconColours{{{'k', kBlack},
                                                                 {'b', kBlue},
                                                                 {'B', kLightBlue},
                                                                 {'r', kRed},
                                                                 {'R', kLightRed},
                                                                 {'g', kGreen},
                                                                 {'G', kLightGreen},
                                                                 {'d', kDarkGrey},
                                                                 {'w', kWhite},
                                                                 {'y', kYellow},
                                                                 {'c', kCyan}}};

// A letter not in kIconColours falls back to the button's grey.
uint8_t IconColour(char ch) {
  for (const auto& [letter, colour] : kIconColours)
    if (letter == ch) return colour;
  return kGrey;
}

void DrawIcon(Canvas& c, int x, int y, const Icon& icon) {
  // Only the characters present are drawn, so the rows may differ in length.
  for (size_t r = 0; r < icon.size(); ++r)
    for (size_t col = 0; col < icon[r].size(); ++col)
      if (icon[r][col] != '.') c.Set(x + static_cast<int>(col), y + static_cast<int>(r), IconColour(icon[r][col]));
}

// A button at the reader's rectangle (edges inclusive) with an icon in the middle.
void Button(Canvas& c, int x1, int y1, int x2, int y2, const Icon& icon) {
  c.Fill(x1, y1, x2, y2, kGrey);
  RaisedEdge(c, x1, y1, x2, y2);
  // The icon's width is taken from its first row; kPageUp (14 by 13) on a button spanning 371..392
  // and 454..475 lands at x 375, y 458, the half pixel rounded down.
  const int w = static_cast<int>(icon.empty() ? 0 : icon[0].size()), h = static_cast<int>(icon.size());
  DrawIcon(c, (x1 + x2 + 1 - w) / 2, (y1 + y2 + 1 - h) / 2, icon);
}

void LabelButton(Canvas& c, int x1, int y1, int x2, int y2, const std::string& label, uint8_t colour) {
  c.Fill(x1, y1, x2, y2, kGrey);
  RaisedEdge(c, x1, y1, x2, y2);
  // The label is centred on the 8-pixel height of the small set.
  CentredSmallText(c, x1, x2, (y1 + y2 + 1 - 8) / 2, label, colour);
}

const Icon kPageUp{"......bb......", ".....bbbb.....", "....bbbbbb....", "...bbb..bbb...", "..bbb....bbb..",
                   ".bbb......bbb.", "..............", "......bb......", ".....bbbb.....", "....bbbbbb....",
                   "...bbb..bbb...", "..bbb....bbb..", ".bbb......bbb."};
const Icon kTriangleUp{"......kk......", ".....kkkk.....", "....kkkkkk....", "...kkkkkkkk...",
                       "..kkkkkkkkkk..", ".kkkkkkkkkkkk.", "kkkkkkkkkkkkkk"};
const Icon kEnter{"...........kk.", "...........kk.", "...........kk.", "....k......kk.", "...kk......kk.",
                  "..kkkkkkkkkkk.", ".kkkkkkkkkkkk.", "..kkkkkkkkkkk.", "...kk.........", "....k........."};
const Icon kDisk{"bbbbbbbbbbbbb.", "bbwwwwwwwwwbbb", "bbwkkkkkkkwbbb", "bbwwwwwwwwwbbb", "bbwkkkkkwwwbbb",
                 "bbwwwwwwwwwbbb", "bbbbbbbbbbbbbb", "bbbbbbbbbbbbbb", "bbbdddddddbbbb", "bbbdbbddddbbbb",
                 "bbbdbbddddbbbb", "bbbdddddddbbbb", ".bbbbbbbbbbbbb"};
const Icon kSpeaker{".....k........", "....kk....r...", "...kdk.....r..", "kkkddk..r...r.", "kddddk...r..r.",
                    "kddddk...r..r.", "kkkddk..r...r.", "...kdk.....r..", "....kk....r...", ".....k........"};
const Icon kInfo{"....bbbbbb....", "..bbbbbbbbbb..", ".bbbbbwwbbbbb.", ".bbbbbwwbbbbb.", "bbbbbbbbbbbbbb",
                 "bbbbbwwwbbbbbb", "bbbbbbwwbbbbbb", "bbbbbbwwbbbbbb", "bbbbbbwwbbbbbb", ".bbbbbwwbbbbb.",
                 ".bbbbwwwwbbbb.", "..bbbbbbbbbb..", "....bbbbbb...."};
const Icon kPower{"......rr......", "..rr..rr..rr..", ".rr...rr...rr.", "rr....rr....rr", "rr....rr....rr",
                  "rr..........rr", "rr..........rr", ".rr........rr.", "..rrr....rrr..", "....rrrrrr...."};
const Icon kPlus{"....kk....", "....kk....", "....kk....", "kkkkkkkkkk",
                 "kkkkkkkkkk", "....kk....", "....kk....", "....kk...."};
const Icon kMinus{"kkkkkkkkkk", "kkkkkkkkkk"};

// Reversing the row order turns the drawing upside down, which makes the down arrows out of the up
// arrows.
Icon Flipped(const Icon& icon) { return Icon(icon.rbegin(), icon.rend()); }

// 4x4 ordered dither thresholds, for smooth gradients in 16 colours.
constexpr std::array<std::array<int, 4>, 4> kBayer{{{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};

// The backdrop: deep blue fading to black towards the bottom, with a faint grid.
void Backdrop(Canvas& c) {
  // Only rows 0..479 are painted; the rows below stay white for the panel artwork.
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      // level is how many of the 16 Bayer thresholds lie below it: 16 at the top turns every pixel
      // blue, 8 at y 240 turns half of them blue, and 1 from y 450 on leaves one pixel in 16.
      int level = 16 - y * 16 / 480;  // 16 = all blue, 0 = all black
      uint8_t colour = level > kBayer[y & 3][x & 3] ? kBlue : kBlack;
      // Grid lines every 24 pixels recolour only black pixels, so they show in the darker lower
      // part and disappear where the dither is already blue.
      if ((x % 24 == 0 || y % 24 == 0) && colour == kBlack) colour = kBlue;
      c.Set(x, y, colour);
    }
  }
}

// "TORVEX" in the 8x8 set at `scale` times its size, with a drop shadow and
// bands of colour from yellow to red.
void Logo(Canvas& c, int x, int y, int scale) {
  const std::string word = "TORVEX";
  constexpr std::array<uint8_t, 8> kBands{kYellow, kYellow, kYellow, kLightRed, kLightRed, kRed, kRed, kRed};
  // Pass 0 draws every letter in dark grey shifted by scale - 1 pixels, and pass 1 draws the
  // coloured letters unshifted on top, so only the shadow's lower-right rim stays visible; at
  // scale 1 the shift is 0 and the shadow is fully covered.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < word.size(); ++i)
      for (int gy = 0; gy < 8; ++gy)
        for (int gx = 0; gx < 8; ++gx)
          if (GlyphBit(machine::Font8x8(), 8, static_cast<uint8_t>(word[i]), gx, gy)) {
            const int off = pass == 0 ? scale - 1 : 0;
            // Each glyph pixel becomes a scale by scale block, and each letter is 8 * scale wide;
            // at scale 3 the six letters span 144 pixels.
            const int px = x + off + 8 * scale * static_cast<int>(i) + scale * gx, py = y + off + scale * gy;
            // The colour follows the glyph row: rows 0..2 yellow, 3..4 light red and 5..7 red.
            c.Fill(px, py, px + scale - 1, py + scale - 1, pass == 0 ? static_cast<uint8_t>(kDarkGrey) : kBands[gy]);
          }
  }
}

void MainScreen(Canvas& c) {
  Backdrop(c);

  // The reading desk: logo, issue label and the page area in one panel.
  Panel(c, 6, 3, 713, 246);
  Logo(c, 40, 8, 3);
  Text(c, 196, 16, "the disk magazine", kBlue);
  Text(c, 474, 13, "ISSUE", kDarkGrey);
  SunkenEdge(c, 529, 9, 611, 33);
  c.Fill(530, 10, 610, 32, kBlue);
  DrawIcon(c, 636, 15, kDisk);
  SmallText(c, 654, 19, "torvex", kDarkGrey);
  // The page area and a recessed frame around it.
  SunkenEdge(c, 36, 36, 683, 243);
  // The page area is nested: a sunken edge, a dark grey band, a second sunken edge, then a black
  // interior of 640 by 200 pixels spanning 40..679 and 40..239.
  c.Fill(37, 37, 682, 242, kDarkGrey);
  SunkenEdge(c, 39, 39, 680, 240);
  c.Fill(40, 40, 679, 239, kBlack);

  // The key guide.
  Panel(c, 6, 249, 255, 476);
  c.Fill(10, 253, 251, 272, kBlue);
  CentredText(c, 10, 251, 255, "HOW TO READ", kWhite);
  const std::array<std::array<std::string, 2>, 9> keys{{{"\x18 \x19", "choose an article"},
                                                        {"Enter", "read it"},
                                                        {"PgDn", "next page"},
                                                        {"PgUp", "previous page"},
                                                        {"Alt+N", "issue and music"},
                                                        {"Alt+V", "volume"},
                                                        {"Alt+C", "about torvex"},
                                                        {"Esc", "leave"},
                                                        {"Mouse", "the buttons"}}};
  for (size_t i = 0; i < keys.size(); ++i) {
    // Rows are 21 pixels apart, so the ninth starts at 448 and ends at 463, inside the panel,
    // which ends at 476.
    const int y = 280 + 21 * static_cast<int>(i);
    Text(c, 18, y, keys[i][0], kBlue);
    Text(c, 74, y, keys[i][1], kBlack);
  }

  // The article list and the button bar.
  Panel(c, 258, 249, 713, 479 - 3);
  SunkenEdge(c, 262, 252, 664, 447);
  c.Fill(263, 253, 663, 446, kWhite);
  const std::string side = "ARTICLES";
  for (size_t i = 0; i < side.size(); ++i) {
    // Each letter is drawn first in white one pixel right and down, then in dark grey over it,
    // which leaves a white rim on the lower right.
    Text(c, 683, 263 + 22 * static_cast<int>(i), std::string(1, side[i]), kWhite);
    Text(c, 682, 262 + 22 * static_cast<int>(i), std::string(1, side[i]), kDarkGrey);
  }
  SmallText(c, 272, 461, "Torvex 1.0", kDarkGrey);
  constexpr std::array<int, 9> kButtonX{371, 403, 442, 474, 506, 538, 578, 610, 642};
  const std::array<Icon, 9> icons{
      kPageUp, Flipped(kPageUp), kTriangleUp, Flipped(kTriangleUp), kEnter, kDisk, kSpeaker, kInfo, kPower};
  // Each button is 22 by 22 pixels, from its kButtonX entry to that plus 21 and from row 454 to
  // 475; icons pairs with kButtonX by index.
  for (size_t i = 0; i < kButtonX.size(); ++i) Button(c, kButtonX[i], 454, kButtonX[i] + 21, 475, icons[i]);
}

// Panel artwork lies off screen; these draw it at screen coordinates shifted
// by the panel's row offset and column difference.
struct Offset {
  int dx, dy;  // artwork position minus screen position
};

void PanelFrame(Canvas& c, Offset o, int x1, int y1, int x2, int y2, const std::string& title) {
  // Callers give each rectangle in screen coordinates and it is shifted here, so their numbers
  // match where the panel appears on screen.
  Panel(c, x1 + o.dx, y1 + o.dy, x2 + o.dx, y2 + o.dy);
  // The blue title bar is 18 rows high, from y1 + 4 to y1 + 21, and the 16-row title starts one
  // row below its top.
  c.Fill(x1 + 4 + o.dx, y1 + 4 + o.dy, x2 - 4 + o.dx, y1 + 21 + o.dy, kBlue);
  CentredText(c, x1 + 4 + o.dx, x2 - 4 + o.dx, y1 + 5 + o.dy, title, kWhite);
}

void IssuePanel(Canvas& c) {
  // Screen x 240..487, y 162..375; artwork x 0..247, rows 480..693.
  const Offset o{-240, 318};
  PanelFrame(c, o, 240, 162, 487, 375, "ISSUE AND MUSIC");
  Text(c, 264 + o.dx + 8, 203 + o.dy, "Music", kBlack);
  Text(c, 352 + o.dx + 8, 203 + o.dy, "Issue", kBlack);
  SunkenEdge(c, 263 + o.dx, 223 + o.dy, 320 + o.dx, 360 + o.dy);
  c.Fill(264 + o.dx, 224 + o.dy, 319 + o.dx, 359 + o.dy, kWhite);
  SunkenEdge(c, 351 + o.dx, 223 + o.dy, 408 + o.dx, 360 + o.dy);
  c.Fill(352 + o.dx, 224 + o.dy, 407 + o.dx, 359 + o.dy, kWhite);
  CentredSmallText(c, 427 + o.dx, 474 + o.dx, 213 + o.dy, "music", kBlue);
  Button(c, 427 + o.dx, 224 + o.dy, 448 + o.dx, 245 + o.dy, kTriangleUp);
  Button(c, 453 + o.dx, 224 + o.dy, 474 + o.dx, 245 + o.dy, Flipped(kTriangleUp));
  CentredSmallText(c, 427 + o.dx, 474 + o.dx, 264 + o.dy, "issue", kBlue);
  Button(c, 427 + o.dx, 275 + o.dy, 448 + o.dx, 296 + o.dy, kPageUp);
  Button(c, 453 + o.dx, 275 + o.dy, 474 + o.dx, 296 + o.dy, Flipped(kPageUp));
  LabelButton(c, 428 + o.dx, 306 + o.dy, 473 + o.dx, 327 + o.dy, "OK", kGreen);
  LabelButton(c, 428 + o.dx, 337 + o.dy, 473 + o.dx, 358 + o.dy, "Cancel", kRed);
  CentredSmallText(c, 244 + o.dx, 483 + o.dx, 364 + o.dy, "\x18\x19 music    PgUp PgDn issue", kDarkGrey);
}

void InfoPanel(Canvas& c) {
  // Screen x 280..455, y 182..309; artwork x 248..423, rows 480..607.
  const Offset o{-32, 298};
  Panel(c, 280 + o.dx, 182 + o.dy, 455 + o.dx, 309 + o.dy);
  Logo(c, 288 + o.dx, 194 + o.dy, 2);
  LabelButton(c, 402 + o.dx, 194 + o.dy, 447 + o.dx, 215 + o.dy, "Close", kBlack);
  c.Fill(286 + o.dx, 221 + o.dy, 449 + o.dx, 221 + o.dy, kDarkGrey);
  c.Fill(286 + o.dx, 222 + o.dy, 449 + o.dx, 222 + o.dy, kWhite);
  const std::array<std::pair<std::string, uint8_t>, 7> lines{{{"Reader 1.0 for Linux", kBlue},
                                                              {"of the disk magazine", kBlack},
                                                              {"\x18 \x19 Enter  choose, read", kBlack},
                                                              {"PgUp PgDn  turn pages", kBlack},
                                                              {"Alt+N  issue and music", kBlack},
                                                              {"Alt+V  volume", kBlack},
                                                              {"Esc  leave", kBlack}}};
  for (size_t i = 0; i < lines.size(); ++i) {
    SmallText(c, 290 + o.dx, 228 + o.dy + 11 * static_cast<int>(i), lines[i].first, lines[i].second);
  }
}

void VolumePanel(Canvas& c) {
  // Screen x 320..391, y 190..283; artwork x 248..319, rows 608..701.
  const Offset o{-72, 418};
  Panel(c, 320 + o.dx, 190 + o.dy, 391 + o.dx, 283 + o.dy);
  DrawIcon(c, 326 + o.dx, 197 + o.dy, kSpeaker);
  SmallText(c, 343 + o.dx, 199 + o.dy, "Volume", kBlue);
  LabelButton(c, 335 + o.dx, 217 + o.dy, 380 + o.dx, 238 + o.dy, "OK", kBlack);
  Button(c, 334 + o.dx, 246 + o.dy, 355 + o.dx, 267 + o.dy, kPlus);
  Button(c, 360 + o.dx, 246 + o.dy, 381 + o.dx, 267 + o.dy, kMinus);
  CentredSmallText(c, 322 + o.dx, 389 + o.dx, 272 + o.dy, "keys \x18 \x19", kDarkGrey);
}

}  // namespace

std::vector<uint8_t> DrawDemoPicture() {
  Canvas c;  // everything not drawn, the panels' save areas included, stays white
  // MainScreen paints only rows 0..479 and each panel only rows 480 and below, so the order of
  // these calls does not change the result.
  MainScreen(c);
  IssuePanel(c);
  InfoPanel(c);
  VolumePanel(c);
  return c.px;
}

std::vector<uint8_t> DrawPictureTemplate() {
  Canvas c;
  // The visible screen area, rows 0..479, is filled blue; the rows below stay white except for the
  // panels drawn later.
  c.Fill(0, 0, kPictureWidth - 1, 479, kBlue);
  Text(c, 24, 300, "Your picture: paint anywhere", kWhite);
  Text(c, 24, 318, "on the blue, and over the", kWhite);
  Text(c, 24, 336, "panels' grey artwork below.", kWhite);
  Text(c, 24, 364, "Keep the page window and the", kLightCyan);
  Text(c, 24, 382, "issue label plain, the list", kLightCyan);
  Text(c, 24, 400, "white, and the buttons where", kLightCyan);
  Text(c, 24, 418, "they are, with raised edges.", kLightCyan);
  // A region's name and corners; a negative x places the text's right end at -x.
  auto label = [&](int x, int y, const std::string& name, const PictureRect& r, uint8_t colour) {
    const std::string text = name + " " + std::to_string(r.x1) + "," + std::to_string(r.y1) + "-" +
                             std::to_string(r.x2) + "," + std::to_string(r.y2);
    SmallText(c, x < 0 ? -x - SmallTextWidth(text) : x, y, text, colour);
  };
  for (const PictureRegion& region : PictureRegions()) {
    const PictureRect& r = region.rect;
    const std::string name = region.name;
    // The page window and the issue label get a one-pixel yellow frame around a black fill, and
    // the article list a white fill; every other region is drawn as a panel showing the first word
    // of its name.
    if (name == "page window") {
      c.Fill(r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1, kYellow);
      c.Fill(r.x1, r.y1, r.x2, r.y2, kBlack);
      label(r.x1, r.y2 + 3, name, r, kYellow);
    } else if (name == "issue label") {
      c.Fill(r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1, kYellow);
      c.Fill(r.x1, r.y1, r.x2, r.y2, kBlack);
      label(-(r.x1 - 6), r.y1 + 8, name, r, kYellow);
    } else if (name == "article list") {
      c.Fill(r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1, kYellow);
      c.Fill(r.x1, r.y1, r.x2, r.y2, kWhite);
      label(r.x1, r.y1 - 11, name, r, kYellow);
    } else {
      Panel(c, r.x1, r.y1, r.x2, r.y2);
      // For a one-word name find returns npos, and substr then keeps the whole name.
      CentredSmallText(c, r.x1, r.x2, r.y1 + 6, name.substr(0, name.find(' ')), kBlue);
      if (r.x2 - r.x1 > 100) {  // the volume panel has no room for its corners
        SmallText(c, r.x1 + 6, r.y2 - 23, std::to_string(r.x1) + "," + std::to_string(r.y1) + "-", kDarkGrey);
        SmallText(c, r.x1 + 6, r.y2 - 12, std::to_string(r.x2) + "," + std::to_string(r.y2), kDarkGrey);
      }
    }
  }
  for (size_t i = 0; i < PictureButtons().size(); ++i) {
    const PictureRect& r = PictureButtons()[i].rect;
    // The first nine buttons are numbered 1..9, and from the tenth on the numbering starts again,
    // so index 9 is labelled 1 and index 10 is labelled 2.
    LabelButton(c, r.x1, r.y1, r.x2, r.y2, std::to_string(i < 9 ? i + 1 : i - 8), kBlack);
  }
  // Off screen: a note beside the artwork, clear of the save areas at x 464..711.
  const char* note[] = {"Rows 480..719 are", "off the screen:", "panel artwork.", "", "x 464..711 there:",
                        "the panels save", "the screen under", "them. Keep white."};
  for (int i = 0; i < 8; ++i) SmallText(c, 330, 620 + 11 * i, note[i], kDarkGrey);
  return c.px;
}

}  // namespace tools
