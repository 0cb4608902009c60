#pragma once

#include "graphics/Octree.hpp"
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "interaction/Light.hpp"
#include "interaction/LightStream.hpp"
#include "transport/Photon.hpp"
#include "transport/PhotonMapBuffers.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvane::graphics {
class OctreeBound;
class OctreeCell;
}  // namespace korvane::graphics

namespace lumicorder2::transport {

/// The photons that emitter paths leave on surfaces in one frame, indexed by an octree, and the
/// one query the illumination asks of them: the photons nearest to a point, as light streams
/// (direction of arrival and power) already weighted by a Gaussian filter that includes the
/// area normalisation (Jensen, "Realistic Image Synthesis Using Photon Mapping", A K Peters,
/// 2001; the filter of Pavicic, "Convenient Anti-Aliasing Filters that Minimize 'Bumpy'
/// Sampling", Graphics Gems I, 1990, with α = 0.918 and β = 1.953).
///
/// A gather returns the `gatherSize` photons nearest to the query point (ties broken by their
/// place in the map), or all of them in a smaller map. It searches in growing spherical shells
/// whose first radius comes from the map's mean density, halving a shell's volume whenever it
/// holds too many photons to sort. The shells select their photons from a ball of nearby
/// photons, gathered from the octree once (again only when a shell leaves it), whose radius
/// comes from the density of the leaf the query point falls in.
///
/// Life of a frame, on the render thread: `clear`, `addPhoton` for each photon, `build` (which
/// builds the subtrees of the octree's root on oneTBB's workers, the same tree as one by one).
/// Then, until the next `clear`, the map does not change and any number of threads may `gather`
/// at once, each with its own `PhotonMapBuffers`; a gather is bit for bit the same on every
/// thread. The photon array is reserved to the capacity at construction and never grows past
/// it, so the octree's pointers into it stay valid. Not copyable.
class PhotonMap {
public:
    /// The octree's limits: levels, and photons per cell before a cell splits.
    static constexpr std::int32_t maxLevelCount = 128;
    static constexpr std::int32_t maxItemCount = 96;
    /// The photons a gather wants; a search pass sorts at most twice as many candidates.
    static constexpr std::int32_t gatherSize = 48;

    /// Reserves room for `capacity` photons (a negative capacity counts as 0). If is-logging,
    /// writes "PhotonMap -  constructed,  photons size: " … "  photons capacity: " ….
    PhotonMap(std::int32_t capacity, bool isLogging);
    PhotonMap(const PhotonMap&) = delete;
    PhotonMap& operator=(const PhotonMap&) = delete;
    virtual ~PhotonMap();

    /// Drops the photons (the reservation stays), resets the bound and deletes the octree.
    virtual void clear();

    /// Indexes the photons in a new octree over their bound; does nothing once built (until
    /// `clear`). If is-logging, writes the photon and octree figures to the log.
    virtual void build();

    /// Packs and appends a photon, widening the bound, unless the map is full (then the photon
    /// is dropped). `normal` is the geometric normal of the surface it landed on (zero: not
    /// known, the photon counts on every surface).
    virtual void addPhoton(
        const interaction::Light& power, const korvane::graphics::Vector3f& position,
        const korvane::graphics::UnitVector3f& direction,
        const korvane::graphics::UnitVector3f& normal = korvane::graphics::UnitVector3f());

    /// Multiplies every photon's power by `factor` (unpacked, multiplied, packed again).
    virtual void scalePowers(float factor);

    virtual std::int32_t getCapacity() const noexcept;

    /// Capacity − photon count.
    virtual std::int32_t getRemainingCapacity() const noexcept;

    /// The filtered streams of the photons nearest to `position`, in `buffers` (reserved here
    /// for `gatherSize` if they are not yet), whose gather count grows by 1; null when nothing
    /// could be gathered (no octree, no photon indexed, a cube of no size, or a query point
    /// that is not finite). Reads the map only. With a non-zero `normal`, the geometric normal
    /// of the query's surface, the photons among the nearest `gatherSize` that lie on another
    /// surface are left out (a photon of a wall meeting it at an edge, or of the other side of
    /// a thin object, is not light arriving here), and the filter's radius is that of the
    /// farthest photon kept; null when none is kept. `radiusSquaredScale` (at most 1) shrinks
    /// the filter's radius for progressive gathers, and the photons beyond it weigh nothing.
    virtual const PhotonMapBuffers* gather(const korvane::graphics::Vector3f& position,
                                           const korvane::graphics::UnitVector3f& normal,
                                           PhotonMapBuffers& buffers,
                                           float radiusSquaredScale = 1.0f) const;

