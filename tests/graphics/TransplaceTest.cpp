/*
 * Checks that a Transplace rotates first and translates second, takes its angles in degrees, and
 * keeps its matrix intact through copying, inversion and reading from XML. PlacedPart and
 * NestedPart are small serializable types that lead a document into the transform by two routes:
 * the first lends the transform its own element, the second holds it as a child element. Expected
 * matrices are often built with the same Matrix3f or Transplace calls as the tested path and
 * compared exactly, while results that pass through further rounding go through expectNear.
 */
#include "graphics/Transplace.hpp"
#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace korvane::graphics {
namespace {

// A few single-precision roundings of terms of order 1 to 10.
constexpr float tolerance = 4e-6f;

// Compares one component at a time, so a failure message shows which axis is off; within is an
// absolute bound, not a relative one. The unnamed namespace keeps this function apart from its
// namesake in the UnitVector3f tests.
void expectNear(const Vector3f& expected, const Vector3f& actual, float within) {
    EXPECT_NEAR(expected.getX(), actual.getX(), within);
    EXPECT_NEAR(expected.getY(), actual.getY(), within);
    EXPECT_NEAR(expected.getZ(), actual.getZ(), within);
}

/// A scene part as a scene file holds it: a rotation and a position, read into a Transplace.
struct PlacedPart {
    Vector3f rotation;
    Vector3f position;
    Transplace transform;

    // The document written out by hand further down repeats this name twice: with "__" in place of
    // "::" as the element name, and unchanged in the type attribute. A rename has to reach both.
    const char* getClassName() const { return "lumicorder2::testing::PlacedPart"; }

    const char* getClassDescription() const { return "a placed part"; }

    // Writes the two vectors as direct children of the part, rotation first, because that is the
    // order in which the transform reads them back. The transform member itself is not written.
    void write(utility::SerializerOut& out) const {
        utility::writeItem(out, "rotation", rotation);
        utility::writeItem(out, "position", position);
    }

    // Passes the part's own open element on, so the transform consumes the rotation and position
    // items as if they were its own. The two vector members keep their old values.
    void read(utility::SerializerIn& in) { transform.read(in); }
};

/// A scene part that holds its placement as a nested "transform" item.
struct NestedPart {
    Transplace transform;
    bool hasTransform = false;

    const char* getClassName() const { return "lumicorder2::testing::NestedPart"; }

    const char* getClassDescription() const { return "a part with a nested transform"; }

    // Stays empty because nestedDocument supplies the XML for this type as text.
    void write(utility::SerializerOut&) const {}

