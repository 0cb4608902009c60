/*
 * Checks how an octree files pointers to items into leaves, splits full leaves, removes, visits,
 * copies, counts, prints and builds in bulk. On insertion an agent tells whether an item overlaps
 * the root cube and which subcells it overlaps; on a visit a visitor answers with a code for the
 * root and for each subcell, and receives the items. PointVisitor plays both parts, BoxAgent
 * serves insertion only. The tests then look into the cells through asLeaf, asBranch and itemsOf.
 * Items are compared by address, so test objects must stay where they are while a tree holds them.
 */
#include "graphics/Octree.hpp"
#include "graphics/OctreeBranch.hpp"
#include "graphics/OctreeLeaf.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace korvane::graphics {
namespace {

// An item without extent: the agent below puts it into exactly one subcell of a branch.
struct Point {
    Vector3f position;
};

/// An axis-aligned box, for items that overlap several cells.
struct Box {
    Vector3f lower;
    // Belongs to the box: a box whose upper corner lies just on a cell's lower face still overlaps
    // that cell.
    Vector3f upper;
};

using Visited = std::vector<std::pair<const Point*, bool>>;

/// Places points the way the photon map does: a point lies in a cube when lower <= p < lower +
/// size on every axis, and in the one subcell chosen by p >= centre per axis. Records what a
/// query hands it; the cell codes are set by the test.
class PointVisitor : public OctreeVisitorT<Point> {
public:
    // Keeps the order of the calls, so that tests can check the path of a visit and not only the
    // set of items.
    void visitItemT(const Point* item, bool isEntire) override {
        visited.emplace_back(item, isEntire);
    }

    bool isOverlappingCellT(const Point* item, const Vector3f& position,
                            float size) const override {
        const Vector3f& p = item->position;
        for (int axis = 0; axis < 3; ++axis) {
            // Written as a negation so that a NaN coordinate, for which both comparisons are
            // false, counts as outside.
            if (!(position[axis] <= p[axis] && p[axis] < position[axis] + size)) {
                return false;
            }
        }
        return true;
    }

    // Returns a mask with a single bit set. For (0.75, 0.25, 0.75) and centre 0.5 the subcell is 1
    // + 4 = 5 and the mask 1 << 5 = 0x20. A coordinate equal to the centre goes to the upper half.
    std::uint8_t getSubcellOverlapsT(const Point* item, const Vector3f& centre) const override {
        const Vector3f& p = item->position;
        const int subcell = (p.getX() >= centre.getX() ? 1 : 0) |
                            (p.getY() >= centre.getY() ? 2 : 0) |
                            (p.getZ() >= centre.getZ() ? 4 : 0);
        return static_cast<std::uint8_t>(1u << subcell);
    }

    std::uint32_t visitRoot(const OctreeData& /*data*/, bool /*isEntire*/) override {
        ++rootCalls;
        return rootCode;
    }

    std::uint16_t visitBranch(const OctreeData& /*data*/, bool isEntire) override {
        branchEntireFlags.push_back(isEntire);
        return branchCodes;
    }

    std::uint32_t rootCode = OctreeVisitor::cellOverlapping;
    // Two bits per subcell with subcell 0 in the lowest pair; 0x5555 is the code 1 eight times.
    std::uint16_t branchCodes = 0x5555;  // every subcell overlapping
    int rootCalls = 0;
    // Gets one entry per branch visited, so its length also tells how many branches were asked.
    std::vector<bool> branchEntireFlags;
    Visited visited;
};

// Places boxes, which may go into several subcells at once. The tests use it for insertion alone,
// so its visiting methods hold just enough to satisfy the interface.
class BoxAgent : public OctreeVisitorT<Box> {
public:
    void visitItemT(const Box* /*item*/, bool /*isEntire*/) override {}

    bool isOverlappingCellT(const Box* item, const Vector3f& position, float size) const override {
        for (int axis = 0; axis < 3; ++axis) {
            if (item->upper[axis] < position[axis] || item->lower[axis] >= position[axis] + size) {
                return false;
            }
        }
        return true;
    }

