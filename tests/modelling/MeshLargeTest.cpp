/*
 * Tests a large triangle mesh at three levels: the mesh alone, its binary file form, and the scene
 * object that loads such a file. The generators build geometry with some triangles deliberately
 * wound backwards, so a closed mesh has to correct them in set(). Answers from intersect() are
 * compared with a plain scan over the triangles, either the one written here or the mesh's own
 * linear query, and ties must resolve to the same triangle in both. The object tests need a fixed
 * order: write the encoded mesh into the folder, give the scene that folder, then read the
 * document, because the companion file is loaded during that read.
 */
#include "MaterialTestFiles.hpp"
#include "PrimitiveTestDocument.hpp"
#include "modelling/Intersection.hpp"
#include "modelling/MeshLarge.hpp"
#include "modelling/MeshLargeFile.hpp"
#include "modelling/ObjectMeshLarge.hpp"
#include "modelling/ObjectRenderableId.hpp"
#include "modelling/Qualities.hpp"
#include "modelling/Ray.hpp"
#include "modelling/Scene.hpp"
#include "modelling/TriangleExplicit.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace lumicorder2::modelling {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using Corners = MeshLarge::Corners;

// The address serves purely as an identity, so the pointer must not be dereferenced: no
// ObjectRenderable lives there.
const ObjectRenderable* tag() {
    // Being static, it gives the same address on every call. The id stored in a continued ray
    // therefore names the same object as the id passed to the query, which lets the mesh recognise
    // the triangle the ray left.
    static int object;
    return reinterpret_cast<const ObjectRenderable*>(&object);
}

/// A closed torus of rings × segments quads (two triangles each), its tube radius rippled so
/// that no two triangles are alike; the quads' diagonals alternate, and every other triangle
/// is wound backwards, for the building to put right.
void makeTorus(int rings, int segments, std::vector<Vector3f>& positions,
               std::vector<Corners>& triangles) {
    positions.clear();
    triangles.clear();
    const double pi = std::numbers::pi;
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const double theta = 2.0 * pi * i / rings;
            const double phi = 2.0 * pi * j / segments;
            // The ripple keeps the tube radius between 0.28 and 0.32, so the surface stays clear
            // of the axis: the hole is at least 0.68 in radius and the outer rim at most 1.32.
            const double tube = 0.3 + 0.02 * std::sin(7.0 * theta) * std::cos(5.0 * phi);
            const double radius = 1.0 + tube * std::cos(phi);
            positions.emplace_back(static_cast<float>(radius * std::cos(theta)),
                                   static_cast<float>(radius * std::sin(theta)),
                                   static_cast<float>(tube * std::sin(phi)));
        }
    }
    // Both indices wrap, so the last ring joins the first and each ring closes on itself. Without
    // the wrap the surface would have open rims and isClosed() would fail. With 6 rings of 5
    // segments, at(6, 2) is at(0, 2), which is vertex 2.
    const auto at = [&](int i, int j) {
        return static_cast<std::uint32_t>((i % rings) * segments + (j % segments));
    };
    // Quad (i, j) yields triangles 2 * (i * segments + j) and the one after it, so triangle
    // indices grow with the ring. The scene test below relies on this order to reach indices above
    // 16 bits.
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const std::uint32_t a = at(i, j);
            const std::uint32_t b = at(i + 1, j);
            const std::uint32_t c = at(i + 1, j + 1);
            const std::uint32_t d = at(i, j + 1);
            // The diagonal lies inside its quad, so switching it leaves the edges shared with
            // neighbouring quads unchanged. The surface stays closed even where an odd segment
            // count breaks the alternation at the seam, as in the 6 by 5 torus.
            if ((i + j) % 2 == 0) {
                // a to b runs around the ring and a to d around the tube, so this order gives an
                // outward normal. At i = j = 0 those directions are roughly +y and +z, whose cross
                // product is +x, away from the axis.
                triangles.push_back({a, b, c});
                triangles.push_back({a, d, c});  // backwards
            } else {
                triangles.push_back({a, b, d});
                triangles.push_back({b, d, c});  // backwards
            }
        }
    }
}

