/*
 * Checks mesh objects from both sides: how they are built from an XML document or by direct calls,
 * and what they then answer about light, rays and surfaces. Many tests write a small scene as
 * text, let the scene read it and fetch an object by its index; others construct a mesh on an
 * empty scene and fill it with a set call before asking anything. Expected values come from a
 * second, simpler computation, such as a linear scan or a sum over triangles, or from figures
 * worked out by hand. The last test reads broken fragments and looks at the state left behind.
 */
#include "graphics/ClipFlags.hpp"
#include "graphics/Transclip.hpp"
#include "modelling/MaterialTestFiles.hpp"
#include "modelling/ObjectMesh.hpp"
#include "modelling/ObjectMeshBlock.hpp"
#include "modelling/ObjectMeshSphere.hpp"
#include "modelling/PrimitiveTestDocument.hpp"
#include "modelling/ProjectableObjectRef.hpp"
#include "modelling/Qualities.hpp"
#include "modelling/Scene.hpp"
#include "utility/Exception.hpp"
#include "utility/XmlSerializerIn.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

namespace lumicorder2::modelling {
namespace {

using korvane::graphics::CieXyz;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector2;
using korvane::graphics::Vector3f;
using test::PrimitiveTestDocument;

const std::vector<Vector3f> tetrahedronPositions = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
// The four faces close the solid: each of its six edges belongs to exactly two triangles. The
// corner order is not uniform, since {0, 1, 2} turns towards +z, into the solid, while {0, 1, 3}
// turns towards −y, out of it. A mesh therefore has to accept mixed winding for the tests that use
// this table.
const std::vector<std::array<int, 3>> tetrahedronTriangles = {
    {0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};

// Objects are numbered in the order the document lists them. The dynamic cast makes a test notice
// when the reader built another class than the one the document asked for. The reference points at
// the scene's own object, so the scene has to stay alive while it is used.
template <typename T>
const T& objectOf(const Scene& scene, int index) {
    const auto* object = dynamic_cast<const T*>(scene.getObject(index));
    EXPECT_NE(nullptr, object);
    return *object;
}

/// The sum of emitted × area over the triangles, in triangle order.
CieXyz emittedPowerOf(const ObjectMesh& mesh, const CieXyz& emitted) {
    Vector3f power;
    // Keeps to the triangle order because float addition depends on it, and one caller compares
    // the sum for exact equality.
    for (int t = 0; t < mesh.getMesh().getTriangleCount(); ++t) {
        const TriangleExplicit triangle = mesh.getMesh().getTriangleExplicit(t);
        const Vector3f a = triangle.getPosition(0);
        const Vector3f b = triangle.getPosition(1);
        const Vector3f c = triangle.getPosition(2);
        // The cross product of two edges is twice the triangle's area, hence the half. Edges (2,
        // 0, 0) and (−2, 2, 0) give (0, 0, 4), so the area is 2.
        power += emitted * ((b - a).cross(c - b).length() * 0.5f);
    }
    return power;
}

// Stricter than ==, which treats 0 and −0 as equal, and also usable for NaN, which == never
// matches.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ObjectMesh, ReadsALiteralMeshWithItsMaterial) {
    Scene scene;
    PrimitiveTestDocument::read(
        scene, PrimitiveTestDocument::scene(
                   {PrimitiveTestDocument::material("grey"),
                    PrimitiveTestDocument::material("shiny", {}, {0.8f, 0.8f, 0.8f}, 0.2)},
                   {PrimitiveTestDocument::mesh("tetra", tetrahedronPositions, tetrahedronTriangles,
                                                "shiny")}));
    const auto& mesh = objectOf<ObjectMesh>(scene, 0);
    EXPECT_STREQ("lumicorder2::modelling::ObjectMesh", mesh.getClassName());
    EXPECT_EQ(4, mesh.getMesh().getTriangleCount());
    // The index follows the document's material list: "grey" is 0 and "shiny" is 1. Naming the
    // second one shows that the reference was looked up, since an index left at 0 would fail here.
    EXPECT_EQ(1, mesh.getMaterialIndex());
    EXPECT_EQ("shiny", mesh.getMaterialName());
    EXPECT_EQ(0, mesh.getMaterialIndex("grey"));
    EXPECT_EQ(0, mesh.getDepth());
    EXPECT_EQ(1, mesh.getPartCount());
    EXPECT_EQ(Vector3f(0, 0, 0), mesh.getBound().getLower());
    EXPECT_EQ(Vector3f(2, 2, 2), mesh.getBound().getExtent());
    // Specularity 0.8 × (1 − 0.2) on every triangle; the mean within float rounding.
    EXPECT_NEAR(0.64f, mesh.getMeanSpecularity(), 1e-6f);
    EXPECT_TRUE(mesh.getEmittedPower().isZero());
    // The mesh can also be reached through an identity; an empty one leads to the same mesh
    // object, compared by address.
    EXPECT_EQ(&mesh.getMesh(), mesh.getMesh(ObjectRenderableId()));
    // The cast is needed because objectOf hands out a const reference while setTime is not const.
    // A plain mesh has nothing that moves, so it answers false.
    EXPECT_FALSE(const_cast<ObjectMesh&>(mesh).setTime(3.0f));
}

TEST(ObjectMesh, EmittedPowerIsEmissionTimesAreaAndMeetsTheThreshold) {
    struct Case {
        float threshold;
        bool isKept;
    };

    // Block (1, 2, 3): area 22; emitted (2, 1, 0.5) gives a mean power of about 25.7.
    constexpr Case cases[] = {{0.0f, true}, {20.0f, true}, {30.0f, false}};
    const CieXyz emitted(2.0f, 1.0f, 0.5f);
    // The threshold is compared with the power of the whole object, not with the emission: 22 × (2
    // + 1 + 0.5) / 3 is about 25.7, above 20 but below 30, although the emission itself is far
    // below both.
    for (const Case& c : cases) {
        Scene scene;
        // Set before reading, because the power is expected to be settled once the document has
        // been read; nothing here asks for it to be computed again.
        scene.setEmittanceThreshold(c.threshold);
        PrimitiveTestDocument::read(
            scene, PrimitiveTestDocument::scene(
                       {PrimitiveTestDocument::material("lamp", emitted)},
                       {PrimitiveTestDocument::blockFaces("block", {1, 2, 3}, "lamp")}));
        const auto& block = objectOf<ObjectMeshBlock>(scene, 0);
        if (!c.isKept) {
            // An object below the threshold counts as not emitting at all: its power becomes
            // exactly zero rather than staying small.
            EXPECT_TRUE(block.getEmittedPower().isZero()) << c.threshold;
            continue;
        }
        // Exact equality holds because both sums run over the same stored triangles in the same
        // order. A change in the order or the formula of either one can break it through rounding
        // alone.
        EXPECT_EQ(emittedPowerOf(block, emitted), block.getEmittedPower()) << c.threshold;
        EXPECT_EQ(block.getEmittedPower(), block.getEmittedPowerValue());
        // Against the exact area: positions are quantised to 1/16382 of the extent.
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(22.0f * emitted[axis], block.getEmittedPower()[axis],
                        22.0f * emitted[axis] * 1e-3f);
        }
    }
}

TEST(ObjectMesh, EmittingPointsFollowTheTriangleAreasWithoutAllocating) {
    Scene scene;
    const CieXyz emitted(1.0f, 2.0f, 3.0f);
    PrimitiveTestDocument::read(
        scene, PrimitiveTestDocument::scene(
                   {PrimitiveTestDocument::material("lamp", emitted)},
                   {PrimitiveTestDocument::blockFaces("block", {1, 2, 3}, "lamp")}));
    const auto& block = objectOf<ObjectMeshBlock>(scene, 0);
    const int triangleCount = block.getMesh().getTriangleCount();
    float total = 0.0f;
    for (int t = 0; t < triangleCount; ++t) {
        // The weights need not add up to 1, so the sum is kept to turn each one into a share
        // further down.
        total += block.getTriangleEmittingWeight(t);
    }

    ObjectRenderableId id(&block);
    // Gives the identity a path, so that the placement check in the loop can tell whether sampling
    // carries the path over into the point.
    id.push(3);
    std::vector<float> scratch;
    Intersection point;
    Qualities qualities;
    // The first call may grow the scratch vector. Its address and capacity are taken afterwards,
    // and the later calls have to manage with that storage.
    ASSERT_TRUE(block.sampleEmittingPoint({0.5f, 0.5f, 0.5f}, scratch, id, point, qualities));
    const float* const storage = scratch.data();
    const std::size_t capacity = scratch.capacity();

    // A grid of third coordinates falls into each triangle in proportion to its weight, to
    // within one grid step at each end of its interval.
    const int samples = 4400;
    std::vector<int> counts(static_cast<std::size_t>(triangleCount), 0);
    // A fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < samples; ++i) {
        const float s = unit(random);
        const float t = unit(random);
        // Grid midpoints keep the coordinate strictly between 0 and 1, from 0.5 / 4400 to 4399.5 /
        // 4400. With area 22 there are 200 samples per unit of area, so the triangles of areas 1,
        // 1.5 and 3 expect about 200, 300 and 600 hits; four of each make up the 4400.
        const float c = (static_cast<float>(i) + 0.5f) / static_cast<float>(samples);
        ASSERT_TRUE(block.sampleEmittingPoint({s, t, c}, scratch, id, point, qualities));
        const int chosen = point.getId().getPartIndex();
        // These bounds must stop the test at once, since the index is used to address the counts
        // next.
        ASSERT_GE(chosen, 0);
        ASSERT_LT(chosen, triangleCount);
        ++counts[static_cast<std::size_t>(chosen)];
        EXPECT_TRUE(point.getId().isSamePlacement(id));

        // The point lies on the chosen triangle at the folded barycentrics, with its flat
        // normal and the material's emission.
        const Vector2<float> folded =
            s + t <= 1.0f ? Vector2<float>(s, t) : Vector2<float>(1.0f - s, 1.0f - t);
        // Folding maps the half of the unit square beyond the diagonal back onto the triangle:
        // (0.7, 0.6) sums to 1.3 and becomes (0.3, 0.4). Without it such points would lie outside
        // the triangle.
        EXPECT_EQ(folded, point.getBarycentrics());
        const TriangleExplicit triangle = block.getMesh().getTriangleExplicit(chosen);
        const Vector3f a = triangle.getPosition(0);
        const Vector3f b = triangle.getPosition(1);
        const Vector3f cc = triangle.getPosition(2);
        // The first barycentric weighs corner 1 and the second corner 2; the remainder belongs to
        // corner 0. For (0.3, 0.4) that remainder is 0.3. The comparison is exact, so the
        // expression's order of operations matters.
        EXPECT_EQ(a + (b - a) * folded.getX() + (cc - a) * folded.getY(), point.getPosition());
        EXPECT_EQ(triangle.getFlatNormal(), point.getNormal());
        EXPECT_EQ(emitted, qualities.getEmitted());
    }
    for (int t = 0; t < triangleCount; ++t) {
        const float expected =
            block.getTriangleEmittingWeight(t) / total * static_cast<float>(samples);
        // An interval that is n grid steps long contains n points rounded up or down, so a count
        // is less than one away from its expected value. The extra 0.01 leaves room for rounding
        // in the float weights.
        EXPECT_NEAR(expected, static_cast<float>(counts[static_cast<std::size_t>(t)]), 1.01f) << t;
    }
    // An unchanged address and capacity show that no call in the loop replaced the buffer.
    EXPECT_EQ(storage, scratch.data());
    EXPECT_EQ(capacity, scratch.capacity());
}

