/*
 * Tests how a SpacetimeIndex moves its scene through time and how it answers ray queries. Scenes
 * are read from XML text assembled by the helpers below, either empty or holding one block, so the
 * expected hits follow from simple coordinates. The time tests use a scene that records the
 * instants it receives and compare them with the span scaled by a time sample. The ray tests look
 * for nearest hits and for occlusion, where a hit counts as blocking unless it belongs to the
 * surface the target lies on.
 */
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "modelling/Intersection.hpp"
#include "modelling/ObjectRenderable.hpp"
#include "modelling/ObjectRenderableId.hpp"
#include "modelling/Ray.hpp"
#include "modelling/Scene.hpp"
#include "transport/FixedSamplingControl.hpp"
#include "transport/SamplingControl.hpp"
#include "transport/SpacetimeIndex.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace lumicorder2::transport {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using modelling::Intersection;
using modelling::ObjectRenderableId;
using modelling::Ray;
using test::FixedSamplingControl;

/// A scene that notes every instant it is moved to.
class RecordingScene : public modelling::Scene {
public:
    // Notes the instant and then hands it to the real scene, whose result is returned, so
    // recording does not change how the scene behaves.
    bool setTime(float time) override {
        times.push_back(time);
        return Scene::setTime(time);
    }

    // Holds the instants in call order. Comparing the whole vector also shows calls that were
    // missing or repeated.
    std::vector<float> times;
};

// Takes the value as text, so the document holds exactly the digits the test wrote, with no
// formatting of floats in between. The single tab is the indentation of an item directly below the
// root.
std::string floatItem(const char* name, const char* value) {
    return std::string("\t<") + name + " type='floatingpointsingle'>" + value + "</" + name + ">\n";
}

// A scene document with the given time span and objects (list elements), and one grey
// material named "grey".
std::string sceneDocument(const char* timeBegin, const char* timeEnd, const std::string& objects) {
    // The image names are written as empty elements, so the material refers to no image files.
    std::string imageNames;
    for (const char* name : {"colorImageName", "colorSpecImageName", "specDiffImageName",
                             "roughnessXImageName", "roughnessYImageName", "transparencyImageName",
                             "emittedImageName", "tangentImageName", "normalImageName"}) {
        imageNames += std::string("\t\t\t<") + name + " type='std::string'/>\n";
    }
    // The explicit std::string makes the additions below string concatenation, since two character
    // pointers cannot be added.
    return std::string(
               "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n"
               "<?korvane-XmlSerializer version='1.0' 'object serialized to xml' "
               "'exact class match required'?>\n"
               "<lumicorder2__modelling__Scene type='lumicorder2::modelling::Scene'>\n") +
           floatItem("timeBegin", timeBegin) + floatItem("timeEnd", timeEnd) +
           floatItem("mediumTransparency", "1") + floatItem("mediumRefractiveIndex", "1") +
           "\t<materials type='std::deque'>\n"
           "\t\t<element type='lumicorder2::modelling::Material'>\n"
           "\t\t\t<name type='std::string'><![CDATA[grey]]></name>\n"
           "\t\t\t<baseQualities type='lumicorder2::modelling::Qualities'/>\n" +
           imageNames +
           "\t\t</element>\n"
           "\t</materials>\n"
           "\t<objects type='std::deque'>\n" +
           objects +
           "\t</objects>\n"
           "</lumicorder2__modelling__Scene>\n";
}

// A block from (0, 0, 0) to (2, 2, 2).
std::string blockElement() {
    // Six faces with four corners each make 24 entries, all left empty because the tests do not
    // look at texture coordinates.
    std::string textureCoords;
    for (int corner = 0; corner < 24; ++corner) {
        textureCoords += "\t\t\t<textureCoords type='korvane::graphics::Vector2'/>\n";
    }
    // The list element has a general type and names the wanted object class in its objectType
    // text. Its materialRef must match the material in sceneDocument, so the fragment belongs
    // inside that document.
    return "\t\t<element type='lumicorder2::modelling::ObjectInstantiator'>\n"
           "\t\t\t<objectType "
           "type='std::string'><![CDATA[lumicorder2::modelling::ObjectMeshBlock]]>"
           "</objectType>\n"
           "\t\t\t<name type='std::string'><![CDATA[box]]></name>\n"
           "\t\t\t<dimensions type='korvane::graphics::Vector3f'>\n"
           "\t\t\t\t<x type='floatingpointsingle'>2</x>\n"
           "\t\t\t\t<y type='floatingpointsingle'>2</y>\n"
           "\t\t\t\t<z type='floatingpointsingle'>2</z>\n"
           "\t\t\t</dimensions>\n"
           "\t\t\t<netOrFaces type='boolean'>0</netOrFaces>\n" +
           textureCoords +
           "\t\t\t<materialRef type='std::string'><![CDATA[grey]]></materialRef>\n"
           "\t\t</element>\n";
}

