/*
 * Checks the cube that bounds an octree cell, and the cell data that adds a level and the tree's
 * limits to it. Both are built once for a root and then derived from a parent and a subcell index
 * from 0 to 7. Corners and edges are chosen so that halving and adding have no rounding, which
 * lets positions, sizes and centres be compared exactly.
 */
#include "graphics/OctreeBound.hpp"
#include "graphics/OctreeData.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace korvane::graphics {
namespace {

TEST(OctreeBound, CubeKeepsCornerAndDerivesCentreAndRadius) {
    const OctreeBound bound(Vector3f(1.0f, 2.0f, 3.0f), 2.0f);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), bound.getPosition());
    EXPECT_EQ(2.0f, bound.getSize());
    EXPECT_EQ(Vector3f(2.0f, 3.0f, 4.0f), bound.getCentre());
    // Half the diagonal of a cube of edge 2 is sqrt(3); one float rounding step allowed.
    EXPECT_NEAR(std::sqrt(3.0f), bound.getCircumRadius(), 2.4e-7f);
}

TEST(OctreeBound, NegativeOrNotANumberSizeBecomesZero) {
    // NaN is not less than zero, so a plain test for a negative size would let it through.
    for (const float size : {-1.0f, -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()}) {
        const OctreeBound bound(Vector3f(1.0f, -2.0f, 3.0f), size);
        EXPECT_EQ(0.0f, bound.getSize()) << size;
        EXPECT_EQ(Vector3f(1.0f, -2.0f, 3.0f), bound.getCentre()) << size;
        EXPECT_EQ(0.0f, bound.getCircumRadius()) << size;
    }
}

TEST(OctreeBound, SubcellIndexBitsSelectUpperHalvesXYZ) {
    // Bit 0 of the index adds half the edge in x, bit 1 in y and bit 2 in z. Index 5 is binary
    // 101, so it moves x from -4 to -2 and z from 8 to 10 and leaves y at 0.
    const OctreeBound parent(Vector3f(-4.0f, 0.0f, 8.0f), 4.0f);

    struct Case {
        int subcell;
        Vector3f position;
    };

    const Case cases[] = {
        {0, Vector3f(-4.0f, 0.0f, 8.0f)},  {1, Vector3f(-2.0f, 0.0f, 8.0f)},
        {2, Vector3f(-4.0f, 2.0f, 8.0f)},  {3, Vector3f(-2.0f, 2.0f, 8.0f)},
        {4, Vector3f(-4.0f, 0.0f, 10.0f)}, {5, Vector3f(-2.0f, 0.0f, 10.0f)},
        {6, Vector3f(-4.0f, 2.0f, 10.0f)}, {7, Vector3f(-2.0f, 2.0f, 10.0f)},
    };
    for (const Case& c : cases) {
        const OctreeBound subcell(parent, c.subcell);
        EXPECT_EQ(c.position, subcell.getPosition()) << c.subcell;
        EXPECT_EQ(2.0f, subcell.getSize()) << c.subcell;
        EXPECT_EQ(c.position + Vector3f(1.0f, 1.0f, 1.0f), subcell.getCentre()) << c.subcell;
        // The radius is the parent's halved, not recomputed from the edge.
        EXPECT_EQ(parent.getCircumRadius() * 0.5f, subcell.getCircumRadius()) << c.subcell;
    }
}

TEST(OctreeData, RootClampsLimits) {
    struct Case {
        std::int32_t maxItemCount;
        std::int32_t maxLevelCount;
        std::int32_t expectedMaxItemCount;
        std::int32_t expectedMaxLevel;
    };

    // The root is level 0, so the deepest level is the level count minus 1, and both limits are
    // raised to at least 1. That must happen before the subtraction, which would overflow for the
    // smallest integer.
    const Case cases[] = {
        {96, 128, 96, 127},
        {1, 1, 1, 0},
        {1, 2, 1, 1},
        {0, 0, 1, 0},
        {-5, -3, 1, 0},
        {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(), 1, 0},
    };
    for (const Case& c : cases) {
        const OctreeData data(Vector3f(), 1.0f, c.maxItemCount, c.maxLevelCount);
        EXPECT_EQ(0, data.getLevel());
        EXPECT_EQ(c.expectedMaxItemCount, data.getMaxItemCount()) << c.maxItemCount;
        EXPECT_EQ(c.expectedMaxLevel, data.getMaxLevel()) << c.maxLevelCount;
    }
}

TEST(OctreeData, SubcellIsOneLevelDeeperWithTheSameLimits) {
    const OctreeData root(Vector3f(0.0f, 0.0f, 0.0f), 8.0f, 5, 7);
    const OctreeData subcell(root, 6);
    const OctreeData subsubcell(subcell, 1);
    EXPECT_EQ(1, subcell.getLevel());
    EXPECT_EQ(2, subsubcell.getLevel());
    EXPECT_EQ(5, subsubcell.getMaxItemCount());
    EXPECT_EQ(6, subsubcell.getMaxLevel());
    // Subcell 6 is the upper half in y and z, at (0, 4, 4) with edge 4; its subcell 1 adds 2 in x.
    EXPECT_EQ(Vector3f(2.0f, 4.0f, 4.0f), subsubcell.getBound().getPosition());
    EXPECT_EQ(2.0f, subsubcell.getBound().getSize());
}

}  // namespace
}  // namespace korvane::graphics
