/*
 * Exercises the photon map end to end: photons are added, build() indexes them in an octree, and
 * gather() fills caller-owned buffers with the nearest ones and their filtered light. Seeded
 * random photon sets are compared with two slower references: a sort over the whole map, which
 * fixes the selection and the weights, and a search by growing shells, which also fixes the order
 * of the result. Other tests pin the edges: zero capacity, missing extent, full maps, ties in
 * distance, shell borders, storage reuse, threads and logging. A gather needs a build() after the
 * last addPhoton() or clear(), and buffers must not be shared between threads.
 */
#include "graphics/Octree.hpp"
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "interaction/Light.hpp"
#include "transport/FreshLog.hpp"
#include "transport/OctreeVisitorPhoton.hpp"
#include "transport/Photon.hpp"
#include "transport/PhotonMap.hpp"
#include "transport/PhotonMapBuffers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace lumicorder2::transport {
namespace {

using interaction::Light;
using interaction::LightStream;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using test::FreshLog;

// Shapes of the photon sets made by fill(). Only edge and thinSlab give the photons surface
// normals, so gathers that filter by normal are tested on those two.
enum class Layout { uniform, clustered, plane, edge, thinSlab };

/// `count` photons with random powers and directions: uniform in the cube [−1, 1]³, half of
/// them in a small dense cluster (so that passes overflow and shells are halved), on the
/// plane z = 0, half on z = 0 (normal +z) and half on the wall x = 0 meeting it (normal +x),
/// or half on z = 0 (normal +z) and half on the other side of a slab 0.002 thick (normal −z).
void fill(PhotonMap& map, std::uint32_t seed, int count, Layout layout) {
    // The standard fixes the number sequence of mt19937 but not how uniform_real_distribution maps
    // it to floats. A seed may therefore give other photons with another standard library, so
    // expected results have to be computed from the map and not written down as constants.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> positive(0.1f, 2.0f);
    for (int i = 0; i < count; ++i) {
        Vector3f position(unit(generator), unit(generator), unit(generator));
        // Even photons are shrunk to within 0.01 of the cluster centre on each axis, while odd
        // ones stay spread over the cube. Tests that aim queries at the cluster repeat the centre
        // (0.3, -0.2, 0.1) literally, so it has to be changed in all of them together.
        if (layout == Layout::clustered && i % 2 == 0) {
            position = Vector3f(0.3f, -0.2f, 0.1f) + position * 0.01f;
        } else if (layout == Layout::plane) {
            position = Vector3f(position.getX(), position.getY(), 0.0f);
        }
        // Stays the zero direction for the layouts without surfaces, which stands for "no normal
        // known" here as it does in the default argument of exhaustive().
        UnitVector3f normal;
        if (layout == Layout::edge || layout == Layout::thinSlab) {
            const bool isFloor = i % 2 == 0;
            const float x = std::fabs(position.getX());
            const float z = std::fabs(position.getZ());
            // Taking absolute values folds both halves to the positive side, so floor and wall
            // meet along the y axis as an L and do not cross. A photon drawn at (-0.4, 0.7, -0.2)
            // lands at (0.4, 0.7, 0) on the floor or at (0, 0.7, 0.2) on the wall.
            if (layout == Layout::edge) {
                position = isFloor ? Vector3f(x, position.getY(), 0.0f)
                                   : Vector3f(0.0f, position.getY(), z);
                normal = isFloor ? UnitVector3f::zAxis : UnitVector3f::xAxis;
            } else {
                position = Vector3f(position.getX(), position.getY(), isFloor ? 0.0f : -0.002f);
                normal = isFloor ? UnitVector3f::zAxis : UnitVector3f::zAxisNegative;
            }
        }
        const Light power(positive(generator), positive(generator), positive(generator));
        // The z component of 1 keeps the direction from ever being the zero vector. The random x
        // and y make directions practically unique, which lets the comparisons use a direction to
        // identify a photon.
        map.addPhoton(power, position, UnitVector3f(unit(generator), unit(generator), 1.0f),
                      normal);
    }
}

// One photon of a gather result in a form that the map and the reference search share: its squared
// distance to the query, its power after the filter weight, and its direction.
struct Gathered {
    float distance2;
    Light light;
    UnitVector3f direction;
};

// Orders by distance and then by direction, so that photons at equal distances still line up
// between two lists. The light is left out of the key because its last bits differ between the
// float and the double computation and could swap equal entries.
bool isBefore(const Gathered& a, const Gathered& b) {
    return std::make_tuple(a.distance2, a.direction.getX(), a.direction.getY(),
                           a.direction.getZ()) <
           std::make_tuple(b.distance2, b.direction.getX(), b.direction.getY(), b.direction.getZ());
}

// The distances and streams of the buffers are parallel lists: index i describes the same photon
// in both. The result is a copy and stays valid when the buffers are used again.
std::vector<Gathered> gathered(const PhotonMapBuffers& buffers) {
    std::vector<Gathered> result;
    for (std::size_t i = 0; i < buffers.getStreams().size(); ++i) {
        result.push_back({buffers.getDistances()[i], buffers.getStreams()[i].getLight(),
                          buffers.getStreams()[i].getDirection()});
    }
    return result;
}

/// The brute-force twin of a gather: every photon's squared distance (computed as the map
/// computes it), the 48 nearest by distance and then by place in the map, and the Gaussian
/// filter over the farthest of them, evaluated in double precision. With a query normal, those
/// of the 48 whose normal is not within 60° of it (and known) are left out before the filter.
std::vector<Gathered> exhaustive(const PhotonMap& map, const Vector3f& query,
                                 const UnitVector3f& normal = UnitVector3f()) {
    // The pairs compare by distance first and by address second. The addresses point into the
    // map's own photon array, so equal distances are ordered by place in the map. They hold only
    // while no photon is added or removed.
    std::vector<std::pair<float, const Photon*>> all;
    for (const Photon& photon : map.getPhotons()) {
        const Vector3f offset = photon.getPosition() - query;
        all.emplace_back(offset.dot(offset), &photon);
    }
    std::sort(all.begin(), all.end());
    all.resize(std::min<std::size_t>(all.size(), PhotonMap::gatherSize));
    // Runs after the cut to the 48 nearest, so photons of other surfaces use up places and the
    // result can be shorter than 48 or empty. Filtering first would pull in farther photons of the
    // right surface and give a different selection. Photons without a normal are kept.
    if (!normal.isZero()) {
        std::erase_if(all, [&normal](const std::pair<float, const Photon*>& entry) {
            return entry.second->hasNormal() && !(entry.second->getNormal().dot(normal) > 0.5f);
        });
    }
    // The filter radius is taken from the photons that survived the normal test, so leaving out
    // the farthest ones narrows the filter. It stays 0 if none survived or all of them lie at the
    // query.
    double radius2 = 0.0;
    for (const auto& entry : all) {
        radius2 = std::max(radius2, static_cast<double>(entry.first));
    }
    std::vector<Gathered> result;
    for (const auto& [distance2, photon] : all) {
        double weight = 0.0;
        // The strict comparison gives the farthest photon weight 0, although the bracket has only
        // fallen to about 0.274 there; it is 1 at the query and about 0.55 at half the squared
        // radius. It also prevents a division by zero when all photons lie at the query, since 0 <
        // 0 is false.
        if (distance2 < radius2) {
            weight = (1.0 - (1.0 - std::exp(-1.953 * distance2 / (2.0 * radius2))) /
                                (1.0 - std::exp(-1.953))) *
                     (0.918 / (3.14159265358979 * radius2)) * 1.883;
        }
        result.push_back(
            {distance2, photon->getPower() * static_cast<float>(weight), photon->getDirection()});
    }
    return result;
}

// Takes both lists by value because it sorts them. Sorting makes this check blind to the order of
// a gather, which GatherKeepsThePhotonsOfTheShellSearchInItsOrder covers.
void expectSameGather(std::vector<Gathered> actual, std::vector<Gathered> expected,
                      const std::string& where) {
    // Must stop here on a mismatch, as the loop below indexes both lists with one counter. A
    // failed ASSERT leaves only this helper; the calling test goes on with its next query.
    ASSERT_EQ(expected.size(), actual.size()) << where;
    std::sort(actual.begin(), actual.end(), isBefore);
    std::sort(expected.begin(), expected.end(), isBefore);
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // The selection must be exact; the weights differ from the double-precision twin by
        // float rounding only (a few ulps of the exponential, the products and the
        // normalisation), well inside 1e-5 relative.
        EXPECT_EQ(expected[i].distance2, actual[i].distance2) << where << " #" << i;
        EXPECT_EQ(expected[i].direction, actual[i].direction) << where << " #" << i;
        // The tolerance scales with the expected value, and the tiny floor matters for the
        // farthest photon, whose expected light is 0. There the actual value has to be 0 too, up
        // to about 1e-35 for x and 1e-30 for y and z.
        const float tolerance = 1e-5f * std::max(1e-30f, std::fabs(expected[i].light.getX()));
        EXPECT_NEAR(expected[i].light.getX(), actual[i].light.getX(), tolerance)
            << where << " #" << i;
        EXPECT_NEAR(expected[i].light.getY(), actual[i].light.getY(),
                    1e-5f * std::fabs(expected[i].light.getY()) + 1e-30f)
            << where << " #" << i;
        EXPECT_NEAR(expected[i].light.getZ(), actual[i].light.getZ(),
                    1e-5f * std::fabs(expected[i].light.getZ()) + 1e-30f)
            << where << " #" << i;
    }
}

