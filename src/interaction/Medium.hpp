#pragma once

#include "graphics/Vector3f.hpp"
#include "interaction/Light.hpp"
#include "modelling/ObjectRenderableId.hpp"

namespace lumicorder2::interaction {

/// The interior of one object as a participating medium: light crossing a stretch of it is
/// attenuated by exp(−length × k), k being the extinction the object reports for the
/// identified part (−ln of its transparency). A plain value naming the object, built wherever
/// a stretch is to be attenuated; it holds no ownership and allocates nothing. Queries are
/// const and may run on several threads at once.
class Medium {
public:
    /// No object: nothing is attenuated.
    Medium() noexcept = default;

    explicit Medium(const modelling::ObjectRenderableId& id) noexcept : id_(id) {}

    Medium(const Medium&) = default;
    Medium& operator=(const Medium&) = default;
    virtual ~Medium();

    /// Whether light passes the stretch from `from` to `to`: true when random < t with
    /// t = exp(−|to − from| × k).
    virtual bool isTransmitted(const korvane::graphics::Vector3f& from,
                               const korvane::graphics::Vector3f& to, float random) const;
    /// The fraction of each component that passes the stretch: attenuate applied to one.
    virtual Light getTransmittance(const korvane::graphics::Vector3f& from,
                                   const korvane::graphics::Vector3f& to) const;
    /// light × exp(−|to − from| × k).
    virtual Light attenuate(const korvane::graphics::Vector3f& from,
                            const korvane::graphics::Vector3f& to, const Light& light) const;

    const modelling::ObjectRenderableId& getId() const noexcept { return id_; }

    void setId(const modelling::ObjectRenderableId& id) noexcept { id_ = id; }

private:
    /// exp(−|to − from| × k).
    float transmittanceOf(const korvane::graphics::Vector3f& from,
                          const korvane::graphics::Vector3f& to) const;

    modelling::ObjectRenderableId id_;
};

}  // namespace lumicorder2::interaction
