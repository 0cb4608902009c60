/*
 * Checks the arithmetic, comparisons, clamps, normalising, printing and serialization of Vector3f,
 * often to the last bit. Where rounding decides the result, the expected value records which
 * formula is in use: average and division by a float multiply by a reciprocal, which can differ
 * from a true division in the last digit. Inputs elsewhere are chosen to be exact in binary, so
 * that EXPECT_EQ is fair. Normalising is tested far outside the range in which squares fit a
 * float, and UnitVector3f must give the same results there.
 */
#include "graphics/ItemRecorder.hpp"
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace korvane::graphics {
namespace {

// Stricter than ==: it tells 0 from -0, and it could match one NaN with another of the same bits.
void expectSameBits(const Vector3f& expected, const Vector3f& actual) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(expected.getX()),
              std::bit_cast<std::uint32_t>(actual.getX()));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(expected.getY()),
              std::bit_cast<std::uint32_t>(actual.getY()));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(expected.getZ()),
              std::bit_cast<std::uint32_t>(actual.getZ()));
}

TEST(Vector3f, NamedConstantsHaveTheirValues) {
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), Vector3f::zero);
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), Vector3f::half);
    EXPECT_EQ(Vector3f(1.0f, 1.0f, 1.0f), Vector3f::one);
    // minimum is the most negative float, -FLT_MAX, and not FLT_MIN, which is the smallest
    // positive normal one.
    EXPECT_EQ(Vector3f(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f), Vector3f::minimum);
    EXPECT_EQ(Vector3f(FLT_MAX, FLT_MAX, FLT_MAX), Vector3f::maximum);
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), Vector3f::xAxis);
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), Vector3f::yAxis);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), Vector3f::zAxis);
    EXPECT_EQ(-Vector3f::xAxis, Vector3f::xAxisNegative);
    EXPECT_EQ(-Vector3f::yAxis, Vector3f::yAxisNegative);
    EXPECT_EQ(-Vector3f::zAxis, Vector3f::zAxisNegative);
    EXPECT_EQ(Vector3f(), Vector3f::zero);
}

TEST(Vector3f, ProductsAndMeasuresFollowTheirFormulas) {
    const Vector3f a(1.0f, 2.0f, 3.0f);
    const Vector3f b(-4.0f, 0.5f, 2.0f);
    // Small integers and halves: every result is exact.
    EXPECT_EQ(-4.0f + 1.0f + 6.0f, a.dot(b));
    EXPECT_EQ(
        Vector3f(2.0f * 2.0f - 3.0f * 0.5f, 3.0f * -4.0f - 1.0f * 2.0f, 1.0f * 0.5f - 2.0f * -4.0f),
        a.cross(b));
    Vector3f inPlace = a;
    // Each component of a cross product needs the other two old ones, so the in-place form must
    // not overwrite them too early. The call returns the result as well as storing it, and the
    // next line checks the stored value.
    EXPECT_EQ(a.cross(b), inPlace.crossInPlace(b));
    EXPECT_EQ(a.cross(b), inPlace);
    EXPECT_EQ(Vector3f::zAxis, Vector3f::xAxis.cross(Vector3f::yAxis));
    EXPECT_EQ(5.0f, Vector3f(3.0f, 0.0f, 4.0f).length());
    // The differences are 3, 4 and 12, and 9 + 16 + 144 = 169 = 13².
    EXPECT_EQ(13.0f, Vector3f(1.0f, 1.0f, 1.0f).distance(Vector3f(4.0f, 5.0f, 13.0f)));
    EXPECT_EQ(6.0f, a.sum());
    EXPECT_EQ(3.0f, a.largest());
    // largest compares signed values, not magnitudes: -7 loses to 2.
    EXPECT_EQ(2.0f, Vector3f(-1.0f, 2.0f, -7.0f).largest());
}

TEST(Vector3f, AverageMultipliesByTheFloatNearestOneThird) {
    // 5 × 0.33333334 rounds to 1.66666675, whereas 5 / 3 rounds to 1.66666663.
    EXPECT_EQ(1.66666675f, Vector3f(1.0f, 2.0f, 2.0f).average());
    EXPECT_NE(5.0f / 3.0f, Vector3f(1.0f, 2.0f, 2.0f).average());
    // 3 × 0.33333334 is slightly above 1 but rounds back to exactly 1.
    EXPECT_EQ(1.0f, Vector3f::one.average());
}

