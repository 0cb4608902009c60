#include "transport/PhotonMap.hpp"

#include "graphics/OctreeBound.hpp"
#include "graphics/OctreeBranch.hpp"
#include "graphics/OctreeLeaf.hpp"
#include "interaction/LightStream.hpp"
#include "transport/OctreeVisitorPhoton.hpp"
#include "utility/Logger.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumicorder2::transport {

using interaction::Light;
using interaction::LightStream;
using korvane::graphics::Octree;
using korvane::graphics::OctreeBound;
using korvane::graphics::OctreeBranch;
using korvane::graphics::OctreeCell;
using korvane::graphics::OctreeLeaf;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using korvane::utility::Logger;

namespace {

/// 1 + 2^-20: the cube is a little larger than the bound, so that the photons on its upper
/// faces lie inside the half-open cube.
constexpr float cubeEnlargement = 1.00000095367431640625f;
/// 3 / (4π): the radius of a sphere of volume V is cbrt(V × 3/(4π)).
constexpr float sphereRadiusFactor = 0.23873241f;
/// A shell holding photons grows so that it should hold the missing ones, with 12.5 % spare.
constexpr float shellGrowthSpare = 1.125f;
/// cbrt 2: an empty shell doubles the volume it reaches.
constexpr float emptyShellGrowth = 1.2599209f;
/// A gather whose shells leave its ball of nearby photons takes a ball this much wider.
constexpr float nextBallGrowth = 1.5f;
// The Gaussian filter: α, β, 1 − e^(−β), π and the final scale.
constexpr float filterAlpha = 0.918f;
constexpr float filterBeta = 1.953f;
constexpr float filterNormaliser = 0.85815209f;
constexpr float filterPi = 3.1415927f;
constexpr float filterScale = 1.883f;

bool isFinite(const Vector3f& v) noexcept {
    return std::isfinite(v.getX()) && std::isfinite(v.getY()) && std::isfinite(v.getZ());
}

using Key = PhotonMapBuffers::Key;

float distanceOf(Key key) noexcept {
    return std::bit_cast<float>(static_cast<std::uint32_t>(key >> 32));
}

std::uint32_t indexOf(Key key) noexcept {
    return static_cast<std::uint32_t>(key);
}

#if !defined(__SSE2__)

/// The key of a photon at squared distance `distance2` (never negative nor not a number); the
/// vector path builds the same keys four at a time.
Key keyOf(float distance2, std::uint32_t index) noexcept {
    return (Key{std::bit_cast<std::uint32_t>(distance2)} << 32) | index;
}

#else

/// The lanes of a group of four that lie in [0, count), as a mask.
unsigned laneMask(std::size_t count) noexcept {
    return count >= 4 ? 0xFu : (1u << count) - 1u;
}

/// The number of lanes set in a mask of four.
constexpr std::array<std::uint8_t, 16> laneCount{0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

/// Appends the keys of the lanes of `mask` (lanes 0 and 1 in `low`, 2 and 3 in `high`) at
/// found[stored], keeping at most `limit`. All four are written, whichever lanes are set (the
/// store has room for limit + 4), and the count moves on by the lanes set.
inline void appendKeys(__m128i low, __m128i high, unsigned mask, Key* found, std::size_t& stored,
                       std::size_t limit) noexcept {
    Key* const to = found + stored;
    if (mask == 0xFu) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2), high);
        stored += 4;
    } else {
        alignas(16) Key keys[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(keys), low);
        _mm_store_si128(reinterpret_cast<__m128i*>(keys + 2), high);
        // Each key goes to the next free place; a lane not set is overwritten by the next.
        std::size_t n = 0;
        to[n] = keys[0];
        n += mask & 1u;
        to[n] = keys[1];
        n += (mask >> 1) & 1u;
        to[n] = keys[2];
        n += (mask >> 2) & 1u;
        to[n] = keys[3];
        n += (mask >> 3) & 1u;
        stored += n;
    }
    stored = std::min(stored, limit);
}

#endif

