/*
 * Tests objects built from placed copies of other objects, nested to several levels. A scene is
 * read from generated text or from a data file, and the tests then ask an instance for values
 * derived from its parts, ray hits, emitting points, clipped projectables and time changes. A hit
 * is identified by the object asked plus a path of sub-part indexes, outermost first, and looking
 * up a mesh or its qualities means walking that path down again. The intersection that uses bounds
 * is held against a plain one over random trees, where the two must agree to the last bit.
 */
#include "graphics/ClipFlags.hpp"
#include "graphics/Matrix4f.hpp"
#include "graphics/Transclip.hpp"
#include "modelling/ObjectInstance.hpp"
#include "modelling/ObjectInstanceMoving.hpp"
#include "modelling/ObjectMeshBlock.hpp"
#include "modelling/ObjectMeshCylinder.hpp"
#include "modelling/ObjectMeshSphere.hpp"
#include "modelling/PrimitiveTestDocument.hpp"
#include "modelling/ProjectableObjectRef.hpp"
#include "modelling/Qualities.hpp"
#include "modelling/Scene.hpp"
#include "support/LogCapture.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace lumicorder2::modelling {
namespace {

using korvane::graphics::CieXyz;
using korvane::graphics::Transplace;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using lumicorder2::test::LogCapture;
using test::PrimitiveTestDocument;

const ObjectInstance& instanceOf(const Scene& scene, int index) {
    const auto* instance = dynamic_cast<const ObjectInstance*>(scene.getObject(index));
    EXPECT_NE(nullptr, instance);
    return *instance;
}

int indexOf(const Scene& scene, const std::string& name) {
    return scene.getObjectIndex(name);
}

// Stricter than ==: it tells 0.0 from −0.0, and finds a NaN equal to one with the same bits.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(const Vector3f& a, const Vector3f& b) {
    return sameBits(a.getX(), b.getX()) && sameBits(a.getY(), b.getY()) &&
           sameBits(a.getZ(), b.getZ());
}

/// A chain of instances above one block: level k places level k − 1, so level k has depth k.
std::vector<std::string> nestingChain(int levels) {
    std::vector<std::string> objects = {
        PrimitiveTestDocument::blockFaces("level0", {1, 1, 1}, "grey")};
    for (int level = 1; level <= levels; ++level) {
        // The shift of 0.5 per level adds up: the block seen through level k starts at x = 0.5 k.
        objects.push_back(PrimitiveTestDocument::instance(
            "level" + std::to_string(level),
            {PrimitiveTestDocument::subPart("level" + std::to_string(level - 1), {0, 0, 0},
                                            {0.5f, 0, 0})}));
    }
    return objects;
}

TEST(ObjectInstance, NestingDepthSevenIsKeptAndEightIsDropped) {
    std::vector<std::string> objects = nestingChain(8);
    objects.push_back(PrimitiveTestDocument::instance(
        "top", {PrimitiveTestDocument::subPart("level7"), PrimitiveTestDocument::subPart("level8"),
                PrimitiveTestDocument::subPart("level8")}));
    Scene scene;
    const LogCapture log;
    PrimitiveTestDocument::read(
        scene, PrimitiveTestDocument::scene({PrimitiveTestDocument::material("grey")}, objects));
    // level8 may itself reach depth 8; the limit applies to what can be placed as a part of
    // something else.
    EXPECT_EQ(8, instanceOf(scene, indexOf(scene, "level8")).getDepth());
    EXPECT_EQ(1, instanceOf(scene, indexOf(scene, "level8")).getSubPartCount());

    const ObjectInstance& top = instanceOf(scene, indexOf(scene, "top"));
    ASSERT_EQ(1, top.getSubPartCount());
    EXPECT_EQ(indexOf(scene, "level7"), top.getSubParts()[0].getObjectIndex());
    EXPECT_EQ(8, top.getDepth());
    EXPECT_EQ(1, log.count("---  object nesting too deep (1)"));
    // The number in brackets goes up with each refused part, so two refusals give two different
    // texts.
    EXPECT_EQ(1, log.count("---  object nesting too deep (2)"));

    // A hit through all eight levels fills the whole path.
    Intersection hit;
    float distance = 0.0f;
    // Seven shifts of 0.5 put the block over x = 3.5 to 4.5, so x = 4 meets its middle; top itself
    // places level7 unshifted. From z = −3 to the face at z = 0 makes the distance 3.
    const Ray ray(Vector3f(4.0f, 0.5f, -3.0f), UnitVector3f::zAxis);
    ASSERT_TRUE(top.intersect(ObjectRenderableId(&top), ray, hit, distance));
    // One index for top and one for each of level7 to level1 make eight.
    EXPECT_EQ(8, hit.getId().getPathLength());
    EXPECT_NEAR(3.0f, distance, 1e-4f);
    EXPECT_NE(nullptr, top.getMesh(hit.getId()));
}

