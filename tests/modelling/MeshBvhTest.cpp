/*
 * Checks a triangle mesh's bounding volume hierarchy against a plain linear scan, demanding
 * bit-identical answers rather than close ones. Shapes become a Mesh, RayMaker aims seeded random
 * rays at their vertices, edges and planes, and a comparison helper returns a text that is empty
 * when the answers agree. The tests count the non-empty texts, print the first few and fail on the
 * total. A table of hand-made rays on a 1 cm cube also states hit or miss outright, which catches
 * an error that both searches share. The remaining tests cover ties, rays from far away, and the
 * size and depth of the hierarchy.
 */
#include "MeshTestShapes.hpp"
#include "modelling/Intersection.hpp"
#include "modelling/Mesh.hpp"
#include "modelling/MeshBvh.hpp"
#include "modelling/ObjectRenderableId.hpp"
#include "modelling/Ray.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

namespace lumicorder2::modelling {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;

// The address of one static int serves as the object's identity, the same on each call, so ids
// built in different places name the same object. No ObjectRenderable lives there, so the pointer
// must not be dereferenced.
const ObjectRenderable* tag() {
    static int object;
    return reinterpret_cast<const ObjectRenderable*>(&object);
}

// Comparing bits is stricter than comparing floats: 0.0 and -0.0 count as different, while two
// NaNs with the same bits count as equal, which == would deny.
std::uint32_t bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

bool isSameBits(const Vector3f& a, const Vector3f& b) {
    return bits(a.getX()) == bits(b.getX()) && bits(a.getY()) == bits(b.getY()) &&
           bits(a.getZ()) == bits(b.getZ());
}

/// Empty when the hierarchy's answers (the one `Mesh::intersect` takes, and the four-wide one
/// it takes on machines without AVX2) give the same bits as the linear scan, else what
/// differed.
std::string difference(const Mesh& mesh, const ObjectRenderableId& id, const Ray& ray) {
    Intersection linear;
    float linearDistance = -1.0f;
    const bool isLinearHit = mesh.intersectLinear(id, ray, linear, linearDistance);
    const bool isSamePlacement = ray.getOriginId().isSamePlacement(id);
    // The four-wide search is called directly and takes the origin triangle's corners as an
    // argument, so they are looked up here. If the ray does not start on this placement, -1 fills
    // the three slots.
    const std::array<int, 3> originCorners =
        isSamePlacement ? mesh.getOriginCorners(ray) : std::array<int, 3>{-1, -1, -1};
    std::ostringstream text;
    // The first pass goes through mesh.intersect and the second calls the four-wide search. Both
    // append to the same text, so one ray can report two differences.
    for (const bool isFour : {false, true}) {
        Intersection fast;
        float fastDistance = -1.0f;
        const bool isFastHit = isFour
                                   ? mesh.getBvh().intersectFour(id, ray, isSamePlacement,
                                                                 originCorners, fast, fastDistance)
                                   : mesh.intersect(id, ray, fast, fastDistance);
        const char* path = isFour ? "four-wide: " : "";
        // If just one search hits, the triangle and distance come from that one, since the other
        // has no hit to describe. If both miss, nothing further is compared.
        if (isLinearHit != isFastHit) {
            text << path << "hit " << isLinearHit << " vs " << isFastHit << " (triangle "
                 << (isLinearHit ? linear.getId().getPartIndex() : fast.getId().getPartIndex())
                 << " at " << (isLinearHit ? linearDistance : fastDistance) << ")";
        } else if (isLinearHit &&
                   (bits(linearDistance) != bits(fastDistance) || linear.getId() != fast.getId() ||
                    !isSameBits(linear.getPosition(), fast.getPosition()) ||
                    !isSameBits(linear.getNormal(), fast.getNormal()) ||
                    bits(linear.getBarycentrics().getX()) != bits(fast.getBarycentrics().getX()) ||
                    bits(linear.getBarycentrics().getY()) != bits(fast.getBarycentrics().getY()))) {
            text << path << "triangle " << linear.getId().getPartIndex() << " at " << linearDistance
                 << " vs triangle " << fast.getId().getPartIndex() << " at " << fastDistance;
        }
    }
    // The ray is added only when something differed, because callers take an empty string to mean
    // agreement.
    if (!text.str().empty()) {
        text << " origin " << ray.getOrigin() << " direction " << ray.getDirection();
    }
    return text.str();
}

/// Fixed-seed rays of every kind that tends to break a hierarchy: random, through vertices,
/// through edges, edge-on to triangles, and leaving the surface from inside triangles, edges
/// and corners, outward, inward and nearly tangent.
class RayMaker {
public:
    // The same seed repeats the same rays with one standard library, but the standard leaves the
    // algorithms of its distributions open, so another library may draw different rays from it.
    RayMaker(const Mesh& mesh, unsigned seed) : mesh_(mesh), random_(seed) {
        // Positions are read back from the mesh rather than taken from the input shape, so rays
        // aim at the corners as the mesh itself reports them.
        mesh.getPositions(positions_);
        extent_ =
            std::max(std::max(mesh.getSize().getX(), mesh.getSize().getY()), mesh.getSize().getZ());
    }