TEST(Vector3f, ArithmeticIsComponentwise) {
    const Vector3f a(1.0f, -2.0f, 4.0f);
    // The divisors are powers of two, so the quotients are exact: 1/0.5 = 2, -2/4 = -0.5 and 4/-8
    // = -0.5.
    const Vector3f b(0.5f, 4.0f, -8.0f);
    EXPECT_EQ(Vector3f(1.5f, 2.0f, -4.0f), a + b);
    EXPECT_EQ(Vector3f(0.5f, -6.0f, 12.0f), a - b);
    EXPECT_EQ(Vector3f(0.5f, -8.0f, -32.0f), a * b);
    EXPECT_EQ(Vector3f(2.0f, -0.5f, -0.5f), a / b);
    EXPECT_EQ(Vector3f(3.0f, -6.0f, 12.0f), a * 3.0f);
    EXPECT_EQ(Vector3f(3.0f, -6.0f, 12.0f), 3.0f * a);
    EXPECT_EQ(Vector3f(1.0f, -0.5f, 0.25f), 1.0f / a);
    EXPECT_EQ(Vector3f(-1.0f, 2.0f, -4.0f), -a);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 4.0f), a.abs());

    Vector3f v = a;
    // The compound operators change v, so it is reset to a before the next one. Comparing the
    // expression itself checks the value that the operator returns.
    EXPECT_EQ(a + b, v += b);
    v = a;
    EXPECT_EQ(a - b, v -= b);
    v = a;
    EXPECT_EQ(a * b, v *= b);
    v = a;
    EXPECT_EQ(a * 3.0f, v *= 3.0f);
    v = a;
    EXPECT_EQ(Vector3f(0.25f, -0.5f, 1.0f), v /= 4.0f);
    v = a;
    EXPECT_EQ(-a, v.negateInPlace());
    v = a;
    EXPECT_EQ(a.abs(), v.absInPlace());
}

TEST(Vector3f, DivisionByAFloatMultipliesByTheReciprocal) {
    // 5 × (1/3) rounds to 1.66666675; a true division 5 / 3 would give 1.66666663.
    Vector3f v(5.0f, 5.0f, 5.0f);
    // Dividing by 4, as in the test above, cannot tell the two methods apart because 1/4 is exact;
    // 1/3 is not.
    v /= 3.0f;
    EXPECT_EQ(1.66666675f, v.getX());
    EXPECT_NE(5.0f / 3.0f, v.getX());
}

TEST(Vector3f, ComparisonsLookAtEveryComponent) {
    struct Case {
        const char* name;
        Vector3f other;
        bool isEqual;
    };

    const Vector3f base(1.0f, 2.0f, 3.0f);
    // Differing in one component at a time shows that none of the three is left out of the
    // comparison.
    const Case cases[] = {{"same", Vector3f(1.0f, 2.0f, 3.0f), true},
                          {"x differs", Vector3f(1.5f, 2.0f, 3.0f), false},
                          {"y differs", Vector3f(1.0f, 2.5f, 3.0f), false},
                          {"z differs", Vector3f(1.0f, 2.0f, 3.5f), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.isEqual, base == c.other);
        // != is checked along with == so that the two cannot drift apart.
        EXPECT_EQ(!c.isEqual, base != c.other);
    }
    EXPECT_TRUE(Vector3f(0.0f, -0.0f, 0.0f).isZero());
    // The test for zero has no tolerance. The square of 1e-30 underflows to 0 in float, so a test
    // based on the squared length would wrongly report zero here.
    EXPECT_FALSE(Vector3f(0.0f, 0.0f, 1e-30f).isZero());
}

TEST(Vector3f, ClampsRaiseAndLowerComponentsSeparately) {
    Vector3f v(1.0f, 5.0f, -3.0f);
    // clampMin raises 1 to 2 and -3 to 0 but leaves 5, which is already above its bound of 4.
    // clampMax below lowers 3 to 2 and leaves the other two.
    EXPECT_EQ(Vector3f(2.0f, 5.0f, 0.0f), v.clampMin(Vector3f(2.0f, 4.0f, 0.0f)));
    EXPECT_EQ(Vector3f(2.0f, 4.5f, -1.0f),
              Vector3f(3.0f, 4.5f, -1.0f).clampMax(Vector3f(2.0f, 6.0f, 0.0f)));
}