TEST(PhotonMap, CapacityZeroAcceptsNoPhotonAndGathersNothing) {
    // A negative capacity has to act like zero, not wrap to a huge unsigned size.
    for (const std::int32_t capacity : {0, -5}) {
        PhotonMap map(capacity, false);
        EXPECT_EQ(0, map.getCapacity());
        map.addPhoton(Light::one, Vector3f::zero, UnitVector3f::zAxis);
        map.addPhoton(Light::one, Vector3f::one, UnitVector3f::zAxis);
        EXPECT_EQ(0, map.getPhotonCount());
        // Building an empty map must be harmless and leave nothing that a gather could search.
        map.build();
        PhotonMapBuffers buffers;
        EXPECT_EQ(nullptr, map.gather(Vector3f::zero, buffers));
        EXPECT_EQ(0, buffers.getGatherCount());
    }
}

TEST(PhotonMap, GatherNeedsABuiltMapWithExtent) {
    PhotonMap map(10, false);
    PhotonMapBuffers buffers;
    // Gathers that return null are not counted: of the five in this test just the fourth succeeds,
    // and the count at the end is 1.
    EXPECT_EQ(nullptr, map.gather(Vector3f::zero, buffers)) << "nothing built";
    // A single photon (or photons all at one point) spans no cube.
    map.addPhoton(Light::one, Vector3f::one, UnitVector3f::zAxis);
    map.build();
    EXPECT_EQ(nullptr, map.gather(Vector3f::one, buffers)) << "one photon";
    // Clearing first means that the next null result comes from the missing build alone, as the
    // two photons added afterwards do span a cube.
    map.clear();
    map.addPhoton(Light::one, Vector3f::one, UnitVector3f::zAxis);
    map.addPhoton(Light::one, Vector3f::zero, UnitVector3f::zAxis);
    EXPECT_EQ(nullptr, map.gather(Vector3f::zero, buffers)) << "added but not built";
    map.build();
    EXPECT_NE(nullptr, map.gather(Vector3f::zero, buffers));
    // A NaN query makes every distance comparison false, so a search without a check up front
    // would find no photon at any radius.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(nullptr, map.gather(Vector3f(nan, 0.0f, 0.0f), buffers)) << "query not a number";
    EXPECT_EQ(1, buffers.getGatherCount());
}