    // Keeps the result of readItem so that a test can tell an element with content (true) from an
    // empty one (false). The unqualified call is found through the namespace of the argument in.
    void read(utility::SerializerIn& in) { hasTransform = readItem(in, "transform", transform); }
};

// Puts the given element inside a complete NestedPart document. The first literal has to become a
// std::string before the +, since two character pointers cannot be added.
std::string nestedDocument(const char* transformElement) {
    return std::string(
               "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n"
               "<?korvane-XmlSerializer version='1.0' 'object serialized to xml' 'exact class "
               "match required'?>\n"
               "<lumicorder2__testing__NestedPart type='lumicorder2::testing::NestedPart'>\n") +
           transformElement + "</lumicorder2__testing__NestedPart>\n";
}

TEST(Transplace, DefaultMapsEveryPointToItself) {
    const Transplace identity;
    const Vector3f points[] = {Vector3f(1, 2, 3), Vector3f(-1e6f, 0.5f, 7), Vector3f::zero};
    for (const Vector3f& point : points) {
        Vector3f p = point;
        // transformPoint changes its argument in place, hence the copy. Exact equality is fair
        // here: multiplying by 1 or 0 and adding 0 loses no digits, even at -1e6.
        identity.transformPoint(p);
        EXPECT_EQ(point, p);
    }
    EXPECT_EQ(Matrix3f::identity, identity.getMatrix());
}

TEST(Transplace, RotatesThenTranslates) {
    Transplace t;
    // The order shows in the numbers: (1, 0, 0) turns into (0, -1, 0), and adding (1, 2, 3) gives
    // (1, 1, 3). Translating first would give (2, 2, 3) and then, after the turn, (2, -2, 3).
    t.set(Vector3f(0, 0, 90), Vector3f(1, 2, 3));
    Vector3f p(1, 0, 0);
    t.transformPoint(p);
    // r1 = (−1, 0, 0) at 90° about Z; r0·p is cos(90°) in float, about −4e-8.
    expectNear(Vector3f(1, 1, 3), p, tolerance);
    EXPECT_EQ(Vector3f(1, 2, 3), t.getPosition());
    UnitVector3f d = UnitVector3f::xAxis;
    // A direction takes the rotation without the translation, so the result is (0, -1, 0) and its
    // length stays 1.
    t.transformDirection(d);
    expectNear(Vector3f(0, -1, 0), d, tolerance);
    EXPECT_NEAR(1.0f, d.length(), tolerance);
}

TEST(Transplace, RotationAnglesAreDegreesAboutXYZ) {
    Transplace t;
    t.set(Vector3f(30, -45, 120), Vector3f(4, 5, 6));
    // π/180 as a float. The comparison below is exact, so the conversion inside set has to round
    // to the same radians as these products.
    const float k = 0.017453292f;
    // a.precede(b) yields the transform that applies a and then b, here the rotation followed by
    // the translation.
    const Matrix3f expected = Matrix3f(Matrix3f::rotation(30 * k, -45 * k, 120 * k))
                                  .precede(Matrix3f::translation(Vector3f(4, 5, 6)));
    EXPECT_EQ(expected, t.getMatrix());
}

TEST(Transplace, SetFromAQuaternionUsesItsMatrix) {
    const Quaternion q(UnitVector3f(1, 1, 0), 0.6f);
    Transplace t;
    t.set(q, Vector3f(-1, 0, 2));
    const Matrix3f rotation = q.toMatrix3f();
    // The rows are compared singly because the quaternion's matrix lacks the translation, which is
    // checked on its own below.
    EXPECT_EQ(rotation.getRow0(), t.getMatrix().getRow0());
    EXPECT_EQ(rotation.getRow1(), t.getMatrix().getRow1());
    EXPECT_EQ(rotation.getRow2(), t.getMatrix().getRow2());
    EXPECT_EQ(Vector3f(-1, 0, 2), t.getPosition());
}

TEST(Transplace, InvertedCopyPrecededByTheSourceIsTheIdentity) {
    struct Case {
        const char* name;
        Vector3f rotation;
        Vector3f position;
    };

    // The first two cases isolate one part each, so a failure there shows whether the translation
    // or the rotation is inverted wrongly.
    const Case cases[] = {{"translation only", Vector3f::zero, Vector3f(1, -2, 3)},
                          {"rotation only", Vector3f(10, 20, 30), Vector3f::zero},
                          {"both", Vector3f(-70, 15, 200), Vector3f(4, 5, -6)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transplace source;
        source.set(c.rotation, c.position);
        Transplace inverse(source, true);
        // Applies the inverse and then the source. In the first case the inverse moves by (-1, 2,
        // -3) and the source by (1, -2, 3), which leaves zero.
        inverse.precede(source);
        const Matrix3f& m = inverse.getMatrix();
        expectNear(Vector3f::xAxis, m.getRow0(), tolerance);
        expectNear(Vector3f::yAxis, m.getRow1(), tolerance);
        expectNear(Vector3f::zAxis, m.getRow2(), tolerance);
        expectNear(Vector3f::zero, m.getTranslation(), tolerance);

        Transplace copied;
        // The flag chooses between a plain copy (false) and an inverted one (true). Constructor
        // and set must agree to the last bit for both values.
        copied.set(source, false);
        EXPECT_EQ(source.getMatrix(), copied.getMatrix());
        EXPECT_EQ(source.getMatrix(), Transplace(source, false).getMatrix());
        Transplace setInverted;
        setInverted.set(source, true);
        EXPECT_EQ(Transplace(source, true).getMatrix(), setInverted.getMatrix());
    }
}

TEST(Transplace, ZeroVectorQueryIgnoresTheMatrix) {
    Transplace t;
    t.set(Vector3f(10, 20, 30), Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f::zero, t.getZeroVector());
    // Comparing addresses shows that the call returns a reference to the shared constant, not to a
    // vector held by this transform.
    EXPECT_EQ(&Vector3f::zero, &t.getZeroVector());
}

TEST(Transplace, SingularInverseStaysFinite) {
    Transplace t;
    // Scaling the Y column by 0 makes the determinant 0, so no true inverse exists. The edit goes
    // through the reference from getMatrix and changes the transform directly.
    t.getMatrix().scaleColumns(Vector3f(1, 0, 1));
    t.invert();
    EXPECT_TRUE(std::isfinite(t.getMatrix().getRow1().getY()));
    EXPECT_EQ(999999995904.0f, t.getMatrix().getRow1().getY());
}

TEST(Transplace, AssignmentCopiesTheMatrix) {
    Transplace source;
    source.set(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    Transplace target;
    target = source;
    EXPECT_EQ(source.getMatrix(), target.getMatrix());
    // Going through the alias makes the next line a self-assignment, which must leave the matrix
    // as it was.
    const Transplace& alias = target;
    target = alias;
    EXPECT_EQ(source.getMatrix(), target.getMatrix());
    EXPECT_STREQ("korvane::graphics::Transplace", target.getClassName());
    EXPECT_STREQ("a rigid transform: translation, rotation", target.getClassDescription());
}

TEST(Transplace, ReadsRotationThenPositionAndBuildsTheMatrix) {
    PlacedPart written;
    written.rotation = Vector3f(0, 0, 90);
    written.position = Vector3f(1, 2, 3);
    std::stringstream stream;
    // Only the two vectors travel through the stream; the matrix compared below is rebuilt from
    // them during reading.
    utility::writeObject<utility::XmlSerializerOut>(stream, written);
    PlacedPart read;
    utility::readObject<utility::XmlSerializerIn>(stream, "part.xml", read);
    Transplace expected;
    expected.set(Vector3f(0, 0, 90), Vector3f(1, 2, 3));
    EXPECT_EQ(expected.getMatrix(), read.transform.getMatrix());
}

TEST(Transplace, ReadsAsANestedItem) {
    std::istringstream stream(
        nestedDocument("\t<transform type='korvane::graphics::Transplace'>\n"
                       "\t\t<rotation type='korvane::graphics::Vector3f'>\n"
                       "\t\t\t<x type='floatingpointsingle'>0</x>\n"
                       "\t\t\t<y type='floatingpointsingle'>0</y>\n"
                       "\t\t\t<z type='floatingpointsingle'>90</z>\n"
                       "\t\t</rotation>\n"
                       "\t\t<position type='korvane::graphics::Vector3f'>\n"
                       "\t\t\t<x type='floatingpointsingle'>1</x>\n"
                       "\t\t\t<y type='floatingpointsingle'>2</y>\n"
                       "\t\t\t<z type='floatingpointsingle'>3</z>\n"
                       "\t\t</position>\n"
                       "\t</transform>\n"));
    NestedPart part;
    utility::readObject<utility::XmlSerializerIn>(stream, "part.xml", part);
    EXPECT_TRUE(part.hasTransform);
    Transplace expected;
    expected.set(Vector3f(0, 0, 90), Vector3f(1, 2, 3));
    EXPECT_EQ(expected.getMatrix(), part.transform.getMatrix());

    // An empty transform element counts as absent: readItem reports false and the earlier matrix
    // has to survive.
    std::istringstream empty(
        nestedDocument("\t<transform type='korvane::graphics::Transplace'/>\n"));
    NestedPart untouched;
    untouched.transform.set(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    // A copy, not a reference, since a reference would follow a change made by the read and hide
    // it.
    const Matrix3f before = untouched.transform.getMatrix();
    utility::readObject<utility::XmlSerializerIn>(empty, "part.xml", untouched);
    EXPECT_FALSE(untouched.hasTransform);
    EXPECT_EQ(before, untouched.transform.getMatrix());
}

TEST(Transplace, EmptyPositionKeepsTheCurrentOne) {
    std::istringstream stream(
        nestedDocument("\t<transform type='korvane::graphics::Transplace'>\n"
                       "\t\t<rotation type='korvane::graphics::Vector3f'/>\n"
                       "\t\t<position type='korvane::graphics::Vector3f'/>\n"
                       "\t</transform>\n"));
    NestedPart part;
    // Both vectors start non-zero to show that empty items are treated differently: an empty
    // rotation becomes zero, replacing (10, 20, 30), while an empty position keeps (4, 5, 6). What
    // remains is a pure translation.
    part.transform.set(Vector3f(10, 20, 30), Vector3f(4, 5, 6));
    utility::readObject<utility::XmlSerializerIn>(stream, "part.xml", part);
    EXPECT_EQ(Matrix3f::translation(Vector3f(4, 5, 6)), part.transform.getMatrix());
}

TEST(Transplace, PositionBeforeRotationIsAStructureMismatch) {
    std::istringstream stream(
        "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n"
        "<?korvane-XmlSerializer version='1.0' 'object serialized to xml' 'exact class match "
        "required'?>\n"
        "<lumicorder2__testing__PlacedPart type='lumicorder2::testing::PlacedPart'>\n"
        "\t<position type='korvane::graphics::Vector3f'>\n"
        "\t\t<x type='floatingpointsingle'>1</x>\n"
        "\t\t<y type='floatingpointsingle'>2</y>\n"
        "\t\t<z type='floatingpointsingle'>3</z>\n"
        "\t</position>\n"
        "</lumicorder2__testing__PlacedPart>\n");
    PlacedPart read;
    // The transform asks for rotation first, so finding position in its place raises an exception
    // instead of being skipped or reordered.
    EXPECT_THROW(utility::readObject<utility::XmlSerializerIn>(stream, "part.xml", read),
                 utility::Exception);
}

}  // namespace
}  // namespace korvane::graphics
