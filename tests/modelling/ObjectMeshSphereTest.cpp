/*
 * Checks spheres made by splitting a base solid, an octahedron for even resolutions and an
 * icosahedron for odd ones. The static generate takes a radius and is compared entry by entry,
 * which fixes the order of vertices and triangles; set and the scene document take a diameter,
 * correct bad parameters and build the mesh. Finished meshes are checked by counts, distances from
 * the centre and the direction of their normals, because building may reorder corners and
 * quantises positions.
 */
#include "modelling/ObjectMeshSphere.hpp"
#include "modelling/PrimitiveTestDocument.hpp"
#include "modelling/Scene.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace lumicorder2::modelling {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using test::PrimitiveTestDocument;

// The index counts the objects in document order from 0, and the cast checks that the entry became
// a sphere.
const ObjectMeshSphere& sphereOf(const Scene& scene, int index) {
    const auto* sphere = dynamic_cast<const ObjectMeshSphere*>(scene.getObject(index));
    EXPECT_NE(nullptr, sphere);
    return *sphere;
}

TEST(ObjectMeshSphere, ResolutionIsClampedAndCountsFollowFromIt) {
    struct Case {
        int resolution;
        int clamped;
        int triangles;
        int vertices;
    };

    // The resolution is clamped to 0 to 7, and each step of two splits every triangle into four:
    // 8, 32, 128, 512 from the octahedron and 20, 80, 320, 1280 from the icosahedron. Shared edge
    // points are stored once, so a closed mesh has half as many vertices as triangles plus two,
    // such as 1280 / 2 + 2 = 642.
    constexpr Case cases[] = {{-1, 0, 8, 6},     {0, 0, 8, 6},       {1, 1, 20, 12},
                              {2, 2, 32, 18},    {3, 3, 80, 42},     {4, 4, 128, 66},
                              {5, 5, 320, 162},  {6, 6, 512, 258},   {7, 7, 1280, 642},
                              {9, 7, 1280, 642}, {-100000, 0, 8, 6}, {2147483647, 7, 1280, 642}};
    std::vector<std::string> objects;
    for (const Case& c : cases) {
        // The number of objects so far makes each name different, from \"sphere0\" on. Objects are
        // added in case order, so the case index also finds the sphere in the scene.
        objects.push_back(PrimitiveTestDocument::sphere("sphere" + std::to_string(objects.size()),
                                                        2.0, c.resolution, "grey"));
    }
    Scene scene;
    PrimitiveTestDocument::read(
        scene, PrimitiveTestDocument::scene({PrimitiveTestDocument::material("grey")}, objects));
    for (int index = 0; index < static_cast<int>(std::size(cases)); ++index) {
        const Case& c = cases[index];
        const ObjectMeshSphere& sphere = sphereOf(scene, index);
        EXPECT_EQ(c.clamped, sphere.getResolution()) << c.resolution;
        EXPECT_EQ(c.triangles, sphere.getMesh().getTriangleCount()) << c.resolution;
        EXPECT_EQ(c.vertices, sphere.getMesh().getVertexCount()) << c.resolution;
        EXPECT_EQ(1.0f, sphere.getRadius());
    }
}