TEST(PhotonMap, FullMapDropsFurtherPhotonsAndClearKeepsTheCapacity) {
    PhotonMap map(3, false);
    for (int i = 0; i < 5; ++i) {
        map.addPhoton(Light::one, Vector3f(static_cast<float>(i), 0.0f, 0.0f), UnitVector3f::zAxis);
    }
    EXPECT_EQ(3, map.getPhotonCount());
    EXPECT_EQ(0, map.getRemainingCapacity());
    // The bounds cover accepted photons alone. Photons at x = 3 and x = 4 were refused, so the
    // upper corner stays at x = 2.
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), map.getLower());
    EXPECT_EQ(Vector3f(2.0f, 0.0f, 0.0f), map.getUpper());
    map.build();
    const auto* octree = map.getOctree();
    ASSERT_NE(nullptr, octree);
    map.build();
    EXPECT_EQ(octree, map.getOctree()) << "a second build keeps the octree";
    EXPECT_EQ(3, map.getOctreeItemCount());
    // Depth counts levels from 1, so three photons that fit in the root cell give 1, not 0. The
    // shell search below relies on this when it derives the size of the deepest cell.
    EXPECT_EQ(1, map.getOctreeDepth());

    map.clear();
    EXPECT_EQ(0, map.getPhotonCount());
    EXPECT_EQ(3, map.getRemainingCapacity());
    EXPECT_EQ(nullptr, map.getOctree());
    EXPECT_EQ(0, map.getOctreeDepth());
    EXPECT_EQ(0, map.getOctreeItemCount());
    // An empty map has an inverted box, lower at the maximum and upper at the minimum. Taking min
    // and max with a first position then yields exactly that position, with no special case for
    // the first photon.
    EXPECT_EQ(Vector3f::maximum, map.getLower());
    EXPECT_EQ(Vector3f::minimum, map.getUpper());
    EXPECT_GE(map.getPhotons().capacity(), 3u);
}

TEST(PhotonMap, ScalePowersMultipliesEveryPhoton) {
    PhotonMap map(2, false);
    map.addPhoton(Light(2.0f, 4.0f, 8.0f), Vector3f::zero, UnitVector3f::zAxis);
    map.addPhoton(Light(1.0f, 0.5f, 0.25f), Vector3f::one, UnitVector3f::zAxis);
    // A copy, because scalePowers() changes the photons in place and the expected values need the
    // powers from before.
    const std::vector<Photon> before = map.getPhotons();
    map.scalePowers(0.25f);
    for (std::size_t i = 0; i < 2; ++i) {
        // Unpacked, multiplied and packed again: the packing of the scaled unpacked power.
        Photon expected;
        // Goes through the same packing as the map, so the packed values can be compared exactly
        // in spite of the precision lost by packing.
        expected.setPower(before[i].getPower() * 0.25f);
        EXPECT_EQ(expected.getPackedPower(), map.getPhotons()[i].getPackedPower()) << i;
    }
    // Within the 8-bit mantissa steps of the true quarter.
    EXPECT_NEAR(2.0f, map.getPhotons()[0].getPower().getZ(), 0.02f);
    EXPECT_NEAR(0.25f, map.getPhotons()[1].getPower().getX(), 0.0025f);
}

TEST(PhotonMap, SmallMapGatherReturnsEveryPhotonWithTheFarthestUnweighted) {
    PhotonMap map(100, false);
    fill(map, 7u, 10, Layout::uniform);
    map.build();
    PhotonMapBuffers buffers;
    const Vector3f query(0.1f, 0.2f, -0.3f);
    const PhotonMapBuffers* result = map.gather(query, buffers);
    // On success a gather returns the address of the buffers passed in, so the result lives
    // exactly as long as they do and the next gather overwrites it.
    ASSERT_EQ(&buffers, result);
    ASSERT_EQ(10u, result->getStreams().size());
    // With 10 photons, fewer than the 48 wanted, the whole map is returned and the farthest photon
    // sets the filter radius. Its own weight is therefore 0, while the others lie inside the
    // radius and keep some light.
    const auto farthest =
        std::max_element(result->getDistances().begin(), result->getDistances().end());
    for (std::size_t i = 0; i < 10; ++i) {
        if (result->getDistances().begin() + static_cast<std::ptrdiff_t>(i) == farthest) {
            EXPECT_TRUE(result->getStreams()[i].getLight().isZero());
        } else {
            EXPECT_GT(result->getStreams()[i].getLight().mean(), 0.0f) << i;
        }
    }
    expectSameGather(gathered(*result), exhaustive(map, query), "ten photons");
    EXPECT_EQ(1, buffers.getGatherCount());
}