TEST(ObjectInstance, ThreeHundredSubPartsAreCutToTheFirst256) {
    std::vector<std::string> parts;
    for (int i = 0; i < 300; ++i) {
        parts.push_back(
            PrimitiveTestDocument::subPart("box", {0, 0, 0}, {static_cast<float>(i), 0, 0}));
    }
    Scene scene;
    PrimitiveTestDocument::read(
        scene, PrimitiveTestDocument::scene(
                   {PrimitiveTestDocument::material("grey")},
                   {PrimitiveTestDocument::blockFaces("box", {0.5f, 0.5f, 0.5f}, "grey"),
                    PrimitiveTestDocument::instance("many", parts)}));
    const ObjectInstance& many = instanceOf(scene, 1);
    ASSERT_EQ(256, many.getSubPartCount());
    EXPECT_EQ(256, many.getPartCount());
    // Sub-part 255 is the one written with i = 255, so the cut keeps the written order and drops
    // from the end.
    EXPECT_EQ(Vector3f(255, 0, 0), many.getSubParts()[255].getTransform().getPosition());
    // The bound runs from 0 to 255 + 0.5; had the dropped parts still counted, it would reach
    // 299.5.
    EXPECT_NEAR(255.5f, many.getBound().getExtent().getX(), 1e-3f);
}

TEST(ObjectInstance, PartWithoutObjectIsDroppedSilently) {
    Scene scene;
    const LogCapture log;
    PrimitiveTestDocument::read(
        scene,
        PrimitiveTestDocument::scene(
            {PrimitiveTestDocument::material("grey")},
            {PrimitiveTestDocument::object("ObjectUnheardOf", "ghost"),
             PrimitiveTestDocument::blockFaces("box", {1, 1, 1}, "grey"),
             PrimitiveTestDocument::instance("pair", {PrimitiveTestDocument::subPart("ghost"),
                                                      PrimitiveTestDocument::subPart("box")})}));
    // The object of unknown type still takes up scene index 0, which makes box 1 and the instance
    // 2.
    const ObjectInstance& pair = instanceOf(scene, 2);
    ASSERT_EQ(1, pair.getSubPartCount());
    EXPECT_EQ(1, pair.getSubParts()[0].getObjectIndex());
    for (const std::string& text : log.getTexts()) {
        EXPECT_EQ(std::string::npos, text.find("nesting")) << text;
    }
}

TEST(ObjectInstance, DerivedPropertiesComeFromTheParts) {
    Scene scene;
    const CieXyz emitted(1.0f, 1.0f, 1.0f);
    PrimitiveTestDocument::read(
        scene,
        PrimitiveTestDocument::scene(
            {PrimitiveTestDocument::material("lamp", emitted),
             PrimitiveTestDocument::material("shiny", {}, {0.8f, 0.8f, 0.8f}, 0.0)},
            {PrimitiveTestDocument::blockFaces("lampBox", {1, 2, 3}, "lamp"),
             PrimitiveTestDocument::sphere("ball", 2.0, 0, "shiny"),
             PrimitiveTestDocument::instance(
                 "group", {PrimitiveTestDocument::subPart("lampBox", {0, 0, 90}, {10, 0, 0}),
                           PrimitiveTestDocument::subPart("ball", {0, 0, 0}, {0, 0, -5}),
                           PrimitiveTestDocument::subPart("ball", {0, 0, 0}, {0, 0, 5})}),
             PrimitiveTestDocument::instance("outer", {PrimitiveTestDocument::subPart("group"),
                                                       PrimitiveTestDocument::subPart("ball")})}));
    const auto& lampBox = dynamic_cast<const ObjectMeshBlock&>(*scene.getObject(0));
    const auto& ball = dynamic_cast<const ObjectMeshSphere&>(*scene.getObject(1));
    const ObjectInstance& group = instanceOf(scene, 2);
    const ObjectInstance& outer = instanceOf(scene, 3);

    // Each placement counts, so ball, placed twice, enters twice. Only the lamp's material emits,
    // and turning or shifting a part leaves its power as it is.
    EXPECT_EQ(lampBox.getEmittedPower() + ball.getEmittedPower() * 2.0f, group.getEmittedPower());
    EXPECT_EQ(group.getEmittedPower(), group.getEmittedPowerValue());
    // The mean is taken over parts, each with the same weight whatever its size.
    EXPECT_NEAR((lampBox.getMeanSpecularity() + 2.0f * ball.getMeanSpecularity()) / 3.0f,
                group.getMeanSpecularity(), 1e-6f);
    EXPECT_EQ(1, group.getDepth());
    EXPECT_EQ(3, group.getPartCount());
    EXPECT_EQ(2, outer.getDepth());
    EXPECT_EQ(4, outer.getPartCount());

    // Rotated 90° about Z, a point (x, y, z) goes to (y, −x, z), then by (10, 0, 0): the box
    // covers x ∈ [10, 12], y ∈ [−1, 0], z ∈ [0, 3]. The balls reach x, y = ±1 and z = ±6.
    // Tolerance: quantised positions and the rotation's rounding.
    const Bound& bound = group.getBound();
    EXPECT_NEAR(-1.0f, bound.getLower().getX(), 1e-4f);
    EXPECT_NEAR(-1.0f, bound.getLower().getY(), 1e-4f);
    EXPECT_NEAR(-6.0f, bound.getLower().getZ(), 1e-4f);
    EXPECT_NEAR(12.0f, bound.getUpper().getX(), 1e-4f);
    EXPECT_NEAR(1.0f, bound.getUpper().getY(), 1e-4f);
    EXPECT_NEAR(6.0f, bound.getUpper().getZ(), 1e-4f);
    // The extra ball at the origin spans −1 to 1 on each axis and does not reach below group's
    // lower corner, so the two corners are equal exactly.
    EXPECT_EQ(group.getBound().getLower(), outer.getBound().getLower());
}

