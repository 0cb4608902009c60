/*
 * Checks that a UnitVector3f has length 1 or is exactly zero after construction, assignment and
 * reading, and that its geometric operations keep that length. The one way round this is fromUnit,
 * which takes its argument unchanged. Orthogonalising, reflecting, mirroring and refracting work
 * in place, so the tests copy a case's vector before changing it. Refraction is tied to two other
 * methods: isTotalInternalReflection tells beforehand whether a transmitted ray exists, and where
 * none does, refract must give the same result as reflect. The last tests cover the item order in
 * serialized form and the normalising step on reading.
 */
#include "graphics/ItemRecorder.hpp"
#include "graphics/UnitVector3f.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace korvane::graphics {
namespace {

// Results of a few float operations on unit vectors: a few ulps of 1.
constexpr float unitTolerance = 1e-6f;

// The bound is absolute, and passing 0 as the tolerance asks for exact equality.
void expectNear(const Vector3f& expected, const Vector3f& actual, float tolerance) {
    EXPECT_NEAR(expected.getX(), actual.getX(), tolerance);
    EXPECT_NEAR(expected.getY(), actual.getY(), tolerance);
    EXPECT_NEAR(expected.getZ(), actual.getZ(), tolerance);
}

// Zero is the one permitted value that is not of unit length. It stands for "no direction", both
// for a zero input and for one with a not-a-number component, where dividing by the length would
// spread the NaN.
TEST(UnitVector3f, NormalisingZeroGivesZeroNotNaN) {
    struct Case {
        const char* name;
        Vector3f input;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Vectors whose squared length underflows keep their direction (Vector3f's test).
    const Case cases[] = {{"zero", Vector3f(0.0f, 0.0f, 0.0f)},
                          {"not a number", Vector3f(nan, 1.0f, 0.0f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnitVector3f u(c.input);
        EXPECT_TRUE(u.isZero());
        EXPECT_FALSE(std::isnan(u.getX()) || std::isnan(u.getY()) || std::isnan(u.getZ()));
    }
    // A default-constructed vector is in this zero state too, so code that receives a UnitVector3f
    // cannot take length 1 for granted.
    EXPECT_TRUE(UnitVector3f().isZero());
}

TEST(UnitVector3f, ExactlyUnitVectorKeepsItsBits) {
    // Each of these has a squared length of exactly 1 in float arithmetic.
    const Vector3f inputs[] = {Vector3f(0.6f, 0.8f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f),
                               Vector3f(0.0f, 0.6f, -0.8f)};
    for (const Vector3f& input : inputs) {
        // Guards the premise: ASSERT_EQ ends the test here if the squared length is not exactly 1,
        // since the bit comparison would then prove nothing.
        ASSERT_EQ(1.0f, input.dot(input));
        const UnitVector3f u(input);
        // Comparing bits is stricter than comparing floats, for which 0 and -0 are equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(input.getX()),
                  std::bit_cast<std::uint32_t>(u.getX()));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(input.getY()),
                  std::bit_cast<std::uint32_t>(u.getY()));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(input.getZ()),
                  std::bit_cast<std::uint32_t>(u.getZ()));
    }
}

TEST(UnitVector3f, EveryWayOfSettingNormalises) {
    // The inputs below are multiples of this vector: (3, 0, 4) has length 5, (6, 0, 8) length 10
    // and (0.3, 0, 0.4) length 0.5.
    const Vector3f expected(0.6f, 0.0f, 0.8f);
    expectNear(expected, UnitVector3f(Vector3f(3.0f, 0.0f, 4.0f)), unitTolerance);
    expectNear(expected, UnitVector3f(3.0f, 0.0f, 4.0f), unitTolerance);
    UnitVector3f u;
    expectNear(expected, u.set(6.0f, 0.0f, 8.0f), unitTolerance);
    u = Vector3f(0.3f, 0.0f, 0.4f);
    expectNear(expected, u, unitTolerance);
    // The cross product is (0, 0, 10), which must normalise to exactly (0, 0, 1), hence the
    // tolerance of 0.
    expectNear(Vector3f::zAxis, u.setCross(Vector3f(2.0f, 0.0f, 0.0f), Vector3f(0.0f, 5.0f, 0.0f)),
               0.0f);
    // Known to be unit: taken as it is, even when it is not.
    EXPECT_EQ(Vector3f(3.0f, 0.0f, 4.0f), UnitVector3f::fromUnit(Vector3f(3.0f, 0.0f, 4.0f)));
}

TEST(UnitVector3f, AxesAndNegationStayUnit) {
    EXPECT_EQ(Vector3f::xAxis, UnitVector3f::xAxis);
    EXPECT_EQ(Vector3f::yAxis, UnitVector3f::yAxis);
    EXPECT_EQ(Vector3f::zAxis, UnitVector3f::zAxis);
    EXPECT_EQ(Vector3f::xAxisNegative, UnitVector3f::xAxisNegative);
    EXPECT_EQ(Vector3f::yAxisNegative, UnitVector3f::yAxisNegative);
    EXPECT_EQ(Vector3f::zAxisNegative, UnitVector3f::zAxisNegative);
    // (1, 2, 2) has length 3, so the components become about 0.333, 0.667 and 0.667.
    const UnitVector3f u(1.0f, 2.0f, 2.0f);
    const UnitVector3f negated = -u;
    EXPECT_EQ(Vector3f(-u.getX(), -u.getY(), -u.getZ()), negated);
    // Binary operations still give plain vectors.
    const Vector3f difference = u - negated;
    // u - (-u) is 2u with length 2, so it must not be normalised. Doubling a float is exact, which
    // allows EXPECT_EQ.
    EXPECT_EQ(u * 2.0f, difference);
}

TEST(UnitVector3f, OrthogonaliseGivesAUnitVectorPerpendicularToTheNormal) {
    struct Case {
        const char* name;
        UnitVector3f v;
        UnitVector3f normal;
        Vector3f expected;  // zero where only perpendicularity is checked
    };

    const UnitVector3f slanted(1.0f, 2.0f, 3.0f);
    // When v is parallel to the normal, nothing is left after removing the normal part, so a fixed
    // axis takes over: Y, or X if the normal itself lies along Y. In the slanted case (0.707, 0,
    // 0.707) loses its Z part and is scaled back up to (1, 0, 0).
    const Case cases[] = {
        {"v = n along Z uses the Y axis", UnitVector3f::zAxis, UnitVector3f::zAxis,
         Vector3f::yAxis},
        {"v = -n uses the Y axis", UnitVector3f::zAxisNegative, UnitVector3f::zAxis,
         Vector3f::yAxis},
        {"n along +Y uses the X axis", UnitVector3f::yAxis, UnitVector3f::yAxis, Vector3f::xAxis},
        {"n along -Y uses the X axis", UnitVector3f::yAxis, UnitVector3f::yAxisNegative,
         Vector3f::xAxis},
        {"already perpendicular stays", UnitVector3f::xAxis, UnitVector3f::zAxis, Vector3f::xAxis},
        {"slanted v loses its normal part", UnitVector3f(1.0f, 0.0f, 1.0f), UnitVector3f::zAxis,
         Vector3f::xAxis},
        // n·n is 0.99999988 here, not exactly 1: still treated as parallel.
        {"v = n off the axes", slanted, slanted, Vector3f::zero},
        {"v almost n", UnitVector3f(1.0f, 2.0f, 3.0000001f), slanted, Vector3f::zero}};
    // Confirms that rounding really puts this dot product off 1, so that the parallel case cannot
    // be caught by an exact comparison with 1.
    ASSERT_NE(1.0f, slanted.dot(slanted));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitVector3f v = c.v;
        v.orthogonalise(c.normal);
        EXPECT_NEAR(0.0f, v.dot(c.normal), unitTolerance);
        EXPECT_NEAR(1.0f, v.length(), unitTolerance);
        // For the cases without a listed result, the perpendicularity and length checks above are
        // the whole test.
        if (!c.expected.isZero()) {
            expectNear(c.expected, v, unitTolerance);
        }
    }
}

TEST(UnitVector3f, ReflectAndMirrorAreEachOthersNegation) {
    const UnitVector3f normal = UnitVector3f::zAxis;
    UnitVector3f reflected(1.0f, 0.0f, 1.0f);
    reflected.reflect(normal);
    // Takes the rounded 1/√2 from the class itself, so the exact comparisons below do not depend
    // on how it was rounded.
    const float h = UnitVector3f(1.0f, 0.0f, 1.0f).getX();
    // reflect keeps the part along the normal and negates the part along the surface: (h, 0, h)
    // becomes (-h, 0, h). mirror does the opposite and gives (h, 0, -h).
    EXPECT_EQ(Vector3f(-h, 0.0f, h), reflected);
    UnitVector3f mirrored(1.0f, 0.0f, 1.0f);
    mirrored.mirror(normal);
    EXPECT_EQ(Vector3f(h, 0.0f, -h), mirrored);
}

TEST(UnitVector3f, RefractionBendsByTheIndexRatio) {
    struct Case {
        const char* name;
        UnitVector3f v;
        UnitVector3f normal;
        float indexRatio;
    };

    // v points away from the surface on the incoming side; for v·n ≥ 0 the ratio applies as
    // given, below the surface its reciprocal does.
    const Case cases[] = {
        {"into a denser medium", UnitVector3f(1.0f, 0.0f, 2.0f), UnitVector3f::zAxis, 1.0f / 1.5f},
        {"from below the surface", UnitVector3f(1.0f, 0.0f, -2.0f), UnitVector3f::zAxis, 1.5f},
        {"tilted normal", UnitVector3f(0.2f, 0.3f, 1.0f), UnitVector3f(0.1f, 0.0f, 1.0f),
         1.0f / 1.33f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Under total internal reflection refract would reflect instead, and the checks below
        // would not apply.
        ASSERT_FALSE(c.v.isTotalInternalReflection(c.normal, c.indexRatio));
        const float b = c.v.dot(c.normal);
        // Mirrors the rule for choosing the ratio. In the second case b is about -0.894, so 1.5
        // turns into 1/1.5.
        const float ratio = b >= 0.0f ? c.indexRatio : 1.0f / c.indexRatio;
        UnitVector3f t = c.v;
        t.refract(c.normal, c.indexRatio);
        // The transmitted direction leaves on the other side, stays unit, and its part along
        // the surface is -ratio times the incoming one (Snell's law).
        EXPECT_LT(t.dot(c.normal) * b, 0.0f);
        EXPECT_NEAR(1.0f, t.length(), unitTolerance);
        // Subtracting the part along the normal leaves the part along the surface. In the first
        // case that is 0.447 along X, and the ratio 1/1.5 turns it into -0.298.
        const Vector3f incomingTangent = c.v - c.normal * b;
        const Vector3f outgoingTangent = t - c.normal * t.dot(c.normal);
        expectNear(incomingTangent * -ratio, outgoingTangent, unitTolerance);
    }
    UnitVector3f straight = UnitVector3f::zAxis;
    // At normal incidence with equal indices the ray goes straight on; as v points back along the
    // incoming ray, the result is exactly -v.
    straight.refract(UnitVector3f::zAxis, 1.0f);
    EXPECT_EQ(Vector3f::zAxisNegative, straight);
}

TEST(UnitVector3f, GrazingRefractionReflectsAndTheQueryAgrees) {
    struct Case {
        const char* name;
        UnitVector3f v;
        float indexRatio;
    };

    // No transmitted ray exists when ratio times the sine of the incoming angle exceeds 1. The
    // first case gives 1.5 × 0.995 ≈ 1.49; the second lies below the surface, so the reciprocal
    // 1.5 applies: 1.5 × 0.958 ≈ 1.44.
    const Case cases[] = {{"above, ratio 1.5", UnitVector3f(1.0f, 0.0f, 0.1f), 1.5f},
                          {"below, ratio 1/1.5", UnitVector3f(0.0f, 1.0f, -0.3f), 1.0f / 1.5f},
                          {"nearly flat", UnitVector3f(1.0f, 1.0f, 1e-3f), 1.1f}};
    const UnitVector3f normal = UnitVector3f::zAxis;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.v.isTotalInternalReflection(normal, c.indexRatio));
        UnitVector3f refracted = c.v;
        refracted.refract(normal, c.indexRatio);
        UnitVector3f reflected = c.v;
        reflected.reflect(normal);
        // Exact equality: the fallback in refract has to agree with reflect to the last digit.
        EXPECT_EQ(reflected, refracted);
    }
}