TEST(Vector3f, ClampToUnitIntervalStaysBelowOne) {
    struct Case {
        const char* name;
        float input;
        float expected;
    };

    // This is 1 - 2⁻²³, the second float below 1, and the value that inputs of 1 or more are
    // lowered to.
    const float belowOne = std::bit_cast<float>(std::uint32_t{0x3F7FFFFE});
    // An input already below 1 is kept, even the largest such float, which lies above the clamp
    // value. NaN has to end at 0, although it compares false with both bounds.
    const Case cases[] = {
        {"one", 1.0f, belowOne},
        {"above one", 1.5f, belowOne},
        {"infinity", std::numeric_limits<float>::infinity(), belowOne},
        {"negative", -0.2f, 0.0f},
        {"negative infinity", -std::numeric_limits<float>::infinity(), 0.0f},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {"largest float below one", std::bit_cast<float>(std::uint32_t{0x3F7FFFFF}),
         std::bit_cast<float>(std::uint32_t{0x3F7FFFFF})},
        {"inside", 0.25f, 0.25f},
        {"zero", 0.0f, 0.0f}};
    EXPECT_EQ(0.99999988f, belowOne);
    EXPECT_EQ(belowOne, Vector3f::belowOne);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3f v(c.input, c.input, c.input);
        v.clamp01();
        // The bit comparison also demands that negative inputs give +0 and not -0.
        expectSameBits(Vector3f(c.expected, c.expected, c.expected), v);
    }
    Vector3f mixed(1.0f, 1.5f, -0.2f);
    EXPECT_EQ(Vector3f(0.99999988f, 0.99999988f, 0.0f), mixed.clamp01());
}

TEST(Vector3f, NormaliseMakesUnitLengthAndKeepsZero) {
    Vector3f zero;
    zero.normalise();
    expectSameBits(Vector3f::zero, zero);

    Vector3f unit(0.0f, -1.0f, 0.0f);
    unit.normalise();
    // A vector that is already unit must come back bit for bit, including the sign of its zeros.
    expectSameBits(Vector3f(0.0f, -1.0f, 0.0f), unit);

    Vector3f v(3.0f, 0.0f, 4.0f);
    v.normalise();
    // One rounding in 1/length and one in each product: 2 ulps.
    EXPECT_NEAR(0.6f, v.getX(), 2.5e-7f);
    EXPECT_EQ(0.0f, v.getY());
    EXPECT_NEAR(0.8f, v.getZ(), 2.5e-7f);
}