TEST(ObjectInstance, NearestPartWinsAndTheFirstWinsATie) {
    Scene scene;
    PrimitiveTestDocument::read(
        scene, PrimitiveTestDocument::scene(
                   {PrimitiveTestDocument::material("grey")},
                   {PrimitiveTestDocument::blockFaces("box", {1, 1, 1}, "grey"),
                    PrimitiveTestDocument::instance(
                        "row", {PrimitiveTestDocument::subPart("box", {0, 0, 0}, {0, 0, 4}),
                                PrimitiveTestDocument::subPart("box", {0, 0, 0}, {0, 0, 2}),
                                PrimitiveTestDocument::subPart("box", {0, 0, 0}, {0, 0, 2}),
                                PrimitiveTestDocument::subPart("box", {0, 90, 0}, {1, 0, 8})})}));
    const ObjectInstance& row = instanceOf(scene, 1);
    const ObjectRenderableId rootId(&row);
    // Sub-part 0 starts at z = 4 and sub-parts 1 and 2 at z = 2, so the nearest is not the first
    // written: from z = −1 the hit is 3 away.
    const Ray ray(Vector3f(0.5f, 0.5f, -1.0f), UnitVector3f::zAxis);
    Intersection hit;
    float distance = 0.0f;
    ASSERT_TRUE(row.intersect(rootId, ray, hit, distance));
    // Sub-parts 1 and 2 are the same box in the same place: the first of them is kept.
    EXPECT_EQ(1, hit.getId().getPathLength());
    EXPECT_EQ(1, hit.getId().getPathIndex(0));
    EXPECT_EQ(&row, hit.getId().getObject());
    EXPECT_NEAR(3.0f, distance, 1e-4f);
    EXPECT_NEAR(2.0f, hit.getPosition().getZ(), 1e-4f);
    EXPECT_NEAR(-1.0f, hit.getNormal().getZ(), 1e-6f);

    // From the far side the rotated box is met first: (x, y, z) goes to (1 − z, y, 8 + x),
    // so its face x = 1 lies at z = 9, and that face's normal comes back as +Z.
    const Ray back(Vector3f(0.5f, 0.5f, 20.0f), UnitVector3f::zAxisNegative);
    ASSERT_TRUE(row.intersect(rootId, back, hit, distance));
    EXPECT_EQ(3, hit.getId().getPathIndex(0));
    EXPECT_NEAR(11.0f, distance, 1e-4f);
    EXPECT_NEAR(1.0f, hit.getNormal().getZ(), 1e-5f);

    // Away from every part: no hit, and the outputs are left alone.
    const Ray away(Vector3f(0.5f, 0.5f, -1.0f), UnitVector3f::zAxisNegative);
    distance = -7.0f;
    EXPECT_FALSE(row.intersect(rootId, away, hit, distance));
    EXPECT_EQ(-7.0f, distance);
}