TEST(PhotonMap, GatherMatchesAnExhaustiveSearch) {
    struct Case {
        const char* name;
        std::uint32_t seed;
        int count;
        Layout layout;
    };

    // The counts 47, 48 and 49 straddle the gather size: 49 is the smallest map in which a gather
    // has to leave a photon out.
    const Case cases[] = {
        {"47 uniform", 1u, 47, Layout::uniform},
        {"48 uniform", 2u, 48, Layout::uniform},
        {"49 uniform", 3u, 49, Layout::uniform},
        {"500 uniform", 4u, 500, Layout::uniform},
        {"6000 uniform", 5u, 6000, Layout::uniform},
        {"3000 clustered", 6u, 3000, Layout::clustered},
        {"2000 plane", 7u, 2000, Layout::plane},
    };
    for (const Case& c : cases) {
        PhotonMap map(c.count, false);
        fill(map, c.seed, c.count, c.layout);
        map.build();
        ASSERT_EQ(c.count, map.getOctreeItemCount()) << c.name;
        // A seed other than the one used by fill() keeps the queries from repeating the random
        // numbers that placed the photons.
        std::mt19937 generator(c.seed + 1000u);
        std::uniform_real_distribution<float> around(-1.5f, 1.5f);
        // Three chosen queries come before the random ones: the centre of the cluster, a point far
        // outside the cube, and a photon's own position, where the smallest distance is 0. The
        // random ones reach 1.5 and so also fall outside the cube.
        std::vector<Vector3f> queries = {Vector3f(0.3f, -0.2f, 0.1f), Vector3f(5.0f, 5.0f, 5.0f),
                                         map.getPhotons()[0].getPosition()};
        for (int i = 0; i < 25; ++i) {
            queries.emplace_back(around(generator), around(generator), around(generator));
        }
        // Shared by all queries of a case, so anything left over from an earlier gather would show
        // up as a wrong photon in a later one.
        PhotonMapBuffers buffers;
        for (const Vector3f& query : queries) {
            const PhotonMapBuffers* result = map.gather(query, buffers);
            ASSERT_NE(nullptr, result) << c.name;
            std::ostringstream where;
            where << c.name << " at " << query;
            expectSameGather(gathered(*result), exhaustive(map, query), where.str());
        }
    }
}