TEST(UnitVector3f, RefractionOfAZeroInputReflects) {
    UnitVector3f v(1.0f, 0.0f, 1.0f);
    // With a zero normal v·n is 0, so the whole of v counts as lying along the surface and is
    // negated.
    v.refract(UnitVector3f(), 1.0f);
    EXPECT_EQ(-UnitVector3f(1.0f, 0.0f, 1.0f), v);
    UnitVector3f zero;
    zero.refract(UnitVector3f::zAxis, 1.0f);
    EXPECT_TRUE(zero.isZero());
}

TEST(UnitVector3f, WritesItemsXYZUnderItsOwnTypeName) {
    testing::ItemRecorder recorder;
    // The item must be opened under the name of the unit type, not that of Vector3f, while the
    // components keep the order x, y, z.
    utility::writeItem(recorder, "direction", UnitVector3f::yAxis);
    const std::vector<std::string> expected = {"open direction korvane::graphics::UnitVector3f",
                                               "open x floatingpointsingle",
                                               "float 0",
                                               "close x",
                                               "open y floatingpointsingle",
                                               "float 1",
                                               "close y",
                                               "open z floatingpointsingle",
                                               "float 0",
                                               "close z",
                                               "close direction"};
    EXPECT_EQ(expected, recorder.calls);
    EXPECT_STREQ("a unitized vector of 3 floats", UnitVector3f().getClassDescription());
}