/// A scene of random instance trees: leaves of three kinds, level-1 groups of many randomly
/// placed leaves (some placed twice in the same place, for ties), level-2 groups of groups,
/// a root of several level-2 groups.
std::string randomTreeScene(unsigned seed) {
    // The engine's sequence for a seed is fixed by the C++ standard, while the distributions may
    // differ between standard libraries. The trees thus repeat with one library but need not match
    // across two, and the tests below must hold for whichever trees come out.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    std::uniform_real_distribution<float> offset(-6.0f, 6.0f);
    const auto randomVector = [&](std::uniform_real_distribution<float>& distribution) {
        return Vector3f(distribution(random), distribution(random), distribution(random));
    };
    std::vector<std::string> objects = {
        PrimitiveTestDocument::sphere("ball", 1.5, 3, "grey"),
        PrimitiveTestDocument::blockFaces("box", {1.0f, 0.5f, 2.0f}, "grey"),
        PrimitiveTestDocument::cylinder("can", 1.0, 1.5, 1.0, 12, "grey")};
    const char* leaves[] = {"ball", "box", "can"};
    for (int group = 0; group < 4; ++group) {
        std::vector<std::string> parts;
        for (int part = 0; part < 40; ++part) {
            // The draws are kept in named values because the same leaf, rotation and position may
            // be written a second time below.
            const std::string leaf = leaves[random() % 3];
            const Vector3f rotation = randomVector(angle);
            const Vector3f position = randomVector(offset);
            parts.push_back(PrimitiveTestDocument::subPart(leaf, rotation, position));
            // True for parts 0, 9, 18, 27 and 36, so a group holds 40 + 5 = 45 parts. The copies
            // coincide exactly and make both intersections choose between equal distances.
            if (part % 9 == 0) {
                parts.push_back(PrimitiveTestDocument::subPart(leaf, rotation, position));
            }
        }
        objects.push_back(PrimitiveTestDocument::instance("group" + std::to_string(group), parts));
    }
    for (int cluster = 0; cluster < 3; ++cluster) {
        std::vector<std::string> parts;
        for (int part = 0; part < 6; ++part) {
            parts.push_back(PrimitiveTestDocument::subPart("group" + std::to_string(random() % 4),
                                                           randomVector(angle),
                                                           randomVector(offset) * 2.0f));
        }
        // One placement through an instance of a single part, which tests no bound.
        objects.push_back(PrimitiveTestDocument::instance(
            "single" + std::to_string(cluster),
            {PrimitiveTestDocument::subPart("group0", randomVector(angle), randomVector(offset))}));
        parts.push_back(PrimitiveTestDocument::subPart("single" + std::to_string(cluster)));
        objects.push_back(
            PrimitiveTestDocument::instance("cluster" + std::to_string(cluster), parts));
    }
    // A group has depth 1, a single 2, a cluster 3 and root 4. A cluster's 3 is well under the 7
    // allowed for a part, so nothing is refused.
    objects.push_back(PrimitiveTestDocument::instance(
        "root", {PrimitiveTestDocument::subPart("cluster0"),
                 PrimitiveTestDocument::subPart("cluster1", {10, 20, 30}, {3, 0, 0}),
                 PrimitiveTestDocument::subPart("cluster2", {0, 0, 0}, {0, 0, 0})}));
    return PrimitiveTestDocument::scene({PrimitiveTestDocument::material("grey")}, objects);
}

// ASSERT_EQ leaves the function on failure, which is only possible in a function returning void,
// so the number of hits goes back through the reference. A miss on both sides counts as agreement
// but not as a hit.
void expectSameAnswer(const ObjectInstance& root, const ObjectRenderableId& id, const Ray& ray,
                      int& hits) {
    Intersection culled;
    Intersection unculled;
    float culledDistance = -1.0f;
    float unculledDistance = -1.0f;
    const bool isCulledHit = root.intersect(id, ray, culled, culledDistance);
    const bool isUnculledHit = root.intersectUnculled(id, ray, unculled, unculledDistance);
    ASSERT_EQ(isUnculledHit, isCulledHit);
    if (isCulledHit) {
        ++hits;
        // Bits are compared because leaving out parts by their bounds may change which parts are
        // tried, but not the arithmetic for the one that is hit.
        EXPECT_TRUE(sameBits(unculledDistance, culledDistance));
        // Equal identities also cover ties: of two coincident parts both ways must name the same
        // one.
        EXPECT_EQ(unculled.getId(), culled.getId());
        EXPECT_TRUE(sameBits(unculled.getPosition(), culled.getPosition()));
        EXPECT_TRUE(sameBits(unculled.getNormal(), culled.getNormal()));
        EXPECT_EQ(unculled.getBarycentrics(), culled.getBarycentrics());
    }
}

