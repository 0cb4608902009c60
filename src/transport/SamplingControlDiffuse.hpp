#pragma once

#include "transport/SobolSequence.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane::utility {
class SerializerIn;
class SerializerOut;
}  // namespace korvane::utility

namespace lumicorder2::transport {

/// The sample state handed with the eye-path control to diffuse estimates: three Sobol
/// sequences, which are never advanced, and a cache of floats, which is emptied after every
/// frame. No number is drawn from it; it is kept so that the rendering state carries it
/// whole. The getters are safe from several threads; `clearCache` and `read` need the object
/// to themselves.
class SamplingControlDiffuse {
public:
    static constexpr int sobolCount = 3;

    explicit SamplingControlDiffuse(const std::array<std::int32_t, sobolCount>& sobolDimensions);

    void clearCache() noexcept { cache_.clear(); }

    const SobolSequence& getSobol(int i) const { return sobols_.at(static_cast<std::size_t>(i)); }

    const std::vector<float>& getCache() const noexcept { return cache_; }

    /// "lumicorder2::transport::SamplingControlDiffuse".
    const char* getClassName() const noexcept;
    const char* getClassDescription() const noexcept;
    /// "sobol" three times, "cacheLength", then that many "coord".
    void write(korvane::utility::SerializerOut& out) const;
    /// Reads the items `write` writes. "cacheLength" without value or negative counts as 0. A
    /// sobol or coord item without value throws `Exception` and leaves the control as it was;
    /// the cache grows only as items really arrive.
    void read(korvane::utility::SerializerIn& in);

private:
    std::array<SobolSequence, sobolCount> sobols_;
    std::vector<float> cache_;
};

}  // namespace lumicorder2::transport