    // Tries all eight subcells and sets the bit of each one the box reaches on all three axes. A
    // box from (0.4, 0.4, 0.1) to (0.6, 0.6, 0.2) around centre 0.5 reaches both halves in x and y
    // but only the lower one in z: subcells 0 to 3, mask 0x0F.
    std::uint8_t getSubcellOverlapsT(const Box* item, const Vector3f& centre) const override {
        unsigned overlaps = 0;
        for (unsigned subcell = 0; subcell < 8; ++subcell) {
            bool isOverlapping = true;
            for (int axis = 0; axis < 3; ++axis) {
                // Bit 0, 1 or 2 of the index tells whether the subcell is the upper half in x, y
                // or z.
                const bool isUpper = ((subcell >> axis) & 1u) != 0;
                isOverlapping = isOverlapping && (isUpper ? item->upper[axis] >= centre[axis]
                                                          : item->lower[axis] < centre[axis]);
            }
            overlaps |= isOverlapping ? 1u << subcell : 0u;
        }
        return static_cast<std::uint8_t>(overlaps);
    }

    std::uint32_t visitRoot(const OctreeData& /*data*/, bool /*isEntire*/) override { return 1; }

    std::uint16_t visitBranch(const OctreeData& /*data*/, bool /*isEntire*/) override {
        return 0x5555;
    }
};

/// The corner (0.25 or 0.75 per axis) of the unit cube's octant `subcell`.
Point inOctant(int subcell) {
    // Octant 6 has bits 1 and 2 set and gives (0.25, 0.75, 0.75). All these points lie well away
    // from the centre planes at 0.5.
    return Point{Vector3f((subcell & 1) != 0 ? 0.75f : 0.25f, (subcell & 2) != 0 ? 0.75f : 0.25f,
                          (subcell & 4) != 0 ? 0.75f : 0.25f)};
}

// Gives null for a branch and also for a null cell, so an empty subcell can be passed without a
// check.
const OctreeLeaf* asLeaf(const OctreeCell* cell) {
    return dynamic_cast<const OctreeLeaf*>(cell);
}

const OctreeBranch* asBranch(const OctreeCell* cell) {
    return dynamic_cast<const OctreeBranch*>(cell);
}

// Lists the leaf's items in stored order. A branch or an empty subcell gives an empty list, so a
// wrong cell shows up as a failed comparison instead of a crash.
std::vector<const void*> itemsOf(const OctreeCell* cell) {
    std::vector<const void*> items;
    if (const OctreeLeaf* leaf = asLeaf(cell)) {
        for (std::int32_t i = 0; i < leaf->getItemCount(); ++i) {
            items.push_back(leaf->getItem(i));
        }
    }
    return items;
}

struct Info {
    // The fields start at -1, which no count can be, so a value that getInfo leaves unset fails
    // the comparison.
    std::int32_t byteSize = -1;
    std::int32_t leafCount = -1;
    std::int32_t itemCount = -1;
    std::int32_t depth = -1;
};

// getInfo returns its four numbers through reference parameters; gathering them here lets tests
// name the one they check.
template <class T>
Info infoOf(const Octree<T>& tree) {
    Info info;
    tree.getInfo(info.byteSize, info.leafCount, info.itemCount, info.depth);
    return info;
}

TEST(Octree, OneItemOneLevelKeepsEveryItemInTheRootLeaf) {
    // With a single level the root is already the deepest cell. It cannot split and so takes three
    // items in spite of the limit of one.
    Octree<Point> tree(Vector3f(), 1.0f, 1, 1);
    const Point a = inOctant(0);
    const Point b = inOctant(7);
    const Point c = inOctant(3);
    const PointVisitor agent;
    EXPECT_TRUE(tree.insert(&a, agent));
    EXPECT_TRUE(tree.insert(&b, agent));
    EXPECT_TRUE(tree.insert(&c, agent));
    EXPECT_EQ((std::vector<const void*>{&a, &b, &c}), itemsOf(tree.getRoot().getCell()));
}

TEST(Octree, OneItemTwoLevelsSplitsTheRootOnTheSecondItem) {
    Octree<Point> tree(Vector3f(), 1.0f, 1, 2);
    const Point a = inOctant(0);
    const Point b = inOctant(6);
    const Point c = inOctant(0);
    const PointVisitor agent;
    ASSERT_TRUE(tree.insert(&a, agent));
    // One item does not exceed the limit, so the root is still a leaf; the second one makes it a
    // branch.
    EXPECT_NE(nullptr, asLeaf(tree.getRoot().getCell()));
    ASSERT_TRUE(tree.insert(&b, agent));
    const OctreeBranch* root = asBranch(tree.getRoot().getCell());
    ASSERT_NE(nullptr, root);
    // Only the octants that received an item get a cell; the others stay null.
    for (int i = 0; i < 8; ++i) {
        const bool isHeld = i == 0 || i == 6;
        EXPECT_EQ(isHeld, root->getSubcell(i) != nullptr) << i;
    }
    EXPECT_EQ((std::vector<const void*>{&a}), itemsOf(root->getSubcell(0)));
    EXPECT_EQ((std::vector<const void*>{&b}), itemsOf(root->getSubcell(6)));
    // The subcells are at the deepest level, so they take any number of items.
    ASSERT_TRUE(tree.insert(&c, agent));
    EXPECT_EQ((std::vector<const void*>{&a, &c}), itemsOf(root->getSubcell(0)));
}

TEST(Octree, SplitReinsertsStoredItemsLastFirstThenTheNewOne) {
    // All three points lie in octant 0. The third exceeds the limit of two, and the stored list a,
    // b is refiled from its end, which gives b, a and then the new c. The other trees' expected
    // orders rest on this rule.
    Octree<Point> tree(Vector3f(), 1.0f, 2, 2);
    const Point a{Vector3f(0.1f, 0.1f, 0.1f)};
    const Point b{Vector3f(0.2f, 0.2f, 0.2f)};
    const Point c{Vector3f(0.3f, 0.3f, 0.3f)};
    const PointVisitor agent;
    for (const Point* point : {&a, &b, &c}) {
        ASSERT_TRUE(tree.insert(point, agent));
    }
    const OctreeBranch* root = asBranch(tree.getRoot().getCell());
    ASSERT_NE(nullptr, root);
    EXPECT_EQ((std::vector<const void*>{&b, &a, &c}), itemsOf(root->getSubcell(0)));
}

TEST(Octree, SplitCascadesUntilTheItemsSeparate) {
    // Both points fall in octant 0, so the first split does not part them. The octant splits again
    // around 0.25, where x = 0.1 is in the lower half and x = 0.3 in the upper one. Three levels
    // are just enough for that.
    Octree<Point> tree(Vector3f(), 1.0f, 1, 3);
    const Point a{Vector3f(0.1f, 0.1f, 0.1f)};
    const Point b{Vector3f(0.3f, 0.1f, 0.1f)};
    const PointVisitor agent;
    ASSERT_TRUE(tree.insert(&a, agent));
    ASSERT_TRUE(tree.insert(&b, agent));
    const OctreeBranch* root = asBranch(tree.getRoot().getCell());
    ASSERT_NE(nullptr, root);
    const OctreeBranch* octant = asBranch(root->getSubcell(0));
    ASSERT_NE(nullptr, octant);
    EXPECT_EQ((std::vector<const void*>{&a}), itemsOf(octant->getSubcell(0)));
    EXPECT_EQ((std::vector<const void*>{&b}), itemsOf(octant->getSubcell(1)));
}

TEST(Octree, InsertingAnItemAgainKeepsOneCopyAndDoesNotSplit) {
    Octree<Point> tree(Vector3f(), 1.0f, 1, 2);
    const Point a = inOctant(5);
    const PointVisitor agent;
    EXPECT_TRUE(tree.insert(&a, agent));
    // The result is true although nothing is added: it tells that the tree holds the item, not
    // that it grew. The duplicate must also be found before the limit of one is applied, or the
    // leaf would split.
    EXPECT_TRUE(tree.insert(&a, agent));
    EXPECT_EQ((std::vector<const void*>{&a}), itemsOf(tree.getRoot().getCell()));

    // In a branch, every leaf holding the item keeps one copy.
    Octree<Box> boxes(Vector3f(), 1.0f, 1, 2);
    const Box small{Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0.2f, 0.2f, 0.2f)};
    // Reaches across the centre on all three axes and so lands in all eight subcells, while the
    // small box is in subcell 0 only.
    const Box wide{Vector3f(0.4f, 0.4f, 0.4f), Vector3f(0.6f, 0.6f, 0.6f)};
    const BoxAgent boxAgent;
    ASSERT_TRUE(boxes.insert(&small, boxAgent));
    ASSERT_TRUE(boxes.insert(&wide, boxAgent));
    ASSERT_TRUE(boxes.insert(&wide, boxAgent));
    const OctreeBranch* root = asBranch(boxes.getRoot().getCell());
    ASSERT_NE(nullptr, root);
    EXPECT_EQ((std::vector<const void*>{&small, &wide}), itemsOf(root->getSubcell(0)));
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ((std::vector<const void*>{&wide}), itemsOf(root->getSubcell(i))) << i;
    }
}