TEST(ObjectInstance, CulledIntersectionEqualsTheWrittenOrderOverRandomTrees) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        Scene scene;
        PrimitiveTestDocument::read(scene, randomTreeScene(seed));
        const ObjectInstance& root = instanceOf(scene, scene.getObjectCount() - 1);
        const ObjectRenderableId rootId = scene.getRootId();
        // The scene takes the last object written as its root.
        ASSERT_EQ(&root, rootId.getObject());
        std::mt19937 random(seed * 101u);
        std::uniform_real_distribution<float> coordinate(-25.0f, 25.0f);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        int hits = 0;
        int continuations = 0;
        for (int i = 0; i < 1500; ++i) {
            const Vector3f origin(coordinate(random), coordinate(random), coordinate(random));
            const Vector3f target(coordinate(random), coordinate(random), coordinate(random));
            // Scaling draws the target into ±7.5 around the centre, where the parts gather, while
            // origins range over ±25. Unscaled targets would send far more rays past the tree.
            const Ray ray(origin, UnitVector3f(target * 0.3f - origin));
            expectSameAnswer(root, rootId, ray, hits);

            // A ray leaving the surface it hit, in a random direction: the self-hit rules
            // work on the identity and normal moved through every level.
            Intersection hit;
            float distance = 0.0f;
            if (root.intersect(rootId, ray, hit, distance)) {
                // The copy keeps ray itself unchanged. The identity passed on names the surface
                // being left with its whole path and not just the mesh, since the same mesh occurs
                // in many places.
                Ray next(ray);
                next.setContinuation(hit.getPosition(),
                                     UnitVector3f(unit(random), unit(random), unit(random)),
                                     hit.getId(), hit.getNormal());
                expectSameAnswer(root, rootId, next, continuations);
            }
        }
        // Two intersections that find nothing agree as well, so the test would mean little without
        // a minimum of real hits. Over 300 of the 1500 rays must hit, for each seed on its own.
        EXPECT_GT(hits, 300) << seed;
        EXPECT_GT(continuations, 100) << seed;
    }
}

TEST(ObjectInstance, EmittingPointsChooseByPowerAndComeBackPlaced) {
    Scene scene;
    PrimitiveTestDocument::read(
        scene, PrimitiveTestDocument::scene(
                   {PrimitiveTestDocument::material("lamp", {1, 1, 1}),
                    PrimitiveTestDocument::material("bright", {3, 3, 3}),
                    PrimitiveTestDocument::material("grey")},
                   {PrimitiveTestDocument::blockFaces("lampBox", {1, 1, 1}, "lamp"),
                    PrimitiveTestDocument::blockFaces("brightBox", {1, 1, 1}, "bright"),
                    PrimitiveTestDocument::blockFaces("greyBox", {1, 1, 1}, "grey"),
                    PrimitiveTestDocument::instance(
                        "lamps",
                        {PrimitiveTestDocument::subPart("lampBox", {0, 0, 0}, {-5, 0, 0}),
                         PrimitiveTestDocument::subPart("greyBox", {0, 0, 0}, {0, 0, 0}),
                         PrimitiveTestDocument::subPart("brightBox", {30, 40, 50}, {5, 1, 2})})}));
    const ObjectInstance& lamps = instanceOf(scene, 3);
    const ObjectRenderableId rootId(&lamps);
    std::vector<float> scratch;
    Intersection point;
    Qualities qualities;
    int counts[3] = {0, 0, 0};
    const int samples = 800;
    for (int i = 0; i < samples; ++i) {
        // Midpoints of 800 equal steps from 0 to 1. The third coordinate picks the part, so with
        // power shares of 1/4, 0 and 3/4 the first 200 steps go to part 0 and the other 600 to
        // part 2, and no randomness is left in the counts.
        const float c = (static_cast<float>(i) + 0.5f) / static_cast<float>(samples);
        ASSERT_TRUE(lamps.sampleEmittingPoint({0.3f, 0.4f, c}, scratch, rootId, point, qualities));
        ASSERT_EQ(1, point.getId().getPathLength());
        const int part = point.getId().getPathIndex(0);
        ++counts[part];

        // The point, moved back into the part's space, lies on the part's chosen triangle.
        const ObjectInstance::SubPart& subPart = lamps.getSubParts()[part];
        Vector3f local = point.getPosition();
        subPart.getInverse().transformPoint(local);
        const auto* box = dynamic_cast<const ObjectMeshBlock*>(lamps.getSubPartObject(part));
        ASSERT_NE(nullptr, box);
        // The part index of the identity is the number of the triangle within the mesh; the path
        // only says which placement of the mesh is meant.
        const TriangleExplicit triangle =
            box->getMesh().getTriangleExplicit(point.getId().getPartIndex());
        const Vector3f a = triangle.getPosition(0);
        const Vector3f b = triangle.getPosition(1);
        const Vector3f cc = triangle.getPosition(2);
        // The barycentric x weighs the second corner and y the third, which leaves 1 − x − y for
        // the first.
        const Vector3f expected = a + (b - a) * point.getBarycentrics().getX() +
                                  (cc - a) * point.getBarycentrics().getY();
        EXPECT_NEAR(0.0f, (expected - local).length(), 1e-5f);

        // Asking the instance for the qualities at the point gives the sampled ones.
        Qualities asked;
        lamps.getQualities(point, asked);
        EXPECT_NEAR(1.0f, asked.getTangent().dot(qualities.getTangent()), 1e-5f);
        EXPECT_NEAR(1.0f, asked.getSecondDirection().dot(qualities.getSecondDirection()), 1e-5f);
        EXPECT_EQ(asked.getEmitted(), qualities.getEmitted());
        // Despite its name, getTangent gives the direction of the surface normal here, as their
        // product of 1 shows.
        EXPECT_NEAR(1.0f, qualities.getTangent().dot(point.getNormal()), 1e-5f);
    }
    // Powers 1 : 0 : 3 of the total over a grid of third coordinates.
    EXPECT_NEAR(samples * 0.25f, static_cast<float>(counts[0]), 1.01f);
    // greyBox lies between the two lamps in the list and has no power, so its share of the range
    // is empty.
    EXPECT_EQ(0, counts[1]);
    // One sample may fall to either side of the boundary at 0.25 through rounding, hence the
    // tolerance of just over 1.
    EXPECT_NEAR(samples * 0.75f, static_cast<float>(counts[2]), 1.01f);
}

