/*
 * Checks how a Camera turns a pixel and a point inside that pixel into screen coordinates, and how
 * it passes these on to its Projection to get an eye ray. The camera refers to the projection it
 * is given, so the tests declare the projection first and let it outlive the camera.
 */
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "transport/Camera.hpp"
#include "transport/FixedSamplingControl.hpp"
#include "transport/Projection.hpp"
#include "transport/SamplingControl.hpp"
#include "utility/Float01.hpp"

#include <gtest/gtest.h>

namespace lumicorder2::transport {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector2;
using korvane::graphics::Vector3f;
using korvane::utility::Float01;
using test::FixedSamplingControl;

// One pixel with the point inside it, and the screen point expected for it. With width w and
// height h, u is (x + pixelPoint.x - w/2) / w and v is -(y + pixelPoint.y - h/2) / w. Both divide
// by the width, so the top edge of a 624 × 400 image lies at v = 200/624, about 0.32, and not at
// 0.5.
struct ScreenPointCase {
    const char* name;
    int x;
    int y;
    Vector2<Float01> pixelPoint;
    float u;
    float v;
};

// On 624 × 400 pixels. The pixel scale 1/624 is rounded to a float, so the products are good
// to about one part in 2^24 of their size: 1e-7 for values up to 0.5.
const ScreenPointCase screenPointCases[] = {
    {"topLeftCorner", 0, 0, {0.0f, 0.0f}, -0.5f, 200.0f / 624.0f},
    {"centre", 312, 200, {0.0f, 0.0f}, 0.0f, 0.0f},
    {"halfPixelLeftOfCentre", 311, 199, {0.5f, 0.5f}, -0.5f / 624.0f, 0.5f / 624.0f},
    {"bottomRightCorner", 623, 399, {0.99999988f, 0.99999988f}, 0.5f, -200.0f / 624.0f},
    {"outsideTheImage",
     -10,
     500,
     {0.25f, 0.75f},
     (-10.0f + 0.25f - 312.0f) / 624.0f,
     -(500.0f + 0.75f - 200.0f) / 624.0f},
};

TEST(Camera, PixelsMapToScreenPointsInUnitsOfTheScreenWidth) {
    const Projection projection;
    const Camera camera(projection, 624, 400);
    for (const ScreenPointCase& c : screenPointCases) {
        SCOPED_TRACE(c.name);
        // Starting at 1 shows that the call writes both results, as the centre case expects zeros.
        float u = 1.0f;
        float v = 1.0f;
        camera.getScreenPoint(c.x, c.y, c.pixelPoint, u, v);
        EXPECT_NEAR(u, c.u, 1.0e-7f);
        EXPECT_NEAR(v, c.v, 1.0e-7f);
    }
}

TEST(Camera, PixelsAreSquare) {
    const Projection projection;
    const Camera camera(projection, 624, 400);
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 0.0f;
    float v1 = 0.0f;
    // The two pixels differ by one column and one row, so a single pair of calls gives both step
    // sizes.
    camera.getScreenPoint(100, 100, {0.0f, 0.0f}, u0, v0);
    camera.getScreenPoint(101, 101, {0.0f, 0.0f}, u1, v1);
    // One pixel step is 1/624 across and down alike (rows count downwards, v upwards).
    EXPECT_NEAR(u1 - u0, 1.0f / 624.0f, 1.0e-7f);
    EXPECT_NEAR(v0 - v1, 1.0f / 624.0f, 1.0e-7f);
}

TEST(Camera, CentrePixelWithLensCentreLooksAlongTheLookDirection) {
    Projection projection;
    projection.set(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 0.0f, -1.0f),
                   Vector3f(0.0f, 1.0f, 0.0f), 0.285f, 0.5f, 0.1f, 4.0f);
    const Camera camera(projection, 624, 400);
    // With pixel point (0, 0), pixel (312, 200) falls exactly on u = v = 0, and lens point (0.5,
    // 0.5) leaves the ray's origin at the position given to set.
    const FixedSamplingControl samplingControl({0.0f, 0.0f}, {0.5f, 0.5f});
    // This differs from the control's pixel point, so the check below proves that getEyeRay
    // overwrites it.
    Vector2<Float01> pixelPoint(0.5f, 0.5f);
    Vector3f origin;
    UnitVector3f direction;
    camera.getEyeRay(312, 200, samplingControl, pixelPoint, origin, direction);
    EXPECT_EQ(pixelPoint, Vector2<Float01>(0.0f, 0.0f));
    EXPECT_EQ(origin, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(direction, projection.getLookDirection());
}

TEST(Camera, EyeRayIsTheProjectionRayOfThePixelsScreenPoint) {
    const Projection projection;
    const Camera camera(projection, 624, 400);
    // A freshly constructed sampling control: pixel point (1/3, 1/11), lens point (0.2, 1/7).
    const SamplingControl samplingControl;
    Vector2<Float01> pixelPoint;
    Vector3f origin;
    UnitVector3f direction;
    camera.getEyeRay(17, 250, samplingControl, pixelPoint, origin, direction);
    EXPECT_EQ(pixelPoint, samplingControl.getPixelPoint());

    float u = 0.0f;
    float v = 0.0f;
    // The ray is worked out again in its two separate steps. Both ways do the same float
    // arithmetic, so the results are compared exactly and not within a tolerance.
    camera.getScreenPoint(17, 250, samplingControl.getPixelPoint(), u, v);
    Vector3f expectedOrigin;
    UnitVector3f expectedDirection;
    projection.getRay(samplingControl.getLensPoint(), u, v, expectedOrigin, expectedDirection);
    EXPECT_EQ(origin, expectedOrigin);
    EXPECT_EQ(direction, expectedDirection);
    // Left of and below the centre.
    EXPECT_LT(direction.getX(), 0.0f);
    EXPECT_LT(direction.getY(), 0.0f);
}

TEST(Camera, SidesOfZeroOrLessBecomeOne) {
    const Projection projection;

    // Each side is limited on its own: -5 × 7 becomes 1 × 7, with the valid side kept.
    const struct {
        int width;
        int height;
        int expectedWidth;
        int expectedHeight;
    } cases[] = {{0, 0, 1, 1}, {-5, 7, 1, 7}, {9, -1, 9, 1}, {624, 400, 624, 400}};

    for (const auto& c : cases) {
        const Camera camera(projection, c.width, c.height);
        EXPECT_EQ(camera.getImageWidth(), c.expectedWidth);
        EXPECT_EQ(camera.getImageHeight(), c.expectedHeight);
        EXPECT_EQ(camera.getImageSize(), Vector2<float>(static_cast<float>(c.expectedWidth),
                                                        static_cast<float>(c.expectedHeight)));
    }
    // A one-pixel image has its only pixel's centre on the screen centre.
    const Camera camera(projection, -3, 0);
    // Here -3 × 0 has become 1 × 1, so u is (0 + 0.5 - 0.5) / 1, which is exactly 0.
    float u = 1.0f;
    float v = 1.0f;
    camera.getScreenPoint(0, 0, {0.5f, 0.5f}, u, v);
    EXPECT_EQ(u, 0.0f);
    EXPECT_EQ(v, 0.0f);
}

TEST(Camera, AssignmentTakesProjectionAndSize) {
    const Projection first;
    Projection second;
    second.set(Vector3f(0.0f, 0.0f, 5.0f), Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 1.0f, 0.0f),
               0.3f, 0.5f, 0.0f, 4.0f);
    Camera camera(first, 10, 10);
    const Camera other(second, 30, 20);
    camera = other;
    EXPECT_EQ(&camera.getProjection(), &second);
    EXPECT_EQ(camera.getImageWidth(), 30);
    EXPECT_EQ(camera.getImageHeight(), 20);
    float u = 1.0f;
    float v = 1.0f;
    // Half of 30 × 20 is (15, 10), hence zeros. Values left over from the 10 × 10 image would give
    // u = (15 - 5) / 10 = 1 and v = -0.5.
    camera.getScreenPoint(15, 10, {0.0f, 0.0f}, u, v);
    EXPECT_EQ(u, 0.0f);
    EXPECT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace lumicorder2::transport
