#include "MeshTestShapes.hpp"
#include "modelling/Intersection.hpp"
#include "modelling/Mesh.hpp"
#include "modelling/Ray.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

namespace lumicorder2::modelling {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;

const ObjectRenderable* tag() {
    static int object;
    return reinterpret_cast<const ObjectRenderable*>(&object);
}

Mesh makeMesh(const test::Shape& shape) {
    Mesh mesh;
    mesh.set(shape.positions, shape.triangles);
    return mesh;
}

/// Runs both queries; they must agree; returns the answer.
bool intersectBoth(const Mesh& mesh, const Ray& ray, Intersection& intersection, float& distance) {
    Intersection linear;
    float linearDistance = -1.0f;
    const bool isLinearHit =
        mesh.intersectLinear(ObjectRenderableId(tag()), ray, linear, linearDistance);
    const bool isHit = mesh.intersect(ObjectRenderableId(tag()), ray, intersection, distance);
    EXPECT_EQ(isLinearHit, isHit);
    if (isHit && isLinearHit) {
        EXPECT_EQ(linearDistance, distance);
        EXPECT_EQ(linear.getId(), intersection.getId());
    }
    return isHit;
}

Vector3f pointOn(const Mesh& mesh, int triangle, float u, float v) {
    const TriangleExplicit t = mesh.getTriangleExplicit(triangle);
    const Vector3f a = t.getPosition(0);
    return a + (t.getPosition(1) - a) * u + (t.getPosition(2) - a) * v;
}

TEST(MeshIntersection, EdgeOnRaysMissAndTiltedRaysHit) {
    // Triangle in the plane z = 0; a ray tilted by dz meets it at det = |dz|.
    struct Case {
        const char* name;
        float tilt;
        bool isHit;
    };

    const Case cases[] = {{"inPlane", 0.0f, false},
                          {"determinant5e-7", 5e-7f, false},
                          {"determinant9e-7", 9e-7f, false},
                          {"determinant2e-6", 2e-6f, true},
                          {"steep", 0.5f, true}};
    const Vector3f a(0, 0, 0);
    const Vector3f b(1, 0, 0);
    const Vector3f c(0, 1, 0);
    for (const Case& entry : cases) {
        const Vector3f direction(std::sqrt(1.0f - entry.tilt * entry.tilt), 0.0f, -entry.tilt);
        const Vector3f target(0.25f, 0.25f, 0.0f);
        const Vector3f origin = target - direction;
        float t = -1.0f;
        float u = -1.0f;
        float v = -1.0f;
        EXPECT_EQ(entry.isHit, TriangleExplicit::intersect(a, b, c, origin, direction, t, u, v))
            << entry.name;
    }
    float t = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    EXPECT_FALSE(
        TriangleExplicit::intersect(a, b, c, Vector3f(0.2f, 0.2f, 1), Vector3f::zero, t, u, v));
}

TEST(MeshIntersection, RayThroughACornerHits) {
    float t = 0.0f;
    float u = -1.0f;
    float v = -1.0f;
    ASSERT_TRUE(TriangleExplicit::intersect(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                            Vector3f(0, 0, 1), Vector3f(0, 0, -1), t, u, v));
    EXPECT_EQ(0.0f, u);
    EXPECT_EQ(0.0f, v);
    EXPECT_EQ(1.0f, t);

    // Through a mesh: straight down onto the apex of the octahedron's lower half.
    const Mesh mesh = makeMesh(test::octahedronInward());
    std::vector<Vector3f> positions;
    mesh.getPositions(positions);
    const Vector3f top = positions[4];
    Intersection hit;
    float distance = 0.0f;
    ASSERT_TRUE(
        intersectBoth(mesh, Ray(top + Vector3f(0, 0, 2), UnitVector3f(0, 0, -1)), hit, distance));
    EXPECT_FLOAT_EQ(2.0f, distance);
    // Of the four faces meeting at the apex (all at the same distance) the highest index wins.
    int highest = -1;
    for (int i = 0; i < mesh.getTriangleCount(); ++i) {
        if (mesh.getTriangle(i).findCorner(4) >= 0) {
            highest = i;
        }
    }
    EXPECT_EQ(highest, hit.getId().getPartIndex());
    EXPECT_GT(hit.getNormal().getZ(), 0.0f);
}

TEST(MeshIntersection, RecordsPositionNormalAndBarycentrics) {
    const Mesh mesh = makeMesh(test::cube());
    Intersection hit;
    float distance = 0.0f;
    ASSERT_TRUE(
        intersectBoth(mesh, Ray(Vector3f(0.3f, 0.6f, -2), UnitVector3f::zAxis), hit, distance));
    EXPECT_NEAR(2.0f, distance, 1e-4f);  // the box face is quantised to 1/16382
    EXPECT_EQ(Vector3f(0.3f, 0.6f, -2) + Vector3f::zAxis * distance, hit.getPosition());
    EXPECT_EQ(Vector3f::zAxisNegative, hit.getNormal());
    const TriangleExplicit triangle = mesh.getTriangleExplicit(hit.getId().getPartIndex());
    const float u = hit.getBarycentrics().getX();
    const float v = hit.getBarycentrics().getY();
    const Vector3f a = triangle.getPosition(0);
    const Vector3f fromWeights =
        a + (triangle.getPosition(1) - a) * u + (triangle.getPosition(2) - a) * v;
    EXPECT_NEAR(0.0f, (fromWeights - hit.getPosition()).length(), 1e-5f);
}

/// A ray leaving triangle `from` of the mesh at `origin`.
Ray leaving(int from, const Vector3f& origin, const Vector3f& direction,
            const UnitVector3f& normal) {
    Ray ray(origin - direction, UnitVector3f(direction));
    ray.setContinuation(origin, UnitVector3f(direction), ObjectRenderableId(tag(), from), normal);
    return ray;
}

TEST(MeshIntersection, RayLeavingAConvexFoldHitsNothing) {
    const Mesh mesh = makeMesh(test::octahedronInward());
    for (int from = 0; from < mesh.getTriangleCount(); ++from) {
        const UnitVector3f normal = mesh.getTriangleExplicit(from).getFlatNormal();
        for (int corner = 0; corner < 3; ++corner) {
            // From the middle of an edge (shared with a neighbour behind the tangent plane),
            // from a corner, and from inside; along the normal and tilted over the edge.
            const Vector3f edgeMiddle =
                (mesh.getTriangleExplicit(from).getPosition(corner) +
                 mesh.getTriangleExplicit(from).getPosition((corner + 1) % 3)) *
                0.5f;
            const Vector3f origins[] = {edgeMiddle,
                                        mesh.getTriangleExplicit(from).getPosition(corner),
                                        pointOn(mesh, from, 0.3f, 0.3f)};
            const Vector3f outward = edgeMiddle - pointOn(mesh, from, 1.0f / 3, 1.0f / 3);
            for (const Vector3f& origin : origins) {
                for (float tilt : {0.0f, 0.5f, 3.0f}) {
                    Intersection hit;
                    float distance = 0.0f;
                    const Ray ray = leaving(from, origin, normal + outward * tilt, normal);
                    EXPECT_FALSE(intersectBoth(mesh, ray, hit, distance))
                        << "from " << from << " corner " << corner << " tilt " << tilt << " hit "
                        << hit.getId().getPartIndex() << " at " << distance;
                }
            }
        }
    }
}

TEST(MeshIntersection, RayLeavingAConcaveFoldHitsTheNeighbour) {
    // The four cup faces meet along concave edges; a ray leaving one cup face just beside
    // such an edge, tilted toward the neighbour, meets that neighbour.
    const Mesh mesh = makeMesh(test::cupOctahedron());
    int checked = 0;
    for (int from = 0; from < mesh.getTriangleCount(); ++from) {
        if (mesh.getTriangle(from).findCorner(4) < 0) {
            continue;  // not a cup face
        }
        const TriangleExplicit fromTriangle = mesh.getTriangleExplicit(from);
        const UnitVector3f normal = fromTriangle.getFlatNormal();
        ASSERT_GT(normal.getZ(), 0.0f) << "cup faces face up, into the cup";
        for (int to = 0; to < mesh.getTriangleCount(); ++to) {
            int shared = 0;
            for (int corner = 0; corner < 3; ++corner) {
                shared += mesh.getTriangle(from).findCorner(
                              mesh.getTriangle(to).getVertexIndex(corner)) >= 0;
            }
            if (to == from || mesh.getTriangle(to).findCorner(4) < 0 || shared != 2) {
                continue;
            }
            // Aim from near the shared edge at the middle of the neighbour.
            const Vector3f target = pointOn(mesh, to, 1.0f / 3, 1.0f / 3);
            const Vector3f apex =
                mesh.getTriangleExplicit(from).getPosition(mesh.getTriangle(from).findCorner(4));
            const Vector3f origin = pointOn(mesh, from, 1.0f / 3, 1.0f / 3) * 0.2f + apex * 0.8f;
            Intersection hit;
            float distance = 0.0f;
            ASSERT_TRUE(
                intersectBoth(mesh, leaving(from, origin, target - origin, normal), hit, distance))
                << from << " to " << to;
            EXPECT_EQ(to, hit.getId().getPartIndex()) << from;
            ++checked;
        }
    }
    EXPECT_EQ(8, checked);
}

TEST(MeshIntersection, RayLeavingACornerSkipsTheConvexNeighboursItTouches) {
    // A ray leaving triangle `from` outward from a corner P that it shares with triangle `to`,
    // along N_from − N_to, touches the front face of `to` at P, at distance 0 (P is the first
    // corner of `to`, so the touch is exact). On a convex solid that touch is the start point
    // itself, never a hit: the shared-corner rule rejects it, by the edge to the unshared
    // corner (edge neighbours, two shared corners) or by both edges from P (the opposite face
    // at P, one shared corner).
    const Mesh mesh = makeMesh(test::octahedronInward());
    int sharedCounts[4] = {};
    for (int to = 0; to < mesh.getTriangleCount(); ++to) {
        const TriangleExplicit target = mesh.getTriangleExplicit(to);
        const int corner = mesh.getTriangle(to).getVertexIndex(0);
        for (int from = 0; from < mesh.getTriangleCount(); ++from) {
            const int shared = mesh.getTriangle(from).findCorner(corner);
            if (from == to || shared < 0) {
                continue;
            }
            int sharedCount = 0;
            for (int c = 0; c < 3; ++c) {
                sharedCount +=
                    mesh.getTriangle(from).findCorner(mesh.getTriangle(to).getVertexIndex(c)) >= 0;
            }
            ++sharedCounts[sharedCount];
            SCOPED_TRACE(::testing::Message() << "from " << from << " to " << to);
            const UnitVector3f normal = mesh.getTriangleExplicit(from).getFlatNormal();
            const Vector3f direction = Vector3f(normal) - Vector3f(target.getFlatNormal());
            const Vector3f origin = target.getPosition(0);
            ASSERT_EQ(origin, mesh.getTriangleExplicit(from).getPosition(shared));
            // A ray of another object touches `to` there: the rule has something to reject.
            float t = -1.0f;
            float u = -1.0f;
            float v = -1.0f;
            ASSERT_TRUE(TriangleExplicit::intersect(target.getPosition(0), target.getPosition(1),
                                                    target.getPosition(2), origin,
                                                    UnitVector3f(direction), t, u, v));
            ASSERT_EQ(0.0f, t);
            ASSERT_LT(direction.dot(target.getFlatNormal()), 0.0f) << "the front face";
            Intersection hit;
            float distance = 0.0f;
            EXPECT_FALSE(
                intersectBoth(mesh, leaving(from, origin, direction, normal), hit, distance))
                << "hit " << hit.getId().getPartIndex() << " at " << distance;
        }
    }
    // Each face's first corner lies in three other faces: two edge neighbours, one opposite.
    EXPECT_EQ(8, sharedCounts[1]);
    EXPECT_EQ(16, sharedCounts[2]);
}

TEST(MeshIntersection, RaysLeavingTheSurfaceKeepEveryHitBeyondTheirStart) {
    // Rays leaving a triangle outward from near its corners, over concave and convex parts of
    // a bumpy sphere and a torus. The reference is the plain geometry: the nearest front face
    // hit farther than 1e-3 from the start. Rays that touch another triangle closer than that
    // are left out (that touch is what the self-hit rule decides), so every answer checked
    // here is a hit the rule must keep, among them neighbours sharing one corner that rise
    // over the start triangle's plane.
    const test::Shape shapes[] = {test::uvSphere(8, 12, 0.4f), test::torus(12, 8)};
    for (const test::Shape& shape : shapes) {
        const Mesh mesh = makeMesh(shape);
        std::mt19937 random(3);
        std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
        int checked = 0;
        for (int i = 0; i < 5000; ++i) {
            const int from =
                std::uniform_int_distribution<int>(0, mesh.getTriangleCount() - 1)(random);
            const UnitVector3f normal = mesh.getTriangleExplicit(from).getFlatNormal();
            const float u = uniform(random) * 0.2f;
            const float v = uniform(random) * 0.2f;
            const float near[3][2] = {{u, v}, {1.0f - u - v, u}, {v, 1.0f - u - v}};
            const Vector3f origin = pointOn(mesh, from, near[i % 3][0], near[i % 3][1]);
            Vector3f drawn(uniform(random) * 2 - 1, uniform(random) * 2 - 1,
                           uniform(random) * 2 - 1);
            const UnitVector3f direction(drawn.dot(normal) < 0.0f ? -drawn : drawn);
            if (direction.dot(normal) < 0.02f) {
                continue;
            }
            float nearest = FLT_MAX;
            int expected = -1;
            bool isTouching = false;
            for (int to = 0; to < mesh.getTriangleCount(); ++to) {
                const TriangleExplicit triangle = mesh.getTriangleExplicit(to);
                float t = 0.0f;
                float tu = 0.0f;
                float tv = 0.0f;
                if (!TriangleExplicit::intersect(triangle.getPosition(0), triangle.getPosition(1),
                                                 triangle.getPosition(2), origin, direction, t, tu,
                                                 tv)) {
                    continue;
                }
                if (t < 1e-3f) {
                    isTouching = isTouching || to != from;
                } else if (triangle.getFlatNormal().dot(direction) < 0.0f && t < nearest) {
                    nearest = t;
                    expected = to;
                }
            }
            if (isTouching) {
                continue;
            }
            ++checked;
            Intersection hit;
            float distance = 0.0f;
            const bool isHit =
                intersectBoth(mesh, leaving(from, origin, direction, normal), hit, distance);
            ASSERT_EQ(expected >= 0, isHit) << "from " << from << " ray " << i;
            if (isHit) {
                ASSERT_EQ(expected, hit.getId().getPartIndex()) << "from " << from << " ray " << i;
            }
        }
        EXPECT_GT(checked, 4500);
    }
}

TEST(MeshIntersection, BackFacesCountOnlyForInwardRays) {
    const Mesh mesh = makeMesh(test::octahedronInward());
    const int from = 0;
    const TriangleExplicit triangle = mesh.getTriangleExplicit(from);
    const UnitVector3f normal = triangle.getFlatNormal();
    const Vector3f origin = pointOn(mesh, from, 0.25f, 0.25f);
    // Into the solid (refraction): meets the back face of the opposite side.
    const Vector3f inward = -normal;
    Intersection hit;
    float distance = 0.0f;
    const Ray into = leaving(from, origin, inward, normal);
    ASSERT_TRUE(into.isInward());
    ASSERT_TRUE(intersectBoth(mesh, into, hit, distance));
    EXPECT_NE(from, hit.getId().getPartIndex());
    EXPECT_GT(hit.getNormal().dot(inward), 0.0f) << "a back face";

    // The same path for a ray that heads outward by its own normal (reversed here): the far
    // back face is not hit; at most the start triangle itself, at once.
    const Ray outward = leaving(from, origin, inward, -normal);
    ASSERT_FALSE(outward.isInward());
    if (intersectBoth(mesh, outward, hit, distance)) {
        EXPECT_EQ(from, hit.getId().getPartIndex());
        EXPECT_LT(distance, 1e-5f);
    }

    // Any other object's ray meets the front face of the same triangle from outside.
    const Ray camera(origin + normal * 2.0f, UnitVector3f(inward));
    ASSERT_TRUE(intersectBoth(mesh, camera, hit, distance));
    EXPECT_EQ(from, hit.getId().getPartIndex());
}

}  // namespace
}  // namespace lumicorder2::modelling