/// The photons [first, first + count) of the flat arrays whose squared distance d² from the
/// query point q has innerSquared ≤ d² < outerSquared (all of them if `isEntire`), appended as
/// keys in their order and counted in `met`; stops after the group in which the count passes
/// `limit`.
void collectRange(const float* xs, const float* ys, const float* zs, const std::uint32_t* indices,
                  std::size_t count, const Vector3f& q, bool isEntire, float innerSquared,
                  float outerSquared, std::size_t limit, Key* found, std::size_t& stored,
                  std::size_t& met) noexcept {
#if defined(__SSE2__)
    // Four photons at a time, with the float operations of a photon's own squared distance
    // (the differences, their squares, x + y, then + z), so the distances are the same.
    const __m128 qx = _mm_set1_ps(q.getX());
    const __m128 qy = _mm_set1_ps(q.getY());
    const __m128 qz = _mm_set1_ps(q.getZ());
    const __m128 inner = _mm_set1_ps(innerSquared);
    const __m128 outer = _mm_set1_ps(outerSquared);
    // One group of four from photon i on, of which the lanes of `lanes` are in the range;
    // false once the count has passed the limit.
    const auto group = [&](std::size_t i, unsigned lanes) {
        const __m128 dx = _mm_sub_ps(_mm_loadu_ps(xs + i), qx);
        const __m128 dy = _mm_sub_ps(_mm_loadu_ps(ys + i), qy);
        const __m128 dz = _mm_sub_ps(_mm_loadu_ps(zs + i), qz);
        const __m128 d2 =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        unsigned mask = lanes;
        if (!isEntire) {
            mask &= static_cast<unsigned>(
                _mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(inner, d2), _mm_cmplt_ps(d2, outer))));
        }
        if (mask == 0u) {
            return true;
        }
        const __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
        const __m128i bits = _mm_castps_si128(d2);
        appendKeys(_mm_unpacklo_epi32(index, bits), _mm_unpackhi_epi32(index, bits), mask, found,
                   stored, limit);
        met += laneCount[mask];
        return met <= limit;
    };
    const std::size_t whole = count & ~std::size_t{3};
    for (std::size_t i = 0; i < whole; i += 4) {
        if (!group(i, 0xFu)) {
            return;
        }
    }
    if (whole < count) {
        group(whole, laneMask(count - whole));
    }
#else
    for (std::size_t i = 0; i < count; ++i) {
        const Vector3f offset = Vector3f(xs[i], ys[i], zs[i]) - q;
        const float d2 = offset.dot(offset);
        if (!isEntire && !(innerSquared <= d2 && d2 < outerSquared)) {
            continue;
        }
        if (stored < limit) {
            found[stored++] = keyOf(d2, indices[i]);
        }
        if (++met > limit) {
            return;
        }
    }
#endif
}

/// The keys of `from` whose squared distance d² has innerSquared ≤ d² < outerSquared, in
/// their order, at most `limit` of them appended to `found`; returns how many there are.
/// `from` may be read up to `keyPadding` keys past its end.
std::size_t selectShell(const Key* from, std::size_t count, float innerSquared, float outerSquared,
                        std::size_t limit, Key* found, std::size_t& stored) noexcept {
    std::size_t met = 0;
#if defined(__SSE2__)
    const __m128 inner = _mm_set1_ps(innerSquared);
    const __m128 outer = _mm_set1_ps(outerSquared);
    // One group of four keys from key i on, of which the lanes of `lanes` are in the list.
    const auto group = [&](std::size_t i, unsigned lanes) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 2));
        // The distances are the upper halves of the keys.
        const __m128 d2 =
            _mm_shuffle_ps(_mm_castsi128_ps(low), _mm_castsi128_ps(high), _MM_SHUFFLE(3, 1, 3, 1));
        const unsigned mask = lanes & static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(
                                          _mm_cmple_ps(inner, d2), _mm_cmplt_ps(d2, outer))));
        if (mask != 0u) {
            appendKeys(low, high, mask, found, stored, limit);
            met += laneCount[mask];
        }
    };
    const std::size_t whole = count & ~std::size_t{3};
    for (std::size_t i = 0; i < whole; i += 4) {
        group(i, 0xFu);
    }
    if (whole < count) {
        group(whole, laneMask(count - whole));
    }
#else
    for (std::size_t i = 0; i < count; ++i) {
        const float d2 = distanceOf(from[i]);
        if (innerSquared <= d2 && d2 < outerSquared) {
            if (stored < limit) {
                found[stored++] = from[i];
            }
            ++met;
        }
    }
#endif
    return met;
}

}  // namespace

