/*
 * Checks the arithmetic that places a picture in a pane: which part to copy, where it goes and
 * which strips around it to fill. On an axis where the picture is smaller than the pane it is
 * centred and the offset has no effect; where it is larger, the offset slides it, and plan writes
 * the clamped offset back to the caller. An optional limit in picture coordinates restricts the
 * copy to a part of the picture, and the plan then has no strips.
 */
#include "platform_ui/SlideGeometry.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace lumicorder2::platform_ui {
namespace {

using Rect = SlideGeometry::Rect;
using Offset = SlideGeometry::Offset;

TEST(SlideGeometry, SmallPictureIsCentredWithStripsOnAllSides) {
    Offset offset{0, 0};
    const SlideGeometry::Plan plan = SlideGeometry::plan(200, 100, 300, 300, offset);
    EXPECT_EQ(plan.destinationX, 50);
    EXPECT_EQ(plan.destinationY, 100);
    EXPECT_EQ(plan.sourceX, 0);
    EXPECT_EQ(plan.sourceY, 0);
    EXPECT_EQ(plan.copyWidth, 200);
    EXPECT_EQ(plan.copyHeight, 100);
    // Each Rect is left, top, right, bottom, the last two exclusive. The side strips are only as
    // high as the picture, while those above and below take the full width, so the four cover the
    // margins without overlapping.
    EXPECT_EQ(plan.strips,
              (std::vector<Rect>{
                  {0, 100, 50, 200}, {250, 100, 300, 200}, {0, 0, 300, 100}, {0, 200, 300, 300}}));
}

TEST(SlideGeometry, OddMarginsRoundTheOriginDown) {
    Offset offset{0, 0};
    const SlideGeometry::Plan plan = SlideGeometry::plan(200, 100, 301, 303, offset);
    // (301 - 200) / 2 = 50.5 and (303 - 100) / 2 = 101.5 both lose the half, which leaves the
    // right and lower strips one pixel wider than those opposite.
    EXPECT_EQ(plan.destinationX, 50);
    EXPECT_EQ(plan.destinationY, 101);
    EXPECT_EQ(plan.strips[1], (Rect{250, 101, 301, 201}));
}

TEST(SlideGeometry, WidePictureSlidesWithinThePaneAndIsCentredVertically) {
    struct Case {
        int offsetX;
        int clampedX;
        int firstColumn;
    };

    // The offset runs from 300 - 1000 = -700 to 0, and the first column copied is its negative, so
    // -5000 becomes -700 and column 700.
    constexpr Case cases[] = {{0, 0, 0}, {-50, -50, 50}, {-5000, -700, 700}, {40, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offsetX);
        Offset offset{c.offsetX, -30};
        const SlideGeometry::Plan plan = SlideGeometry::plan(1000, 100, 300, 300, offset);
        // The vertical -30 comes back unchanged, though the picture is too low to slide that way.
        EXPECT_EQ(offset, (Offset{c.clampedX, -30}));
        EXPECT_EQ(plan.sourceX, c.firstColumn);
        EXPECT_EQ(plan.sourceY, 0);
        EXPECT_EQ(plan.destinationX, 0);
        EXPECT_EQ(plan.destinationY, 100);
        EXPECT_EQ(plan.copyWidth, 300);
        // Only the strips above and below: the picture covers the pane's width.
        EXPECT_EQ(plan.strips, (std::vector<Rect>{{0, 0, 300, 100}, {0, 200, 300, 300}}));
    }
}

TEST(SlideGeometry, PictureOfThePanesSizeIsNotSlideable) {
    EXPECT_FALSE(SlideGeometry::isSlideable(300, 300, 300, 300));
    EXPECT_TRUE(SlideGeometry::isSlideable(301, 300, 300, 300));
    EXPECT_TRUE(SlideGeometry::isSlideable(300, 301, 300, 300));
    Offset offset{-20, -20};
    const SlideGeometry::Plan plan = SlideGeometry::plan(300, 300, 300, 300, offset);
    EXPECT_EQ(plan.sourceX, 0);
    EXPECT_EQ(plan.sourceY, 0);
    EXPECT_TRUE(plan.strips.empty());
}

TEST(SlideGeometry, RowLimitCopiesOnlyTheVisiblePartOfTheRow) {
    struct Case {
        const char* name;
        int pictureWidth;
        int pictureHeight;
        Offset offset;
        int row;
        bool hasBlock;
        int destinationX;
        int destinationY;
        int copyWidth;
        int sourceX;
    };

    // An offset of -500 shows rows 500 to 799 of a tall picture: row 600 lands at 600 - 500 = 100,
    // and row 800 is the first one below. A centred picture adds its margin instead, so row 10
    // lands at 100 + 10 = 110.
    constexpr Case cases[] = {
        {"centred", 200, 100, {0, 0}, 10, true, 50, 110, 200, 0},
        {"slid wide", 1000, 100, {-50, 0}, 0, true, 0, 100, 300, 50},
        {"tall, row above the view", 100, 1000, {0, -500}, 10, false, 0, 0, 0, 0},
        {"tall, row in the view", 100, 1000, {0, -500}, 600, true, 100, 100, 100, 0},
        {"tall, row below the view", 100, 1000, {0, -500}, 800, false, 0, 0, 0, 0},
        {"row outside the picture", 200, 100, {0, 0}, 100, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Offset offset = c.offset;
        const Rect limit{0, c.row, c.pictureWidth, c.row + 1};
        const SlideGeometry::Plan plan =
            SlideGeometry::plan(c.pictureWidth, c.pictureHeight, 300, 300, offset, &limit);
        EXPECT_TRUE(plan.strips.empty());
        ASSERT_EQ(plan.hasBlock(), c.hasBlock);
        if (c.hasBlock) {
            EXPECT_EQ(plan.destinationX, c.destinationX);
            EXPECT_EQ(plan.destinationY, c.destinationY);
            EXPECT_EQ(plan.copyWidth, c.copyWidth);
            EXPECT_EQ(plan.copyHeight, 1);
            EXPECT_EQ(plan.sourceX, c.sourceX);
            EXPECT_EQ(plan.sourceY, c.row);
        }
    }
}

TEST(SlideGeometry, LimitStartingInsideTheViewStaysInsideThePane) {
    Offset offset{-50, 0};
    const Rect limit{100, 0, 1000, 1};
    const SlideGeometry::Plan plan = SlideGeometry::plan(1000, 100, 300, 300, offset, &limit);
    // The view starts at column 50, so column 100 lands at 50, and 300 - 50 = 250 columns remain
    // before the pane's edge.
    EXPECT_EQ(plan.sourceX, 100);
    EXPECT_EQ(plan.destinationX, 50);
    EXPECT_EQ(plan.copyWidth, 250);
}

}  // namespace
}  // namespace lumicorder2::platform_ui