/// The brute-force reference, written out here: every triangle, last to first, the nearest
/// kept only on a strictly smaller distance.
int scanNearest(const MeshLarge& mesh, const Ray& ray, float& distance) {
    // The result stays -1, with distance at FLT_MAX, when no triangle is hit. Callers must
    // therefore test the index before using the distance.
    int best = -1;
    distance = FLT_MAX;
    // Going from last to first with a strict comparison gives a tie to the highest index. If
    // triangles 7 and 12 are both hit at the same t, 12 is stored first and 7 does not replace it.
    // Reversing the loop or using <= would change the winner on shared vertices and edges.
    for (int index = mesh.getTriangleCount() - 1; index >= 0; --index) {
        const Corners& corners = mesh.getTriangle(index);
        float t = 0.0f;
        float u = 0.0f;
        float v = 0.0f;
        if (TriangleExplicit::intersect(mesh.getPosition(corners[0]), mesh.getPosition(corners[1]),
                                        mesh.getPosition(corners[2]), ray.getOrigin(),
                                        ray.getDirection(), t, u, v) &&
            t < distance) {
            distance = t;
            best = index;
        }
    }
    return best;
}

TEST(MeshLargeSlowTest, MillionTrianglesIntersectAsTheBruteForceScan) {
    std::vector<Vector3f> positions;
    std::vector<Corners> triangles;
    // 1000 * 500 quads of two triangles each make the million triangles asserted below, on 500,000
    // shared vertices.
    makeTorus(1000, 500, positions, triangles);
    ASSERT_EQ(triangles.size(), 1000000u);
    MeshLarge mesh;
    mesh.set(positions, triangles);
    ASSERT_TRUE(mesh.isClosed());

    // Rays from a shell around the torus towards random points of it, towards vertices (where
    // several triangles tie) and along the axes, some missing.
    std::mt19937 random(1234);
    // The fixed seed repeats the rays from run to run of one build. C++ leaves the evaluation
    // order of the constructor arguments open, and the distribution's algorithm to the library, so
    // the rays may differ between toolchains and hitCount should not be pinned to an exact number.
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Ray> rays;
    for (int k = 0; k < 120; ++k) {
        const Vector3f origin(3.0f * unit(random), 3.0f * unit(random), 2.0f * unit(random));
        // Every third ray, 40 of the 120, aims at an exact mesh vertex. The other targets fill a
        // box slightly larger than the torus, so some of them lie in the hole or outside the tube.
        const Vector3f target =
            k % 3 == 0 ? positions[random() % positions.size()]
                       : Vector3f(1.4f * unit(random), 1.4f * unit(random), 0.4f * unit(random));
        rays.emplace_back(origin, UnitVector3f(target - origin));
    }
    // From the centre of the hole this ray meets the inner wall near x = 0.7.
    rays.emplace_back(Vector3f(0.0f, 0.0f, 0.0f), UnitVector3f::xAxis);
    // This one comes down onto the top of the tube, near z = 0.3.
    rays.emplace_back(Vector3f(1.0f, 0.0f, 5.0f), UnitVector3f(Vector3f(0.0f, 0.0f, -1.0f)));
    // This one passes down the middle of the hole and misses, so at least one ray in the list has
    // no hit.
    rays.emplace_back(Vector3f(0.0f, 0.0f, 5.0f), UnitVector3f(Vector3f(0.0f, 0.0f, -1.0f)));

    int hitCount = 0;
    for (std::size_t k = 0; k < rays.size(); ++k) {
        const Ray& ray = rays[k];
        float expectedDistance = 0.0f;
        const int expected = scanNearest(mesh, ray, expectedDistance);
        Intersection intersection;
        float distance = -1.0f;
        const bool isHit = mesh.intersect(ObjectRenderableId(tag()), ray, intersection, distance);
        ASSERT_EQ(isHit, expected >= 0) << "ray " << k;
        if (isHit) {
            ++hitCount;
            EXPECT_EQ(intersection.getId().getPartIndex(), expected) << "ray " << k;
            // Comparing bits allows no rounding difference: the mesh must arrive at exactly the
            // same float as the scan. A tolerance could hide a different choice between nearly
            // equal triangles.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(distance),
                      std::bit_cast<std::uint32_t>(expectedDistance))
                << "ray " << k;
        }
    }
    // The table must exercise both answers.
    EXPECT_GT(hitCount, 30);
    EXPECT_LT(hitCount, static_cast<int>(rays.size()));
}

