// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>

#include "authoring/demo_picture.h"
#include "authoring/issue_source.h"
#include "tool_test.h"

namespace {

const std::vector<uint8_t>& Picture() {
  static const std::vector<uint8_t> picture = tools::DrawDemoPicture();
  return picture;
}

uint8_t At(int x, int y) { return Picture()[y * tools::kPictureWidth + x]; }

// Where a button's rectangle lies in the picture: on screen for the main
// screen, in the off-screen artwork for a panel (rows and columns moved by
// the panel's offsets).
struct Rect {
  int left, top, right, bottom;
};

void ExpectRaisedButton(Rect r) {
  SCOPED_TRACE(::testing::Message() << "button " << r.left << "," << r.top << "," << r.right << "," << r.bottom);
  // The reader redraws these edges when a button is pressed and released:
  // top and left white, bottom and right dark grey, the two far corners grey.
  for (int x = r.left; x < r.right; ++x) EXPECT_EQ(15, At(x, r.top)) << x;
  for (int y = r.top; y < r.bottom; ++y) EXPECT_EQ(15, At(r.left, y)) << y;
  for (int x = r.left; x <= r.right; ++x) EXPECT_EQ(8, At(x, r.bottom)) << x;
  for (int y = r.top; y <= r.bottom; ++y) EXPECT_EQ(8, At(r.right, y)) << y;
  // The button's grey face just inside the frame.
  EXPECT_EQ(7, At(r.left + 1, r.top + 1));
}

TEST(DemoPictureTest, MainScreenHasTheAreasTheReaderDrawsInto) {
  for (int y = 40; y <= 239; ++y)
    for (int x = 40; x <= 679; ++x) ASSERT_EQ(0, At(x, y)) << "page area " << x << "," << y;
  for (int y = 10; y <= 32; ++y)
    for (int x = 530; x <= 610; ++x) ASSERT_EQ(1, At(x, y)) << "issue label " << x << "," << y;
  // The list box, and the column left of it that the list's marking and scrolling also touch.
  for (int y = 253; y <= 446; ++y)
    for (int x = 263; x <= 663; ++x) ASSERT_EQ(15, At(x, y)) << "article list " << x << "," << y;
  for (int y = 253; y <= 446; ++y) EXPECT_NE(15, At(262, y)) << "the list's left edge " << y;
  for (int x : {371, 403, 442, 474, 506, 538, 578, 610, 642}) ExpectRaisedButton({x, 454, x + 21, 475});
}

TEST(DemoPictureTest, PanelArtworkHasItsButtonsWhereTheReaderLooksForThem) {
  // Screen rectangles of the panels' buttons and each panel's offsets from
  // screen to artwork (columns in pixels, rows).
  struct Panel {
    int dx, dy;
    std::vector<Rect> buttons;
    Rect screen;
  } panels[] = {
      {-240,
       318,
       {{427, 224, 448, 245},
        {453, 224, 474, 245},
        {427, 275, 448, 296},
        {453, 275, 474, 296},
        {428, 306, 473, 327},
        {428, 337, 473, 358}},
       {240, 162, 487, 375}},
      {-32, 298, {{402, 194, 447, 215}}, {280, 182, 455, 309}},
      {-72, 418, {{335, 217, 380, 238}, {334, 246, 355, 267}, {360, 246, 381, 267}}, {320, 190, 391, 283}},
  };
  for (const Panel& p : panels) {
    for (const Rect& b : p.buttons) ExpectRaisedButton({b.left + p.dx, b.top + p.dy, b.right + p.dx, b.bottom + p.dy});
    // The panel is framed: its artwork is not plain white at the corners.
    EXPECT_NE(15, At(p.screen.left + p.dx, p.screen.top + p.dy));
    EXPECT_NE(15, At(p.screen.right + p.dx, p.screen.bottom + p.dy));
  }
  // The issue panel's two lists: white where the reader draws the labels.
  for (int y = 224; y <= 359; ++y)
    for (int x : {264, 319, 352, 407}) EXPECT_EQ(15, At(x - 240, y + 318)) << x << "," << y;
}

TEST(DemoPictureTest, SaveAreasArePlainWhite) {
  const std::array<Rect, 3> saves{{{464, 480, 711, 693}, {480, 480, 655, 607}, {480, 608, 551, 701}}};
  for (const Rect& r : saves)
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x) ASSERT_EQ(15, At(x, y)) << x << "," << y;
}

TEST(DemoIssuesTest, BothIssuesBuildWithATitleAnEndAndAtLeastFiveArticles) {
  for (const char* issue : {"QX0126", "QX0226"}) {
    SCOPED_TRACE(issue);
    tools::IssueContent content = tools::ReadIssueSources(tool_test::DemoDir() / issue);
    EXPECT_GE(content.articles.size(), 5u);
    for (const auto& article : content.articles) EXPECT_FALSE(article.pages.empty()) << article.title;
    EXPECT_NE(content.titlePage, content.endPage);
  }
}

}  // namespace