TEST(Octree, RefusesItemsOutsideTheRootCubeAndNullItems) {
    Octree<Point> tree(Vector3f(), 1.0f, 4, 4);
    const Point below{Vector3f(-0.1f, 0.5f, 0.5f)};
    // Its y equals the cube's upper end, which is outside because cells include their lower faces
    // but not their upper ones.
    const Point atUpperFace{Vector3f(0.5f, 1.0f, 0.5f)};
    const PointVisitor agent;
    EXPECT_FALSE(tree.insert(&below, agent));
    EXPECT_FALSE(tree.insert(&atUpperFace, agent));
    // Must be refused before the agent is asked, because the agent reads through the pointer.
    EXPECT_FALSE(tree.insert(nullptr, agent));
    EXPECT_TRUE(tree.isEmpty());
}

TEST(Octree, RemoveTakesTheItemFromEveryLeafAndDropsEmptyCells) {
    Octree<Box> tree(Vector3f(), 1.0f, 1, 2);
    const Box small{Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0.2f, 0.2f, 0.2f)};
    const Box wide{Vector3f(0.4f, 0.4f, 0.1f), Vector3f(0.6f, 0.6f, 0.2f)};  // subcells 0..3
    // Has the same coordinates as small but another address; the tree must not take it for the
    // stored item.
    const Box absent{Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0.2f, 0.2f, 0.2f)};
    const BoxAgent agent;
    EXPECT_FALSE(tree.remove(&small));
    ASSERT_TRUE(tree.insert(&small, agent));
    ASSERT_TRUE(tree.insert(&wide, agent));
    EXPECT_FALSE(tree.remove(&absent));
    EXPECT_FALSE(tree.remove(nullptr));

    EXPECT_TRUE(tree.remove(&wide));
    // The root stays a branch although a single item is left: removal drops empty cells but does
    // not merge a branch back into a leaf.
    const OctreeBranch* root = asBranch(tree.getRoot().getCell());
    ASSERT_NE(nullptr, root);
    EXPECT_EQ((std::vector<const void*>{&small}), itemsOf(root->getSubcell(0)));
    // Subcells 1 to 3 held only the removed box and are dropped; 4 to 7 were empty from the start.
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(nullptr, root->getSubcell(i)) << i;
    }
    EXPECT_FALSE(tree.remove(&wide));

    EXPECT_TRUE(tree.remove(&small));
    EXPECT_TRUE(tree.isEmpty());
    // With the last item the branch goes too, so the tree is back to having no cell at all.
    EXPECT_EQ(nullptr, tree.getRoot().getCell());
}