PhotonMap::PhotonMap(std::int32_t capacity, bool isLogging)
    : capacity_(capacity > 0 ? capacity : 0), isLogging_(isLogging) {
    photons_.reserve(static_cast<std::size_t>(capacity_));
    if (isLogging_) {
        Logger log;
        log << "PhotonMap -  constructed,  photons size: " << photons_.size()
            << "  photons capacity: " << capacity_;
    }
}

PhotonMap::~PhotonMap() = default;

void PhotonMap::clear() {
    photons_.clear();
    lower_ = Vector3f::maximum;
    upper_ = Vector3f::minimum;
    octree_.reset();
    flatCells_.clear();
    flatX_.clear();
    flatY_.clear();
    flatZ_.clear();
    flatIndices_.clear();
    streams_.clear();
    surfaceTests_.clear();
    octreeDepth_ = 0;
    octreeItemCount_ = 0;
}

float PhotonMap::getCubeSize() const noexcept {
    if (photons_.empty()) {
        return 0.0f;
    }
    float size = ((upper_ - lower_) * cubeEnlargement).largest();
    if (!(size > 0.0f) || !std::isfinite(size)) {
        // All photons at one point (or bounds beyond the float range): nothing to index.
        return 0.0f;
    }
    // Far from the origin the enlargement can be lost in the rounding of lower + size, which
    // would leave the photons on the upper faces outside the cube; widen until they are in.
    for (int axis = 0; axis < 3; ++axis) {
        const float step =
            std::max({std::fabs(lower_[axis]), std::fabs(upper_[axis]), size}) * 0x1p-22f;
        while (!(lower_[axis] + size > upper_[axis])) {
            size += step;
        }
    }
    return size;
}

void PhotonMap::build() {
    if (octree_) {
        return;
    }
    auto octree =
        std::make_unique<Octree<Photon>>(lower_, getCubeSize(), maxItemCount, maxLevelCount);
    const OctreeVisitorPhoton agent;
    // The photons from the last to the first; a photon outside the cube (a position that is not
    // a number) is left out. The subtrees of the root's subcells are built at once.
    const std::size_t count = photons_.size();
    octree->insertAll(
        count, [&](std::size_t i) { return &photons_[count - 1 - i]; }, agent,
        [](int tasks, const std::function<void(int)>& body) {
#ifdef LUMICORDER2_OWN_THREADS
            // Built for ThreadSanitizer, which cannot see oneTBB's synchronisation: the
            // subtrees are built on this thread, which gives the same tree.
            for (int task = 0; task < tasks; ++task) {
                body(task);
            }
#else
            tbb::parallel_for(0, tasks, [&body](int task) { body(task); });
#endif
        });
    std::int32_t byteSize = 0;
    std::int32_t leafCount = 0;
    std::int32_t itemCount = 0;
    std::int32_t depth = 0;
    octree->getInfo(byteSize, leafCount, itemCount, depth);
    flatCells_.clear();
    flatX_.clear();
    flatY_.clear();
    flatZ_.clear();
    flatIndices_.clear();
    streams_.clear();
    streams_.reserve(photons_.size());
    surfaceTests_.clear();
    surfaceTests_.reserve(photons_.size());
    for (const Photon& photon : photons_) {
        streams_.emplace_back(photon.getDirection(), photon.getPower());
        surfaceTests_.push_back(photon.getSurfaceTest());
    }
    if (const OctreeCell* root = octree->getRoot().getCell()) {
        flatten(*root, octree->getRoot().getData().getBound());
    }
    // The searches read whole groups of photons; the last group's spare lanes read these.
    for (std::size_t i = 0; i < PhotonMapBuffers::keyPadding; ++i) {
        flatX_.push_back(0.0f);
        flatY_.push_back(0.0f);
        flatZ_.push_back(0.0f);
        flatIndices_.push_back(0u);
    }
    octree_ = std::move(octree);
    octreeDepth_ = depth;
    octreeItemCount_ = itemCount;
    if (isLogging_) {
        Logger log;
        log << "PhotonMap -  photons info: elementcount=" << photons_.size()
            << " bytesize=" << photons_.size() * sizeof(Photon)
            << "  octree info: byteSize=" << byteSize << " leafCount=" << leafCount
            << " elementCount=" << itemCount << " maxDepth=" << depth;
    }
}

void PhotonMap::addPhoton(const Light& power, const Vector3f& position,
                          const UnitVector3f& direction, const UnitVector3f& normal) {
    if (getRemainingCapacity() <= 0) {
        return;
    }
    photons_.emplace_back(power, position, direction, normal);
    lower_.clampMax(position);
    upper_.clampMin(position);
}