TEST(PhotonMap, GatherWithANormalKeepsThePhotonsOfThatSurfaceOnly) {
    struct Case {
        const char* name;
        Layout layout;
        UnitVector3f normal;
        // The queries lie on the slab's lower face (else on z = 0).
        bool isOnLowerFace;
    };

    const Case cases[] = {
        {"floorAtAnEdge", Layout::edge, UnitVector3f::zAxis, false},
        {"wallAtAnEdge", Layout::edge, UnitVector3f::xAxis, false},
        {"topOfAThinSlab", Layout::thinSlab, UnitVector3f::zAxis, false},
        {"bottomOfAThinSlab", Layout::thinSlab, UnitVector3f::zAxisNegative, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotonMap map(4000, false);
        fill(map, 11u, 4000, c.layout);
        map.build();
        PhotonMapBuffers buffers;
        std::mt19937 generator(12u);
        std::uniform_real_distribution<float> along(-0.9f, 0.9f);
        // Queries stay within 0.05 of the edge. Each surface has about 1000 photons per unit area,
        // so 48 photons right at the edge take a radius of about 0.12, which reaches well onto the
        // other surface. On the slab the two faces are just 0.002 apart.
        std::uniform_real_distribution<float> near(0.0f, 0.05f);
        for (int i = 0; i < 20; ++i) {
            // Points of the query's surface close to where the other one meets or faces it.
            Vector3f query;
            if (c.layout == Layout::edge) {
                query = c.normal == UnitVector3f::zAxis
                            ? Vector3f(near(generator), along(generator), 0.0f)
                            : Vector3f(0.0f, along(generator), near(generator));
            } else {
                query =
                    Vector3f(along(generator), along(generator), c.isOnLowerFace ? -0.002f : 0.0f);
            }
            const PhotonMapBuffers* result = map.gather(query, c.normal, buffers);
            ASSERT_NE(nullptr, result);
            const std::vector<Gathered> onThisSurface = exhaustive(map, query, c.normal);
            expectSameGather(gathered(*result), onThisSurface, c.name);
            // The other surface's photons were among the nearest, and are left out.
            EXPECT_GT(onThisSurface.size(), 0u);
            // Fewer than 48 proves that the normal test removed something. Without this check the
            // case could pass even if no photon of the other surface had been near.
            EXPECT_LT(onThisSurface.size(), std::size_t{PhotonMap::gatherSize});
        }
    }
}

TEST(PhotonMap, GatherOnASurfaceWithFewPhotonsKeepsThemAlone) {
    // Three photons on the floor z = 0 next to a thousand on the wall x = 0 meeting it: a
    // gather on the floor keeps its three of the nearest; one on a surface without photons
    // gathers nothing.
    PhotonMap map(1003, false);
    // The three floor photons lie at x = 0.02, 0.04 and 0.06. The wall has about 1000 photons per
    // unit area in the quarter facing the origin, so the 48 nearest reach out to about 0.24 and
    // include all three.
    for (int i = 0; i < 3; ++i) {
        map.addPhoton(Light(1.0f, 1.0f, 1.0f),
                      Vector3f(0.02f * static_cast<float>(i + 1), 0.0f, 0.0f),
                      UnitVector3f::zAxisNegative, UnitVector3f::zAxis);
    }
    std::mt19937 generator(13u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 1000; ++i) {
        map.addPhoton(Light(1.0f, 1.0f, 1.0f), Vector3f(0.0f, unit(generator), unit(generator)),
                      UnitVector3f::xAxisNegative, UnitVector3f::xAxis);
    }
    map.build();
    PhotonMapBuffers buffers;
    const PhotonMapBuffers* result = map.gather(Vector3f(), UnitVector3f::zAxis, buffers);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(3u, result->getStreams().size());
    // The y axis is perpendicular to both stored normals, so none of the nearest photons passes.
    // An empty selection is reported as null, not as buffers with empty lists.
    EXPECT_EQ(nullptr, map.gather(Vector3f(), UnitVector3f::yAxis, buffers));
}

TEST(PhotonMap, VisitorMeetsExactlyThePhotonsOfTheShell) {
    // The cell tests are conservative, so the photons met are those an exhaustive test of
    // inner² ≤ d² < outer² finds, over random shells of every size.
    for (const Layout layout : {Layout::uniform, Layout::clustered}) {
        PhotonMap map(5000, false);
        fill(map, 11u, 5000, layout);
        map.build();
        std::mt19937 generator(12u);
        std::uniform_real_distribution<float> around(-1.5f, 1.5f);
        std::uniform_real_distribution<float> radius(0.0f, 1.0f);
        for (int i = 0; i < 200; ++i) {
            const Vector3f query(around(generator), around(generator), around(generator));
            // Every fourth shell is a full ball with inner radius 0. The product of two draws
            // favours small inner radii, where shells are likelier to lie inside the cloud of
            // photons.
            const float inner = i % 4 == 0 ? 0.0f : radius(generator) * radius(generator);
            // Every third shell is at most 0.05 thick, thinner than many cells, which is where a
            // cell test that rejects too much would lose photons.
            const float outer = inner + radius(generator) * (i % 3 == 0 ? 0.05f : 1.0f);
            std::vector<PhotonMapBuffers::Candidate> candidates;
            // The limit exceeds the 5000 photons of the map, so the candidate list is never cut
            // short and can be compared in full.
            OctreeVisitorPhoton visitor(&candidates, 100000, query, inner, outer);
            map.getOctree()->visit(visitor);
            std::set<const Photon*> met;
            for (const auto& candidate : candidates) {
                met.insert(candidate.second);
            }
            std::set<const Photon*> expected;
            for (const Photon& photon : map.getPhotons()) {
                const Vector3f offset = photon.getPosition() - query;
                const float d2 = offset.dot(offset);
                if (inner * inner <= d2 && d2 < outer * outer) {
                    expected.insert(&photon);
                }
            }
            // Compares the list and not the set: a photon met twice would vanish in the set but
            // still lengthen the list.
            EXPECT_EQ(expected.size(), candidates.size()) << "each photon is met once, " << i;
            EXPECT_EQ(expected, met) << i;
            EXPECT_EQ(expected.size(), visitor.getCountMet()) << i;
        }
    }
}

/// The photons a gather keeps, in the order it returns them, as a search of growing shells
/// that walks the octree with the visitor for every shell finds them: the first radius from
/// the map's mean density, a shell's volume halved while it holds more than twice the wanted
/// photons, the candidates of a shell in the octree's order (sorted only where the shell
/// holds more than are still wanted), then a shell grown for the missing ones.
std::vector<std::pair<float, UnitVector3f>> shellSearch(const PhotonMap& map, const Vector3f& query,
                                                        const UnitVector3f& normal) {
    std::vector<std::pair<float, UnitVector3f>> kept;
    const std::size_t wanted = PhotonMap::gatherSize;
    const float size = map.getOctree()->getSize();
    // Each level halves the cell edge, so the deepest cell has the edge size / 2^(depth - 1); with
    // depth 1 it is the whole cube.
    const float cell = std::ldexp(size, -(map.getOctreeDepth() - 1));
    const float density =
        (static_cast<float>(map.getOctreeItemCount()) * 0.5f) / (cell * cell * cell);
    // Picks the ball that would hold 96 photons at this density; the last factor equals 3 / (4π)
    // and turns a volume into a cubed radius. With 7 photons in a one-level octree of edge s, the
    // density is 3.5 / s³ and the radius about 1.87 s.
    float outer = std::cbrt(2.0f * static_cast<float>(wanted) / density * 0.23873241f);
    // The cube of a very small or large cell can leave the float range and make the radius 0,
    // infinite or NaN. The negated comparison catches NaN as well, and the search then starts from
    // the cube's edge.
    if (!(outer > 0.0f) || !std::isfinite(outer)) {
        outer = size;
    }
    float inner = 0.0f;
    std::size_t held = 0;
    // The second condition ends the search on maps with fewer than 48 photons, where the shells
    // would otherwise grow without finding more.
    while (held < wanted && held < static_cast<std::size_t>(map.getOctreeItemCount())) {
        std::vector<PhotonMapBuffers::Candidate> candidates;
        OctreeVisitorPhoton visitor(&candidates, 2 * wanted, query, inner, outer);
        map.getOctree()->visit(visitor);
        // The visitor stores at most 96 candidates but counts beyond that, so a higher count means
        // that the list is incomplete and its nearest photons may be missing. The shell is then
        // shrunk and walked again, with inner and held unchanged.
        if (visitor.getCountMet() > 2 * wanted) {
            // The mean of the two cubes halves the volume of the shell, not its thickness: from
            // inner 0 and outer 1 it gives about 0.794.
            const float halved = std::cbrt((inner * inner * inner + outer * outer * outer) * 0.5f);
            // When rounding leaves no radius strictly between the two, as with many photons at one
            // distance, the shell cannot be split further. The code then falls through and uses
            // the candidates stored so far.
            if (halved < outer && halved > inner) {
                outer = halved;
                continue;
            }
        }
        std::size_t taken = candidates.size();
        // With 40 held and 20 in the shell, the 8 nearest are sorted to the front and taken. With
        // 5 in the shell, all 5 are taken in the octree's order, unsorted. This difference is part
        // of the order that gather() has to reproduce.
        if (taken >= wanted - held) {
            taken = wanted - held;
            std::partial_sort(candidates.begin(),
                              candidates.begin() + static_cast<std::ptrdiff_t>(taken),
                              candidates.end());
        }
        for (std::size_t i = 0; i < taken; ++i) {
            const Photon& photon = *candidates[i].second;
            if (normal.isZero() || photon.isOnSurfaceOf(normal)) {
                kept.emplace_back(candidates[i].first, photon.getDirection());
            }
        }
        // Counts photons before the normal test, so rejected ones still use up places among the
        // 48, just as in exhaustive().
        held += taken;
        if (std::isinf(outer)) {
            break;
        }
        // Shells include their inner radius and exclude their outer one. A photon exactly on the
        // border is therefore met by the next shell, and by that one alone.
        inner = outer;
        // Scales the volume so that, at the density found so far, the new ball would hold 54
        // photons, an eighth more than wanted. With 24 held the radius grows by the cube root of
        // 2.25, about 1.31. With none held the volume doubles.
        float grown =
            held > 0
                ? outer * std::cbrt(static_cast<float>(wanted) / static_cast<float>(held) * 1.125f)
                : outer * 1.2599209f;
        // Guarantees progress if rounding swallows the growth. With outer equal to inner the shell
        // would be empty and the loop would never end.
        if (!(grown > outer)) {
            grown = std::nextafter(outer, std::numeric_limits<float>::infinity());
        }
        outer = grown;
    }
    return kept;
}

TEST(PhotonMap, GatherKeepsThePhotonsOfTheShellSearchInItsOrder) {
    // Not only the same photons as the shell search but the same order, on which the sums
    // over them depend: dense clusters (balls too full to keep), surfaces with normals, tiny
    // maps, photons at equal distances on a lattice, and queries outside the map's bound.
    struct Case {
        const char* name;
        int count;
        Layout layout;
        bool isLattice;
    };

    const Case cases[] = {
        {"uniform", 3000, Layout::uniform, false}, {"clustered", 8000, Layout::clustered, false},
        {"plane", 3000, Layout::plane, false},     {"edge", 3000, Layout::edge, false},
        {"tiny", 7, Layout::uniform, false},       {"lattice", 0, Layout::uniform, true}};
    for (const Case& c : cases) {
        PhotonMap map(8000, false);
        // The lattice case has a count of 0, so this call adds nothing and the map holds the
        // lattice alone.
        fill(map, 51u, c.count, c.layout);
        if (c.isLattice) {
            // A 10 × 10 × 10 grid with a spacing of 0.125, which floats hold exactly, so symmetric
            // photons have exactly equal distances. Seven directions take turns, so a swap of tied
            // photons with different directions becomes visible.
            for (int i = 0; i < 1000; ++i) {
                map.addPhoton(Light::one,
                              Vector3f(static_cast<float>(i % 10), static_cast<float>(i / 10 % 10),
                                       static_cast<float>(i / 100)) *
                                  0.125f,
                              UnitVector3f(static_cast<float>(i % 7) - 3.0f, 1.0f, 2.0f));
            }
        }
        map.build();
        std::mt19937 generator(52u);
        std::uniform_real_distribution<float> around(-1.6f, 1.6f);
        PhotonMapBuffers buffers;
        for (int i = 0; i < 150; ++i) {
            Vector3f query(around(generator), around(generator), around(generator));
            // Moves the query to within 0.0064 of the cluster centre, inside the cluster's half
            // width of 0.01, where the first shells are far too full.
            if (i % 5 == 0) {
                query = Vector3f(0.3f, -0.2f, 0.1f) + query * 0.004f;
            } else if (c.isLattice && i % 5 == 1) {
                // The centre of the lattice, 4.5 spacings along each axis, where the nearest eight
                // photons tie and the farther ones tie in groups too.
                query = Vector3f(0.5625f, 0.5625f, 0.5625f);
            } else if (i % 5 == 2) {
                query = query * 3.0f;
            }
            const UnitVector3f normal =
                c.layout == Layout::edge && i % 2 == 0 ? UnitVector3f::zAxis : UnitVector3f();
            const auto expected = shellSearch(map, query, normal);
            const PhotonMapBuffers* result = map.gather(query, normal, buffers);
            // Both searches have to agree on finding nothing, which can happen when the normal
            // test rejects all of the nearest photons.
            if (expected.empty()) {
                EXPECT_EQ(nullptr, result) << c.name << " " << i;
                continue;
            }
            ASSERT_NE(nullptr, result) << c.name << " " << i;
            ASSERT_EQ(expected.size(), result->getStreams().size()) << c.name << " " << i;
            for (std::size_t k = 0; k < expected.size(); ++k) {
                // Index by index and without sorting or tolerance, because floating-point sums
                // over the photons depend on their order.
                EXPECT_EQ(expected[k].first, result->getDistances()[k]) << c.name << " " << i;
                EXPECT_EQ(expected[k].second, result->getStreams()[k].getDirection())
                    << c.name << " " << i;
            }
        }
    }
}

TEST(PhotonMap, ShellTakesItsInnerRadiusButNotItsOuterOne) {
    PhotonMap map(10, false);
    // Floats hold these coordinates and their squares exactly, so photons at 1 and 2 lie precisely
    // on the shell's borders and no rounding decides the outcome.
    const float xs[] = {0.5f, 1.0f, 1.5f, 2.0f, 3.0f};
    for (const float x : xs) {
        map.addPhoton(Light::one, Vector3f(x, 0.0f, 0.0f), UnitVector3f::zAxis);
        map.addPhoton(Light::one, Vector3f(0.0f, -x, 0.0f), UnitVector3f::zAxis);
    }
    map.build();
    std::vector<PhotonMapBuffers::Candidate> candidates;
    OctreeVisitorPhoton visitor(&candidates, 100, Vector3f::zero, 1.0f, 2.0f);
    map.getOctree()->visit(visitor);
    std::multiset<float> distances;
    for (const auto& candidate : candidates) {
        distances.insert(candidate.first);
    }
    // At 1 (the inner radius) and 1.5 on both axes; not at 0.5, nor at 2 (the outer radius).
    EXPECT_EQ((std::multiset<float>{1.0f, 1.0f, 2.25f, 2.25f}), distances);
    EXPECT_EQ(4u, visitor.getCountMet());
}

TEST(PhotonMap, VisitorStoresAtMostItsLimitButCountsEveryPhoton) {
    PhotonMap map(300, false);
    fill(map, 21u, 300, Layout::uniform);
    map.build();
    std::vector<PhotonMapBuffers::Candidate> candidates;
    // A radius of 10 encloses the whole cube, whose corners are about 1.73 from the origin. All
    // 300 photons are met, although only 96 may be stored.
    OctreeVisitorPhoton visitor(&candidates, 96, Vector3f::zero, 0.0f, 10.0f);
    map.getOctree()->visit(visitor);
    EXPECT_EQ(96u, candidates.size());
    EXPECT_EQ(300u, visitor.getCountMet());
}

TEST(PhotonMap, PhotonsFarFromTheOriginAreAllIndexed) {
    // At x ≈ 1000 a float step is 6e-5, more than the cube's relative enlargement of the
    // 0.5 extent: the photons at the upper face must still fall inside the cube.
    PhotonMap map(200, false);
    std::mt19937 generator(31u);
    std::uniform_real_distribution<float> unit(0.0f, 0.5f);
    for (int i = 0; i < 198; ++i) {
        map.addPhoton(Light::one, Vector3f(1000.0f + unit(generator), 1000.0f, 2000.0f),
                      UnitVector3f::zAxis);
    }
    // These two photons pin the extent to exactly 1000 to 1000.5 in x, whatever the random ones
    // do, and bring the map to its capacity of 200.
    map.addPhoton(Light::one, Vector3f(1000.0f, 1000.0f, 2000.0f), UnitVector3f::zAxis);
    map.addPhoton(Light::one, Vector3f(1000.5f, 1000.0f, 2000.0f), UnitVector3f::zAxis);
    map.build();
    EXPECT_EQ(200, map.getOctreeItemCount());
    PhotonMapBuffers buffers;
    const Vector3f query(1000.5f, 1000.0f, 2000.0f);
    const PhotonMapBuffers* result = map.gather(query, buffers);
    ASSERT_NE(nullptr, result);
    expectSameGather(gathered(*result), exhaustive(map, query), "far from the origin");
}

TEST(PhotonMap, ManyPhotonsAtOneDistanceStillEndTheGather) {
    // More photons at one point than a pass may sort: no shell can separate them, so the
    // gather takes the wanted number from them instead of halving forever.
    PhotonMap map(400, false);
    for (int i = 0; i < 300; ++i) {
        map.addPhoton(Light::one, Vector3f(0.5f, 0.5f, 0.5f), UnitVector3f::zAxis);
    }
    fill(map, 41u, 100, Layout::uniform);
    map.build();
    PhotonMapBuffers buffers;
    // From the first query the 300 stacked photons lie at distance 0, so the filter radius is 0
    // too. From the second they share a distance of about 0.1, so no shell border can pass between
    // them.
    for (const Vector3f& query : {Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.6f, 0.5f, 0.5f)}) {
        const PhotonMapBuffers* result = map.gather(query, buffers);
        ASSERT_NE(nullptr, result);
        ASSERT_EQ(48u, result->getStreams().size());
        // Uses the same subtraction and dot product as a distance in the map, so the exact
        // comparison below is not upset by rounding.
        const float expected =
            (Vector3f(0.5f, 0.5f, 0.5f) - query).dot(Vector3f(0.5f, 0.5f, 0.5f) - query);
        for (const float distance2 : result->getDistances()) {
            EXPECT_EQ(expected, distance2);
        }
    }
}