TEST(Octree, RemoveFromALeafKeepsTheOthersInOrder) {
    Octree<Point> tree(Vector3f(), 1.0f, 8, 1);
    const Point a = inOctant(1);
    const Point b = inOctant(2);
    const Point c = inOctant(3);
    const PointVisitor agent;
    for (const Point* point : {&a, &b, &c}) {
        ASSERT_TRUE(tree.insert(point, agent));
    }
    // Takes out the middle item, so that closing the gap can be told from an order changed by the
    // removal. The later removals of a and c empty the leaf.
    EXPECT_TRUE(tree.remove(&b));
    EXPECT_EQ((std::vector<const void*>{&a, &c}), itemsOf(tree.getRoot().getCell()));
    EXPECT_TRUE(tree.remove(&a));
    EXPECT_TRUE(tree.remove(&c));
    EXPECT_TRUE(tree.isEmpty());
}

/// A tree with one point in each octant of the unit cube, the root a branch of eight leaves.
class OctreeOctants : public ::testing::Test {
protected:
    // With a limit of one item and two levels, the second point splits the root and each later one
    // gets a leaf of its own.
    void SetUp() override {
        for (int i = 0; i < 8; ++i) {
            points_[i] = inOctant(i);
            ASSERT_TRUE(tree_.insert(&points_[i], PointVisitor()));
        }
    }

