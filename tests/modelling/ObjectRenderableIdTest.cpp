/*
 * Pins down how an identity, made of an object, a part index and a bounded path of indices,
 * behaves when indices are pushed, popped and compared. Push and pop report through their result
 * whether the path was already full or empty.
 */
#include "modelling/ObjectRenderableId.hpp"

#include <gtest/gtest.h>

namespace lumicorder2::modelling {
namespace {

/// Identities only compare object addresses; these never point at objects.
const ObjectRenderable* tag(int number) {
    // Static, so an address stays the same between calls; numbers 0 to 3 are valid.
    static int tags[4];
    return reinterpret_cast<const ObjectRenderable*>(&tags[number]);
}

TEST(ObjectRenderableId, PathTakesEightIndicesThenReportsFull) {
    ObjectRenderableId id(tag(0), 5);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(id.push(10 + i)) << i;
    }
    const ObjectRenderableId full = id;
    // True comes with the ninth push, not the eighth, and that push changes nothing.
    EXPECT_TRUE(id.push(99));
    EXPECT_EQ(full, id);
    EXPECT_EQ(8, id.getPathLength());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(10 + i, id.getPathIndex(i));
    }
}

TEST(ObjectRenderableId, PopShiftsThePathAndTakesTheObject) {
    ObjectRenderableId id(tag(0));
    id.push(3);
    id.push(4);
    // Removes the oldest index: path 3, 4 becomes 4, and the freed slot reads 0.
    EXPECT_FALSE(id.pop(tag(1)));
    EXPECT_EQ(tag(1), id.getObject());
    EXPECT_EQ(1, id.getPathLength());
    EXPECT_EQ(4, id.getPathIndex(0));
    EXPECT_EQ(0, id.getPathIndex(1));
    EXPECT_FALSE(id.pop(tag(2)));
    // The path is empty by now, yet the object is still replaced.
    EXPECT_TRUE(id.pop(tag(3)));
    EXPECT_EQ(tag(3), id.getObject());
    EXPECT_EQ(0, id.getPathLength());
}

TEST(ObjectRenderableId, EqualityAndPlacement) {
    ObjectRenderableId a(tag(0), 7);
    a.push(2);
    ObjectRenderableId samePlaceOtherPart = a;
    samePlaceOtherPart.setPartIndex(8);
    ObjectRenderableId otherPath(tag(0), 7);
    otherPath.push(3);
    const ObjectRenderableId otherObject(tag(1), 7);
    EXPECT_EQ(a, ObjectRenderableId(a));
    EXPECT_NE(a, samePlaceOtherPart);
    // Placement ignores the part index but needs the same object and path.
    EXPECT_TRUE(a.isSamePlacement(samePlaceOtherPart));
    EXPECT_FALSE(a.isSamePlacement(otherPath));
    EXPECT_FALSE(a.isSamePlacement(otherObject));
    EXPECT_TRUE(ObjectRenderableId().isEmpty());
}

}  // namespace
}  // namespace lumicorder2::modelling
