#pragma once

#include "control/RenderingOptionsImmutable.hpp"
#include "imaging/DisplayMeasures.hpp"

#include <algorithm>

namespace korvane::utility {
class SerializerIn;
class SerializerOut;
}  // namespace korvane::utility

namespace lumicorder2::control {

/// All options for controlling a render: the fixed part (`RenderingOptionsImmutable`) and what
/// may change between sessions of the same render: the save interval, the stored tone mapping
/// adaptation luminance, the emitter path and photon map settings, the path length limits and
/// end thresholds, the display description and the logging switches. Read from the options
/// file at the start of every run; every value is within its range after reading (see read).
/// A plain value with no virtual operations; one thread.
class RenderingOptions : public RenderingOptionsImmutable {
public:
    static constexpr const char* className = "lumicorder2::control::RenderingOptions";
    static constexpr const char* classDescription = "all options for controlling a rendering";
    /// The most photons a photon map may hold, 2^27 (20 bytes each, about 2.7 GB): a larger
    /// map is refused when the options are read, before any session allocates it.
    static constexpr int maxPhotonMapSize = 1 << 27;
    /// The longest emitter path, 2^20 nodes (272 bytes each): each emitter path keeps an array
    /// of that many nodes.
    static constexpr int maxEmitterPathLengthLimit = 1 << 20;

    /// The defaults: 240 seconds between saves, adaptation luminance 30 cd/m², 1 emitter path,
    /// 50000 photons, emittance threshold 10 W, path length limits 16, end thresholds 0, the
    /// default display, no logging, photon radius alpha 2/3 (progressive gathers), frame-indexed
    /// sampling on, no final gathers.
    RenderingOptions() noexcept = default;

    const RenderingOptionsImmutable& getImmutableOptions() const noexcept { return *this; }

    /// Takes the fixed part from another render's options (for example a saved state).
    void setImmutableOptions(const RenderingOptionsImmutable& immutableOptions) noexcept {
        RenderingOptionsImmutable::operator=(immutableOptions);
    }

    int getSecondsBetweenSaves() const noexcept { return secondsBetweenSaves_; }

    /// cd/m².
    float getTonemapAdaptationLuminance() const noexcept { return tonemapAdaptationLuminance_; }

    int getEmitterPathNumber() const noexcept { return emitterPathNumber_; }

    int getPhotonMapSize() const noexcept { return photonMapSize_; }

    /// Watts.
    float getLightsourceEmittanceThreshold() const noexcept {
        return lightsourceEmittanceThreshold_;
    }

    /// Watts; below 0 becomes 0, as after reading.
    void setLightsourceEmittanceThreshold(float watts) noexcept {
        lightsourceEmittanceThreshold_ = watts > 0.0f ? watts : 0.0f;
    }

    int getEmitterPathLengthLimit() const noexcept { return emitterPathLengthLimit_; }

    float getEmitterPathEndThreshold() const noexcept { return emitterPathEndThreshold_; }

    int getEyePathLengthLimit() const noexcept { return eyePathLengthLimit_; }

    float getEyePathEndThreshold() const noexcept { return eyePathEndThreshold_; }

    const imaging::DisplayMeasures& getDisplayCharacteristics() const noexcept {
        return displayCharacteristics_;
    }

    bool isIlluminationLogging() const noexcept { return isIlluminationLogging_; }

    bool isRasterizerLogging() const noexcept { return isRasterizerLogging_; }

    /// The progressive photon gathers' α: frame after frame each gather's radius shrinks as
    /// r²ᵢ₊₁ = r²ᵢ (i + α) / (i + 1), so that the estimate's bias and noise both vanish; 1 keeps
    /// the k-nearest radius of every frame (the behaviour of files that lack the item).
    float getPhotonRadiusAlpha() const noexcept { return photonRadiusAlpha_; }

    /// Frame-indexed sampling: every frame's sample numbers (and its instant) are a function of
    /// the frame's number alone (`transport::SamplingControl::setFrame`), so that any frame can
    /// be rendered without the ones before it, as the shards of a render on many machines do.
    /// Off, the numbers of a frame continue from where the frame before left them (the
    /// behaviour of files that lack the item).
    bool isFrameIndexedSampling() const noexcept { return isFrameIndexedSampling_; }