    // Turns octant numbers into the addresses a visitor records, in the order given.
    Visited expected(std::initializer_list<std::pair<int, bool>> octants) const {
        Visited items;
        for (const auto& [octant, isEntire] : octants) {
            items.emplace_back(&points_[octant], isEntire);
        }
        return items;
    }

    // The tree stores the addresses of these elements, so they must not move once SetUp has run.
    Point points_[8];
    Octree<Point> tree_{Vector3f(), 1.0f, 1, 2};
};

TEST_F(OctreeOctants, VisitGoesFromSubcellSevenDownToZero) {
    PointVisitor visitor;
    tree_.visit(visitor);
    EXPECT_EQ(1, visitor.rootCalls);
    // The single branch is told it is not entire because the root code was the overlapping one.
    EXPECT_EQ(std::vector<bool>{false}, visitor.branchEntireFlags);
    Visited descending;
    for (int i = 7; i >= 0; --i) {
        descending.emplace_back(&points_[i], false);
    }
    EXPECT_EQ(descending, visitor.visited);
}

TEST_F(OctreeOctants, BranchCodesSkipOrEnterEachSubcell) {
    PointVisitor visitor;
    // Per subcell 0..7: 5 skipped, 2 entire, 4 given the unused code 2 (entered, not entire).
    const unsigned codes[8] = {1, 1, 3, 1, 2, 0, 1, 1};
    visitor.branchCodes = 0;
    for (int i = 0; i < 8; ++i) {
        // Subcell i takes bits 2i and 2i + 1: code 3 for subcell 2 becomes 0x30, and the eight
        // codes together give 0x5275. The cast is needed because the shift and the OR are computed
        // in a wider type.
        visitor.branchCodes =
            static_cast<std::uint16_t>(visitor.branchCodes | (codes[i] << (2 * i)));
    }
    tree_.visit(visitor);
    EXPECT_EQ(
        expected(
            {{7, false}, {6, false}, {4, false}, {3, false}, {2, true}, {1, false}, {0, false}}),
        visitor.visited);
}

TEST_F(OctreeOctants, RootCodeSkipsOrMarksTheWholeTree) {
    struct Case {
        std::uint32_t rootCode;
        std::size_t visitedCount;
        std::vector<bool> branchEntireFlags;
    };

    // A skipped root means the branch is not even asked. An entire root is still descended, and
    // the flag reaches visitBranch, which may then answer without testing its cells.
    const Case cases[] = {
        {OctreeVisitor::cellSkipped, 0, {}},
        {OctreeVisitor::cellOverlapping, 8, {false}},
        {OctreeVisitor::cellEntire, 8, {true}},
    };
    for (const Case& c : cases) {
        PointVisitor visitor;
        visitor.rootCode = c.rootCode;
        tree_.visit(visitor);
        EXPECT_EQ(c.visitedCount, visitor.visited.size()) << c.rootCode;
        EXPECT_EQ(c.branchEntireFlags, visitor.branchEntireFlags) << c.rootCode;
    }
}

TEST(Octree, RootLeafTakesTheRootCodesEntireFlag) {
    Octree<Point> tree(Vector3f(), 1.0f, 4, 4);
    const Point a = inOctant(1);
    const Point b = inOctant(4);
    PointVisitor empty;
    tree.visit(empty);
    // A tree without cells does not ask the visitor anything.
    EXPECT_EQ(0, empty.rootCalls);

    ASSERT_TRUE(tree.insert(&a, PointVisitor()));
    ASSERT_TRUE(tree.insert(&b, PointVisitor()));
    PointVisitor visitor;
    visitor.rootCode = OctreeVisitor::cellEntire;
    tree.visit(visitor);
    // There is no branch to ask here, so the flag comes straight from the root code. Items of one
    // leaf arrive in stored order, unlike subcells, which are walked from 7 down.
    EXPECT_EQ((Visited{{&a, true}, {&b, true}}), visitor.visited);
}

