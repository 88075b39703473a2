#include "map/label_placement.h"

#include <gtest/gtest.h>

namespace hop {
namespace {

TEST(BoxIndex, OverlapQueries) {
  BoxIndex index(10);
  index.Add({-15, -15, -5, -5});    // negative cells
  index.Add({100, 100, 140, 104});  // spans several cells
  struct Case {
    Box box;
    bool overlaps;
  } cases[] = {
      {{-6, -6, 0, 0}, true},      {{-5, -5, 0, 0}, false},  // touching edges do not overlap
      {{120, 90, 121, 101}, true}, {{141, 100, 150, 104}, false},
      {{0, 0, 99, 99}, false},     {{-100, -100, 200, 200}, true},  // a box around everything
  };
  for (const Case& c : cases)
    EXPECT_EQ(index.OverlapsAny(c.box), c.overlaps)
        << c.box.x0 << "," << c.box.y0 << " " << c.box.x1 << "," << c.box.y1;
}

const Box kBounds{0, 0, 400, 300};

TEST(PlaceLabels, TakesTheFirstFreePlaceRightLeftAboveBelow) {
  // Two labels for stations at the same spot: right, then left; a third goes above, a
  // fourth below, a fifth finds no place.
  std::vector<LabelRequest> labels(5, LabelRequest{200, 150, 40, 10, 5});
  auto placed = PlaceLabels(labels, {}, kBounds);
  ASSERT_TRUE(placed[0] && placed[1] && placed[2] && placed[3]);
  EXPECT_DOUBLE_EQ(placed[0]->box.x0, 205);
  EXPECT_DOUBLE_EQ(placed[0]->box.y0, 145);
  EXPECT_DOUBLE_EQ(placed[1]->box.x1, 195);
  EXPECT_DOUBLE_EQ(placed[2]->box.y1, 145);
  EXPECT_DOUBLE_EQ(placed[2]->box.x0, 180);
  EXPECT_DOUBLE_EQ(placed[3]->box.y0, 155);
  EXPECT_FALSE(placed[4]);
  EXPECT_DOUBLE_EQ(placed[0]->textX, 205);
  EXPECT_DOUBLE_EQ(placed[0]->baseline, 153);  // a fifth of the height above the bottom
}

TEST(PlaceLabels, AvoidsMarkersAndTheEdges) {
  struct Case {
    const char* what;
    LabelRequest label;
    std::vector<Box> markers;
    double expectX0;  // -1: not placed
  } cases[] = {
      {"free", {100, 100, 40, 10, 5}, {}, 105},
      {"another station to the right", {100, 100, 40, 10, 5}, {{120, 95, 130, 105}}, 55},
      {"right edge", {390, 100, 40, 10, 5}, {}, 345},
      {"right blocked, left edge", {30, 100, 40, 10, 5}, {{40, 95, 50, 105}}, 10},  // above
      {"crowded", {30, 100, 40, 10, 5}, {{0, 0, 400, 300}}, -1},
  };
  for (const Case& c : cases) {
    auto placed = PlaceLabels({c.label}, c.markers, kBounds);
    if (c.expectX0 < 0) {
      EXPECT_FALSE(placed[0]) << c.what;
    } else {
      ASSERT_TRUE(placed[0]) << c.what;
      EXPECT_DOUBLE_EQ(placed[0]->box.x0, c.expectX0) << c.what;
    }
  }
}

TEST(PlaceLabels, EarlierLabelsWin) {
  // Two stations 30 px apart: the first's label to the right blocks the second's right and
  // left places, so the second goes above.
  auto placed = PlaceLabels({{100, 100, 40, 10, 5}, {130, 100, 40, 10, 5}}, {}, kBounds);
  ASSERT_TRUE(placed[0] && placed[1]);
  EXPECT_DOUBLE_EQ(placed[0]->box.x0, 105);
  EXPECT_DOUBLE_EQ(placed[1]->box.y1, 95);
}

}  // namespace
}  // namespace hop
