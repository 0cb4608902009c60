/*
 * Checks the vertex layout, triangle order, parameter limits and outward faces of a cylinder
 * standing on y = 0. The static generate takes a radius and returns raw lists that can be compared
 * exactly, while set and the scene document take a diameter and build the mesh, which may flip
 * triangles. The vertex order is the rule that ties the tests together: four levels per ring, ring
 * after ring, then the bottom and top cap centres.
 */
#include "modelling/ObjectMeshCylinder.hpp"
#include "modelling/PrimitiveTestDocument.hpp"
#include "modelling/Scene.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace lumicorder2::modelling {
namespace {

using korvane::graphics::Vector3f;
using test::PrimitiveTestDocument;

// The index counts the objects in document order from 0, and the cast checks that the entry became
// a cylinder.
const ObjectMeshCylinder& cylinderOf(const Scene& scene, int index) {
    const auto* cylinder = dynamic_cast<const ObjectMeshCylinder*>(scene.getObject(index));
    EXPECT_NE(nullptr, cylinder);
    return *cylinder;
}

TEST(ObjectMeshCylinder, RingsLevelsAndCentresFollowTheLayout) {
    std::vector<Vector3f> positions;
    std::vector<TriangleImplicit> triangles;
    const int n = 6;
    ObjectMeshCylinder::generate(2.0f, 3.0f, true, n, positions, triangles);
    ASSERT_EQ(static_cast<std::size_t>(4 * n + 2), positions.size());
    ASSERT_EQ(static_cast<std::size_t>(8 * n), triangles.size());
    // The two inner levels lie 0.001 inside the ends. The third is written as a subtraction so
    // that it rounds as the generated value does, since the comparison below is exact.
    const float levels[4] = {0.0f, 0.001f, 3.0f - 0.001f, 3.0f};
    for (int k = 0; k < n; ++k) {
        // The angle is negative, so the rings run from +z towards -x: with n = 6, ring 1 lies at
        // -60 degrees, near (-1.73, y, 1).
        const float angle = -6.2831855f * static_cast<float>(k) / static_cast<float>(n);
        for (int level = 0; level < 4; ++level) {
            EXPECT_EQ(Vector3f(2.0f * std::sin(angle), levels[level], 2.0f * std::cos(angle)),
                      positions[4 * k + level])
                << k << " " << level;
        }
    }
    EXPECT_EQ(Vector3f(0, 0, 2), positions[0]);
    EXPECT_EQ(Vector3f(0, 0, 0), positions[4 * n]);
    EXPECT_EQ(Vector3f(0, 3, 0), positions[4 * n + 1]);

    // Segment k = 2 joins rings a = 1 and b = 2.
    const auto v = [](int ring, int level) { return 4 * ring + level; };
    // A segment has eight triangles: two for each of the three side bands from bottom to top, then
    // one for the top cap and one for the bottom cap. The caps name their centre first, 4n + 1 =
    // 25 for the top and 4n = 24 for the bottom.
    const int expected[8][3] = {{v(1, 1), v(2, 1), v(2, 0)},   {v(2, 0), v(1, 0), v(1, 1)},
                                {v(1, 2), v(2, 2), v(2, 1)},   {v(2, 1), v(1, 1), v(1, 2)},
                                {v(1, 3), v(2, 3), v(2, 2)},   {v(2, 2), v(1, 2), v(1, 3)},
                                {4 * n + 1, v(2, 3), v(1, 3)}, {4 * n, v(1, 0), v(2, 0)}};
    for (int t = 0; t < 8; ++t) {
        const TriangleImplicit& triangle = triangles[8 + t];
        for (int corner = 0; corner < 3; ++corner) {
            EXPECT_EQ(expected[t][corner], triangle.getVertexIndex(corner)) << t;
        }
        // Only the six side triangles interpolate normals; the two cap triangles stay flat even
        // when smoothing is on.
        EXPECT_EQ(t < 6, triangle.isInterpolateNormal()) << t;
    }
    // The last segment closes the ring back to ring 0.
    EXPECT_EQ(v(5, 1), triangles[8 * (n - 1)].getVertexIndex(0));
    // The ring index has to wrap here: without it the corner would be 4·6 + 1 = 25, which is the
    // top centre and not a ring vertex.
    EXPECT_EQ(v(0, 1), triangles[8 * (n - 1)].getVertexIndex(1));

    // The same vectors are passed again and must be refilled, not extended, as smooth triangles
    // left from the first call would fail the loop.
    ObjectMeshCylinder::generate(2.0f, 3.0f, false, n, positions, triangles);
    for (const TriangleImplicit& triangle : triangles) {
        EXPECT_FALSE(triangle.isInterpolateNormal());
    }
}

TEST(ObjectMeshCylinder, TwoResolutionsInOneSceneEachCapTheirOwnCentres) {
    Scene scene;
    PrimitiveTestDocument::read(
        scene, PrimitiveTestDocument::scene(
                   {PrimitiveTestDocument::material("grey")},
                   {PrimitiveTestDocument::cylinder("three", 1.0, 2.0, 1.0, 3, "grey"),
                    PrimitiveTestDocument::cylinder("eight", 4.0, 0.5, 0.0, 8, "grey")}));

    struct Expected {
        int segments;
        float radius;
        float height;
    };

    // The radius is half the document's diameter, so 1 gives 0.5 and 4 gives 2.
    const Expected expected[] = {{3, 0.5f, 2.0f}, {8, 2.0f, 0.5f}};
    for (int index = 0; index < 2; ++index) {
        const ObjectMeshCylinder& cylinder = cylinderOf(scene, index);
        const int n = expected[index].segments;
        const Mesh& mesh = cylinder.getMesh();
        EXPECT_EQ(n, cylinder.getResolution());
        EXPECT_EQ(expected[index].radius, cylinder.getRadius());
        EXPECT_EQ(expected[index].height, cylinder.getHeight());
        ASSERT_EQ(4 * n + 2, mesh.getVertexCount());
        ASSERT_EQ(8 * n, mesh.getTriangleCount());
        // The centre indices depend on each cylinder's own segment count: 12 and 13 for three
        // segments, 32 and 33 for eight. A count carried over from the other cylinder would point
        // the caps at wrong vertices.
        for (int k = 0; k < n; ++k) {
            // Building may flip a triangle (corners 1 and 2), never move corner 0.
            EXPECT_EQ(4 * n + 1, mesh.getTriangle(8 * k + 6).getVertexIndex(0));
            EXPECT_EQ(4 * n, mesh.getTriangle(8 * k + 7).getVertexIndex(0));
        }
        // Every face points away from the axis or out of its cap.
        const float h = expected[index].height;
        for (int t = 0; t < mesh.getTriangleCount(); ++t) {
            const TriangleExplicit triangle = mesh.getTriangleExplicit(t);
            const Vector3f centroid =
                (triangle.getPosition(0) + triangle.getPosition(1) + triangle.getPosition(2)) *
                (1.0f / 3.0f);
            // The reference point is the middle of the axis. The solid is convex, so a normal that
            // points outwards gives a positive product for sides and caps alike.
            EXPECT_GT(triangle.getFlatNormal().dot(centroid - Vector3f(0, h * 0.5f, 0)), 0.0f)
                << index << " " << t;
        }
        EXPECT_NEAR(0.0f, cylinder.getBound().getLower().getY(), 1e-6f);
        EXPECT_NEAR(h, cylinder.getBound().getExtent().getY(), 1e-6f);
    }
}

TEST(ObjectMeshCylinder, ParametersAreClampedOrReplaced) {
    struct Case {
        float diameter;
        float height;
        int resolution;
        float radius;
        float expectedHeight;
        int segments;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // The resolution is limited to 3 to 1000. A diameter or height that is zero, negative, NaN or
    // infinite is replaced by 1, which gives radius 0.5 and height 1.
    const Case cases[] = {{2.0f, 3.0f, 2, 1.0f, 3.0f, 3},
                          {0.0f, 0.0f, 1001, 0.5f, 1.0f, 1000},
                          {-1.0f, -5.0f, -7, 0.5f, 1.0f, 3},
                          {nan, nan, 3, 0.5f, 1.0f, 3},
                          {infinity, infinity, 4, 0.5f, 1.0f, 4}};
    Scene scene;
    for (const Case& c : cases) {
        ObjectMeshCylinder cylinder(&scene);
        cylinder.set(c.diameter, c.height, 1.0f, c.resolution, 0);
        EXPECT_EQ(c.radius, cylinder.getRadius()) << c.diameter;
        EXPECT_EQ(c.expectedHeight, cylinder.getHeight()) << c.height;
        EXPECT_EQ(c.segments, cylinder.getResolution()) << c.resolution;
        EXPECT_EQ(8 * c.segments, cylinder.getMesh().getTriangleCount()) << c.resolution;
    }
}

TEST(ObjectMeshCylinder, LowCylinderKeepsItsCrossedInnerRings) {
    std::vector<Vector3f> positions;
    std::vector<TriangleImplicit> triangles;
    ObjectMeshCylinder::generate(1.0f, 0.0015f, true, 3, positions, triangles);
    EXPECT_EQ(0.001f, positions[1].getY());
    EXPECT_EQ(0.0015f - 0.001f, positions[2].getY());
    // With height 0.0015 the lower inner ring is at 0.001 and the upper one at 0.0005, so they
    // change places. The levels are kept as computed.
    EXPECT_LT(positions[2].getY(), positions[1].getY());

    Scene scene;
    ObjectMeshCylinder cylinder(&scene);
    cylinder.set(2.0f, 0.0015f, 1.0f, 3, 0);
    // The crossed rings change no counts: three segments still give 8·3 = 24 triangles and 4·3 + 2
    // = 14 vertices.
    EXPECT_EQ(24, cylinder.getMesh().getTriangleCount());
    EXPECT_EQ(14, cylinder.getMesh().getVertexCount());
}

}  // namespace
}  // namespace lumicorder2::modelling
