#pragma once

#include "graphics/OctreeVisitorT.hpp"
#include "graphics/Vector3f.hpp"
#include "transport/Photon.hpp"
#include "transport/PhotonMapBuffers.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane::graphics {
class OctreeData;
}  // namespace korvane::graphics

namespace lumicorder2::transport {

/// The photon map's side of its octree. At insertion it places a photon in the one cell whose
/// half-open cube [lower, lower + size) holds its position. During a gather it collects the
/// photons inside a spherical shell around the query point, inner radius ≤ distance < outer
/// radius: cells are classified by their circumscribed spheres (skipped, overlapping, or
/// entirely inside), photons of overlapping cells are tested one by one, and every photon in
/// the shell is counted and, up to a limit, stored with its squared distance as a candidate.
///
/// The cell tests widen each cell's sphere by a margin far above single-precision rounding
/// (2^-16 of the magnitudes involved), so that a cell is skipped, or taken whole without
/// per-photon tests, only where every photon in it really is outside, or inside, the shell as
/// the per-photon test computes it. A gather therefore finds exactly the photons an exhaustive
/// search with the same test finds. One visitor serves one pass of one gather on one thread.
class OctreeVisitorPhoton : public korvane::graphics::OctreeVisitorT<Photon> {
public:
    /// An insertion agent: no query, no candidates.
    OctreeVisitorPhoton() noexcept = default;

    /// A query for the shell [innerRadius, outerRadius) around `position`; the candidates (not
    /// owned, may be null) receive at most `candidateLimit` entries, appended to what they
    /// hold.
    OctreeVisitorPhoton(std::vector<PhotonMapBuffers::Candidate>* candidates,
                        std::size_t candidateLimit, const korvane::graphics::Vector3f& position,
                        float innerRadius, float outerRadius) noexcept;

    std::uint32_t visitRoot(const korvane::graphics::OctreeData& data, bool isEntire) override;

    std::uint16_t visitBranch(const korvane::graphics::OctreeData& data, bool isEntire) override;

    void visitItemT(const Photon* photon, bool isEntire) override;

    /// lower ≤ position < lower + size on every axis.
    bool isOverlappingCellT(const Photon* photon, const korvane::graphics::Vector3f& position,
                            float size) const override;

    /// The one subcell holding the photon: bit 0 of its index for x ≥ centre x, bit 1 for y,
    /// bit 2 for z.
    std::uint8_t getSubcellOverlapsT(const Photon* photon,
                                     const korvane::graphics::Vector3f& centre) const override;

    /// The photons met inside the shell, stored or not.
    std::uint32_t getCountMet() const noexcept { return countMet_; }

    /// The cell code (skipped, overlapping or entire) of a cell with the given circumscribed
    /// sphere.
    std::uint32_t classify(const korvane::graphics::Vector3f& centre, float radius) const noexcept;

    /// The widening of cell spheres, relative to the sum of the magnitudes involved.
    static constexpr float cellMargin = 0x1p-16f;

private:
    std::vector<PhotonMapBuffers::Candidate>* candidates_ = nullptr;
    std::size_t candidateLimit_ = 0;
    korvane::graphics::Vector3f position_;
    float outerRadius_ = 0.0f;
    float innerRadius_ = 0.0f;
    float outerSquared_ = 0.0f;
    float innerSquared_ = 0.0f;
    float positionMagnitude_ = 0.0f;
    std::uint32_t countMet_ = 0;
};

}  // namespace lumicorder2::transport