// The second argument is a name for the document; the text itself comes from the stream.
void readScene(modelling::Scene& scene, const std::string& document) {
    std::istringstream stream(document);
    scene.readDocument(stream, "test.scene.lx.xml");
}

TEST(SpacetimeIndex, StartsAtTheScenesStartTime) {
    RecordingScene scene;
    readScene(scene, sceneDocument("2", "6", ""));
    const SpacetimeIndex index(scene);
    EXPECT_EQ(index.getRenderingTime().getStart(), 2.0f);
    EXPECT_EQ(index.getRenderingTime().getEnd(), 6.0f);
    EXPECT_EQ(index.getRenderingTime().getInstant(), 2.0f);
    EXPECT_EQ(&index.getScene(), &scene);
    // Reading the scene and building the index do not call setTime, even though the index already
    // reports the start time. Moving the scene is left to setFrame.
    EXPECT_TRUE(scene.times.empty());
}

TEST(SpacetimeIndex, SetFrameMovesTheSceneToTheFramesInstant) {
    RecordingScene scene;
    readScene(scene, sceneDocument("2", "6", ""));
    SpacetimeIndex index(scene);
    // The last argument is the time sample. The instant is start + (end - start) * sample, here 2
    // + 4 * 0.25 = 3.
    FixedSamplingControl samplingControl({0.0f, 0.0f}, {0.5f, 0.5f}, 0.25f);
    index.setFrame(samplingControl);
    EXPECT_EQ(index.getRenderingTime().getInstant(), 3.0f);
    // A sample just below 1 has to stay before the end of the span: the result is the float right
    // below 6. The expected value is computed in float in the same way, so it can be compared
    // exactly.
    samplingControl.setTime(0.99999988f);
    index.setFrame(samplingControl);
    EXPECT_EQ(index.getRenderingTime().getInstant(), 2.0f + 4.0f * 0.99999988f);
    // The first frame of a render is at the time sample 0.5.
    index.setFrame(SamplingControl());
    EXPECT_EQ(index.getRenderingTime().getInstant(), 4.0f);
    // Three calls of setFrame give three moves, in order and without extra ones.
    EXPECT_EQ(scene.times, (std::vector<float>{3.0f, 2.0f + 4.0f * 0.99999988f, 4.0f}));
}

TEST(SpacetimeIndex, ShotWithoutDurationRendersEveryFrameAtItsInstant) {
    RecordingScene scene;
    readScene(scene, sceneDocument("1.5", "1.5", ""));
    SpacetimeIndex index(scene);
    SamplingControl samplingControl;
    for (int frame = 0; frame < 4; ++frame) {
        index.setFrame(samplingControl);
        // Moves on to other samples for the next frame; with a span of length 0 they must make no
        // difference.
        samplingControl.advanceFrame();
    }
    // The scene is moved for every frame even though the instant stays the same; the index does
    // not skip repeated times.
    EXPECT_EQ(scene.times, (std::vector<float>{1.5f, 1.5f, 1.5f, 1.5f}));
}

TEST(SpacetimeIndex, SceneWithoutObjectsIsNeverHit) {
    modelling::Scene scene;
    readScene(scene, sceneDocument("0", "1", ""));
    const SpacetimeIndex index(scene);
    const Ray ray(Vector3f(0.0f, 0.0f, -5.0f), UnitVector3f::zAxis);
    Intersection intersection;
    EXPECT_FALSE(index.getIntersection(ray, intersection));
    // The target lies on the ray, 10 units from its origin, so the answer comes from the empty
    // scene and not from a target out of reach.
    EXPECT_FALSE(index.isOccluded(ray, Vector3f(0.0f, 0.0f, 5.0f), ObjectRenderableId()));
}

TEST(SpacetimeIndex, FindsTheNearestHit) {
    modelling::Scene scene;
    readScene(scene, sceneDocument("0", "1", blockElement()));
    const SpacetimeIndex index(scene);
    // With a single object in the scene, the root id leads straight to the block, which gives the
    // pointer to compare the hit with.
    const modelling::ObjectRenderable* box = scene.getRootId().getObject();
    ASSERT_NE(box, nullptr);

    Intersection intersection;
    ASSERT_TRUE(
        index.getIntersection(Ray(Vector3f(0.5f, 0.7f, -5.0f), UnitVector3f::zAxis), intersection));
    // The near face at z = 0; the box spans exact float coordinates, so the hit is exact to
    // the rounding of the triangle test.
    EXPECT_NEAR(intersection.getPosition().getX(), 0.5f, 1.0e-6f);
    EXPECT_NEAR(intersection.getPosition().getY(), 0.7f, 1.0e-6f);
    EXPECT_NEAR(intersection.getPosition().getZ(), 0.0f, 1.0e-6f);
    EXPECT_EQ(intersection.getId().getObject(), box);

    // From inside, the far face.
    ASSERT_TRUE(
        index.getIntersection(Ray(Vector3f(0.5f, 0.7f, 1.0f), UnitVector3f::zAxis), intersection));
    EXPECT_NEAR(intersection.getPosition().getZ(), 2.0f, 1.0e-6f);
}