void PhotonMap::scalePowers(float factor) {
    for (Photon& photon : photons_) {
        photon.setPower(photon.getPower() * factor);
    }
}

std::int32_t PhotonMap::getCapacity() const noexcept {
    return capacity_;
}

std::int32_t PhotonMap::getRemainingCapacity() const noexcept {
    return capacity_ - static_cast<std::int32_t>(photons_.size());
}

const PhotonMapBuffers* PhotonMap::gather(const Vector3f& position, const UnitVector3f& normal,
                                          PhotonMapBuffers& buffers,
                                          float radiusSquaredScale) const {
    if (!octree_ || octree_->isEmpty() || octreeDepth_ < 1) {
        return nullptr;
    }
    const float size = octree_->getSize();
    if (!(size > 0.0f) || !std::isfinite(size) || !isFinite(position)) {
        return nullptr;
    }
    buffers.reserve(gatherSize);
    buffers.clear();
    constexpr std::int32_t wanted = gatherSize;
    constexpr std::size_t candidateLimit = 2 * static_cast<std::size_t>(wanted);
    const auto indexed = static_cast<std::size_t>(octreeItemCount_);

    // The first radius: the sphere that should hold twice the wanted photons at the mean
    // density of the deepest cells (which hold about half the per-cell limit).
    const float cell = std::ldexp(size, -(octreeDepth_ - 1));
    const float density = (static_cast<float>(octreeItemCount_) * 0.5f) / (cell * cell * cell);
    float outer = std::cbrt(2.0f * static_cast<float>(wanted) / density * sphereRadiusFactor);
    if (!(outer > 0.0f) || !std::isfinite(outer)) {
        // A density beyond the float range (a very deep or very large tree): start from the
        // cube itself and let the halving find the radius.
        outer = size;
    }
    float inner = 0.0f;
    Key* const candidates = buffers.getCandidates().data();
    const bool isSurfaceGiven = !normal.isZero();
    // The photons taken so far, kept or not.
    std::size_t held = 0;
    // The photons of the ball [0, nearbyRadius) around the query, in the octree's order, when
    // all of them fit (`isNearbyWhole`): a pass whose shell lies inside that ball selects its
    // photons from them, with the order and the distances the octree walk would give, so that
    // the octree is walked only when a pass leaves the ball. The first ball's radius comes from
    // the density of the leaf the query falls in; a ball too full to keep is halved.
    Key* const nearby = buffers.getNearby().data();
    const std::size_t nearbyLimit = buffers.getNearbyLimit();
    std::size_t nearbyCount = 0;
    float nearbyRadius = 0.0f;
    float nearbyNearest = 0.0f;
    bool isNearbyWhole = false;
    float ballRadius = getFirstBallRadius(position);
    while (held < static_cast<std::size_t>(wanted) && held < indexed) {
        std::size_t candidateCount = 0;
        std::size_t met = 0;
        while (!(isNearbyWhole && outer <= nearbyRadius)) {
            const float radius = std::max(outer, ballRadius);
            const std::size_t ballCount =
                collectShell(position, 0.0f, radius, nearbyLimit, nearby, nearbyCount);
            if (ballCount <= nearbyLimit) {
                isNearbyWhole = true;
                nearbyRadius = radius;
                // Keys order by distance first: the least key is the nearest photon's.
                Key least = std::numeric_limits<Key>::max();
                for (std::size_t i = 0; i < nearbyCount; ++i) {
                    least = std::min(least, nearby[i]);
                }
                nearbyNearest =
                    nearbyCount > 0 ? distanceOf(least) : std::numeric_limits<float>::infinity();
                ballRadius = radius * nextBallGrowth;
                break;
            }
            isNearbyWhole = false;
            if (radius > outer) {
                ballRadius = radius * 0.5f;
                continue;
            }
            // Even the pass's own ball holds too many photons to keep: walk the octree for it.
            if (inner == 0.0f) {
                // The ball is the shell: its first stored photons are the pass's candidates.
                met = ballCount;
                candidateCount = std::min(candidateLimit, nearbyCount);
                std::copy(nearby, nearby + candidateCount, candidates);
            } else {
                met = collectShell(position, inner, outer, candidateLimit, candidates,
                                   candidateCount);
            }
            break;
        }
        const float outerSquared = outer * outer;
        if (isNearbyWhole && outerSquared > nearbyNearest) {
            met = selectShell(nearby, nearbyCount, inner * inner, outerSquared, candidateLimit,
                              candidates, candidateCount);
        }
        if (met > candidateLimit) {
            // Too many to sort: halve the shell's volume and search again.
            const float halved = std::cbrt((inner * inner * inner + outer * outer * outer) * 0.5f);
            if (halved < outer && halved > inner) {
                outer = halved;
                continue;
            }
            // The shell cannot be narrowed any more (more photons than the limit at one
            // distance): the stored candidates are as near as any, so take from them.
        }
        const std::size_t room = static_cast<std::size_t>(wanted) - held;
        std::size_t taken = candidateCount;
        if (taken >= room) {
            std::partial_sort(candidates, candidates + room, candidates + candidateCount);
            taken = room;
        }
        for (std::size_t i = 0; i < taken; ++i) {
            const std::uint32_t index = indexOf(candidates[i]);
            // The search finds the nearest photons of all surfaces; those of another surface
            // than the query's are taken but not kept (docs/radiometry.md R14).
            if (isSurfaceGiven && !surfaceTests_[index].isOnSurfaceOf(normal)) {
                continue;
            }
            buffers.append(streams_[index], distanceOf(candidates[i]));
        }
        held += taken;
        if (std::isinf(outer)) {
            // The shell reached every photon at a finite distance.
            break;
        }
        inner = outer;
        float grown = held > 0 ? outer * std::cbrt(static_cast<float>(wanted) /
                                                   static_cast<float>(held) * shellGrowthSpare)
                               : outer * emptyShellGrowth;
        if (!(grown > outer)) {
            // Denormal radii do not grow by a factor; step instead.
            grown = std::nextafter(outer, std::numeric_limits<float>::infinity());
        }
        outer = grown;
    }
    if (buffers.getStreams().empty()) {
        return nullptr;
    }
    filter(buffers, radiusSquaredScale);
    buffers.addGather();
    return &buffers;
}