TEST(ObjectMesh, NonEmittingMeshProducesNoPoint) {
    Scene scene;
    ObjectMeshSphere sphere(&scene);
    sphere.set(1.0f, 2, 0);
    std::vector<float> scratch;
    Intersection point;
    Qualities qualities;
    // The scene holds no materials and the sphere was given none that emits, so there is no weight
    // to choose a triangle by; the answer must be false rather than some arbitrary point.
    EXPECT_FALSE(sphere.sampleEmittingPoint({0.2f, 0.3f, 0.4f}, scratch, ObjectRenderableId(),
                                            point, qualities));
}

TEST(ObjectMesh, BoundingHierarchyAnswersEqualTheLinearScan) {
    Scene scene;
    ObjectMeshSphere sphere(&scene);
    sphere.set(2.0f, 5, 0);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        // Origins fill a cube of edge 4 around the centre and targets one of edge 2, so the rays
        // come from many sides yet mostly head for the middle.
        const Vector3f origin(coordinate(random), coordinate(random), coordinate(random));
        const Vector3f target(coordinate(random) * 0.5f, coordinate(random) * 0.5f,
                              coordinate(random) * 0.5f);
        const Ray ray(origin, UnitVector3f(target - origin));
        const ObjectRenderableId id(&sphere);
        Intersection fast;
        Intersection linear;
        // The two searches write to separate results, so neither can pass by leaving the other's
        // values in place.
        float fastDistance = -1.0f;
        float linearDistance = -1.0f;
        const bool isFast = sphere.intersect(id, ray, fast, fastDistance);
        const bool isLinear = sphere.intersectLinear(id, ray, linear, linearDistance);
        // Fatal on disagreement, because the comparisons below need two hits.
        ASSERT_EQ(isLinear, isFast) << i;
        if (isFast) {
            ++hits;
            // Being close is not enough: the hierarchy may skip triangles, but for those it tests
            // it must do the same arithmetic as the scan. The identity check that follows also
            // requires both to settle on the same triangle.
            EXPECT_TRUE(sameBits(linearDistance, fastDistance)) << i;
            EXPECT_EQ(linear.getId(), fast.getId()) << i;
            EXPECT_EQ(linear.getPosition(), fast.getPosition()) << i;
            EXPECT_EQ(linear.getBarycentrics(), fast.getBarycentrics()) << i;
        }
    }
    // Guards against an empty success, where nearly all rays miss and the comparisons above hardly
    // run.
    EXPECT_GT(hits, 1000);
}