    float uniform(float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random_);
    }

    // Draws points in a cube and keeps those within the unit ball, because scaling points from the
    // whole cube would favour its diagonals. For example (0.9, 0.9, 0.9) has length 1.56 and is
    // drawn again. Lengths up to 0.1 are refused too, which keeps the scale factor below 10.
    Vector3f unitVector() {
        while (true) {
            const Vector3f v(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
            if (v.length() > 0.1f && v.length() <= 1.0f) {
                return v * (1.0f / v.length());
            }
        }
    }

    // The origin lies 0.6 to 2 times the largest side from the centre. That need not be outside
    // the bounding box: a cube of side 1 has its corners 0.87 from its centre, so 0.6 along a
    // diagonal is still inside.
    Vector3f outside() {
        return mesh_.getCentre() + unitVector() * (extent_ * uniform(0.6f, 2.0f));
    }

    // The distribution includes both ends, hence the -1. The mesh needs at least one triangle, as
    // an upper bound below the lower one is undefined behaviour.
    int triangle() {
        return std::uniform_int_distribution<int>(0, mesh_.getTriangleCount() - 1)(random_);
    }

    Vector3f corner(int t, int corner) const {
        return positions_[static_cast<std::size_t>(mesh_.getTriangle(t).getVertexIndex(corner))];
    }

    // The weights u and v belong to corners 1 and 2, and corner 0 gets 1 - u - v. The point is in
    // the triangle when u and v are not negative and their sum is at most 1; grazing() also passes
    // values outside that range.
    Vector3f pointOn(int t, float u, float v) const {
        const Vector3f a = corner(t, 0);
        return a + (corner(t, 1) - a) * u + (corner(t, 2) - a) * v;
    }

    Ray random() {
        return Ray(mesh_.getCentre() + unitVector() * extent_ * uniform(0, 1.5f),
                   UnitVector3f(unitVector()));
    }

    Ray throughVertex() {
        const Vector3f origin = outside();
        return Ray(origin, UnitVector3f(corner(triangle(), 0) - origin));
    }

    Ray throughEdge() {
        const int t = triangle();
        // About 30 % of the rays go to the exact midpoint of the edge, the others to a random
        // point along it.
        const float s = uniform(0, 1) < 0.3f ? 0.5f : uniform(0, 1);
        const Vector3f target = corner(t, 0) + (corner(t, 1) - corner(t, 0)) * s;
        const Vector3f origin = outside();
        return Ray(origin, UnitVector3f(target - origin));
    }

    /// Along the plane of a triangle, slightly tilted, toward its edge or inside.
    Ray grazing() {
        const int t = triangle();
        const Vector3f normal =
            TriangleExplicit::flatNormal(corner(t, 0), corner(t, 1), corner(t, 2));
        // With u and v from -0.1 to 0.6 the target may fall slightly outside the triangle, for
        // example at u = v = 0.6, where they sum to 1.2. Rays therefore pass on both sides of the
        // edges.
        const Vector3f target = pointOn(t, uniform(-0.1f, 0.6f), uniform(-0.1f, 0.6f));
        // Fixed tilts, and tilts that put the determinant just above the test's floor
        // (where its answers are least accurate).
        const float area2 =
            (corner(t, 1) - corner(t, 0)).cross(corner(t, 2) - corner(t, 0)).length();
        const float tilts[] = {0.0f, 1e-7f, -1e-7f, 1e-6f, 1e-5f, -1e-4f, 1e-3f, -1e-2f};
        const int pick = std::uniform_int_distribution<int>(0, 9)(random_);
        // Picks 0 to 7 take a fixed tilt, 8 and 9 a computed one of either sign. The determinant
        // is about tilt times area2 while the tilt is small, so dividing by area2 sets its size:
        // an area2 of 0.01 gives tilts of 0.0001 to 0.00013 and determinants of 1e-6 to 1.3e-6.
        // The lower limit on area2 prevents division by zero for a degenerate triangle.
        const float tilt = pick < 8 ? tilts[pick]
                                    : (pick == 8 ? 1.0f : -1.0f) * uniform(1.0f, 1.3f) * 1e-6f /
                                          std::max(area2, 1e-30f);
        Vector3f inPlane = (corner(t, 1) - corner(t, 0)) * uniform(-1, 1) +
                           (corner(t, 2) - corner(t, 0)) * uniform(-1, 1);
        // With unit length in the plane, the tilt is the slope against the plane whatever the size
        // of the triangle.
        inPlane.normalise();
        const Vector3f direction = inPlane + normal * tilt;
        // Stepping back from the target along the direction makes the ray pass through it, apart
        // from rounding.
        const Vector3f origin = target - direction * (extent_ * uniform(0.01f, 1.5f));
        return Ray(origin, UnitVector3f(direction));
    }

    /// From a point of a triangle (inside, on an edge or at a corner), with its identity.
    Ray leaving(ObjectRenderableId& id) {
        const int t = triangle();
        float u = uniform(0, 1);
        float v = uniform(0, 1);
        // Folds the unit square onto the triangle, so points stay evenly spread without a new
        // draw: (0.8, 0.7) becomes (0.2, 0.3).
        if (u + v > 1.0f) {
            u = 1.0f - u;
            v = 1.0f - v;
        }
        // Kinds 0 to 2 move the point to an edge or a corner; 3 to 5 leave it where it was drawn,
        // so half of the rays start from an unmodified point.
        const int kind = std::uniform_int_distribution<int>(0, 5)(random_);
        if (kind == 0) {
            v = 0.0f;  // on edge 0 to 1
        } else if (kind == 1) {
            u = 1.0f - v;  // on edge 1 to 2
        } else if (kind == 2) {
            u = 0.0f;
            v = 0.0f;  // at corner 0
        }
        const Vector3f origin = pointOn(t, u, v);
        const UnitVector3f normal =
            TriangleExplicit::flatNormal(corner(t, 0), corner(t, 1), corner(t, 2));
        Vector3f direction = unitVector();
        const float side = uniform(0, 1);
        if (side < 0.2f) {
            // Nearly tangent.
            direction =
                direction - normal * direction.dot(normal) + normal * uniform(-1e-3f, 1e-3f);
        } else if ((direction.dot(normal) < 0.0f) == (side < 0.6f)) {
            // Values of side from 0.2 to 0.6 ask for an outward ray and higher ones for an inward
            // ray. The direction is flipped when it points the other way: with side 0.3 and a
            // negative dot product both comparisons are true, so it turns outward.
            direction = -direction;  // 40 % outward, 40 % inward
        }
        id = ObjectRenderableId(tag());
        id.setPartIndex(t);
        // The ray is built with an origin 0.1 before the surface point, then setContinuation
        // receives the point itself with the triangle's id and normal. Vector3f(direction) is a
        // copy, so normalising it leaves direction unchanged.
        Ray ray(origin - Vector3f(direction).normalise() * 0.1f, UnitVector3f(direction));
        ray.setContinuation(origin, UnitVector3f(direction), id, normal);
        return ray;
    }

private:
    // Held by reference, so the mesh must outlive the maker.
    const Mesh& mesh_;
    std::mt19937 random_;
    std::vector<Vector3f> positions_;
    float extent_ = 1.0f;
};

// Each round checks six rays, one of them the leaving ray under a second id, so raysPerKind = 1500
// means 9000 comparisons per shape.
void expectSameAnswers(const char* name, const test::Shape& shape, int raysPerKind) {
    Mesh mesh;
    mesh.set(shape.positions, shape.triangles);
    RayMaker maker(mesh, 1234);
    const ObjectRenderableId plain(tag());
    int differences = 0;
    const auto check = [&](const char* kind, const ObjectRenderableId& id, const Ray& ray) {
        const std::string text = difference(mesh, id, ray);
        // The counter rises for each difference but only the first five are printed, so a broken
        // hierarchy does not flood the log and the final check still shows the total.
        if (!text.empty() && ++differences <= 5) {
            ADD_FAILURE() << name << " " << kind << ": " << text;
        }
    };
    for (int i = 0; i < raysPerKind; ++i) {
        check("random", plain, maker.random());
        check("vertex", plain, maker.throughVertex());
        check("edge", plain, maker.throughEdge());
        check("grazing", plain, maker.grazing());
        ObjectRenderableId id;
        const Ray ray = maker.leaving(id);
        check("leaving", id, ray);
        // The same ray seen as leaving another object: no self-hit rejection.
        check("leavingOther", plain, ray);
    }
    EXPECT_EQ(0, differences) << name;
}

// The name also becomes the suffix of the test's name, so it must be unique in the table and hold
// only characters that GoogleTest accepts there. The lambdas capture nothing, which lets them
// convert to the plain function pointer.
struct BvhCase {
    const char* name;
    test::Shape (*make)();
    int raysPerKind;
};

class MeshBvhShapes : public ::testing::TestWithParam<BvhCase> {};

TEST_P(MeshBvhShapes, AnswersAsTheLinearScanOnManyRays) {
    expectSameAnswers(GetParam().name, GetParam().make(), GetParam().raysPerKind);
}

const BvhCase bvhCases[] = {
    {"tetrahedron", [] { return test::tetrahedron(); }, 1500},
    {"cube", [] { return test::cube(); }, 1500},
    {"cup", [] { return test::cupOctahedron(); }, 1500},
    {"sphere", [] { return test::uvSphere(24, 48); }, 800},
    {"bumpySphere", [] { return test::uvSphere(40, 60, 0.25f); }, 600},
    {"torusAndSphere",
     [] {
         return test::combined(test::torus(40, 16), test::uvSphere(10, 20, 0, 0.4f, {0, 0, 0.2f}));
     },
     800},
    {"farAndLarge",
     [] {
         return test::uvSphere(30, 40, 0.2f, 500.0f, {1000, -2000, 300});
     },
     600},
    {"tiny",
     [] {
         return test::uvSphere(30, 40, 0.2f, 0.001f, {0.01f, 0, 0});
     },
     600},
    // Fine enough that every triangle has a bound for all rays (no cone hierarchy).
    {"fineBumpy", [] { return test::uvSphere(80, 120, 0.25f); }, 400},
    {"fineSmall",
     [] { return test::combined(test::torus(30, 12), test::uvSphere(20, 30, 0.3f, 0.3f)); }, 400},
};

INSTANTIATE_TEST_SUITE_P(MeshBvh, MeshBvhShapes, ::testing::ValuesIn(bvhCases),
                         [](const ::testing::TestParamInfo<BvhCase>& entry) {
                             return std::string(entry.param.name);
                         });

/// The unit cube scaled to 1 cm, small enough for the hierarchy's ray-independent bound.
Mesh smallCube() {
    // The corners are scaled before mesh.set, so the hierarchy is built for the small size. The
    // table test asserts that the cone hierarchy is empty, which depends on this scale.
    test::Shape shape = test::cube();
    for (Vector3f& position : shape.positions) {
        position *= 0.01f;
    }
    Mesh mesh;
    mesh.set(shape.positions, shape.triangles);
    return mesh;
}

struct CubeRay {
    const char* name;
    /// 1 hit, 0 miss, -1 either (decided by the linear scan alone).
    int expected;
    /// Builds the ray from the cube's unpacked corners; sets `id` for rays leaving the cube.
    Ray (*make)(const std::vector<Vector3f>& corner, ObjectRenderableId& id);
};

/// Leaves the bottom face (z = 0, outward normal −z) at a point of triangle 0.
Ray leavingBottom(const std::vector<Vector3f>& corner, ObjectRenderableId& id,
                  const Vector3f& direction) {
    // The weights 0.7 and 0.3 sum to 1, so the point lies on the line from corner 1 to corner 2,
    // nearer corner 1. That keeps it off the face's diagonal from corner 0 to corner 3.
    const Vector3f point =
        corner[0] + (corner[1] - corner[0]) * 0.7f + (corner[2] - corner[0]) * 0.3f;
    id = ObjectRenderableId(tag());
    id.setPartIndex(0);
    Ray ray(point, UnitVector3f(direction));
    ray.setContinuation(point, UnitVector3f(direction), id, UnitVector3f(Vector3f(0, 0, -1)));
    return ray;
}

const CubeRay cubeRays[] = {
    {"vertex", 1,
     [](const std::vector<Vector3f>& c, ObjectRenderableId&) {
         const Vector3f origin = c[7] + Vector3f(0.02f, 0.03f, 0.025f);
         return Ray(origin, UnitVector3f(c[7] - origin));
     }},
    {"sharedVertexFromInside", 1,
     [](const std::vector<Vector3f>& c, ObjectRenderableId&) {
         // Starts at the cube's centre, so the corner is reached from inside, where several
         // triangles meet.
         const Vector3f origin = (c[0] + c[7]) * 0.5f;
         return Ray(origin, UnitVector3f(c[0] - origin));
     }},
    {"edge", 1,
     [](const std::vector<Vector3f>& c, ObjectRenderableId&) {
         const Vector3f target = (c[1] + c[3]) * 0.5f;
         // The direction is the exact opposite of the offset from the target, so the ray runs back
         // through the edge's midpoint.
         return Ray(target + Vector3f(0.02f, 0.0f, -0.02f),
                    UnitVector3f(Vector3f(-0.02f, 0.0f, 0.02f)));
     }},
    {"sharedDiagonal", 1,
     [](const std::vector<Vector3f>& c, ObjectRenderableId&) {
         const Vector3f target = (c[0] + c[3]) * 0.5f;
         return Ray(target + Vector3f(0.001f, 0.002f, -0.03f),
                    UnitVector3f(Vector3f(-0.001f, -0.002f, 0.03f)));
     }},
    {"inThePlaneOfAFace", -1,
     [](const std::vector<Vector3f>& c, ObjectRenderableId&) {
         // The ray takes its z from the face and moves only along x, so it stays in the face's
         // plane. Whether that counts as a hit is left to the linear scan.
         return Ray(Vector3f(-0.02f, 0.005f, c[0].getZ()), UnitVector3f(Vector3f(1, 0, 0)));
     }},
    {"parallelAboveAFace", 0,
     [](const std::vector<Vector3f>& c, ObjectRenderableId&) {
         return Ray(Vector3f(-0.02f, 0.005f, c[4].getZ() + 1e-4f), UnitVector3f(Vector3f(1, 0, 0)));
     }},
    {"nearlyParallelToAFace", -1,
     [](const std::vector<Vector3f>& c, ObjectRenderableId&) {
         // Starts 1e-8 above the top and sinks 1e-6 per unit of x, so it crosses the plane after
         // 0.01, at x = -0.01.
         return Ray(Vector3f(-0.02f, 0.005f, c[4].getZ() + 1e-8f),
                    UnitVector3f(Vector3f(1.0f, 0.0f, -1e-6f)));
     }},
    {"cubeBehindTheOrigin", 0,
     [](const std::vector<Vector3f>& c, ObjectRenderableId&) {
         // 0.03 from the centre is well beyond half the 0.01 side, and the ray moves further away.
         return Ray((c[0] + c[7]) * 0.5f + Vector3f(0.03f, 0, 0), UnitVector3f(Vector3f(1, 0, 0)));
     }},
    {"leavingOutward", 0,
     [](const std::vector<Vector3f>& c, ObjectRenderableId& id) {
         return leavingBottom(c, id, Vector3f(0.1f, 0.2f, -1.0f));
     }},
    {"leavingInward", 1,
     [](const std::vector<Vector3f>& c, ObjectRenderableId& id) {
         // The direction points against the outward normal, so the ray crosses the inside of the
         // cube and must hit another face.
         return leavingBottom(c, id, Vector3f(0.1f, 0.2f, 1.0f));
     }},
    {"leavingAlongTheFace", -1,
     [](const std::vector<Vector3f>& c, ObjectRenderableId& id) {
         return leavingBottom(c, id, Vector3f(1.0f, 0.3f, 1e-5f));
     }},
};

TEST(MeshBvh, AnswersAsTheLinearScanOnATableOfRays) {
    const Mesh mesh = smallCube();
    ASSERT_TRUE(mesh.getBvh().getConeBvh().isEmpty());
    std::vector<Vector3f> corners;
    mesh.getPositions(corners);
    for (const CubeRay& entry : cubeRays) {
        ObjectRenderableId id(tag());
        const Ray ray = entry.make(corners, id);
        // Comparing with an empty string, rather than testing for emptiness, prints the
        // description of the difference on failure.
        EXPECT_EQ("", difference(mesh, ObjectRenderableId(tag()), ray)) << entry.name;
        // Agreement alone would pass if both searches were wrong in the same way, so rays with a
        // known answer are also checked against it.
        if (entry.expected >= 0) {
            Intersection intersection;
            float distance = 0.0f;
            EXPECT_EQ(entry.expected == 1,
                      mesh.intersect(ObjectRenderableId(tag()), ray, intersection, distance))
                << entry.name;
        }
    }
}

TEST(MeshBvh, SlowAnswersAsTheLinearScanOnAMillionRays) {
    // 180 triangles of 1 cm, all in the hierarchy with the ray-independent bound.
    const test::Shape shape = test::uvSphere(9, 10, 0.3f, 0.01f, {0.002f, -0.001f, 0.0f});
    Mesh mesh;
    mesh.set(shape.positions, shape.triangles);
    ASSERT_TRUE(mesh.getBvh().getConeBvh().isEmpty());
    RayMaker maker(mesh, 77);
    const ObjectRenderableId plain(tag());
    int differences = 0;
    for (int i = 0; i < 1000000; ++i) {
        // Reset in each round because leaving() overwrites it; the other four kinds must be traced
        // with the plain id.
        ObjectRenderableId id = plain;
        Ray ray;
        switch (i % 5) {
        case 0:
            ray = maker.random();
            break;
        case 1:
            ray = maker.throughVertex();
            break;
        case 2:
            ray = maker.throughEdge();
            break;
        case 3:
            ray = maker.grazing();
            break;
        default:
            ray = maker.leaving(id);
            break;
        }
        const std::string text = difference(mesh, id, ray);
        if (!text.empty() && ++differences <= 5) {
            ADD_FAILURE() << text;
        }
    }
    EXPECT_EQ(0, differences);
}

TEST(MeshBvh, EqualDistancesGoToTheHighestTriangle) {
    // A two-sided triangle: both triangles lie in one plane and are hit at the same distance.
    Mesh mesh;
    // The second triangle has the same corners in reverse order. The ray starts at z = 1 and meets
    // both at distance 1, so only the rule for ties can decide, and it must not depend on the
    // order in which the hierarchy visits them.
    mesh.set({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}});
    const Ray ray(Vector3f(0.25f, 0.25f, 1), UnitVector3f(0, 0, -1));
    Intersection fast;
    Intersection linear;
    float distance = 0.0f;
    ASSERT_TRUE(mesh.intersect(ObjectRenderableId(tag()), ray, fast, distance));
    ASSERT_TRUE(mesh.intersectLinear(ObjectRenderableId(tag()), ray, linear, distance));
    EXPECT_EQ(1, fast.getId().getPartIndex());
    EXPECT_EQ(1, linear.getId().getPartIndex());
}