TEST(SpacetimeIndex, RayThatMissesFindsNothing) {
    modelling::Scene scene;
    readScene(scene, sceneDocument("0", "1", blockElement()));
    const SpacetimeIndex index(scene);
    Intersection intersection;
    // The line of this ray does run through the block, but behind its origin, so a hit at a
    // negative distance must not count. The second ray starts beyond the block and moves further
    // away.
    EXPECT_FALSE(index.getIntersection(
        Ray(Vector3f(0.5f, 0.7f, -5.0f), UnitVector3f::zAxisNegative), intersection));
    EXPECT_FALSE(
        index.getIntersection(Ray(Vector3f(5.0f, 5.0f, 5.0f), UnitVector3f::xAxis), intersection));
}

TEST(SpacetimeIndex, OcclusionIsAHitOnAnythingButTheTarget) {
    modelling::Scene scene;
    readScene(scene, sceneDocument("0", "1", blockElement()));
    const SpacetimeIndex index(scene);
    const Ray towardsBox(Vector3f(0.5f, 0.7f, -5.0f), UnitVector3f::zAxis);
    Intersection hit;
    ASSERT_TRUE(index.getIntersection(towardsBox, hit));
    // May refer into hit, so hit is not used for another query while target is needed.
    const Vector3f& target = hit.getPosition();

    // The target itself does not block the ray to it.
    EXPECT_FALSE(index.isOccluded(towardsBox, target, hit.getId()));
    // Another object does; so does the default object, which is never hit.
    EXPECT_TRUE(index.isOccluded(towardsBox, Vector3f(0.5f, 0.7f, 5.0f), scene.getDefaultId()));
    // Nothing in the way.
    const Ray awayFromBox(Vector3f(0.5f, 0.7f, -5.0f), UnitVector3f::zAxisNegative);
    EXPECT_FALSE(index.isOccluded(awayFromBox, Vector3f(0.5f, 0.7f, -9.0f), scene.getDefaultId()));
}