TEST(ObjectMesh, QualitiesCarryTheShadingNormalAndAPerpendicularTangent) {
    Scene scene;
    PrimitiveTestDocument::read(
        scene, PrimitiveTestDocument::scene(
                   {PrimitiveTestDocument::material("grey"),
                    PrimitiveTestDocument::material("brushed", {}, {0.5f, 0.5f, 0.5f}, 1.0, 0.25,
                                                    1.5, {0.0f, 1.0f, 1.0f})},
                   {PrimitiveTestDocument::blockFaces("flat", {1, 1, 1}, "grey"),
                    PrimitiveTestDocument::sphere("round", 2.0, 4, "grey"),
                    PrimitiveTestDocument::blockFaces("brushed", {1, 1, 1}, "brushed")}));

    // The face z = 0 seen from below: flat normal (0, 0, −1). Faces mode gives its corners
    // (0, 100), (1, 101), (2, 102) and (3, 103): a texture mapping without area, so the
    // tangent falls back to the X axis.
    const auto& flat = objectOf<ObjectMeshBlock>(scene, 0);
    // Starts below the block and runs along +z. Its x and y differ, which keeps the hit off the
    // diagonal x = y, where two triangles could meet.
    const Ray up(Vector3f(0.3f, 0.2f, -1.0f), UnitVector3f::zAxis);
    Intersection hit;
    float distance = 0.0f;
    ASSERT_TRUE(flat.intersect(ObjectRenderableId(&flat), up, hit, distance));
    Qualities qualities;
    flat.getQualities(hit, qualities);
    // In this record getTangent() gives the shading normal and getSecondDirection() the tangent
    // along the surface. On a flat face the shading normal is exactly the normal of the hit.
    EXPECT_EQ(hit.getNormal(), qualities.getTangent());
    EXPECT_NEAR(-1.0f, qualities.getTangent().getZ(), 1e-6f);
    EXPECT_NEAR(1.0f, qualities.getSecondDirection().getX(), 1e-6f);

    // With texture x growing along +y on that face, the tangent follows it. Tolerance: the
    // tangent comes from quantised positions.
    ObjectMeshBlock textured(&scene);
    // Corner 0 and the corners of the other faces stay at (0, 0). Texture x is 0 at corners 0 and
    // 1 and 10 at corners 2 and 3, while texture y differs within each pair, so this mapping does
    // have an area.
    ObjectMeshBlock::FaceCoordinates faces{};
    faces[1] = {0, 10};
    faces[2] = {10, 0};
    faces[3] = {10, 10};
    textured.setFaces({1, 1, 1}, faces, 0);
    ASSERT_TRUE(textured.intersect(ObjectRenderableId(&textured), up, hit, distance));
    textured.getQualities(hit, qualities);
    EXPECT_NEAR(0.0f, qualities.getSecondDirection().dot(qualities.getTangent()), 1e-6f);
    EXPECT_NEAR(1.0f, qualities.getSecondDirection().length(), 1e-6f);
    EXPECT_NEAR(1.0f, qualities.getSecondDirection().getY(), 1e-4f);

    // The sphere interpolates its vertex normals: close to radial, not the flat normal.
    const auto& round = objectOf<ObjectMeshSphere>(scene, 1);
    // Passes 0.35 from the axis of a sphere of radius 1, so it surely hits, and avoids the
    // symmetry axes, where the flat and the interpolated normal could coincide.
    const Ray in(Vector3f(0.31f, 0.17f, -5.0f), UnitVector3f::zAxis);
    ASSERT_TRUE(round.intersect(ObjectRenderableId(&round), in, hit, distance));
    round.getQualities(hit, qualities);
    const UnitVector3f radial(hit.getPosition());
    // A cosine of 0.999 allows about 2.6° between the interpolated normal and the true radial
    // direction.
    EXPECT_GT(qualities.getTangent().dot(radial), 0.999f);
    EXPECT_NE(hit.getNormal(), qualities.getTangent());
    EXPECT_NEAR(0.0f, qualities.getSecondDirection().dot(qualities.getTangent()), 1e-6f);

    // The material's base tangent (0, 1, 1) is a direction of the surface: made perpendicular
    // to N it is the tangent, (0, 1, 0) instead of the X axis, and N stays the flat normal.
    const auto& brushed = objectOf<ObjectMeshBlock>(scene, 2);
    ASSERT_TRUE(brushed.intersect(ObjectRenderableId(&brushed), up, hit, distance));
    brushed.getQualities(hit, qualities);
    EXPECT_EQ(hit.getNormal(), qualities.getTangent());
    // Taking away the part along N = (0, 0, −1) turns (0, 1, 1) into (0, 1, 0), which already has
    // length 1.
    EXPECT_NEAR(1.0f, qualities.getSecondDirection().getY(), 1e-6f);
    EXPECT_NEAR(0.0f, qualities.getSecondDirection().dot(qualities.getTangent()), 1e-6f);
    EXPECT_EQ(0.25f, brushed.getTransparency(hit.getId()));
    EXPECT_EQ(1.5f, brushed.getRefractiveIndex(hit.getId()));

    // A part index naming no triangle gives the default record.
    Intersection stray(hit);
    // A block has two triangles on each of six faces, numbered 0 to 11, so 12 is the first index
    // past the end.
    stray.setId(ObjectRenderableId(&brushed, 12));
    // The record still holds the values of the previous call, so this also shows that it is reset
    // and not merely left alone.
    brushed.getQualities(stray, qualities);
    EXPECT_EQ(Qualities().getSecondDirection(), qualities.getSecondDirection());
    EXPECT_TRUE(qualities.getTangent().isZero());
}