TEST(MeshBvh, AxisRaysFromFarAwayThroughEveryVertexAnswerAsTheLinearScan) {
    // From far along an axis, the slab distances of a box carry rounding errors as large as
    // the gaps between neighbouring triangles' hits at a vertex; without the box padding that
    // bounds them, the hierarchy skips the box of the triangle the linear scan keeps.
    const test::Shape shape = test::uvSphere(30, 60);
    Mesh mesh;
    mesh.set(shape.positions, shape.triangles);
    std::vector<Vector3f> positions;
    mesh.getPositions(positions);
    const ObjectRenderableId id(tag());
    int differences = 0;
    for (const Vector3f& vertex : positions) {
        // Near 1.0e4 neighbouring floats are about 0.001 apart, near 1.0e6 about 0.06, so the
        // origin's x is coarsely rounded. The y and z of the vertex are kept, as the direction is
        // zero there, and the ray still runs through the vertex.
        for (const float distance : {1.0e4f, 1.0e6f}) {
            for (const float sign : {1.0f, -1.0f}) {
                const UnitVector3f direction(sign, 0.0f, 0.0f);
                const Ray ray(vertex - direction * distance, direction);
                const std::string text = difference(mesh, id, ray);
                if (!text.empty() && ++differences <= 5) {
                    ADD_FAILURE() << text;
                }
            }
        }
    }
    EXPECT_EQ(0, differences);
}

TEST(MeshBvh, KeepsItsSizeAndDepthBounded) {
    const test::Shape shape = test::uvSphere(100, 200, 0.1f);
    Mesh mesh;
    mesh.set(shape.positions, shape.triangles);
    const MeshBvh& bvh = mesh.getBvh();
    EXPECT_TRUE(bvh.getConeBvh().isEmpty());
    EXPECT_LT(bvh.getBvh().getDepth(), acceleration::BvhBuilder::depthLimit);
    // Both counts become double first, since integer division would cut 32.9 down to 32 and let it
    // pass the limit.
    const double bytesPerTriangle =
        static_cast<double>(bvh.getByteSize()) / static_cast<double>(mesh.getTriangleCount());
    EXPECT_LE(bytesPerTriangle, 32.0);
}

}  // namespace
}  // namespace lumicorder2::modelling