TEST(SpacetimeIndex, ShadowRayIsNotBlockedBySurfaceItsTargetLiesOn) {
    // The block's faces are two triangles each. A target on an edge or corner lies on every
    // triangle meeting there, and the ray's nearest hit may name any of them; whichever the
    // target is, the ray reaches it. A face of the same object in front of it still blocks.
    modelling::Scene scene;
    readScene(scene, sceneDocument("0", "1", blockElement()));
    const SpacetimeIndex index(scene);

    // The source and target define the shadow ray, while the probes find ids of triangles the
    // target may be said to lie on. The same answer is expected for each of those ids.
    struct Case {
        const char* name;
        Vector3f source;
        Vector3f target;
        // Points beside the target, each with the direction it is probed from, naming the
        // triangles the target may be taken on.
        std::vector<std::pair<Vector3f, UnitVector3f>> probes;
        bool isOccluded;
    };

    const UnitVector3f alongX = UnitVector3f::xAxis;
    const UnitVector3f alongY = UnitVector3f::yAxis;
    const UnitVector3f alongZ = UnitVector3f::zAxis;
    // In the last case the ray goes from (0.3, 0.6, -5) to (1, 1, 2) and crosses z = 0 near (0.8,
    // 0.89), well inside the near face, so it is blocked. The corner case has two probes on each
    // of the three faces that meet there, mirrored about the diagonal, to reach both triangles
    // where the diagonal runs through that corner.
    const Case cases[] = {
        {"inside a face",
         {0.5f, 0.7f, -5.0f},
         {0.5f, 0.7f, 0.0f},
         {{{0.5f, 0.7f, 0.0f}, alongZ}},
         false},
        // The face's middle is on its diagonal, whichever way it runs.
        {"on a face's diagonal",
         {0.3f, 0.6f, -5.0f},
         {1.0f, 1.0f, 0.0f},
         {{{0.5f, 1.0f, 0.0f}, alongZ}, {{1.5f, 1.0f, 0.0f}, alongZ}},
         false},
        {"on an edge between two faces",
         {1.0f, -3.0f, -4.0f},
         {1.0f, 0.0f, 0.0f},
         {{{1.0f, 0.05f, 0.0f}, alongZ}, {{1.0f, 0.0f, 0.05f}, alongY}},
         false},
        {"on a corner",
         {-1.0f, -2.0f, -3.0f},
         {0.0f, 0.0f, 0.0f},
         {{{0.02f, 0.01f, 0.0f}, alongZ},
          {{0.01f, 0.02f, 0.0f}, alongZ},
          {{0.0f, 0.02f, 0.01f}, alongX},
          {{0.0f, 0.01f, 0.02f}, alongX},
          {{0.02f, 0.0f, 0.01f}, alongY},
          {{0.01f, 0.0f, 0.02f}, alongY}},
         false},
        {"behind the near face",
         {0.3f, 0.6f, -5.0f},
         {1.0f, 1.0f, 2.0f},
         {{{0.5f, 1.0f, 2.0f}, alongZ}, {{1.5f, 1.0f, 2.0f}, alongZ}},
         true},
    };
    for (const Case& c : cases) {
        for (const auto& [point, direction] : c.probes) {
            Intersection probed;
            // Starts 5 units back along the probing direction, which is outside the block for all
            // these points.
            ASSERT_TRUE(index.getIntersection(Ray(point - direction * 5.0f, direction), probed))
                << c.name;
            // Far faces are probed from inside, where their triangles face the probe.
            Intersection onTarget = probed;
            // A larger distance means the near face was hit first. For a point at z = 2 the first
            // probe starts at z = -3 and stops at z = 0, so the second one starts at z = 1, inside
            // the block.
            if ((probed.getPosition() - point).length() > 1.0e-5f) {
                ASSERT_TRUE(
                    index.getIntersection(Ray(point - direction * 1.0f, direction), onTarget))
                    << c.name;
            }
            // Makes sure the id really comes from the surface at the probe point; otherwise the
            // check below would pass or fail for some other triangle.
            ASSERT_LT((onTarget.getPosition() - point).length(), 1.0e-5f) << c.name;
            const Ray shadow(c.source, UnitVector3f(c.target - c.source));
            // The position is the case's target and just the id comes from the probe. This pairs
            // the exact edge or corner with every triangle probed, including those the nearest hit
            // along the shadow ray might not name.
            EXPECT_EQ(index.isOccluded(shadow, c.target, onTarget.getId()), c.isOccluded)
                << c.name << ", target triangle " << onTarget.getId().getPartIndex();
        }
    }
}

TEST(SpacetimeIndex, RayIntoTheSurfaceItLeavesIsOccluded) {
    modelling::Scene scene;
    readScene(scene, sceneDocument("0", "1", blockElement()));
    const SpacetimeIndex index(scene);
    // A ray leaving a surface of normal +z in the direction −z heads into that surface; here it
    // points away from the box, so nothing else is in its way.
    Ray ray;
    ray.setContinuation(Vector3f(0.5f, 0.7f, 0.0f), UnitVector3f::zAxisNegative,
                        ObjectRenderableId(), UnitVector3f::zAxis);
    // The direction is opposite to the normal, which is what makes the ray inward. It is asserted
    // first so that the next check tests this rule and not a badly prepared ray.
    ASSERT_TRUE(ray.isInward());
    // The block fills z from 0 to 2 and the target is at z = -5, so a search for hits alone would
    // report a free path.
    EXPECT_TRUE(index.isOccluded(ray, Vector3f(0.5f, 0.7f, -5.0f), scene.getDefaultId()));
}

TEST(SpacetimeIndex, AssignmentTakesSceneAndTime) {
    RecordingScene first;
    readScene(first, sceneDocument("0", "1", ""));
    RecordingScene second;
    readScene(second, sceneDocument("10", "20", ""));
    SpacetimeIndex index(first);
    SpacetimeIndex other(second);
    // Moves the second scene to 10 + 10 * 0.5 = 15 before the assignment, so that the instant
    // taken over differs from both start times.
    other.setFrame(FixedSamplingControl({0.0f, 0.0f}, {0.5f, 0.5f}, 0.5f));
    index = other;
    EXPECT_EQ(&index.getScene(), &second);
    EXPECT_EQ(index.getRenderingTime().getInstant(), 15.0f);
    index.setFrame(FixedSamplingControl({0.0f, 0.0f}, {0.5f, 0.5f}, 0.0f));
    // The frame set after the assignment goes to the second scene, at its start time 10. The index
    // refers to a scene and does not copy it, so the first scene is never moved.
    EXPECT_EQ(second.times, (std::vector<float>{15.0f, 10.0f}));
    EXPECT_TRUE(first.times.empty());
}

}  // namespace
}  // namespace lumicorder2::transport