    /// `gather` without a surface: every photon counts.
    const PhotonMapBuffers* gather(const korvane::graphics::Vector3f& position,
                                   PhotonMapBuffers& buffers) const {
        return gather(position, korvane::graphics::UnitVector3f(), buffers);
    }

    std::int32_t getPhotonCount() const noexcept {
        return static_cast<std::int32_t>(photons_.size());
    }

    const std::vector<Photon>& getPhotons() const noexcept { return photons_; }

    /// The bound of the photon positions: (+largest float, …) and (−largest float, …) while the
    /// map is empty.
    const korvane::graphics::Vector3f& getLower() const noexcept { return lower_; }

    const korvane::graphics::Vector3f& getUpper() const noexcept { return upper_; }

    /// Null until built.
    const korvane::graphics::Octree<Photon>* getOctree() const noexcept { return octree_.get(); }

    /// The octree's level count and stored photon count, saved at `build`.
    std::int32_t getOctreeDepth() const noexcept { return octreeDepth_; }

    std::int32_t getOctreeItemCount() const noexcept { return octreeItemCount_; }

    bool isLogging() const noexcept { return isLogging_; }

private:
    /// The edge of the octree's cube: the largest extent of the bound, enlarged so that the
    /// half-open cube holds the photons on its upper faces too.
    float getCubeSize() const noexcept;

    /// One octree cell in the flat copy the gathers walk, which lists the cells in the order
    /// the octree visits them (a cell, then the subtrees of its subcells 7 to 0): its bound, the
    /// bound of its photons, the range of its subtree's photons in the flat photon arrays, the
    /// index of the first cell after its subtree, and its subcells (indices into the cells, −1
    /// where there is none), which only the search for the leaf of a point uses.
    struct FlatCell {
        korvane::graphics::Vector3f lower = korvane::graphics::Vector3f::maximum;
        korvane::graphics::Vector3f upper = korvane::graphics::Vector3f::minimum;
        std::int32_t first = 0;
        std::int32_t count = 0;
        std::int32_t next = 0;
        bool isLeaf = false;
        korvane::graphics::Vector3f centre;
        float size = 0.0f;
        std::array<std::int32_t, 8> subcells{-1, -1, -1, -1, -1, -1, -1, -1};
    };

    /// Appends a flat copy of `cell` (with bound `bound`) and of its subtree, the photons of its
    /// leaves in the order the octree visits them.
    void flatten(const korvane::graphics::OctreeCell& cell,
                 const korvane::graphics::OctreeBound& bound);

    /// The keys of the photons of the shell [inner, outer) around `position`, in the order the
    /// octree walk of an `OctreeVisitorPhoton` meets them: the first `limit` of them in
    /// found[0, stored). Returns how many there are, or, once there are more than `limit`,
    /// limit + 1 (the walk stops there). `found` has room for limit + keyPadding keys.
    std::size_t collectShell(const korvane::graphics::Vector3f& position, float inner, float outer,
                             std::size_t limit, PhotonMapBuffers::Key* found,
                             std::size_t& stored) const;

    /// The radius of a gather's first ball of nearby photons: one that should hold twice the
    /// wanted photons at the density of the octree leaf the query point falls in.
    float getFirstBallRadius(const korvane::graphics::Vector3f& position) const noexcept;

    /// Applies the filter to the gathered streams.
    static void filter(PhotonMapBuffers& buffers, float radiusSquaredScale) noexcept;

    std::int32_t capacity_;
    std::vector<Photon> photons_;
    korvane::graphics::Vector3f lower_ = korvane::graphics::Vector3f::maximum;
    korvane::graphics::Vector3f upper_ = korvane::graphics::Vector3f::minimum;
    std::unique_ptr<korvane::graphics::Octree<Photon>> octree_;
    /// The octree's flat copy: the cells (the root first) and the photons' coordinates (one
    /// array per axis) and indices in the map, leaf after leaf in the order the octree visits
    /// them, followed by `PhotonMapBuffers::keyPadding` entries that no cell holds.
    std::vector<FlatCell> flatCells_;
    std::vector<float> flatX_;
    std::vector<float> flatY_;
    std::vector<float> flatZ_;
    std::vector<std::uint32_t> flatIndices_;
    /// Each photon's light stream (direction of arrival and power), unpacked once at `build`,
    /// in the order of the photons.
    std::vector<interaction::LightStream> streams_;
    /// Each photon's surface test, unpacked once at `build`, in the order of the photons.
    std::vector<Photon::SurfaceTest> surfaceTests_;
    std::int32_t octreeDepth_ = 0;
    std::int32_t octreeItemCount_ = 0;
    bool isLogging_;
};

}  // namespace lumicorder2::transport