TEST(ObjectMesh, NormalImageTiltsTheShadingNormalInTheTangentFrame) {
    // (255, 128, 255) is the tangent-space normal (1, 1/255, 1): N tilts 45° towards the
    // tangent, here the X axis (the faces' texture mapping has no area).
    test::MaterialTestFolder folder;
    folder.write("n.png", test::makePng(1, 1, 2, {255, 128, 255}, true));
    std::string material = PrimitiveTestDocument::material("bumped");
    const std::string noNormalImage =
        "<normalImageName type='std::string'><![CDATA[]]></normalImageName>";
    // The builder writes each image item with an empty name, so the picture is put in by replacing
    // that exact text. Should the builder's format change, the check below stops the test before a
    // replace at an invalid position.
    const std::size_t position = material.find(noNormalImage);
    ASSERT_NE(std::string::npos, position);
    material.replace(position, noNormalImage.size(),
                     "<normalImageName type='std::string'><![CDATA[n.png]]></normalImageName>");
    Scene scene;
    // The material names its picture without a directory, so the directory has to be known before
    // the document is read.
    scene.setImageDirectory(folder.prefix());
    PrimitiveTestDocument::read(
        scene, PrimitiveTestDocument::scene(
                   {material}, {PrimitiveTestDocument::blockFaces("bumped", {1, 1, 1}, "bumped")}));

    const auto& bumped = objectOf<ObjectMeshBlock>(scene, 0);
    const Ray up(Vector3f(0.3f, 0.2f, -1.0f), UnitVector3f::zAxis);
    Intersection hit;
    float distance = 0.0f;
    ASSERT_TRUE(bumped.intersect(ObjectRenderableId(&bumped), up, hit, distance));
    Qualities qualities;
    bumped.getQualities(hit, qualities);
    const UnitVector3f tilted = qualities.getTangent();
    // |(1, 1/255, 1)| = 1.4142204, so each of its large components is 0.7071054.
    EXPECT_NEAR(0.7071054f, tilted.dot(hit.getNormal()), 1e-5f);
    EXPECT_NEAR(0.7071054f, tilted.getX(), 1e-5f);
    // The tangent has to be straightened against the tilted N. The plain X axis would give 0.707
    // here instead of 0.
    EXPECT_NEAR(0.0f, qualities.getSecondDirection().dot(tilted), 1e-6f);
}