void PhotonMap::flatten(const OctreeCell& cell, const OctreeBound& bound) {
    const std::size_t index = flatCells_.size();
    flatCells_.emplace_back();
    {
        FlatCell& flat = flatCells_.back();
        flat.centre = bound.getCentre();
        flat.size = bound.getSize();
        flat.first = static_cast<std::int32_t>(flatIndices_.size());
    }
    if (const auto* leaf = dynamic_cast<const OctreeLeaf*>(&cell)) {
        FlatCell& flat = flatCells_.back();
        flat.isLeaf = true;
        for (std::int32_t i = 0; i < leaf->getItemCount(); ++i) {
            const auto* photon = static_cast<const Photon*>(leaf->getItem(i));
            const Vector3f& position = photon->getPosition();
            flatX_.push_back(position.getX());
            flatY_.push_back(position.getY());
            flatZ_.push_back(position.getZ());
            flatIndices_.push_back(static_cast<std::uint32_t>(photon - photons_.data()));
            flat.lower.clampMax(position);
            flat.upper.clampMin(position);
        }
    } else {
        const auto& branch = dynamic_cast<const OctreeBranch&>(cell);
        for (int subcell = 7; subcell >= 0; --subcell) {
            if (const OctreeCell* sub = branch.getSubcell(subcell)) {
                const std::size_t subindex = flatCells_.size();
                flatten(*sub, OctreeBound(bound, subcell));
                FlatCell& parent = flatCells_[index];
                const FlatCell& child = flatCells_[subindex];
                parent.subcells[static_cast<std::size_t>(subcell)] =
                    static_cast<std::int32_t>(subindex);
                parent.lower.clampMax(child.lower);
                parent.upper.clampMin(child.upper);
            }
        }
    }
    FlatCell& flat = flatCells_[index];
    flat.count = static_cast<std::int32_t>(flatIndices_.size()) - flat.first;
    flat.next = static_cast<std::int32_t>(flatCells_.size());
}

