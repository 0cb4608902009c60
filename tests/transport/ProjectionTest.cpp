/*
 * Tests the viewpoint that Projection holds: an orthonormal frame of look, up and right
 * directions, screen and lens measures, and the rays derived from them. Values arrive by
 * construction, by set or by reading; for reading, a test either puts raw Fields through
 * SavedFields and the byte form, which admits non-finite numbers, or hands over XML text. The
 * validated result is compared exactly where the arithmetic is exact and within a small tolerance
 * elsewhere. The last tests call getRay and check origins on the lens and directions towards the
 * screen or the focus point.
 */
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "transport/Projection.hpp"
#include "utility/ByteSerializerIn.hpp"
#include "utility/ByteSerializerOut.hpp"
#include "utility/Float01.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace lumicorder2::transport {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector2;
using korvane::graphics::Vector3f;
using korvane::utility::Float01;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// The persistent fields as they stand in a file, before any validation.
struct Fields {
    // The initial values equal those of a constructed Projection, so a test sets just the fields
    // it is about and the others pass validation unchanged.
    Vector3f eyePosition{0.0f, 0.0f, 0.0f};
    // The directions are plain Vector3f, not UnitVector3f, so that zero, overlong and NaN vectors
    // can be put before the reader.
    Vector3f lookDirection{0.0f, 0.0f, 1.0f};
    Vector3f upDirection{0.0f, 1.0f, 0.0f};
    float width = 0.285f;
    float screenDistance = 0.5f;
    float lensDiameter = 0.01f;
    float focalLength = 4.0f;
};

// Shared by the documents made for the reader and the text expected of the writer, so a change
// here moves both sides together.
const char* const prolog =
    "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n"
    "<?korvane-XmlSerializer version='1.0' 'object serialized to xml' "
    "'exact class match required'?>\n";

std::string projectionDocument(const std::string& items) {
    return std::string(prolog) +
           "<lumicorder2__transport__Projection type='lumicorder2::transport::Projection'>\n" +
           items + "</lumicorder2__transport__Projection>\n";
}

Projection readProjection(const std::string& document) {
    std::istringstream stream(document);
    Projection projection;
    korvane::utility::readObject<korvane::utility::XmlSerializerIn>(stream, "view.xml", projection);
    return projection;
}

// The fields as a saved state holds them: in the byte form any float can stand, so this is
// where readings meet values that are not finite (the XML reader rejects "nan" and "inf").
struct SavedFields {
    Fields fields;

    // Borrows the class name and description of Projection, so the stream announces a Projection
    // and can be read into one.
    const char* getClassName() const noexcept { return Projection::className; }

    const char* getClassDescription() const noexcept { return Projection::classDescription; }

    void write(korvane::utility::SerializerOut& out) const {
        using korvane::utility::writeItem;
        writeItem(out, "eyePosition", fields.eyePosition);
        writeItem(out, "lookDirection", fields.lookDirection);
        writeItem(out, "upDirection", fields.upDirection);
        writeItem(out, "width", fields.width);
        writeItem(out, "screenDistance", fields.screenDistance);
        writeItem(out, "lensDiameter", fields.lensDiameter);
        writeItem(out, "focalLength", fields.focalLength);
    }

    void read(korvane::utility::SerializerIn&) {}
};

// Passes the raw fields through the byte form into a Projection, so what comes back has gone
// through the same validation as a loaded state. Floats travel as they are, which lets the callers
// compare without tolerance.
Projection readProjection(const Fields& fields) {
    std::stringstream stream;
    korvane::utility::writeObject<korvane::utility::ByteSerializerOut>(stream, SavedFields{fields});
    Projection projection;
    korvane::utility::readObject<korvane::utility::ByteSerializerIn>(stream, "view.state.lx",
                                                                     projection);
    return projection;
}

std::string writeProjection(const Projection& projection) {
    std::ostringstream stream;
    korvane::utility::writeObject<korvane::utility::XmlSerializerOut>(stream, projection);
    return stream.str();
}

// Single-precision dot products and cross products of unit vectors are good to a few units
// in the last place; 1e-6 leaves room for that and nothing more.
constexpr float unitTolerance = 1.0e-6f;