/// A unit cube's eight corners and twelve triangles, some wound backwards.
void makeCube(std::vector<Vector3f>& positions, std::vector<Corners>& triangles) {
    positions.clear();
    // Bits 0, 1 and 2 of the index are x, y and z, so vertex 5 (binary 101) is (1, 0, 1).
    for (int i = 0; i < 8; ++i) {
        positions.emplace_back(static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1),
                               static_cast<float>((i >> 2) & 1));
    }
    // The faces z = 0, y = 1 and x = 0 are wound inward and the other three outward. For example
    // {0, 1, 3} turns from +x to +y, giving +z, while the outside of z = 0 is −z.
    triangles = {{0, 1, 3}, {0, 3, 2}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                 {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 3, 7}, {1, 7, 5}};
}

TEST(MeshLargeTest, ClosednessAndOutwardWinding) {
    struct Case {
        const char* name;
        int dropped;      // a triangle left out (-1: none)
        bool isExtraFin;  // a third triangle on edge 0–1
        bool isClosed;
    };

    // Dropping triangle 3, {4, 7, 6}, leaves its three edges with one triangle each. The fin gives
    // edge 0–1 a third triangle, and its own two new edges have only one. A closed mesh needs
    // exactly two triangles on each edge, so both cases are open.
    const Case cases[] = {{"closed cube", -1, false, true},
                          {"one triangle missing", 3, false, false},
                          {"three triangles on one edge", -1, true, false}};
    for (const Case& c : cases) {
        std::vector<Vector3f> positions;
        std::vector<Corners> triangles;
        makeCube(positions, triangles);
        if (c.dropped >= 0) {
            triangles.erase(triangles.begin() + c.dropped);
        }
        if (c.isExtraFin) {
            // The cube uses vertices 0 to 7, so this one gets index 8, which the fin names.
            positions.emplace_back(0.5f, -1.0f, -1.0f);
            triangles.push_back({0, 1, 8});
        }
        MeshLarge mesh;
        mesh.set(positions, triangles);
        EXPECT_EQ(mesh.isClosed(), c.isClosed) << c.name;
        // An open mesh has no outside to orient towards, so the winding check below applies to the
        // closed case alone.
        if (!c.isClosed) {
            continue;
        }
        const Vector3f centre(0.5f, 0.5f, 0.5f);
        for (int t = 0; t < mesh.getTriangleCount(); ++t) {
            const Corners& corners = mesh.getTriangle(t);
            const Vector3f& a = mesh.getPosition(corners[0]);
            const Vector3f& b = mesh.getPosition(corners[1]);
            const Vector3f& cc = mesh.getPosition(corners[2]);
            const Vector3f middle = (a + b + cc) * (1.0f / 3.0f);
            // The cube is convex, so the way from its centre to a triangle's middle points
            // outward. For {0, 1, 3} that offset is (1/6, −1/6, −1/2): the input's +z normal would
            // give a negative product, and the corrected −z normal a positive one.
            EXPECT_GT(TriangleExplicit::flatNormal(a, b, cc).dot(middle - centre), 0.0f)
                << c.name << " triangle " << t;
        }
    }
}