TEST(ObjectMeshSphere, DiameterNotAboveZeroOrNotFiniteGivesRadiusHalf) {
    Scene scene;
    // Negative zero compares equal to zero and NaN fails every ordered comparison, so a plain test
    // for values below zero would let both through.
    constexpr float cases[] = {0.0f,
                               -0.0f,
                               -3.0f,
                               std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
    for (const float diameter : cases) {
        ObjectMeshSphere sphere(&scene);
        sphere.set(diameter, 0, 0);
        EXPECT_EQ(0.5f, sphere.getRadius()) << diameter;
        EXPECT_EQ(8, sphere.getMesh().getTriangleCount()) << diameter;
    }
    ObjectMeshSphere sphere(&scene);
    sphere.set(3.0f, 0, 0);
    EXPECT_EQ(1.5f, sphere.getRadius());
}

TEST(ObjectMeshSphere, BaseSolidsFollowTheTables) {
    std::vector<Vector3f> positions;
    std::vector<TriangleImplicit> triangles;

    ObjectMeshSphere::generate(2.0f, 0, positions, triangles);
    const std::vector<Vector3f> octahedron = {{2, 0, 0},  {-2, 0, 0}, {0, 2, 0},
                                              {0, -2, 0}, {0, 0, 2},  {0, 0, -2}};
    EXPECT_EQ(octahedron, positions);
    // Each triangle joins one x, one y and one z vertex. The table does not keep one winding: {0,
    // 2, 4} and {0, 2, 5} mirror each other, so making them face outwards is left to building.
    const int octahedronCorners[8][3] = {{0, 2, 4}, {0, 2, 5}, {0, 3, 4}, {0, 3, 5},
                                         {1, 2, 4}, {1, 2, 5}, {1, 3, 4}, {1, 3, 5}};
    ASSERT_EQ(8u, triangles.size());
    for (int t = 0; t < 8; ++t) {
        for (int corner = 0; corner < 3; ++corner) {
            EXPECT_EQ(octahedronCorners[t][corner], triangles[t].getVertexIndex(corner));
        }
        EXPECT_TRUE(triangles[t].isInterpolateNormal());
    }

    // The vectors still hold the octahedron. The count of 12, and not 18, shows that generate
    // replaces their contents.
    ObjectMeshSphere::generate(1.0f, 1, positions, triangles);
    ASSERT_EQ(12u, positions.size());
    ASSERT_EQ(20u, triangles.size());
    // The icosahedron's vertices are scaled by r / |vertex 0|: all on the unit sphere, with
    // vertex 0 along (φ, 1, 0). Tolerance: a few float steps of the scaling.
    const float phi = 1.618034f;
    // The length of (φ, 1, 0) is about 1.9021, so the scale is about 0.5257 and vertex 0 lands
    // near (0.8507, 0.5257, 0).
    const float scale = 1.0f / Vector3f(phi, 1.0f, 0.0f).length();
    EXPECT_EQ(Vector3f(phi * scale, scale, 0.0f), positions[0]);
    EXPECT_EQ(Vector3f(0.0f, -phi * scale, -scale), positions[11]);
    for (const Vector3f& position : positions) {
        EXPECT_NEAR(1.0f, position.length(), 1e-6f);
    }
    // The last row of the triangle table is checked as a sample; a missing or shifted row before
    // it would move it.
    EXPECT_EQ(5, triangles[19].getVertexIndex(0));
    EXPECT_EQ(11, triangles[19].getVertexIndex(1));
    EXPECT_EQ(7, triangles[19].getVertexIndex(2));
}

TEST(ObjectMeshSphere, SubdivisionAppendsMidpointsFromTheLastTriangleAndSplitsInOrder) {
    std::vector<Vector3f> positions;
    std::vector<TriangleImplicit> triangles;
    ObjectMeshSphere::generate(1.0f, 2, positions, triangles);
    // The octahedron has 12 edges and each gets one new point, so 6 + 12 = 18 vertices, and 8·4 =
    // 32 triangles.
    ASSERT_EQ(18u, positions.size());
    ASSERT_EQ(32u, triangles.size());
    // The last base triangle (1, 3, 5) is met first, its edges (5, 1), (3, 5), (1, 3) in turn.
    const auto mid = [](Vector3f p, Vector3f q) { return Vector3f(UnitVector3f(p + q)); };
    const Vector3f p1(-1, 0, 0);
    const Vector3f p3(0, -1, 0);
    const Vector3f p5(0, 0, -1);
    // New points follow the six base vertices, so the first one gets index 6. Normalising the sum
    // puts it on the sphere of radius 1: (0, 0, -1) + (-1, 0, 0) becomes about (-0.7071, 0,
    // -0.7071).
    EXPECT_EQ(mid(p5, p1), positions[6]);
    EXPECT_EQ(mid(p3, p5), positions[7]);
    EXPECT_EQ(mid(p1, p3), positions[8]);
    // Base triangle 0 = (0, 2, 4) is met last, all its edges known by then: (4, 0) from
    // triangle 2, (2, 4) from triangle 4, (0, 2) from triangle 1.
    const int m20 = 16;
    // Going from triangle 7 down to 0, only edges not yet seen take a number. Triangle 7 adds 6 to
    // 8, triangle 6 adds 9 and 10, triangle 5 adds 11 and 12, triangle 4 adds 13, triangle 3 adds
    // 14 and 15, triangle 2 adds 16 and triangle 1 adds 17.
    const int m12 = 13;
    const int m01 = 17;
    EXPECT_EQ(mid(Vector3f(0, 0, 1), Vector3f(1, 0, 0)), positions[m20]);
    // The first child is the middle triangle made of the three new points. The others keep one old
    // corner each, in the order corner 2, corner 1, corner 0, which here are vertices 4, 2 and 0.
    const int expected[4][3] = {{m20, m01, m12}, {m12, 4, m20}, {m01, 2, m12}, {m20, 0, m01}};
    // The middle child takes the place of its parent at index 0, and the other three are appended
    // behind the eight base triangles, at 8, 9 and 10.
    const int indices[4] = {0, 8, 9, 10};
    for (int k = 0; k < 4; ++k) {
        for (int corner = 0; corner < 3; ++corner) {
            EXPECT_EQ(expected[k][corner], triangles[indices[k]].getVertexIndex(corner))
                << "triangle " << indices[k] << " corner " << corner;
        }
        EXPECT_TRUE(triangles[indices[k]].isInterpolateNormal());
    }
}

TEST(ObjectMeshSphere, EveryResolutionBuildsAClosedOutwardSphere) {
    Scene scene;
    for (int resolution = 0; resolution <= 7; ++resolution) {
        ObjectMeshSphere sphere(&scene);
        sphere.set(4.0f, resolution, 0);
        const Mesh& mesh = sphere.getMesh();
        // Unpacked positions are quantised to 1/16382 of the 4-unit extent per axis.
        const float tolerance = 4.0f / 16382.0f * 2.0f;
        // The sphere is centred on the origin, so a position also serves as its own outward
        // direction. Both the face normal and the normals at the corners must point the same way
        // as it does.
        for (int t = 0; t < mesh.getTriangleCount(); ++t) {
            const TriangleExplicit triangle = mesh.getTriangleExplicit(t);
            const Vector3f centroid =
                (triangle.getPosition(0) + triangle.getPosition(1) + triangle.getPosition(2)) *
                (1.0f / 3.0f);
            EXPECT_GT(triangle.getFlatNormal().dot(centroid), 0.0f) << resolution << " " << t;
            for (int corner = 0; corner < 3; ++corner) {
                EXPECT_NEAR(2.0f, triangle.getPosition(corner).length(), tolerance);
                EXPECT_GT(triangle.getNormal(corner).dot(triangle.getPosition(corner)), 0.0f);
            }
        }
        // The octahedron keeps its vertices on the axes, so the box is the sphere's.
        if (resolution % 2 == 0) {
            const Bound& bound = sphere.getBound();
            EXPECT_NEAR(-2.0f, bound.getLower().getX(), tolerance);
            EXPECT_NEAR(4.0f, bound.getExtent().getY(), tolerance);
        }
    }
}

}  // namespace
}  // namespace lumicorder2::modelling