TEST(Vector3f, NormaliseKeepsTheDirectionOfHugeTinyAndInfiniteVectors) {
    // Squared lengths that overflow or underflow single precision, and infinities; a
    // not-a-number has no direction.
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float half = 0.70710677f;

    struct Case {
        const char* name;
        Vector3f v;
        Vector3f expected;
    };

    // Squaring 3e30 gives 9e60, beyond FLT_MAX, while 1e-30 squared vanishes and 3e-20 squared
    // keeps few digits as a denormal. With an infinite component the finite ones count as 0, so
    // (inf, 5, 0) gives (1, 0, 0), and two infinities share the length equally.
    const Case cases[] = {
        {"huge", {3e30f, 0.0f, -4e30f}, {0.6f, 0.0f, -0.8f}},
        {"largest floats", {FLT_MAX, FLT_MAX, 0.0f}, {half, half, 0.0f}},
        {"tiny", {1e-30f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {"denormal", {0.0f, -3e-42f, 4e-42f}, {0.0f, -0.6f, 0.8f}},
        {"square denormal", {3e-20f, 4e-20f, 0.0f}, {0.6f, 0.8f, 0.0f}},
        {"infinite", {inf, 5.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {"two infinities", {-inf, 0.0f, inf}, {-half, 0.0f, half}},
        {"not a number", {std::nanf(""), 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Vector3f v = c.v;
        v.normalise();
        // The division by the largest magnitude and the rounding of the denormals' own
        // digits (about 1e-3 relative at 3e-42) leave a few ulps, or less than 1e-3.
        const float tolerance = c.v.getY() == -3e-42f ? 2e-3f : 3e-7f;
        EXPECT_NEAR(c.expected.getX(), v.getX(), tolerance) << c.name;
        EXPECT_NEAR(c.expected.getY(), v.getY(), tolerance) << c.name;
        EXPECT_NEAR(c.expected.getZ(), v.getZ(), tolerance) << c.name;
        const UnitVector3f unit(c.v);
        // The constructor of UnitVector3f must agree exactly with normalise, including the zero
        // result for NaN.
        EXPECT_EQ(v, static_cast<const Vector3f&>(unit)) << c.name;
    }
}

TEST(Vector3f, ComponentsCanBeReadOneByOneOrTogether) {
    const Vector3f v(1.0f, 2.0f, 3.0f);
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Fills its three arguments, which start at 0 so that a component left unset would show up.
    v.get(x, y, z);
    EXPECT_EQ(Vector3f(x, y, z), v);
    EXPECT_EQ(1.0f, v[0]);
    EXPECT_EQ(2.0f, v[1]);
    EXPECT_EQ(3.0f, v[2]);
}

TEST(Vector3f, PrintsInParenthesesWithTheStreamFormat) {
    std::ostringstream text;
    text << Vector3f(1.0f, 2.5f, -3.0f);
    EXPECT_EQ("(1, 2.5, -3)", text.str());
    std::ostringstream fixed;
    // The stream's flags and precision must reach all three components, not just the first. 0.25
    // is exact in binary and thus a tie at one decimal, printed as 0.2.
    fixed.setf(std::ios::fixed);
    fixed.precision(1);
    fixed << Vector3f(1.0f, 0.25f, 0.0f);
    EXPECT_EQ("(1.0, 0.2, 0.0)", fixed.str());
}

TEST(Vector3f, WritesItemsXYZAsSingleFloats) {
    testing::ItemRecorder recorder;
    // The last argument leaves no trace in the recorded calls; the list below has just the nested
    // open, value and close steps.
    utility::writeItem(recorder, "position", Vector3f(1.5f, -2.0f, 0.25f), "metres");
    const std::vector<std::string> expected = {"open position korvane::graphics::Vector3f",
                                               "open x floatingpointsingle",
                                               "float 1.5",
                                               "close x",
                                               "open y floatingpointsingle",
                                               "float -2",
                                               "close y",
                                               "open z floatingpointsingle",
                                               "float 0.25",
                                               "close z",
                                               "close position"};
    EXPECT_EQ(expected, recorder.calls);
    EXPECT_STREQ("korvane::graphics::Vector3f", Vector3f().getClassName());
    EXPECT_STREQ("a vector of 3 floats", Vector3f().getClassDescription());
}

TEST(Vector3f, XmlRoundTripKeepsTheComponents) {
    // 1e-07 has no exact binary form, so the text must carry enough digits to read back as the
    // same float.
    const Vector3f written(1.5f, -2.25f, 1e-07f);
    std::stringstream stream;
    utility::writeObject<utility::XmlSerializerOut>(stream, written);
    // Checks the text itself too, since a round trip alone would not notice a change of format
    // made on both sides.
    EXPECT_NE(std::string::npos, stream.str().find("<x type='floatingpointsingle'>1.5</x>"));
    Vector3f read;
    utility::readObject<utility::XmlSerializerIn>(stream, "vector.xml", read);
    EXPECT_EQ(written, read);
}

TEST(Vector3f, EmptyXmlItemKeepsTheComponent) {
    std::istringstream stream(
        "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n"
        "<?korvane-XmlSerializer version='1.0' 'object serialized to xml' 'exact class match "
        "required'?>\n"
        "<korvane__graphics__Vector3f type='korvane::graphics::Vector3f'>\n"
        "\t<x type='floatingpointsingle'>4</x>\n"
        "\t<y type='floatingpointsingle'/>\n"
        "\t<z type='floatingpointsingle'>6</z>\n"
        "</korvane__graphics__Vector3f>\n");
    // Distinct starting values show which components were replaced: x and z become 4 and 6, while
    // the empty y item leaves 2.
    Vector3f v(1.0f, 2.0f, 3.0f);
    utility::readObject<utility::XmlSerializerIn>(stream, "vector.xml", v);
    EXPECT_EQ(Vector3f(4.0f, 2.0f, 6.0f), v);
}

}  // namespace
}  // namespace korvane::graphics