TEST(MeshLargeTest, OpenSurfaceIsHitFromEitherSideAndNotByItsOwnTriangle) {
    // Two parallel unit squares, z = 0 and z = 1: two open pieces whose windings say nothing
    // about an outside. A ray leaving the lower square upward must reach the upper one, however
    // either is wound, and never stop on the triangle it leaves.
    for (const bool isUpperFlipped : {false, true}) {
        std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                           {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        std::vector<Corners> triangles = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
        if (isUpperFlipped) {
            triangles[2] = {4, 6, 5};
            triangles[3] = {4, 7, 6};
        }
        MeshLarge mesh;
        mesh.set(positions, triangles);
        ASSERT_FALSE(mesh.isClosed());
        const ObjectRenderableId id(tag());
        // The start normal is tried both along and against the ray. With side −1 the ray counts as
        // heading inward by its own normal, and the answer must still be the upper square.
        for (const float side : {1.0f, -1.0f}) {
            Ray ray;
            // The start point has y > x, so it lies in triangle 1, {0, 2, 3}, the one named in the
            // id. Straight above it, at distance 1, is triangle 3 of the upper square; any index
            // below 2 would be a hit on the lower square itself.
            ray.setContinuation(
                Vector3f(0.25f, 0.6f, 0.0f), UnitVector3f(Vector3f(0.0f, 0.0f, 1.0f)),
                ObjectRenderableId(tag(), 1), UnitVector3f(Vector3f(0.0f, 0.0f, side)));
            Intersection intersection;
            float distance = 0.0f;
            ASSERT_TRUE(mesh.intersect(id, ray, intersection, distance))
                << isUpperFlipped << " " << side;
            EXPECT_GE(intersection.getId().getPartIndex(), 2);
            EXPECT_FLOAT_EQ(distance, 1.0f);
            Intersection linear;
            float linearDistance = 0.0f;
            ASSERT_TRUE(mesh.intersectLinear(id, ray, linear, linearDistance));
            EXPECT_EQ(linear.getId().getPartIndex(), intersection.getId().getPartIndex());
        }
    }
}

TEST(ObjectMeshLargeTest, OpenSurfaceShowsTheSideARayArrivesOnAndEmitsFromItsFrontOnly) {
    // An open square of emitting material (a thin panel, like a vase with no lid): its winding
    // names no outside, so a ray from either side must meet a surface facing it, with the
    // shading normal on that side; the emission, sampled on the winding's front only, is seen
    // from that side only.
    const Vector3f emitted(2.0f, 2.0f, 2.0f);

    struct Case {
        const char* name;
        bool isWoundDown;  // (B − A) × (C − B) along −z
        float from;        // the side the ray comes from, +1 above, −1 below
        bool isEmitting;
    };

    // Emission is expected exactly when the winding's front and the ray's origin are on the same
    // side, so the four cases cover each combination once.
    const Case cases[] = {{"wound up, seen from above", false, 1.0f, true},
                          {"wound up, seen from below", false, -1.0f, false},
                          {"wound down, seen from above", true, 1.0f, false},
                          {"wound down, seen from below", true, -1.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        std::vector<Corners> triangles = {{0, 1, 2}, {0, 2, 3}};
        if (c.isWoundDown) {
            triangles = {{0, 2, 1}, {0, 3, 2}};
        }
        test::MaterialTestFolder folder;
        // The file has to exist before the document is read, and the scene must know the folder by
        // then, since the document gives only the bare file name.
        folder.write("panel.l2mesh", MeshLargeFile::encode(positions, triangles));
        using test::PrimitiveTestDocument;
        Scene scene;
        scene.setImageDirectory(folder.prefix());
        PrimitiveTestDocument::read(
            scene, PrimitiveTestDocument::scene(
                       {PrimitiveTestDocument::material("lamp", emitted)},
                       {PrimitiveTestDocument::object(
                           "ObjectMeshLarge", "panel",
                           PrimitiveTestDocument::stringItem("companionFile", "panel.l2mesh") +
                               PrimitiveTestDocument::stringItem("materialRef", "lamp"))}));
        const auto* panel = dynamic_cast<const ObjectMeshLarge*>(scene.getObject(0));
        // dynamic_cast gives null if the object is of another type; the assertion ends the test
        // before the pointer is used.
        ASSERT_NE(nullptr, panel);
        ASSERT_FALSE(panel->getMeshLarge().isClosed());

        const UnitVector3f toward(Vector3f(0.1f, 0.2f, -c.from));
        // The origin is set back by 3 along the ray from (0.4, 0.3, 0), so the ray arrives at that
        // point from the side given by c.from. With y < x, the point is off the diagonal and
        // inside the first triangle, which avoids a tie.
        const Ray ray(Vector3f(0.4f, 0.3f, 0.0f) - toward * 3.0f, toward);
        Intersection hit;
        float distance = 0.0f;
        ASSERT_TRUE(panel->intersect(ObjectRenderableId(panel), ray, hit, distance));
        EXPECT_LT(hit.getNormal().dot(toward), 0.0f);
        Intersection linear;
        float linearDistance = 0.0f;
        ASSERT_TRUE(
            panel->intersectLinearLarge(ObjectRenderableId(panel), ray, linear, linearDistance));
        EXPECT_EQ(linear.getNormal().dot(toward), hit.getNormal().dot(toward));
        Qualities qualities;
        panel->getQualities(hit, qualities);
        EXPECT_LT(qualities.getTangent().dot(toward), 0.0f);
        // The normals above face the ray from either side, so they cannot tell front from back.
        // The emission has to be decided from the winding instead.
        EXPECT_EQ(qualities.getEmitted().getY(), c.isEmitting ? emitted.getY() : 0.0f);
    }
}

TEST(MeshLargeFileTest, RoundTripKeepsEveryBit) {
    std::vector<Vector3f> positions;
    std::vector<Corners> triangles;
    makeTorus(6, 5, positions, triangles);
    // These values are easily changed by a careless conversion: a negative zero, a subnormal, and
    // a number just below the largest float. No triangle uses this vertex, so unreferenced
    // vertices must survive as well.
    positions.emplace_back(-0.0f, 1e-38f, 3.4e38f);
    const std::string bytes = MeshLargeFile::encode(positions, triangles);
    // Vertices and triangles take 12 bytes each, three 4-byte words. Here that is 31 vertices and
    // 60 triangles, or 1092 bytes after the header.
    EXPECT_EQ(bytes.size(), MeshLargeFile::headerSize + 12 * (positions.size() + triangles.size()));
    const MeshLargeFile::Contents contents = MeshLargeFile::decode(bytes, "torus.l2mesh");
    ASSERT_EQ(contents.positions.size(), positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            // Bits are compared because == treats −0.0 and 0.0 as equal and would miss a lost
            // sign.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(contents.positions[i][axis]),
                      std::bit_cast<std::uint32_t>(positions[i][axis]));
        }
    }
    EXPECT_EQ(contents.triangles, triangles);
}