TEST(ObjectInstance, IdentityThatDoesNotResolveGivesTheDefaults) {
    Scene scene;
    PrimitiveTestDocument::read(
        scene,
        PrimitiveTestDocument::scene(
            {PrimitiveTestDocument::material("glass", {}, {0.5f, 0.5f, 0.5f}, 1.0, 0.5, 1.5)},
            {PrimitiveTestDocument::blockFaces("box", {1, 1, 1}, "glass"),
             PrimitiveTestDocument::instance(
                 "pair", {PrimitiveTestDocument::subPart("box"),
                          PrimitiveTestDocument::subPart("box", {}, {2, 0, 0})})}));
    const ObjectInstance& pair = instanceOf(scene, 1);

    struct Case {
        const char* name;
        std::vector<int> path;
        bool isResolved;
    };

    // The path must end exactly on a mesh: an empty one stops at the instance, {2} names a third
    // part where there are two, and {0, 0} tries to go on below a mesh.
    const Case cases[] = {{"empty", {}, false},
                          {"first", {0}, true},
                          {"second", {1}, true},
                          {"beyond", {2}, false},
                          {"tooLong", {0, 0}, false}};
    for (const Case& c : cases) {
        ObjectRenderableId id(&pair, 3);
        for (const int index : c.path) {
            id.push(index);
        }
        Intersection hit(Vector3f(0.5f, 0.5f, 0.0f), UnitVector3f::zAxisNegative, {0.2f, 0.3f}, id);
        Qualities qualities;
        pair.getQualities(hit, qualities);
        // Qualities start with a zero tangent, so a non-zero one shows that the box's qualities
        // were filled in.
        EXPECT_EQ(c.isResolved, !qualities.getTangent().isZero()) << c.name;
        // An unresolved identity yields transparency 0 together with a refractive index of 1, not
        // the box's 0.5 and 1.5.
        EXPECT_EQ(c.isResolved ? 0.5f : 0.0f, pair.getTransparency(id)) << c.name;
        EXPECT_EQ(c.isResolved ? 1.5f : 1.0f, pair.getRefractiveIndex(id)) << c.name;
        EXPECT_EQ(c.isResolved, pair.getMesh(id) != nullptr) << c.name;
        // Extinction of transparency 0 is FLT_MAX; of 0.5 it is ln 2.
        EXPECT_NEAR(c.isResolved ? 0.69314718f : FLT_MAX, pair.getExtinction(id),
                    c.isResolved ? 1e-6f : 0.0f)
            << c.name;
    }
}