TEST(Octree, InfoCountsBytesLeavesItemsAndLevels) {
    const Point octants[8] = {inOctant(0), inOctant(1), inOctant(2), inOctant(3),
                              inOctant(4), inOctant(5), inOctant(6), inOctant(7)};
    const Point nearA{Vector3f(0.1f, 0.1f, 0.1f)};
    const Point nearB{Vector3f(0.3f, 0.1f, 0.1f)};

    struct Case {
        const char* name;
        std::int32_t maxItemCount;
        std::int32_t maxLevelCount;
        std::vector<const Point*> points;
        std::int32_t branchCount;
        std::int32_t leafCount;
        std::int32_t itemCount;
        std::int32_t depth;
    };

    // The last case has the root and octant 0 as branches: two leaves at the third level hold
    // nearA and nearB, and a third leaf holds the far point. Depth counts levels, so the empty
    // tree has 0 and a lone leaf 1.
    const Case cases[] = {
        {"empty", 1, 1, {}, 0, 0, 0, 0},
        {"rootLeaf", 1, 1, {&octants[0], &octants[7], &octants[3]}, 0, 1, 3, 1},
        {"rootBranch", 1, 2, {&octants[0], &octants[7]}, 1, 2, 2, 2},
        {"twoBranches", 1, 3, {&nearA, &nearB, &octants[7]}, 2, 3, 3, 3},
    };
    for (const Case& c : cases) {
        Octree<Point> tree(Vector3f(), 1.0f, c.maxItemCount, c.maxLevelCount);
        for (const Point* point : c.points) {
            ASSERT_TRUE(tree.insert(point, PointVisitor())) << c.name;
        }
        const Info info = infoOf(tree);
        // The size covers the tree object, its cells and one pointer per stored item; the items
        // themselves are not counted.
        const auto bytes = sizeof(Octree<Point>) + c.branchCount * sizeof(OctreeBranch) +
                           c.leafCount * sizeof(OctreeLeaf) + c.itemCount * sizeof(const void*);
        EXPECT_EQ(static_cast<std::int32_t>(bytes), info.byteSize) << c.name;
        EXPECT_EQ(c.leafCount, info.leafCount) << c.name;
        EXPECT_EQ(c.itemCount, info.itemCount) << c.name;
        EXPECT_EQ(c.depth, info.depth) << c.name;
    }
}

TEST(Octree, InfoCountsAnItemOncePerLeafHoldingIt) {
    Octree<Box> tree(Vector3f(), 1.0f, 1, 2);
    const Box small{Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0.2f, 0.2f, 0.2f)};
    const Box wide{Vector3f(0.4f, 0.4f, 0.4f), Vector3f(0.6f, 0.6f, 0.6f)};
    ASSERT_TRUE(tree.insert(&small, BoxAgent()));
    ASSERT_TRUE(tree.insert(&wide, BoxAgent()));
    const Info info = infoOf(tree);
    EXPECT_EQ(8, info.leafCount);
    // The wide box is stored in all eight leaves and the small one in one of them, 8 + 1 = 9.
    EXPECT_EQ(9, info.itemCount);
    EXPECT_EQ(2, info.depth);
}

TEST(Octree, CopyClonesCellsAndSharesItems) {
    Octree<Point> original(Vector3f(), 1.0f, 1, 2);
    const Point a = inOctant(0);
    const Point b = inOctant(6);
    ASSERT_TRUE(original.insert(&a, PointVisitor()));
    ASSERT_TRUE(original.insert(&b, PointVisitor()));

    Octree<Point> copy(original);
    // Starts with another place, size and limits, to show that assignment replaces these along
    // with the cells.
    Octree<Point> assigned(Vector3f(5.0f, 5.0f, 5.0f), 2.0f, 3, 3);
    assigned = original;
    for (const Octree<Point>* clone : {&copy, &assigned}) {
        // The clones have cells of their own, while the leaves below must hold the very same item
        // addresses.
        EXPECT_NE(original.getRoot().getCell(), clone->getRoot().getCell());
        const OctreeBranch* root = asBranch(clone->getRoot().getCell());
        ASSERT_NE(nullptr, root);
        EXPECT_EQ((std::vector<const void*>{&a}), itemsOf(root->getSubcell(0)));
        EXPECT_EQ((std::vector<const void*>{&b}), itemsOf(root->getSubcell(6)));
        EXPECT_EQ(1.0f, clone->getSize());
        EXPECT_EQ(1, clone->getMaxItemCount());
    }

    EXPECT_TRUE(copy.remove(&a));
    EXPECT_TRUE(copy.remove(&b));
    EXPECT_TRUE(copy.isEmpty());
    // Emptying the copy must not reach the cells of the original or of the assigned tree.
    EXPECT_EQ(2, infoOf(original).itemCount);
    EXPECT_EQ(2, infoOf(assigned).itemCount);
}