// Overwrites four bytes in place, lowest byte first whatever the host's byte order, so 0x7FC00000
// is stored as 00 00 C0 7F. The string must already reach offset + 4.
void putWord(std::string& bytes, std::size_t offset, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((word >> (8 * i)) & 0xFFu);
    }
}

TEST(MeshLargeFileTest, BadFilesAreRefusedNamingTheFile) {
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<Corners> triangles = {{0, 1, 2}};
    // Each damaged copy below starts from this valid file and changes one thing, so a refusal can
    // be traced to that change.
    const std::string good = MeshLargeFile::encode(positions, triangles);

    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };

    std::string badMagic = good;
    badMagic[0] = 'X';
    std::string badVersion = good;
    putWord(badVersion, 8, 2);
    std::string reserved = good;
    putWord(reserved, 20, 7);
    std::string manyTriangles = good;
    // The size no longer matches this count either, yet the message must name the excessive count
    // and not just the byte size.
    putWord(manyTriangles, 16, 0xFFFFFFFFu);
    std::string countMismatch = good;
    // Claims 4 vertices where 3 are stored: the body would need 60 bytes but has 48.
    putWord(countMismatch, 12, 4);
    std::string notFinite = good;
    // Each vertex is three 4-byte floats, so offset 4 is the y of vertex 0. Offset 20, used next,
    // is 12 + 8, the z of vertex 1.
    putWord(notFinite, MeshLargeFile::headerSize + 4, 0x7FC00000u);
    std::string infinite = good;
    putWord(infinite, MeshLargeFile::headerSize + 20, 0x7F800000u);
    std::string outOfRange = good;
    // The three vertices fill 36 bytes, and 8 more reach the third corner of the only triangle.
    // Index 3 is the first invalid one, as valid indices run from 0 to 2.
    putWord(outOfRange, MeshLargeFile::headerSize + 36 + 8, 3);
    const Case cases[] = {
        {"empty", std::string(), "not a large-mesh file"},
        {"magic", badMagic, "not a large-mesh file"},
        {"version", badVersion, "version 2"},
        {"reserved", reserved, "reserved"},
        {"too many triangles", manyTriangles, "too many triangles"},
        {"truncated", good.substr(0, good.size() - 1), "bytes"},
        {"counts disagree with size", countMismatch, "bytes"},
        {"NaN coordinate", notFinite, "vertex 0 has a non-finite"},
        {"infinite coordinate", infinite, "vertex 1 has a non-finite"},
        {"index out of range", outOfRange, "names vertex 3 of 3"},
    };
    for (const Case& c : cases) {
        try {
            MeshLargeFile::decode(c.bytes, "model/part.l2mesh");
            // ADD_FAILURE records the failure without leaving the loop, so the remaining cases
            // still run.
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const korvane::utility::Exception& error) {
            const std::string message = error.getMessage();
            EXPECT_NE(message.find("model/part.l2mesh"), std::string::npos) << c.name;
            EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
        }
    }
    try {
        MeshLargeFile::read("/nonexistent/missing.l2mesh");
        ADD_FAILURE() << "a missing file was read";
    } catch (const korvane::utility::Exception& error) {
        EXPECT_NE(std::string(error.getMessage()).find("missing.l2mesh"), std::string::npos);
    }
}