TEST(PhotonMap, ConcurrentGathersEqualSequentialOnes) {
    PhotonMap map(4000, false);
    fill(map, 51u, 4000, Layout::clustered);
    map.build();
    std::mt19937 generator(52u);
    std::uniform_real_distribution<float> around(-1.2f, 1.2f);
    std::vector<Vector3f> queries;
    for (int i = 0; i < 400; ++i) {
        queries.emplace_back(around(generator), around(generator), around(generator));
    }
    // Handles every step-th query from first on. Four threads with a step of 4 take 100 queries
    // each and write to different elements of a list that was sized beforehand, so no lock is
    // needed. Growing the list inside this function would break that.
    auto gatherAll = [&](PhotonMapBuffers& buffers, std::size_t first, std::size_t step,
                         std::vector<std::vector<LightStream>>& results) {
        for (std::size_t i = first; i < queries.size(); i += step) {
            const PhotonMapBuffers* result = map.gather(queries[i], buffers);
            // Copies the streams, as the next gather with the same buffers overwrites them.
            results[i].assign(result->getStreams().begin(), result->getStreams().end());
        }
    };
    std::vector<std::vector<LightStream>> sequential(queries.size());
    PhotonMapBuffers buffers;
    gatherAll(buffers, 0, 1, sequential);

    constexpr std::size_t threadCount = 4;
    std::vector<std::vector<LightStream>> concurrent(queries.size());
    std::vector<PhotonMapBuffers> workerBuffers(threadCount);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < threadCount; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // threads run. The rest is captured by reference and outlives the threads, which are
        // joined below.
        threads.emplace_back([&, t] { gatherAll(workerBuffers[t], t, threadCount, concurrent); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::int64_t gathers = 0;
    for (const PhotonMapBuffers& worker : workerBuffers) {
        gathers += worker.getGatherCount();
    }
    // The counter belongs to the buffers, not to the map, so the workers' counts have to be added
    // up to reach the 400 queries.
    EXPECT_EQ(static_cast<std::int64_t>(queries.size()), gathers);
    for (std::size_t i = 0; i < queries.size(); ++i) {
        ASSERT_EQ(sequential[i].size(), concurrent[i].size()) << i;
        for (std::size_t j = 0; j < sequential[i].size(); ++j) {
            // Bit for bit, in the same order.
            EXPECT_EQ(sequential[i][j].getDirection(), concurrent[i][j].getDirection());
            EXPECT_EQ(sequential[i][j].getLight(), concurrent[i][j].getLight());
        }
    }
}

TEST(PhotonMap, GathersAfterTheFirstReuseTheBuffersStorage) {
    // A gather's visitor lives on its stack and the octree walk allocates nothing, so the
    // buffers are the only storage a gather could grow: after the first gather their lists
    // must keep their storage through any number of gathers, on maps of any size and shape.
    PhotonMap small(30, false);
    fill(small, 61u, 30, Layout::uniform);
    small.build();
    PhotonMap large(5000, false);
    fill(large, 62u, 5000, Layout::clustered);
    large.build();
    PhotonMapBuffers buffers;
    // The first gather runs on the small map on purpose: the storage it leaves behind must already
    // suffice for the large one.
    ASSERT_NE(nullptr, small.gather(Vector3f::zero, buffers));
    // Raw addresses show a reallocation even if a list later has the same capacity again, so both
    // addresses and capacities are compared at the end.
    const LightStream* streams = buffers.getStreams().data();
    const float* distances = buffers.getDistances().data();
    const PhotonMapBuffers::Key* candidates = buffers.getCandidates().data();
    const PhotonMapBuffers::Key* nearby = buffers.getNearby().data();
    const std::size_t capacities[] = {buffers.getStreamCapacity(), buffers.getDistanceCapacity(),
                                      buffers.getCandidateCapacity(), buffers.getNearbyCapacity()};
    EXPECT_EQ(PhotonMap::gatherSize, buffers.getReservedCount());
    std::mt19937 generator(63u);
    std::uniform_real_distribution<float> around(-2.0f, 2.0f);
    for (int i = 0; i < 500; ++i) {
        // Alternating the maps makes the lists shrink and grow from one gather to the next, so
        // storage that followed the last result would be noticed.
        const PhotonMap& map = i % 2 == 0 ? large : small;
        ASSERT_NE(
            nullptr,
            map.gather(Vector3f(around(generator), around(generator), around(generator)), buffers));
        ASSERT_LE(buffers.getStreams().size(), static_cast<std::size_t>(PhotonMap::gatherSize));
    }
    EXPECT_EQ(streams, buffers.getStreams().data());
    EXPECT_EQ(distances, buffers.getDistances().data());
    EXPECT_EQ(candidates, buffers.getCandidates().data());
    EXPECT_EQ(nearby, buffers.getNearby().data());
    EXPECT_EQ(capacities[0], buffers.getStreamCapacity());
    EXPECT_EQ(capacities[1], buffers.getDistanceCapacity());
    EXPECT_EQ(capacities[2], buffers.getCandidateCapacity());
    EXPECT_EQ(capacities[3], buffers.getNearbyCapacity());
}

TEST(PhotonMap, LogsItsConstructionAndEachBuild) {
    FreshLog::expect([] {
        {
            // Built with logging off. Its construction and build must add no text, or the count of
            // two texts below would be wrong.
            PhotonMap quiet(5, false);
            quiet.build();
        }
        PhotonMap map(100, true);
        for (int i = 0; i < 3; ++i) {
            map.addPhoton(Light::one, Vector3f(static_cast<float>(i), 0.0f, 0.0f),
                          UnitVector3f::zAxis);
        }
        map.build();
        const std::vector<std::string> texts = FreshLog::getTexts();
        const std::string info = "PhotonMap -  photons info: elementcount=3 bytesize=" +
                                 std::to_string(3 * sizeof(Photon)) + "  octree info: byteSize=";
        // The octree's byte size stands between the two fixed parts and is left unchecked, as it
        // depends on the platform's type sizes.
        const std::string tail = " leafCount=1 elementCount=3 maxDepth=1";
        // The length is tested before the tail is compared because the subtraction is unsigned and
        // would wrap for a shorter text. An empty string reports success; otherwise the texts
        // found are returned as the description of the failure.
        if (texts.size() != 2 ||
            texts[0] != "PhotonMap -  constructed,  photons size: 0  photons capacity: 100" ||
            texts[1].compare(0, info.size(), info) != 0 || texts[1].size() < tail.size() ||
            texts[1].compare(texts[1].size() - tail.size(), tail.size(), tail) != 0) {
            return FreshLog::describe(texts);
        }
        return std::string();
    });
}

}  // namespace
}  // namespace lumicorder2::transport