TEST(UnitVector3f, ReadingNormalisesAfterTheLastItem) {
    std::istringstream stream(
        "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n"
        "<?korvane-XmlSerializer version='1.0' 'object serialized to xml' 'exact class match "
        "required'?>\n"
        "<korvane__graphics__UnitVector3f type='korvane::graphics::UnitVector3f'>\n"
        "\t<x type='floatingpointsingle'>3</x>\n"
        "\t<y type='floatingpointsingle'>0</y>\n"
        "\t<z type='floatingpointsingle'/>\n"
        "</korvane__graphics__UnitVector3f>\n");
    // The empty z keeps the earlier 1, so (3, 0, 1) is read and then normalised.
    UnitVector3f u = UnitVector3f::zAxis;
    utility::readObject<utility::XmlSerializerIn>(stream, "direction.xml", u);
    // (3, 0, 1) has length √10, so u ends near (0.949, 0, 0.316). Starting from the Z axis
    // matters: from a zero vector the missing z would give (1, 0, 0).
    EXPECT_EQ(UnitVector3f(3.0f, 0.0f, 1.0f), u);
}

TEST(UnitVector3f, XmlRoundTripKeepsAUnitVector) {
    const UnitVector3f written(0.6f, 0.0f, 0.8f);
    std::stringstream stream;
    utility::writeObject<utility::XmlSerializerOut>(stream, written);
    UnitVector3f read;
    utility::readObject<utility::XmlSerializerIn>(stream, "direction.xml", read);
    // Exact equality needs enough digits in the text, and a normalising step that leaves the
    // vector alone: 0.6² + 0.8² is exactly 1 in float, as an earlier test asserts.
    EXPECT_EQ(written, read);
}

}  // namespace
}  // namespace korvane::graphics