TEST(ObjectInstance, ProjectablesAreClippedByTheBoundOfInstancesOfManyParts) {
    using korvane::graphics::ClipFlags;
    Scene scene;
    PrimitiveTestDocument::read(
        scene,
        PrimitiveTestDocument::scene(
            {PrimitiveTestDocument::material("grey")},
            {PrimitiveTestDocument::blockFaces("box", {0.2f, 0.2f, 0.2f}, "grey"),
             PrimitiveTestDocument::instance(
                 "straddling", {PrimitiveTestDocument::subPart("box", {}, {0.1f, 0.1f, 0.1f}),
                                PrimitiveTestDocument::subPart("box", {}, {5, 0.5f, 0.5f})}),
             PrimitiveTestDocument::instance(
                 "outside", {PrimitiveTestDocument::subPart("box", {}, {5, 0.5f, 0.5f}),
                             PrimitiveTestDocument::subPart("box", {}, {6, 0.5f, 0.5f})}),
             PrimitiveTestDocument::instance(
                 "single", {PrimitiveTestDocument::subPart("box", {}, {5, 0.5f, 0.5f})})}));
    // The identity clip transform: the visible volume is the unit cube.
    const korvane::graphics::Transclip clip;
    const ClipFlags parentFlags(ClipFlags::allSides);
    std::vector<ProjectableObjectRef> projectables;

    // The bound spans x from 0.1 to 5.2 and y and z from 0.1 to 0.7, inside the cube but for x
    // above 1. Both parts receive that one flag, even the first, which lies wholly inside: the
    // flags come from the instance's bound and not from the part's.
    instanceOf(scene, 1).collectProjectables(clip, parentFlags, projectables);
    ASSERT_EQ(2u, projectables.size());
    for (const ProjectableObjectRef& projectable : projectables) {
        EXPECT_EQ(scene.getObject(0), projectable.getMesh());
        // The bound crosses only the x = w side.
        EXPECT_EQ(ClipFlags(ClipFlags::xAbove), projectable.getClipFlags());
    }
    korvane::graphics::Transclip expectedClip;
    expectedClip.follow(instanceOf(scene, 1).getSubParts()[1].getTransform());
    EXPECT_EQ(expectedClip.getMatrix(), projectables[1].getTransclip().getMatrix());

    projectables.clear();
    // Both boxes begin at x = 5 or beyond, so the joint bound lies wholly past x = 1 and nothing
    // is collected.
    instanceOf(scene, 2).collectProjectables(clip, parentFlags, projectables);
    EXPECT_TRUE(projectables.empty());

    // One part: no test of the instance's bound, the parent's flags passed on.
    instanceOf(scene, 3).collectProjectables(clip, parentFlags, projectables);
    // This box lies outside too, at the same place as one in the instance before, yet it is
    // collected, so the list cannot be taken to hold visible meshes only.
    ASSERT_EQ(1u, projectables.size());
    EXPECT_EQ(parentFlags, projectables[0].getClipFlags());
}

TEST(ObjectInstance, SetTimeAsksThePartsOnceForEachTime) {
    Scene scene;
    PrimitiveTestDocument::read(
        scene,
        PrimitiveTestDocument::scene(
            {PrimitiveTestDocument::material("grey")},
            {PrimitiveTestDocument::blockFaces("box", {1, 1, 1}, "grey"),
             PrimitiveTestDocument::instance("still", {PrimitiveTestDocument::subPart("box")})}));
    auto& still = dynamic_cast<ObjectInstance&>(*scene.getObject(1));
    EXPECT_EQ(-0.0f, still.getLastTime());
    // Needed beside the line above, since 0.0 == −0.0 holds and EXPECT_EQ would accept either
    // sign.
    EXPECT_TRUE(std::signbit(still.getLastTime()));
    EXPECT_FALSE(still.setTime(0.0f));
    EXPECT_FALSE(still.setTime(0.5f));
    // The time is remembered even though nothing moved; the same time asked again can then be
    // answered from the last result.
    EXPECT_EQ(0.5f, still.getLastTime());
    EXPECT_FALSE(still.setTime(0.5f));
    EXPECT_FALSE(scene.setTime(0.25f));
}

