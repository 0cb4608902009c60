#include "graphics/Octree.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace korvane::graphics {
namespace {

struct Point {
    Vector3f position;
};

/// Places points the way the photon map does (lower <= p < lower + size on every axis; the one
/// subcell chosen by p >= centre per axis) and collects every item of every cell.
class PointVisitor : public OctreeVisitorT<Point> {
public:
    void visitItemT(const Point* item, bool isEntire) override {
        visited.emplace_back(item, isEntire);
    }

    bool isOverlappingCellT(const Point* item, const Vector3f& position,
                            float size) const override {
        for (int axis = 0; axis < 3; ++axis) {
            const float p = item->position[axis];
            if (!(position[axis] <= p && p < position[axis] + size)) {
                return false;
            }
        }
        return true;
    }

    std::uint8_t getSubcellOverlapsT(const Point* item, const Vector3f& centre) const override {
        unsigned subcell = 0;
        for (int axis = 0; axis < 3; ++axis) {
            subcell |= item->position[axis] >= centre[axis] ? 1u << axis : 0u;
        }
        return static_cast<std::uint8_t>(1u << subcell);
    }

    std::uint32_t visitRoot(const OctreeData& /*data*/, bool /*isEntire*/) override {
        return OctreeVisitor::cellOverlapping;
    }

    std::uint16_t visitBranch(const OctreeData& /*data*/, bool /*isEntire*/) override {
        return 0x5555;  // every subcell overlapping
    }

    std::vector<std::pair<const Point*, bool>> visited;
};

/// Collects the points within `radius` of `centre` (distance below the radius), classifying
/// cells by their circumscribed spheres and taking cells entirely inside without tests.
class SphereVisitor : public PointVisitor {
public:
    SphereVisitor(const Vector3f& centre, float radius) : centre_(centre), radius_(radius) {}

    void visitItemT(const Point* item, bool isEntire) override {
        if (isEntire) {
            ++entireItems;
        }
        if (isEntire || squaredDistance(item->position) < radius_ * radius_) {
            visited.emplace_back(item, isEntire);
        }
    }

    std::uint32_t visitRoot(const OctreeData& data, bool /*isEntire*/) override {
        return classify(data.getBound());
    }

    std::uint16_t visitBranch(const OctreeData& data, bool isEntire) override {
        unsigned codes = 0;
        for (int i = 0; i < 8; ++i) {
            const std::uint32_t code =
                isEntire ? OctreeVisitor::cellEntire : classify(OctreeBound(data.getBound(), i));
            skippedCells += code == OctreeVisitor::cellSkipped ? 1 : 0;
            codes |= code << (2 * i);
        }
        return static_cast<std::uint16_t>(codes);
    }

    int entireItems = 0;
    int skippedCells = 0;

private:
    float squaredDistance(const Vector3f& point) const {
        const Vector3f d = point - centre_;
        return d.dot(d);
    }

    std::uint32_t classify(const OctreeBound& bound) const {
        const float d2 = squaredDistance(bound.getCentre());
        const float r = bound.getCircumRadius();
        if (d2 >= (radius_ + r) * (radius_ + r)) {
            return OctreeVisitor::cellSkipped;
        }
        if (radius_ - r > 0.0f && d2 < (radius_ - r) * (radius_ - r)) {
            return OctreeVisitor::cellEntire;
        }
        return OctreeVisitor::cellOverlapping;
    }

    Vector3f centre_;
    float radius_;
};

TEST(Octree, SphereQueryFindsWhatABruteForceScanFindsInTreeOrder) {
    // Fixed-seed points in the cube [-1, 3)^3; floats made from the generator's bits so the set
    // is the same with every standard library.
    std::mt19937 generator(20240611u);
    const auto unit = [&generator] {
        return static_cast<float>(generator() >> 8) * (1.0f / 16777216.0f);
    };
    std::vector<Point> points(3000);
    for (Point& point : points) {
        const float x = unit() * 4.0f - 1.0f;
        const float y = unit() * 4.0f - 1.0f;
        const float z = unit() * 4.0f - 1.0f;
        point.position = Vector3f(x, y, z);
    }
    Octree<Point> tree(Vector3f(-1.0f, -1.0f, -1.0f), 4.0f, 8, 6);
    for (const Point& point : points) {
        ASSERT_TRUE(tree.insert(&point, PointVisitor()));
    }
    PointVisitor everything;
    tree.visit(everything);
    ASSERT_EQ(points.size(), everything.visited.size());

    struct Query {
        Vector3f centre;
        float radius;
    };

    const Query queries[] = {
        {Vector3f(1.0f, 1.0f, 1.0f), 0.9f},    {Vector3f(0.2f, 2.5f, -0.5f), 0.35f},
        {Vector3f(-1.0f, -1.0f, -1.0f), 1.3f}, {Vector3f(4.0f, 1.0f, 1.0f), 1.5f},
        {Vector3f(1.0f, 1.0f, 1.0f), 0.0f},    {Vector3f(1.0f, 1.0f, 1.0f), 10.0f},
    };
    int entireItems = 0;
    int skippedCells = 0;
    for (const Query& query : queries) {
        SphereVisitor visitor(query.centre, query.radius);
        tree.visit(visitor);
        entireItems += visitor.entireItems;
        skippedCells += visitor.skippedCells;

        std::set<const Point*> inside;
        for (const Point& point : points) {
            const Vector3f d = point.position - query.centre;
            if (d.dot(d) < query.radius * query.radius) {
                inside.insert(&point);
            }
        }
        // Same items as the scan, in the order a full walk of the tree meets them.
        std::vector<const Point*> expected;
        for (const auto& [point, isEntire] : everything.visited) {
            if (inside.count(point) != 0) {
                expected.push_back(point);
            }
        }
        std::vector<const Point*> found;
        for (const auto& [point, isEntire] : visitor.visited) {
            found.push_back(point);
        }
        EXPECT_EQ(expected, found) << query.centre << " " << query.radius;
    }
    // Both shortcuts were taken somewhere.
    EXPECT_GT(entireItems, 0);
    EXPECT_GT(skippedCells, 0);
}

}  // namespace
}  // namespace korvane::graphics
