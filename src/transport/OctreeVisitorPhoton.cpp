/*
 * Places photons in octree cells and gathers those within a spherical shell around a query point.
 * In a gather, the root and then the subcells of each branch are classified against the shell, and
 * that code decides whether the photons below are passed over, tested singly or taken untested.
 * The count and the candidates build up over the visits and are not reset here, so a further pass
 * needs a new visitor.
 */
#include "transport/OctreeVisitorPhoton.hpp"

#include "graphics/OctreeBound.hpp"
#include "graphics/OctreeData.hpp"

namespace lumicorder2::transport {

using korvane::graphics::OctreeBound;
using korvane::graphics::OctreeData;
using korvane::graphics::Vector3f;

OctreeVisitorPhoton::OctreeVisitorPhoton(std::vector<PhotonMapBuffers::Candidate>* candidates,
                                         std::size_t candidateLimit, const Vector3f& position,
                                         float innerRadius, float outerRadius) noexcept
    : candidates_(candidates),
      candidateLimit_(candidateLimit),
      position_(position),
      outerRadius_(outerRadius),
      innerRadius_(innerRadius),
      outerSquared_(outerRadius * outerRadius),
      innerSquared_(innerRadius * innerRadius),
      positionMagnitude_(position.abs().largest()) {}

std::uint32_t OctreeVisitorPhoton::classify(const Vector3f& centre, float radius) const noexcept {
    const Vector3f offset = centre - position_;
    const float d2 = offset.dot(offset);
    // The sphere is widened so that rounding in the cell centres, in the photon distances and
    // in the squares below can never make a cell look wholly outside or wholly inside the
    // shell while one of its photons, tested alone, would say otherwise.
    const float widened =
        radius + (radius + outerRadius_ + centre.abs().largest() + positionMagnitude_) * cellMargin;
    // The gaps can be negative, and squaring would hide the sign, hence the tests above zero. With
    // radii 2 and 5, a cell sphere of radius 1 and the margin left out, a centre 0.5 away is
    // skipped (0.25 < 1), one 3.5 away is entire (9 ≤ 12.25 < 16), and one 6 away is skipped (36 ≥
    // 36).
    const float innerGap = innerRadius_ - widened;
    if ((innerGap > 0.0f && d2 < innerGap * innerGap) ||
        d2 >= (widened + outerRadius_) * (widened + outerRadius_)) {
        return cellSkipped;
    }
    const float outerGap = outerRadius_ - widened;
    const float innerReach = innerRadius_ + widened;
    // With inner radius 0 there is no hole to stay clear of; without this exception a cell around
    // the query point could not count as entire.
    if (outerGap > 0.0f && d2 < outerGap * outerGap &&
        (!(innerRadius_ > 0.0f) || d2 >= innerReach * innerReach)) {
        return cellEntire;
    }
    return cellOverlapping;
}

std::uint32_t OctreeVisitorPhoton::visitRoot(const OctreeData& data, bool /*isEntire*/) {
    const OctreeBound& bound = data.getBound();
    return classify(bound.getCentre(), bound.getCircumRadius());
}

std::uint16_t OctreeVisitorPhoton::visitBranch(const OctreeData& data, bool isEntire) {
    if (isEntire) {
        // Every subcell lies inside its parent's sphere.
        return 0xFFFF;
    }
    const OctreeBound& bound = data.getBound();
    const Vector3f& centre = bound.getCentre();
    const float quarter = bound.getSize() * 0.25f;
    const float radius = bound.getCircumRadius() * 0.5f;
    std::uint32_t codes = 0;
    for (int subcell = 0; subcell < 8; ++subcell) {
        const Vector3f subcentre(
            (subcell & 1) != 0 ? centre.getX() + quarter : centre.getX() - quarter,
            (subcell & 2) != 0 ? centre.getY() + quarter : centre.getY() - quarter,
            (subcell & 4) != 0 ? centre.getZ() + quarter : centre.getZ() - quarter);
        // Two bits per subcell, so subcell 5 occupies bits 10 and 11.
        codes |= classify(subcentre, radius) << (2 * subcell);
    }
    return static_cast<std::uint16_t>(codes);
}

void OctreeVisitorPhoton::visitItemT(const Photon* photon, bool isEntire) {
    const Vector3f offset = photon->getPosition() - position_;
    const float d2 = offset.dot(offset);
    if (!isEntire && !(innerSquared_ <= d2 && d2 < outerSquared_)) {
        return;
    }
    // Counted before the limit is checked, so the count can exceed the number of stored candidates
    // and show that some were left out.
    ++countMet_;
    if (candidates_ != nullptr && candidates_->size() < candidateLimit_) {
        candidates_->emplace_back(d2, photon);
    }
}

bool OctreeVisitorPhoton::isOverlappingCellT(const Photon* photon, const Vector3f& position,
                                             float size) const {
    const Vector3f& p = photon->getPosition();
    return position.getX() <= p.getX() && p.getX() < position.getX() + size &&
           position.getY() <= p.getY() && p.getY() < position.getY() + size &&
           position.getZ() <= p.getZ() && p.getZ() < position.getZ() + size;
}

std::uint8_t OctreeVisitorPhoton::getSubcellOverlapsT(const Photon* photon,
                                                      const Vector3f& centre) const {
    const Vector3f& p = photon->getPosition();
    // A photon exactly on a centre plane goes to the upper side, matching the half-open cube test.
    // Around centre (0, 0, 0), a photon at (1, -1, 0) gives 1 | 4 = 5, so the mask is 32.
    const int subcell = (p.getX() >= centre.getX() ? 1 : 0) | (p.getY() >= centre.getY() ? 2 : 0) |
                        (p.getZ() >= centre.getZ() ? 4 : 0);
    return static_cast<std::uint8_t>(1u << subcell);
}

}  // namespace lumicorder2::transport