TEST(ObjectMesh, CollectsItselfAsOneProjectable) {
    Scene scene;
    ObjectMeshSphere sphere(&scene);
    sphere.set(1.0f, 0, 0);
    std::vector<ProjectableObjectRef> projectables;
    korvane::graphics::Transclip clip;
    // A shift that is not the identity makes a lost or default matrix show up in the comparison
    // below.
    clip.getMatrix() =
        korvane::graphics::Matrix4f(korvane::graphics::Matrix3f::translation({1, 2, 3}));
    sphere.collectProjectables(clip, korvane::graphics::ClipFlags(5), projectables);
    ASSERT_EQ(1u, projectables.size());
    // Compared by address: the entry refers to the sphere itself, not to a copy.
    EXPECT_EQ(&sphere, projectables[0].getMesh());
    EXPECT_EQ(clip.getMatrix(), projectables[0].getTransclip().getMatrix());
    EXPECT_EQ(korvane::graphics::ClipFlags(5), projectables[0].getClipFlags());
}

TEST(ObjectMesh, FailedReadingClearsTheObjectAndPasses) {
    struct Case {
        const char* name;
        std::string items;
        const char* message;
    };

    // Each fragment fails at a different stage. The first has a sound mesh but names a material
    // the empty scene lacks. The second stops right after a count of 32768, one more than a signed
    // 16-bit number can hold, so the count must be refused before a vertex is read. The third has
    // two triangles sharing just the edge 0–1, which leaves four edges with a single triangle. Its
    // "grey" is not in the scene either, so the expected message also shows that the structure is
    // checked before the material.
    const Case cases[] = {
        {"unknownMaterial",
         PrimitiveTestDocument::meshItems(tetrahedronPositions, tetrahedronTriangles) +
             PrimitiveTestDocument::stringItem("materialRef", "gold"),
         "unfound material name 'gold'"},
        {"tooManyVertices", PrimitiveTestDocument::intItem("vertexCount", 32768),
         "invalid number of vertexs"},
        {"openSurface",
         PrimitiveTestDocument::meshItems(tetrahedronPositions, {{0, 1, 2}, {0, 1, 3}}) +
             PrimitiveTestDocument::stringItem("materialRef", "grey"),
         "invalid polyhedron structure"},
    };
    for (const Case& c : cases) {
        Scene scene;
        ObjectMesh mesh(&scene);
        // Filled with a valid mesh first, since on a new object the cleared state could not be
        // told from one never touched.
        mesh.set(tetrahedronPositions, {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}}, 0);
        ASSERT_EQ(4, mesh.getMesh().getTriangleCount());
        std::istringstream stream("<element>" + c.items + "</element>");
        korvane::utility::XmlSerializerIn in(stream, "fragment.xml");
        // The object reads its items from inside an element that the caller has already opened.
        ASSERT_TRUE(in.readTagOpen("element"));
        try {
            mesh.read(in);
            // Records the failure without leaving, so the state checks after the catch still run
            // for this case.
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const korvane::utility::Exception& exception) {
            EXPECT_STREQ(c.message, exception.getMessage()) << c.name;
        }
        // The former four triangles and the extent of (2, 2, 2) must both be gone: a failed read
        // leaves neither the old mesh nor half of a new one.
        EXPECT_EQ(0, mesh.getMesh().getTriangleCount()) << c.name;
        EXPECT_EQ(0, mesh.getMaterialIndex()) << c.name;
        EXPECT_EQ(Vector3f::zero, mesh.getBound().getExtent()) << c.name;
    }
}

}  // namespace
}  // namespace lumicorder2::modelling