void expectNear(const Vector3f& actual, const Vector3f& expected, float tolerance) {
    EXPECT_NEAR(actual.getX(), expected.getX(), tolerance) << actual;
    EXPECT_NEAR(actual.getY(), expected.getY(), tolerance) << actual;
    EXPECT_NEAR(actual.getZ(), expected.getZ(), tolerance) << actual;
}

// Three unit lengths and three right angles make the frame orthonormal, but a mirrored frame
// passes as well; which way right points is settled by the tests that compare it with up × look or
// with a given vector.
void expectOrthonormalFrame(const Projection& projection) {
    EXPECT_NEAR(projection.getLookDirection().length(), 1.0f, unitTolerance);
    EXPECT_NEAR(projection.getUpDirection().length(), 1.0f, unitTolerance);
    EXPECT_NEAR(projection.getRightDirection().length(), 1.0f, unitTolerance);
    EXPECT_NEAR(projection.getUpDirection().dot(projection.getLookDirection()), 0.0f,
                unitTolerance);
    EXPECT_NEAR(projection.getRightDirection().dot(projection.getLookDirection()), 0.0f,
                unitTolerance);
    EXPECT_NEAR(projection.getRightDirection().dot(projection.getUpDirection()), 0.0f,
                unitTolerance);
}

TEST(Projection, DefaultsLookAlongZWithRightAlongX) {
    const Projection projection;
    EXPECT_EQ(projection.getEyePosition(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(projection.getLookDirection(), UnitVector3f::zAxis);
    EXPECT_EQ(projection.getUpDirection(), UnitVector3f::yAxis);
    EXPECT_EQ(projection.getWidth(), 0.285f);
    EXPECT_EQ(projection.getScreenDistance(), 0.5f);
    EXPECT_EQ(projection.getLensDiameter(), 0.01f);
    EXPECT_EQ(projection.getFocalLength(), 4.0f);
    EXPECT_EQ(projection.getScreenCentre(), Vector3f(0.0f, 0.0f, 0.5f));
    EXPECT_EQ(projection.getRightDirection(), UnitVector3f::xAxis);
}

// One pair of raw directions and the frame that validation must make of it. The look direction has
// priority: it is at most normalised or replaced by z, while up is bent to stand at right angles
// to it.
struct DirectionCase {
    const char* name;
    Vector3f look;
    Vector3f up;
    Vector3f expectedLook;
    Vector3f expectedUp;
    Vector3f expectedRight;
};

// An up along or against look leaves nothing after its parallel part is taken away, so y steps in,
// or x where look itself lies along y. In slantedUpIsStraightened, (0, 2, 1) loses its part along
// z, and the rest, (0, 2, 0) before scaling, becomes (0, 1, 0). One NaN component discards the
// whole look vector. The expected right is up × look: for infiniteUpPointsAlongIt, x × z = −y.
const DirectionCase directionCases[] = {
    {"upParallelToLook", {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
    {"upOppositeToLook", {0, 0, 1}, {0, 0, -3}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
    {"upParallelToLookAlongY", {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {"upOppositeToLookAlongY", {0, -1, 0}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    {"zeroLookBecomesZ", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
    {"zeroUpBecomesY", {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
    {"notANumberLookBecomesZ", {nan, 0, 1}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
    // An infinite component is a direction of its own (the finite ones count as 0).
    {"infiniteUpPointsAlongIt", {0, 0, 1}, {infinity, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
    {"slantedUpIsStraightened", {0, 0, 1}, {0, 2, 1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
    {"lookIsNormalised", {0, 0, 2}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
    {"lookAlongXUpAlongZ", {1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
};

TEST(Projection, ReadingValidatesTheDirections) {
    for (const DirectionCase& c : directionCases) {
        SCOPED_TRACE(c.name);
        Fields fields;
        fields.lookDirection = c.look;
        fields.upDirection = c.up;
        const Projection projection = readProjection(fields);
        // These cases are exact: axis vectors and a subtraction that cancels completely.
        EXPECT_EQ(projection.getLookDirection(), c.expectedLook) << projection.getLookDirection();
        EXPECT_EQ(projection.getUpDirection(), c.expectedUp) << projection.getUpDirection();
        EXPECT_EQ(projection.getRightDirection(), c.expectedRight)
            << projection.getRightDirection();
        // The centre is given relative to the eye, and Fields leaves the screen distance at 0.5.
        EXPECT_EQ(projection.getScreenCentre(), c.expectedLook * 0.5f);
    }
}

TEST(Projection, UpWithinRoundingOfLookStillGivesAnUprightFrame) {
    // Normalised, these have a dot product with themselves just off 1, so the subtraction of
    // the parallel part leaves only rounding noise.
    const Vector3f directions[] = {{1, 1, 1}, {1, 2, 3}, {2, 3, 6}, {1, 1, 0}};
    // The same vector as look and up is a hard case for the straightening: the remainder may be
    // tiny without being zero, and normalising it could point up anywhere.
    for (const Vector3f& direction : directions) {
        SCOPED_TRACE(::testing::Message() << direction);
        Fields fields;
        fields.lookDirection = direction;
        fields.upDirection = direction;
        const Projection projection = readProjection(fields);
        expectOrthonormalFrame(projection);
        // Up made from y has a y component in proportion to 1 − y² of the unit look, which is
        // positive for these four: 1/2 for (1, 1, 0), 2/3 for (1, 1, 1). Scaled-up rounding noise
        // could point either way.
        EXPECT_GT(projection.getUpDirection().getY(), 0.0f);
    }
}

TEST(Projection, GeneralDirectionsGiveAnOrthonormalFrame) {
    Fields fields;
    fields.lookDirection = Vector3f(-0.3f, 0.2f, 0.9f);
    fields.upDirection = Vector3f(0.1f, 1.0f, 0.4f);
    const Projection projection = readProjection(fields);
    expectOrthonormalFrame(projection);
    // Worked out apart from Projection: the length is √0.94 ≈ 0.9695, giving about (−0.3094,
    // 0.2063, 0.9283). Up is not compared with its input, since straightening turns it.
    const Vector3f look =
        Vector3f(-0.3f, 0.2f, 0.9f) * (1.0f / Vector3f(-0.3f, 0.2f, 0.9f).length());
    expectNear(projection.getLookDirection(), look, unitTolerance);
    // Right is up × look, in that order.
    expectNear(projection.getRightDirection(),
               projection.getUpDirection().cross(projection.getLookDirection()), unitTolerance);
}

// The expectations differ by measure because the replacements do: a bad width, screen distance or
// focal length falls back to its default, whereas a bad lens diameter becomes 0, a pinhole, and
// not the default 0.01.
struct MeasureCase {
    const char* name;
    float value;
    float expectedWidth;
    float expectedScreenDistance;
    float expectedLensDiameter;
    float expectedFocalLength;
};

// Each case gives the value to all four measures at once.
const MeasureCase measureCases[] = {
    {"positiveKept", 2.5f, 2.5f, 2.5f, 2.5f, 2.5f},   {"zero", 0.0f, 0.285f, 0.5f, 0.0f, 4.0f},
    {"negative", -1.0f, 0.285f, 0.5f, 0.0f, 4.0f},    {"notANumber", nan, 0.285f, 0.5f, 0.0f, 4.0f},
    {"infinite", infinity, 0.285f, 0.5f, 0.0f, 4.0f},
};

TEST(Projection, ReadingReplacesMeasuresThatAreNotPositiveAndFinite) {
    for (const MeasureCase& c : measureCases) {
        SCOPED_TRACE(c.name);
        Fields fields;
        fields.width = c.value;
        fields.screenDistance = c.value;
        fields.lensDiameter = c.value;
        fields.focalLength = c.value;
        const Projection projection = readProjection(fields);
        EXPECT_EQ(projection.getWidth(), c.expectedWidth);
        EXPECT_EQ(projection.getScreenDistance(), c.expectedScreenDistance);
        EXPECT_EQ(projection.getLensDiameter(), c.expectedLensDiameter);
        EXPECT_EQ(projection.getFocalLength(), c.expectedFocalLength);
        EXPECT_EQ(projection.getScreenCentre(), Vector3f(0.0f, 0.0f, c.expectedScreenDistance));
    }
}

TEST(Projection, NonFiniteEyePositionBecomesTheOrigin) {
    Fields fields;
    // One bad component costs the whole position: the result is the origin, not (1, 0, 2).
    fields.eyePosition = Vector3f(1.0f, nan, 2.0f);
    EXPECT_EQ(readProjection(fields).getEyePosition(), Vector3f::zero);
    fields.eyePosition = Vector3f(1.0f, -2.0f, 3.5f);
    EXPECT_EQ(readProjection(fields).getEyePosition(), Vector3f(1.0f, -2.0f, 3.5f));
}

// An empty item differs from a bad value: the lens diameter stays at the constructed 0.01 here,
// while a zero or negative one read from a state ends as 0.
TEST(Projection, EmptyItemsKeepTheConstructedValues) {
    const std::string items =
        "\t<eyePosition type='korvane::graphics::Vector3f'/>\n"
        "\t<lookDirection type='korvane::graphics::UnitVector3f'/>\n"
        "\t<upDirection type='korvane::graphics::UnitVector3f'/>\n"
        "\t<width type='floatingpointsingle'/>\n"
        "\t<screenDistance type='floatingpointsingle'/>\n"
        "\t<lensDiameter type='floatingpointsingle'/>\n"
        "\t<focalLength type='floatingpointsingle'/>\n";
    EXPECT_EQ(readProjection(projectionDocument(items)), Projection());
}

// Compares the document as one string, so the order of the items, their descriptions, the tabs and
// the short number form (0.285) are part of what is fixed. A changed description breaks this test
// even if the values still read back.
TEST(Projection, WritesItsItemsWithTheirDescriptions) {
    const std::string expected =
        std::string(prolog) +
        "\n"
        "<!-- the point of view: eye position, view directions, screen and lens measures -->\n"
        "<lumicorder2__transport__Projection type='lumicorder2::transport::Projection'>\n"
        "\t<!-- point in space where the eye is -->\n"
        "\t<eyePosition type='korvane::graphics::Vector3f'>\n"
        "\t\t<x type='floatingpointsingle'>0</x>\n"
        "\t\t<y type='floatingpointsingle'>0</y>\n"
        "\t\t<z type='floatingpointsingle'>0</z>\n"
        "\t</eyePosition>\n"
        "\t<!-- the direction vector along which the eye is looking -->\n"
        "\t<lookDirection type='korvane::graphics::UnitVector3f'>\n"
        "\t\t<x type='floatingpointsingle'>0</x>\n"
        "\t\t<y type='floatingpointsingle'>0</y>\n"
        "\t\t<z type='floatingpointsingle'>1</z>\n"
        "\t</lookDirection>\n"
        "\t<!-- the direction that defines upright -->\n"
        "\t<upDirection type='korvane::graphics::UnitVector3f'>\n"
        "\t\t<x type='floatingpointsingle'>0</x>\n"
        "\t\t<y type='floatingpointsingle'>1</y>\n"
        "\t\t<z type='floatingpointsingle'>0</z>\n"
        "\t</upDirection>\n"
        "\t<!-- width of the screen in scene units -->\n"
        "\t<width type='floatingpointsingle'>0.285</width>\n"
        "\t<!-- distance of the screen from the lens in scene units -->\n"
        "\t<screenDistance type='floatingpointsingle'>0.5</screenDistance>\n"
        "\t<!-- diameter of the lens in scene units -->\n"
        "\t<lensDiameter type='floatingpointsingle'>0.01</lensDiameter>\n"
        "\t<!-- focal length of the lens in scene units -->\n"
        "\t<focalLength type='floatingpointsingle'>4</focalLength>\n"
        "</lumicorder2__transport__Projection>\n";
    EXPECT_EQ(writeProjection(Projection()), expected);
}

TEST(Projection, WrittenProjectionReadsBackEqual) {
    Projection projection;
    // Values with at most six significant digits, which is what the file keeps of a float.
    projection.set(Vector3f(1.5f, -2.0f, 30.0f), Vector3f(-1.0f, 0.0f, 0.0f),
                   Vector3f(0.0f, 0.0f, 1.0f), 0.5f, 0.25f, 0.125f, 12.0f);
    EXPECT_EQ(readProjection(writeProjection(projection)), projection);
    // Other directions come back within the six digits and are still unit and perpendicular.
    projection.set(Vector3f(1.5f, -2.0f, 30.0f), Vector3f(-1.0f, 0.0f, 0.0f),
                   Vector3f(0.0f, 0.5f, 0.5f), 0.5f, 0.25f, 0.125f, 12.0f);
    // Up normalises to (0, 0.70710678, 0.70710678) and is written as 0.707107, about 2.2e-7 off
    // per component, which is inside the 1e-6 allowed below.
    const Projection readBack = readProjection(writeProjection(projection));
    expectNear(readBack.getUpDirection(), projection.getUpDirection(), 1.0e-6f);
    expectOrthonormalFrame(readBack);
}

// The four measures are bad in different ways: negative, zero, negative again and NaN. Look and up
// are both y, so up falls back to x and right becomes x × y = z.
TEST(Projection, SetValidatesAsReadingDoes) {
    Projection projection;
    projection.set(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 1.0f, 0.0f),
                   Vector3f(0.0f, 1.0f, 0.0f), -1.0f, 0.0f, -0.5f, nan);
    EXPECT_EQ(projection.getUpDirection(), UnitVector3f::xAxis);
    EXPECT_EQ(projection.getRightDirection(), UnitVector3f::zAxis);
    EXPECT_EQ(projection.getWidth(), 0.285f);
    EXPECT_EQ(projection.getScreenDistance(), 0.5f);
    EXPECT_EQ(projection.getLensDiameter(), 0.0f);
    EXPECT_EQ(projection.getFocalLength(), 4.0f);
    // The eye at (1, 2, 3) does not enter: the centre is the look direction times the replaced
    // distance 0.5.
    EXPECT_EQ(projection.getScreenCentre(), Vector3f(0.0f, 0.5f, 0.0f));
}

TEST(Projection, LensCentreGivesThePinholeRay) {
    Projection projection;
    // The lens has a real diameter, 0.2, so the eye comes out as origin because the lens point
    // (0.5, 0.5) is the centre, not because the lens is a pinhole.
    projection.set(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 0.0f, 1.0f),
                   Vector3f(0.0f, 1.0f, 0.0f), 0.285f, 0.5f, 0.2f, 4.0f);
    Vector3f origin;
    UnitVector3f direction;
    projection.getRay(Vector2<Float01>(0.5f, 0.5f), 0.0f, 0.0f, origin, direction);
    EXPECT_EQ(origin, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(direction, UnitVector3f::zAxis);

    projection.getRay(Vector2<Float01>(0.5f, 0.5f), 0.25f, -0.125f, origin, direction);
    EXPECT_EQ(origin, Vector3f(1.0f, 2.0f, 3.0f));
    // Both screen coordinates count in screen widths, so the ray goes 0.25 × 0.285 = 0.07125 to
    // the right, 0.035625 down and 0.5 forward before normalising.
    expectNear(direction, UnitVector3f(0.25f * 0.285f, -0.125f * 0.285f, 0.5f), unitTolerance);
}

TEST(Projection, PinholeRaysAllStartAtTheEye) {
    Fields fields;
    fields.eyePosition = Vector3f(-4.0f, 0.5f, 7.25f);
    fields.lensDiameter = 0.0f;
    const Projection projection = readProjection(fields);
    // Aborts the test unless the pinhole survived reading; with a nonzero diameter the comparisons
    // below would mean nothing.
    ASSERT_EQ(projection.getLensDiameter(), 0.0f);
    const float lensPoints[] = {0.0f, 0.1f, 0.5f, 0.75f, 0.99999988f};
    for (const float a : lensPoints) {
        for (const float b : lensPoints) {
            Vector3f origin;
            UnitVector3f direction;
            projection.getRay(Vector2<Float01>(a, b), 0.3f, 0.2f, origin, direction);
            // Exact, because an offset scaled by a radius of 0 adds nothing to the eye position.
            EXPECT_EQ(origin, fields.eyePosition) << a << ", " << b;
            expectNear(direction, UnitVector3f(0.3f * 0.285f, 0.2f * 0.285f, 0.5f), unitTolerance);
        }
    }
}

TEST(Projection, LensEdgePointsLieOnTheLensRim) {
    // The default eye is at the origin, with right along x and up along y, so each ray origin is
    // the lens offset itself, free of the rounding that adding an eye position would bring.
    const Projection projection;

    struct LensCase {
        Vector2<Float01> lensPoint;
        Vector3f offset;
    };

    // (1, 0.5) maps to the disk point (1, 0), (0.5, 1) to (0, 1), (0, 0.5) to (−1, 0). A lens
    // point is kept below 1 (0.99999988), and the sine and cosine of the mapped angles are good
    // to about 1e-7, so the rim is reached within a few parts in 1e7 of the 0.005 radius.
    const LensCase cases[] = {
        {{1.0f, 0.5f}, {0.005f, 0.0f, 0.0f}},
        {{0.5f, 1.0f}, {0.0f, 0.005f, 0.0f}},
        {{0.0f, 0.5f}, {-0.005f, 0.0f, 0.0f}},
        {{0.5f, 0.0f}, {0.0f, -0.005f, 0.0f}},
    };
    for (const LensCase& c : cases) {
        Vector3f origin;
        UnitVector3f direction;
        projection.getRay(c.lensPoint, 0.0f, 0.0f, origin, direction);
        // 1e-8 is two parts in a million of the 0.005 radius, which is half the default diameter
        // 0.01.
        expectNear(origin, c.offset, 1.0e-8f);
    }
}

TEST(Projection, EveryLensRayPassesThroughTheFocusPoint) {
    Projection projection;
    // Look is not of unit length and up is not perpendicular to it, so the frame is tilted and the
    // check does not lean on axis-aligned vectors.
    projection.set(Vector3f(0.5f, 1.0f, -2.0f), Vector3f(0.2f, -0.1f, 1.0f),
                   Vector3f(0.0f, 1.0f, 0.0f), 0.36f, 0.5f, 0.3f, 6.0f);
    const float screenPoints[][2] = {{0.0f, 0.0f}, {0.5f, 0.3f}, {-0.5f, -0.3f}};
    for (const auto& screenPoint : screenPoints) {
        const float u = screenPoint[0];
        const float v = screenPoint[1];
        const UnitVector3f pinhole(projection.getScreenCentre() +
                                   projection.getRightDirection() * (u * 0.36f) +
                                   projection.getUpDirection() * (v * 0.36f));
        // The focal length is measured along the ray, not along the look direction, so the points
        // in focus lie on a sphere of radius 6 about the eye.
        const Vector3f focus = projection.getEyePosition() + pinhole * 6.0f;
        for (float a = 0.0f; a < 1.0f; a += 0.125f) {
            for (float b = 0.0f; b < 1.0f; b += 0.125f) {
                SCOPED_TRACE(::testing::Message() << u << " " << v << " " << a << " " << b);
                Vector3f origin;
                UnitVector3f direction;
                projection.getRay(Vector2<Float01>(a, b), u, v, origin, direction);
                const Vector3f offset = origin - projection.getEyePosition();
                // The origin lies on the lens: in the plane across the look direction, within
                // the lens radius. Adding the offset to an eye position of size 2 rounds it
                // by up to 2 × 2^-24 per component.
                EXPECT_NEAR(offset.dot(projection.getLookDirection()), 0.0f, 5.0e-7f);
                EXPECT_LE(offset.length(), 0.15f * (1.0f + unitTolerance));
                // Following the ray for the distance to the focus point arrives there; the
                // error grows with the focal length, 6, times the direction's rounding.
                const float distance = (focus - origin).length();
                expectNear(origin + direction * distance, focus, 6.0f * unitTolerance);
            }
        }
    }
}

}  // namespace
}  // namespace lumicorder2::transport