TEST(ObjectInstance, SceneWithEveryObjectTypeReadsFromOneFile) {
    const std::string fileName =
        std::string(LUMICORDER2_TEST_DATA) + "/every-object-type.scene.lx.xml";
    // Binary mode hands the parser the file's bytes as they are, without the line-end conversion
    // that text mode does on Windows.
    std::ifstream file(fileName, std::ios::binary);
    ASSERT_TRUE(file.is_open()) << fileName;
    Scene scene;
    scene.readDocument(file, fileName);

    struct Expected {
        const char* name;
        const char* className;
        int partCount;
        int depth;
    };

    // Rows stand in the order of the scene's indexes, and the literal indexes 3, 4 and 7 used
    // further down rely on it. The room's numbers follow from its parts: 4 + 1 leaves, and one
    // level above a depth of 1.
    constexpr Expected expected[] = {
        {"tetrahedron", "lumicorder2::modelling::ObjectMesh", 1, 0},
        {"netBlock", "lumicorder2::modelling::ObjectMeshBlock", 1, 0},
        {"faceBlock", "lumicorder2::modelling::ObjectMeshBlock", 1, 0},
        {"lampSphere", "lumicorder2::modelling::ObjectMeshSphere", 1, 0},
        {"cylinder", "lumicorder2::modelling::ObjectMeshCylinder", 1, 0},
        {"furniture", "lumicorder2::modelling::ObjectInstance", 4, 1},
        {"swingingLamp", "lumicorder2::modelling::ObjectInstanceMoving", 1, 1},
        {"room", "lumicorder2::modelling::ObjectInstance", 5, 2}};
    // An ASSERT, because the loop indexes the table by the scene's count and would run past its
    // end if the scene had more objects.
    ASSERT_EQ(static_cast<int>(std::size(expected)), scene.getObjectCount());
    for (int index = 0; index < scene.getObjectCount(); ++index) {
        const ObjectRenderable* object = scene.getObject(index);
        ASSERT_NE(nullptr, object) << index;
        EXPECT_EQ(index, scene.getObjectIndex(expected[index].name));
        EXPECT_STREQ(expected[index].className, object->getClassName());
        EXPECT_EQ(expected[index].partCount, object->getPartCount()) << expected[index].name;
        EXPECT_EQ(expected[index].depth, object->getDepth()) << expected[index].name;
    }
    const auto& lamp = dynamic_cast<const ObjectMeshSphere&>(*scene.getObject(3));
    EXPECT_EQ(0.25f, lamp.getRadius());
    EXPECT_EQ(80, lamp.getMesh().getTriangleCount());
    EXPECT_EQ(16, dynamic_cast<const ObjectMeshCylinder&>(*scene.getObject(4)).getResolution());
    const ObjectInstance& room = instanceOf(scene, 7);
    // Exact equality holds because the lamp's power passes up unchanged through two levels of
    // instances.
    EXPECT_EQ(lamp.getEmittedPower(), room.getEmittedPower());
    EXPECT_FALSE(room.getEmittedPower().isZero());

    // The only emitter is the lamp, through the moving instance (sub-part 1 of the room).
    std::vector<float> scratch;
    Intersection point;
    Qualities qualities;
    ASSERT_TRUE(room.sampleEmittingPoint({0.5f, 0.25f, 0.75f}, scratch, scene.getRootId(), point,
                                         qualities));
    // Two indexes lead to the lamp: the room's sub-part 1, then the only part of the moving
    // instance.
    EXPECT_EQ(1, point.getId().getPathIndex(0));
    EXPECT_EQ(0, point.getId().getPathIndex(1));
    // On the faceted sphere of radius 0.25 around its start position: between the faces'
    // distance from the centre and the radius.
    const float fromCentre = (point.getPosition() - Vector3f(-2, 5, 0)).length();
    EXPECT_LT(fromCentre, 0.2501f);
    EXPECT_GT(fromCentre, 0.2f);

    // The lamp swings from x = −2 to x = 2 over the shot; rays from above find it.
    const Ray down(Vector3f(-2.0f, 10.0f, 0.0f), UnitVector3f::yAxisNegative);
    Intersection hit;
    float distance = 0.0f;
    // The top of the sphere is at y = 5 + 0.25, so the ray from y = 10 travels 4.75; the facets
    // lie slightly inside the sphere, which the wider tolerance allows for.
    ASSERT_TRUE(room.intersect(scene.getRootId(), down, hit, distance));
    EXPECT_NEAR(4.75f, distance, 1e-2f);
    EXPECT_EQ(1, hit.getId().getPathIndex(0));
    EXPECT_TRUE(scene.setTime(2.0f));
    // The lamp has gone; below it the ray may only meet the furniture.
    if (room.intersect(scene.getRootId(), down, hit, distance)) {
        // Checked only on a hit: after a miss, hit may still hold index 1 from the earlier ray.
        EXPECT_EQ(0, hit.getId().getPathIndex(0));
    }
    const Ray later(Vector3f(2.0f, 10.0f, 0.0f), UnitVector3f::yAxisNegative);
    // The same ray moved to x = 2 now has to find the lamp, whose new place must have reached the
    // room's bound as well.
    ASSERT_TRUE(room.intersect(scene.getRootId(), later, hit, distance));
    EXPECT_EQ(1, hit.getId().getPathIndex(0));
}

}  // namespace
}  // namespace lumicorder2::modelling