    void setFrameIndexedSampling(bool isFrameIndexed) noexcept {
        isFrameIndexedSampling_ = isFrameIndexed;
    }

    /// Final gathers: at how many diffuse nodes of each eye path it follows the light it would
    /// end on and estimate from the photon maps (`transport::EyePath::setFinalGatherBounces`),
    /// so that the estimates' bias at edges and corners is spread over the points the gathers
    /// reach. 0 (the default, and files that lack the item) ends paths at their first diffuse
    /// bounce: behind a gather, light that reaches a lamp through glass or a mirror is found by
    /// the rare paths that happen to go that way, which shows as bright specks until many
    /// frames have evened them out (the photon maps carry that light smoothly to paths that
    /// end).
    int getFinalGatherBounces() const noexcept { return finalGatherBounces_; }

    void setFinalGatherBounces(int count) noexcept { finalGatherBounces_ = std::max(count, 0); }

    /// The most final gathers kept: each one is another ray and another estimate per path.
    static constexpr int maxFinalGatherBounces = 8;

    /// The α of files without the item, and the value above which the radius is kept.
    static constexpr float keptRadiusAlpha = 1.0f;
    /// The α of new options: the usual choice, which balances the falls of bias and noise.
    static constexpr float progressiveRadiusAlpha = 2.0f / 3.0f;
    /// The lowest α kept: below it the noise would shrink too slowly to matter.
    static constexpr float lowestRadiusAlpha = 0.1f;

    const char* getClassName() const noexcept { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

    /// Items "immutableOptions" (the fixed part), "secondsBetweenSaves",
    /// "tonemapAdaptationLuminance", "emitterPathNumber", "photonMapSize",
    /// "lightsourceEmittanceThreshold", "emitterPathLengthLimit", "emitterPathEndThreshold",
    /// "eyePathLengthLimit", "eyePathEndThreshold", "displayCharacteristics",
    /// "isIlluminationLogging", "isRasterizerLogging", "photonRadiusAlpha",
    /// "frameIndexedSampling", "finalGatherBounces".
    void write(korvane::utility::SerializerOut& out) const;
    /// Reads the items of write (an empty item keeps the field), then brings every value into
    /// its range: counts and limits below 0 become 0, except the eye path length limit, which is
    /// at least 1; the adaptation luminance is above 0 (else 0.0001); the emittance threshold is
    /// at least 0; the end thresholds are within [0, 1]; the photon radius alpha is within
    /// [0.1, 1]; final gathers are within [0, maxFinalGatherBounces]. Not-a-number floats count
    /// as too low. A file that ends after "isRasterizerLogging" has the photon radius alpha 1
    /// (the radius kept), one without "frameIndexedSampling" has frame-indexed sampling off, and
    /// one without "finalGatherBounces" has no final gathers. A photon map size
    /// above maxPhotonMapSize or an emitter path length limit above maxEmitterPathLengthLimit
    /// throws `Exception` "photon map size too large" or "emitter path length limit too large"
    /// with the file.
    void read(korvane::utility::SerializerIn& in);

    /// Every field equal, the fixed part and the display description included.
    bool operator==(const RenderingOptions& other) const noexcept;

private:
    void validate() noexcept;
    void readPhotonRadiusAlpha(korvane::utility::SerializerIn& in);
    void readFrameIndexedSampling(korvane::utility::SerializerIn& in);
    void readFinalGatherBounces(korvane::utility::SerializerIn& in);

    int secondsBetweenSaves_ = 240;
    float tonemapAdaptationLuminance_ = 30.0f;
    int emitterPathNumber_ = 1;
    int photonMapSize_ = 50000;
    float lightsourceEmittanceThreshold_ = 10.0f;
    int emitterPathLengthLimit_ = 16;
    float emitterPathEndThreshold_ = 0.0f;
    int eyePathLengthLimit_ = 16;
    float eyePathEndThreshold_ = 0.0f;
    imaging::DisplayMeasures displayCharacteristics_;
    bool isIlluminationLogging_ = false;
    bool isRasterizerLogging_ = false;
    float photonRadiusAlpha_ = progressiveRadiusAlpha;
    bool isFrameIndexedSampling_ = true;
    int finalGatherBounces_ = 0;
};

}  // namespace lumicorder2::control