std::size_t PhotonMap::collectShell(const Vector3f& position, float inner, float outer,
                                    std::size_t limit, Key* found, std::size_t& stored) const {
    stored = 0;
    std::size_t met = 0;
    const float innerSquared = inner * inner;
    const float outerSquared = outer * outer;
    const std::size_t end = flatCells_.size();
    std::size_t index = 0;
    while (index < end) {
        const FlatCell& cell = flatCells_[index];
        // The bounds of the squared distances of the cell's photons, computed with the same
        // float operations as a photon's own (a difference per axis, then the dot product):
        // rounding is monotonic, so no photon's squared distance lies outside them, and the
        // cell is skipped, or taken whole, exactly where each of its photons would be.
        const Vector3f toLower = cell.lower - position;
        const Vector3f toUpper = cell.upper - position;
        const Vector3f nearest(toLower.getX() > 0.0f   ? toLower.getX()
                               : toUpper.getX() < 0.0f ? toUpper.getX()
                                                       : 0.0f,
                               toLower.getY() > 0.0f   ? toLower.getY()
                               : toUpper.getY() < 0.0f ? toUpper.getY()
                                                       : 0.0f,
                               toLower.getZ() > 0.0f   ? toLower.getZ()
                               : toUpper.getZ() < 0.0f ? toUpper.getZ()
                                                       : 0.0f);
        const Vector3f farthest(std::max(std::fabs(toLower.getX()), std::fabs(toUpper.getX())),
                                std::max(std::fabs(toLower.getY()), std::fabs(toUpper.getY())),
                                std::max(std::fabs(toLower.getZ()), std::fabs(toUpper.getZ())));
        const float nearest2 = nearest.dot(nearest);
        const float farthest2 = farthest.dot(farthest);
        if (!(nearest2 < outerSquared) || farthest2 < innerSquared) {
            index = static_cast<std::size_t>(cell.next);
            continue;
        }
        const bool isEntire = innerSquared <= nearest2 && farthest2 < outerSquared;
        if (!isEntire && !cell.isLeaf) {
            // The subcells follow their cell.
            ++index;
            continue;
        }
        // A leaf, or a whole subtree, whose photons lie together in the order of the walk.
        const auto first = static_cast<std::size_t>(cell.first);
        collectRange(flatX_.data() + first, flatY_.data() + first, flatZ_.data() + first,
                     flatIndices_.data() + first, static_cast<std::size_t>(cell.count), position,
                     isEntire, innerSquared, outerSquared, limit, found, stored, met);
        if (met > limit) {
            return limit + 1;
        }
        index = static_cast<std::size_t>(cell.next);
    }
    return met;
}

float PhotonMap::getFirstBallRadius(const Vector3f& position) const noexcept {
    // The leaf holding the query point, or the missing subcell where it would be.
    std::int32_t index = 0;
    float size = flatCells_.front().size;
    while (!flatCells_[static_cast<std::size_t>(index)].isLeaf) {
        const FlatCell& cell = flatCells_[static_cast<std::size_t>(index)];
        const int subcell = (position.getX() >= cell.centre.getX() ? 1 : 0) |
                            (position.getY() >= cell.centre.getY() ? 2 : 0) |
                            (position.getZ() >= cell.centre.getZ() ? 4 : 0);
        size = cell.size * 0.5f;
        index = cell.subcells[static_cast<std::size_t>(subcell)];
        if (index < 0) {
            // An empty subcell: its photons, if any, are in the neighbouring ones.
            return 2.0f * size;
        }
    }
    const FlatCell& leaf = flatCells_[static_cast<std::size_t>(index)];
    // Photons mostly lie on surfaces: a disc through the leaf, of the leaf's density, that
    // holds twice the wanted photons.
    return size * std::sqrt(2.0f * static_cast<float>(gatherSize) /
                            (filterPi * static_cast<float>(std::max(leaf.count, 1))));
}

void PhotonMap::filter(PhotonMapBuffers& buffers, float radiusSquaredScale) noexcept {
    const std::span<LightStream> streams = buffers.getStreamsWritable();
    const std::span<const float> distances = buffers.getDistances();
    // The filter's radius is the farthest photon taken.
    float radius2 = 0.0f;
    for (const float distance2 : distances) {
        radius2 = std::max(radius2, distance2);
    }
    radius2 *= radiusSquaredScale;
    const float area = filterAlpha / (filterPi * radius2);
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const float distance2 = distances[i];
        float weight = 0.0f;
        if (distance2 < radius2) {
            weight = (1.0f - (1.0f - std::exp(-filterBeta * distance2 / (2.0f * radius2))) /
                                 filterNormaliser) *
                     area * filterScale;
        }
        streams[i].setLight(streams[i].getLight() * weight);
    }
}

}  // namespace lumicorder2::transport