/// An agent whose second subcell question fails as an allocation would.
class FailingAgent : public PointVisitor {
public:
    // Splitting a leaf of one item asks about the stored item first and the new one second.
    // Throwing on the second question therefore hits the split when it is half done.
    std::uint8_t getSubcellOverlapsT(const Point* item, const Vector3f& centre) const override {
        if (++calls_ == 2) {
            throw std::bad_alloc();
        }
        return PointVisitor::getSubcellOverlapsT(item, centre);
    }

private:
    // Mutable because the agent's questions are const methods, yet the count must go on from call
    // to call.
    mutable int calls_ = 0;
};

TEST(Octree, FailureWhileSplittingLeavesTheLeafAsItWas) {
    Octree<Point> tree(Vector3f(), 1.0f, 1, 2);
    const Point a = inOctant(0);
    const Point b = inOctant(7);
    ASSERT_TRUE(tree.insert(&a, PointVisitor()));
    const OctreeCell* leaf = tree.getRoot().getCell();
    EXPECT_THROW(tree.insert(&b, FailingAgent()), std::bad_alloc);
    // The same leaf object must still be in place, not an equal copy, so the old leaf may be given
    // up only once the split has succeeded.
    EXPECT_EQ(leaf, tree.getRoot().getCell());
    EXPECT_EQ((std::vector<const void*>{&a}), itemsOf(tree.getRoot().getCell()));
}

/// The items of the tree's leaves in visiting order (subcells from 7 down to 0), a null after
/// each leaf's.
void appendLeafItems(const OctreeCell* cell, std::vector<const void*>& items) {
    // The nulls mark where leaves end: without them, a and b in one leaf would look the same as a
    // and b in two. They cannot be mistaken for items, since insert refuses null. An empty subcell
    // adds nothing.
    if (const OctreeBranch* branch = asBranch(cell)) {
        for (int i = 7; i >= 0; --i) {
            appendLeafItems(branch->getSubcell(i), items);
        }
    } else if (cell != nullptr) {
        for (const void* item : itemsOf(cell)) {
            items.push_back(item);
        }
        items.push_back(nullptr);
    }
}

/// The cells (printed) and the leaves' items in order: equal for equal trees.
template <class T>
std::pair<std::string, std::vector<const void*>> layoutOf(const Octree<T>& tree) {
    // The printed text shows cells and item counts but not which items they are, so the addresses
    // are compared as well.
    std::ostringstream text;
    tree.print(text);
    std::vector<const void*> items;
    appendLeafItems(tree.getRoot().getCell(), items);
    return {text.str(), items};
}