TEST(ObjectMeshLargeTest, SceneReadsTheCompanionFileAndHitsCarryFullTriangleIndices) {
    // 80,000 triangles: more than a 16-bit part index tells apart.
    std::vector<Vector3f> positions;
    std::vector<Corners> triangles;
    makeTorus(200, 200, positions, triangles);
    test::MaterialTestFolder folder;
    folder.write("torus.l2mesh", MeshLargeFile::encode(positions, triangles));
    using test::PrimitiveTestDocument;
    const auto document = [](const std::string& companion) {
        return PrimitiveTestDocument::scene(
            {PrimitiveTestDocument::material("grey")},
            {PrimitiveTestDocument::object(
                "ObjectMeshLarge", "torus",
                PrimitiveTestDocument::stringItem("companionFile", companion) +
                    PrimitiveTestDocument::stringItem("materialRef", "grey"))});
    };
    Scene scene;
    scene.setImageDirectory(folder.prefix());
    PrimitiveTestDocument::read(scene, document("torus.l2mesh"));
    const auto* torus = dynamic_cast<const ObjectMeshLarge*>(scene.getObject(0));
    ASSERT_NE(nullptr, torus);
    EXPECT_EQ(torus->getMeshLarge().getTriangleCount(), 80000);
    EXPECT_TRUE(torus->getMeshLarge().isClosed());

    // Straight down onto the ring at 330°, whose triangles come last.
    const Ray down(Vector3f(0.866f, -0.5f, 2.0f), UnitVector3f(Vector3f(0.0f, 0.0f, -1.0f)));
    Intersection hit;
    float distance = 0.0f;
    ASSERT_TRUE(torus->intersect(ObjectRenderableId(torus), down, hit, distance));
    EXPECT_GT(hit.getId().getPartIndex(), 0xFFFF);
    Intersection linear;
    float linearDistance = 0.0f;
    ASSERT_TRUE(
        torus->intersectLinearLarge(ObjectRenderableId(torus), down, linear, linearDistance));
    EXPECT_EQ(linear.getId().getPartIndex(), hit.getId().getPartIndex());
    EXPECT_EQ(linearDistance, distance);
    // The outward shading normal faces the ray.
    Qualities qualities;
    torus->getQualities(hit, qualities);
    // At the top of the tube the outward normal is close to +z; the ripple tilts it a little,
    // hence 0.9 and not 1.
    EXPECT_GT(qualities.getTangent().getZ(), 0.9f);

    // A fresh scene is given the same folder, so the only thing wrong is the companion's name, and
    // the error must mention it.
    Scene missing;
    missing.setImageDirectory(folder.prefix());
    try {
        PrimitiveTestDocument::read(missing, document("absent.l2mesh"));
        ADD_FAILURE() << "a scene with a missing companion file was read";
    } catch (const korvane::utility::Exception& error) {
        EXPECT_NE(std::string(error.what()).find("absent.l2mesh"), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace lumicorder2::modelling
