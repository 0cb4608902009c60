/*
 * Tests parts that travel and turn between two timed placements, first as single motions and then
 * inside scenes read from generated documents. A motion turns a time into a fraction from 0 to 1
 * and writes the resulting placement into a transform, or reports false and leaves the transform
 * alone. Setting the scene's time runs the motions, after which the bounds of the moving instance
 * and of the instance above it follow. Whether anything is evaluated depends on the time set
 * before, so the order of the setTime calls within a test matters.
 */
#include "graphics/Matrix3f.hpp"
#include "graphics/Quaternion.hpp"
#include "modelling/ObjectInstanceMoving.hpp"
#include "modelling/PrimitiveTestDocument.hpp"
#include "modelling/Scene.hpp"
#include "support/LogCapture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace lumicorder2::modelling {
namespace {

using korvane::graphics::Matrix3f;
using korvane::graphics::Quaternion;
using korvane::graphics::Transplace;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using lumicorder2::test::LogCapture;
using test::PrimitiveTestDocument;
using Motion = ObjectInstanceMoving::Motion;

// Motion takes its angles in degrees while Quaternion takes radians, so expected orientations are
// scaled by this factor.
constexpr float degrees = Matrix3f::radiansPerDegree;

/// The largest componentwise difference of two matrices.
float difference(const Matrix3f& a, const Matrix3f& b) {
    float largest = 0.0f;
    const Vector3f rows[4][2] = {{a.getRow0(), b.getRow0()},
                                 {a.getRow1(), b.getRow1()},
                                 {a.getRow2(), b.getRow2()},
                                 {a.getTranslation(), b.getTranslation()}};
    for (const auto& pair : rows) {
        const Vector3f d = (pair[0] - pair[1]).abs();
        largest = std::max(largest, d.largest());
    }
    return largest;
}

// Goes through Transplace, as the motion's result does, so that an exact comparison of matrices
// meets the same rounding.
Matrix3f placed(const Quaternion& orientation, const Vector3f& position) {
    Transplace transform;
    transform.set(orientation, position);
    return transform.getMatrix();
}

TEST(ObjectInstanceMoving, MotionTurnsAndMovesAtAConstantRateBetweenItsTimes) {
    // From rotation (30, 0, 0) to (30, 90, 0) degrees: the rotation between them does not
    // commute with the start, so only the start ⊗ partial order ends at the end orientation.
    const Motion motion(0, 1.0f, 3.0f, {30, 0, 0}, {0, 0, 0}, {30, 90, 0}, {4, 0, 0});
    const Quaternion start(30 * degrees, 0.0f, 0.0f);
    const Quaternion end(30 * degrees, 90 * degrees, 0.0f);
    EXPECT_EQ(start, motion.getStartOrientation());
    EXPECT_NEAR(90 * degrees, motion.getAngle(), 1e-5f);

    struct Case {
        float time;
        float fraction;
    };

    // The fraction is (time − 1) / (3 − 1), held to 0 and 1: time 1.5 gives 0.25, while 0 and 7
    // lie outside and give the two ends.
    constexpr Case cases[] = {{1.0f, 0.0f}, {0.0f, 0.0f}, {1.5f, 0.25f},
                              {2.0f, 0.5f}, {3.0f, 1.0f}, {7.0f, 1.0f}};
    for (const Case& c : cases) {
        Transplace transform;
        // With false as third argument the previous time −100 has no say: even time 0, which like
        // −100 precedes the start, must be evaluated.
        ASSERT_TRUE(motion.evaluate(c.time, -100.0f, false, transform)) << c.time;
        const Vector3f position(4.0f * c.fraction, 0.0f, 0.0f);
        EXPECT_EQ(position, transform.getPosition()) << c.time;
        // The rotation from the start reached so far is the fraction of the whole turn.
        Quaternion relative(start);
        // An orientation of start ⊗ partial, multiplied from the left by the conjugate of start,
        // leaves just the partial turn.
        relative.conjugate();
        relative *= motion.getOrientation(c.fraction);
        // The angle by atan2, which, unlike acos of w, stays well conditioned near 0.
        const float angle = 2.0f * std::atan2(relative.getV().length(), relative.getW());
        // Tolerance: rounding of the quaternion products, well below a thousandth of a degree.
        EXPECT_NEAR(90 * degrees * c.fraction, angle, 1e-5f) << c.time;
        // The start must come out exact, as nothing has been turned yet; the end is reached by a
        // quaternion product and is allowed some rounding.
        if (c.fraction == 0.0f) {
            EXPECT_EQ(placed(start, position), transform.getMatrix()) << c.time;
        }
        if (c.fraction == 1.0f) {
            EXPECT_LT(difference(placed(end, position), transform.getMatrix()), 1e-5f) << c.time;
        }
    }
}

TEST(ObjectInstanceMoving, SkippingLeavesTransformsThatCannotHaveMoved) {
    const Motion motion(0, 1.0f, 3.0f, {0, 0, 0}, {0, 0, 0}, {0, 0, 90}, {4, 0, 0});

    struct Case {
        float time;
        float previous;
        bool isSet;
    };

    // An evaluation is skipped when both times lie strictly before 1 or strictly after 3, as with
    // 0.5 after 0.2. A previous time exactly on 1 or 3 does not count as outside, so 0.5 after 1.0
    // is evaluated.
    constexpr Case cases[] = {{0.5f, 0.2f, false}, {0.5f, 2.0f, true}, {0.5f, 1.0f, true},
                              {4.0f, 3.5f, false}, {4.0f, 2.0f, true}, {4.0f, 3.0f, true},
                              {2.0f, 2.5f, true},  {2.0f, 0.0f, true}};
    for (const Case& c : cases) {
        Transplace transform;
        // A placement the motion cannot produce, so that an untouched transform can be told from a
        // rewritten one.
        transform.set(Vector3f(1, 2, 3), Vector3f(9, 9, 9));
        const Matrix3f before = transform.getMatrix();
        EXPECT_EQ(c.isSet, motion.evaluate(c.time, c.previous, true, transform))
            << c.time << " after " << c.previous;
        if (!c.isSet) {
            EXPECT_EQ(before, transform.getMatrix());
        }
    }
}

TEST(ObjectInstanceMoving, ReversedTimesAreRaisedAndTheMotionStaysWhereTheShotBegins) {
    // The end 0.2 precedes the start 0.8 and is raised to it, which leaves an interval of no
    // length.
    const Motion reversed(0, 0.8f, 0.2f, {0, 0, 45}, {1, 2, 3}, {0, 0, 90}, {5, 5, 5});
    EXPECT_EQ(0.8f, reversed.getStartTime());
    EXPECT_EQ(0.8f, reversed.getEndTime());
    Transplace transform;
    for (const float time : {0.0f, 0.8f, 1.0f}) {
        // Even going from −1 to 1, across 0.8, sets nothing.
        EXPECT_FALSE(reversed.evaluate(time, -1.0f, true, transform)) << time;
    }
    // Skipping is off, so this call does write the transform, and what it writes is the start
    // placement.
    ASSERT_TRUE(reversed.evaluate(0.5f, 0.5f, false, transform));
    EXPECT_EQ(Vector3f(1, 2, 3), transform.getPosition());

    Scene scene;
    PrimitiveTestDocument::read(
        scene, PrimitiveTestDocument::scene(
                   {PrimitiveTestDocument::material("grey")},
                   {PrimitiveTestDocument::blockFaces("box", {1, 1, 1}, "grey"),
                    PrimitiveTestDocument::instance(
                        "stuck",
                        {PrimitiveTestDocument::motion("box", 0.8, 0.2, {0, 0, 0}, {1, 2, 3},
                                                       {0, 0, 90}, {5, 5, 5})},
                        true)},
                   0.25, 1.0));
    auto& stuck = dynamic_cast<ObjectInstanceMoving&>(*scene.getObject(1));
    ASSERT_EQ(1u, stuck.getMotions().size());
    EXPECT_EQ(0.8f, stuck.getMotions()[0].getEndTime());
    const Matrix3f atBegin = stuck.getSubParts()[0].getTransform().getMatrix();
    EXPECT_EQ(Vector3f(1, 2, 3), atBegin.getTranslation());
    for (const float time : {0.5f, 0.9f, 0.1f}) {
        EXPECT_FALSE(stuck.setTime(time)) << time;
        EXPECT_EQ(atBegin, stuck.getSubParts()[0].getTransform().getMatrix()) << time;
    }
}

TEST(ObjectInstanceMoving, SetTimeMovesThePartsAndTheInstancesAbove) {
    Scene scene;
    PrimitiveTestDocument::read(
        scene, PrimitiveTestDocument::scene(
                   {PrimitiveTestDocument::material("grey")},
                   {PrimitiveTestDocument::blockFaces("box", {1, 1, 1}, "grey"),
                    PrimitiveTestDocument::instance(
                        "slider",
                        {PrimitiveTestDocument::motion("box", 0.0, 1.0, {0, 0, 0}, {0, 0, 0},
                                                       {0, 0, 0}, {10, 0, 0}),
                         PrimitiveTestDocument::motion("box", 0.0, 1.0, {0, 0, 0}, {20, 5, 0},
                                                       {0, 0, 0}, {20, 5, 0})},
                        true),
                    PrimitiveTestDocument::instance(
                        "root", {PrimitiveTestDocument::subPart("slider", {}, {0, 0, 100})})},
                   0.5, 1.0));
    auto& slider = dynamic_cast<ObjectInstanceMoving&>(*scene.getObject(1));
    auto& root = dynamic_cast<ObjectInstance&>(*scene.getObject(2));
    // Placed at the shot's beginning, 0.5.
    EXPECT_EQ(Vector3f(5, 0, 0), slider.getSubParts()[0].getTransform().getPosition());
    EXPECT_NEAR(5.0f, root.getBound().getLower().getX(), 1e-4f);

    // 0 compares equal to the initial last time −0.0: nothing is evaluated.
    EXPECT_FALSE(scene.setTime(0.0f));
    // An evaluation at time 0 would have moved the part to x = 0, so 5 proves the early return.
    EXPECT_EQ(Vector3f(5, 0, 0), slider.getSubParts()[0].getTransform().getPosition());

    EXPECT_TRUE(scene.setTime(0.25f));
    EXPECT_EQ(Vector3f(2.5f, 0, 0), slider.getSubParts()[0].getTransform().getPosition());
    EXPECT_NEAR(2.5f, slider.getBound().getLower().getX(), 1e-4f);
    // The second part rests at x = 20 and is 1 wide, which holds the upper end at 21 wherever the
    // first part goes.
    EXPECT_NEAR(21.0f, slider.getBound().getUpper().getX(), 1e-4f);
    EXPECT_NEAR(2.5f, root.getBound().getLower().getX(), 1e-4f);
    EXPECT_NEAR(100.0f, root.getBound().getLower().getZ(), 1e-4f);

    // The same time again answers the same without evaluating.
    EXPECT_TRUE(scene.setTime(0.25f));
    EXPECT_TRUE(slider.isLastChanged());

    // Past the end, then further past it: the second time nothing can have moved.
    EXPECT_TRUE(scene.setTime(2.0f));
    EXPECT_EQ(Vector3f(10, 0, 0), slider.getSubParts()[0].getTransform().getPosition());
    EXPECT_FALSE(scene.setTime(3.0f));
    EXPECT_FALSE(root.isLastChanged());
    EXPECT_NEAR(10.0f, root.getBound().getLower().getX(), 1e-4f);

    // Rays see the moved part.
    Intersection hit;
    float distance = 0.0f;
    const Ray ray(Vector3f(10.5f, 0.5f, 90.0f), UnitVector3f::zAxis);
    ASSERT_TRUE(root.intersect(scene.getRootId(), ray, hit, distance));
    EXPECT_NEAR(10.0f, distance, 1e-4f);
    // Index 0 of the path is root's choice of slider; index 1 is slider's choice, the moving box.
    EXPECT_EQ(0, hit.getId().getPathIndex(1));
}

TEST(ObjectInstanceMoving, ReadingDropsAndCutsMotionsAsAnInstanceDoes) {
    std::vector<std::string> objects = {
        PrimitiveTestDocument::blockFaces("level0", {1, 1, 1}, "grey")};
    for (int level = 1; level <= 8; ++level) {
        objects.push_back(PrimitiveTestDocument::instance(
            "level" + std::to_string(level),
            {PrimitiveTestDocument::subPart("level" + std::to_string(level - 1))}));
    }
    objects.push_back(PrimitiveTestDocument::object("ObjectUnheardOf", "ghost"));
    // The first entry names an object of unknown type and the second one nested too deep; neither
    // may use up one of the 256 places.
    std::vector<std::string> motions = {
        PrimitiveTestDocument::motion("ghost", 0, 1, {}, {}, {}, {}),
        PrimitiveTestDocument::motion("level8", 0, 1, {}, {}, {}, {}),
        PrimitiveTestDocument::motion("level7", 0, 1, {}, {}, {}, {})};
    for (int i = 0; i < 300; ++i) {
        motions.push_back(PrimitiveTestDocument::motion(
            "level0", 0, 1, {}, {static_cast<float>(i), 0, 0}, {}, {static_cast<float>(i), 1, 0}));
    }
    objects.push_back(PrimitiveTestDocument::instance("moving", motions, true));
    Scene scene;
    const LogCapture log;
    PrimitiveTestDocument::read(
        scene, PrimitiveTestDocument::scene({PrimitiveTestDocument::material("grey")}, objects));
    const auto& moving =
        dynamic_cast<const ObjectInstanceMoving&>(*scene.getObject(scene.getObjectCount() - 1));
    EXPECT_EQ(1, log.count("---  object nesting too deep (1)"));
    ASSERT_EQ(256u, moving.getMotions().size());
    ASSERT_EQ(256, moving.getSubPartCount());
    // The refused entries leave no gap: level7 becomes motion 0.
    EXPECT_EQ(scene.getObjectIndex("level7"), moving.getMotions()[0].getObjectIndex());
    // Place 0 is taken by level7, so the boxes i = 0 to 254 fill the other 255 and the last one
    // starts at x = 254.
    EXPECT_EQ(Vector3f(254, 0, 0), moving.getMotions()[255].getStartPosition());
    // One more than level7's own depth of 7.
    EXPECT_EQ(8, moving.getDepth());
    EXPECT_STREQ("lumicorder2::modelling::ObjectInstanceMoving", moving.getClassName());
}

}  // namespace
}  // namespace lumicorder2::modelling