TEST(Octree, InsertAllBuildsTheTreeOfInsertingOneByOne) {
    // The subtrees of the root are built as tasks: run in reverse order on this thread, and each
    // on a thread of its own. Points that split cells deeply, points inserted twice, boxes that
    // overlap several subcells, a tree whose root never splits, and items it refuses.
    const std::vector<std::pair<const char*, OctreeTaskRunner>> runners = {
        {"reversed",
         [](int count, const std::function<void(int)>& body) {
             // A runner must call the body once for each index below count. Going backwards shows
             // that the result does not depend on the order in which the subtrees are finished.
             for (int i = count - 1; i >= 0; --i) {
                 body(i);
             }
         }},
        {"threads", [](int count, const std::function<void(int)>& body) {
             std::vector<std::thread> threads;
             for (int i = 0; i < count; ++i) {
                 // The index is copied because the loop goes on changing it; the body can be held
                 // by reference since the threads are joined before the runner returns.
                 threads.emplace_back([&body, i] { body(i); });
             }
             for (std::thread& thread : threads) {
                 thread.join();
             }
         }}};

    struct Case {
        const char* name;
        int count;
        std::int32_t maxItemCount;
        std::int32_t maxLevelCount;
        // Lists each point twice in a row, so the bulk build must drop repeats as insert does.
        bool isTwice;
    };

    const Case cases[] = {{"deep", 3000, 4, 12, false},
                          {"twice", 600, 6, 8, true},
                          {"unsplit", 5, 8, 4, false},
                          {"shallow", 800, 2, 3, false}};
    std::mt19937 generator(71u);
    // Reaches beyond the unit cube on both sides, so that some items are refused. Both trees get
    // the same points, whatever numbers are drawn.
    std::uniform_real_distribution<float> unit(-0.1f, 1.1f);
    for (const Case& c : cases) {
        std::vector<Point> points;
        for (int i = 0; i < c.count; ++i) {
            // Clustered near one corner, a part outside the cube.
            const float t = unit(generator);
            points.push_back(Point{Vector3f(unit(generator) * t, unit(generator) * t, t)});
        }
        std::vector<const Point*> order;
        // Addresses are taken only after the vector is complete, because growing it moves the
        // points.
        for (const Point& point : points) {
            order.push_back(&point);
            if (c.isTwice) {
                order.push_back(&point);
            }
        }
        // A null among the items must be refused by the bulk build and left out of its count.
        order.push_back(nullptr);
        const PointVisitor agent;
        Octree<Point> expected(Vector3f(), 1.0f, c.maxItemCount, c.maxLevelCount);
        std::size_t stored = 0;
        for (const Point* point : order) {
            // Inserting a stored point again also returns true, so this counts accepted calls and
            // not distinct items. insertAll must return the same number.
            stored += expected.insert(point, agent) ? 1 : 0;
        }
        for (const auto& [runnerName, runner] : runners) {
            Octree<Point> tree(Vector3f(), 1.0f, c.maxItemCount, c.maxLevelCount);
            EXPECT_EQ(stored,
                      tree.insertAll(
                          order.size(), [&](std::size_t i) { return order[i]; }, agent, runner))
                << c.name << " " << runnerName;
            // Equal layouts mean equal cells and the same items in the same order within each
            // leaf, not just the same set of points.
            EXPECT_EQ(layoutOf(expected), layoutOf(tree)) << c.name << " " << runnerName;
        }
    }
    std::vector<Box> boxes;
    for (int i = 0; i < 400; ++i) {
        const Vector3f corner(unit(generator), unit(generator), unit(generator));
        boxes.push_back(Box{corner, corner + Vector3f(0.2f, 0.05f, 0.3f) * unit(generator)});
    }
    const BoxAgent boxAgent;
    Octree<Box> expected(Vector3f(), 1.0f, 3, 6);
    // The boxes are passed by address, so the vector must not grow any more from here on.
    for (const Box& box : boxes) {
        expected.insert(&box, boxAgent);
    }
    for (const auto& [runnerName, runner] : runners) {
        Octree<Box> tree(Vector3f(), 1.0f, 3, 6);
        tree.insertAll(
            boxes.size(), [&](std::size_t i) { return &boxes[i]; }, boxAgent, runner);
        EXPECT_EQ(layoutOf(expected), layoutOf(tree)) << "boxes " << runnerName;
    }
}

TEST(Octree, PrintWritesOneLinePerCellAfterTheTreeLine) {
    // Three levels let the root and octant 0 become branches, so the text has to show leaves at
    // two depths.
    Octree<Point> tree(Vector3f(), 1.0f, 1, 3);
    const Point a{Vector3f(0.1f, 0.1f, 0.1f)};
    const Point b{Vector3f(0.3f, 0.1f, 0.1f)};
    const Point c = inOctant(7);
    std::ostringstream empty;
    // An empty tree has no cell lines; its single line ends in "empty". The maximum level is the
    // level count 3 minus 1.
    tree.print(empty);
    EXPECT_EQ(
        "octree  position: (0, 0, 0)  size: 1  maximum items per cell: 1  maximum level: 2  "
        "empty\n",
        empty.str());

    for (const Point* point : {&a, &b, &c}) {
        ASSERT_TRUE(tree.insert(point, PointVisitor()));
    }
    std::ostringstream text;
    tree.print(text);
    // Cells are indented by two more spaces per level, and subcells are printed from 0 upwards,
    // the reverse of a visit. Empty subcells leave no line.
    EXPECT_EQ(
        "octree  position: (0, 0, 0)  size: 1  maximum items per cell: 1  maximum level: 2\n"
        "  branch  level: 0  position: (0, 0, 0)  size: 1\n"
        "    branch  level: 1  position: (0, 0, 0)  size: 0.5\n"
        "      leaf  level: 2  position: (0, 0, 0)  size: 0.25  items: 1\n"
        "      leaf  level: 2  position: (0.25, 0, 0)  size: 0.25  items: 1\n"
        "    leaf  level: 1  position: (0.5, 0.5, 0.5)  size: 0.5  items: 1\n",
        text.str());
}

}  // namespace
}  // namespace korvane::graphics
