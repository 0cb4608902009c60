/*
 * Stores, loads, compares and limits the settings of a render. Writing and reading go through the
 * items in one fixed order, and three items at the end may be absent from a file, in which case
 * set values take their place. Reading then pulls values into range and finally rejects two sizes
 * that are too large. A new setting therefore needs a place in writing, reading, comparison and,
 * if it has a range, validation.
 */
#include "control/RenderingOptions.hpp"

#include "utility/Exception.hpp"
#include "utility/Float01.hpp"
#include "utility/SerializerIn.hpp"
#include "utility/SerializerItems.hpp"

#include <algorithm>
#include <string>

namespace lumicorder2::control {

namespace {

// The lowest adaptation luminance kept: the tone mapping takes logarithms of it.
constexpr float lowestAdaptationLuminance = 0.0001f;

// These three names are constants because reading uses each twice, to look for the item and to
// read it, and both must match what was written.
constexpr const char* photonRadiusAlphaName = "photonRadiusAlpha";
constexpr const char* frameIndexedSamplingName = "frameIndexedSampling";
constexpr const char* finalGatherBouncesName = "finalGatherBounces";

}  // namespace

// The order of the items is part of the file format, since read asks for them in the same
// sequence. A new item belongs at the end with an optional read, so that files without it still
// load.
void RenderingOptions::write(korvane::utility::SerializerOut& out) const {
    using korvane::utility::writeItem;
    writeItem(out, "immutableOptions", getImmutableOptions(),
              "options that are fixed across different sessions of the same render");
    writeItem(out, "secondsBetweenSaves", secondsBetweenSaves_);
    writeItem(out, "tonemapAdaptationLuminance", tonemapAdaptationLuminance_, "cd/m2");
    writeItem(out, "emitterPathNumber", emitterPathNumber_);
    writeItem(out, "photonMapSize", photonMapSize_);
    writeItem(out, "lightsourceEmittanceThreshold", lightsourceEmittanceThreshold_, "watts");
    writeItem(out, "emitterPathLengthLimit", emitterPathLengthLimit_);
    writeItem(out, "emitterPathEndThreshold", emitterPathEndThreshold_);
    writeItem(out, "eyePathLengthLimit", eyePathLengthLimit_);
    writeItem(out, "eyePathEndThreshold", eyePathEndThreshold_);
    writeItem(out, "displayCharacteristics", displayCharacteristics_);
    writeItem(out, "isIlluminationLogging", isIlluminationLogging_);
    writeItem(out, "isRasterizerLogging", isRasterizerLogging_);
    writeItem(out, photonRadiusAlphaName, photonRadiusAlpha_,
              "progressive photon gathers: 2/3 shrinks their radius frame by frame, 1 keeps it");
    writeItem(out, frameIndexedSamplingName, isFrameIndexedSampling_,
              "1: each frame's sample numbers follow from its number alone, so that shards of "
              "the render can run on many machines; 0: they continue from the frame before");
    writeItem(out, finalGatherBouncesName, finalGatherBounces_,
              "eye paths follow this many of the bounces they would end on before they take "
              "the photon maps' estimate, which moves its bias at edges away from what is seen");
}

void RenderingOptions::read(korvane::utility::SerializerIn& in) {
    using korvane::utility::readItem;
    // A reference to the base part, so that its items are read straight into this object as one
    // nested item.
    RenderingOptionsImmutable& immutableOptions = *this;
    readItem(in, "immutableOptions", immutableOptions);
    readItem(in, "secondsBetweenSaves", secondsBetweenSaves_);
    readItem(in, "tonemapAdaptationLuminance", tonemapAdaptationLuminance_);
    readItem(in, "emitterPathNumber", emitterPathNumber_);
    readItem(in, "photonMapSize", photonMapSize_);
    readItem(in, "lightsourceEmittanceThreshold", lightsourceEmittanceThreshold_);
    readItem(in, "emitterPathLengthLimit", emitterPathLengthLimit_);
    readItem(in, "emitterPathEndThreshold", emitterPathEndThreshold_);
    readItem(in, "eyePathLengthLimit", eyePathLengthLimit_);
    readItem(in, "eyePathEndThreshold", eyePathEndThreshold_);
    readItem(in, "displayCharacteristics", displayCharacteristics_);
    readItem(in, "isIlluminationLogging", isIlluminationLogging_);
    readItem(in, "isRasterizerLogging", isRasterizerLogging_);
    readPhotonRadiusAlpha(in);
    readFrameIndexedSampling(in);
    readFinalGatherBounces(in);
    // Runs once all items are in, so the size checks below see values that are already at least 0.
    validate();
    // Checked here, so that a mistyped size is reported with its file before a session that
    // would allocate it has begun (and has written any file).
    const char* tooLarge = photonMapSize_ > maxPhotonMapSize ? "photon map size too large"
                           : emitterPathLengthLimit_ > maxEmitterPathLengthLimit
                               ? "emitter path length limit too large"
                               : nullptr;
    // A single problem is reported at a time: if both values are too large, the message names the
    // photon map size.
    if (tooLarge != nullptr) {
        throw korvane::utility::Exception(
            std::string(tooLarge) + "\n(file: " + in.getFileName() + ")", className, "read");
    }
}

void RenderingOptions::readPhotonRadiusAlpha(korvane::utility::SerializerIn& in) {
    // The item came later than the others: a file written before it ends without it, and its
    // gathers keep their radius as they did.
    if (in.isNextItem(photonRadiusAlphaName)) {
        korvane::utility::readItem(in, photonRadiusAlphaName, photonRadiusAlpha_);
    } else {
        // Assigned outright, as the object may hold another value from its construction or an
        // earlier read, which would otherwise pass for the file's.
        photonRadiusAlpha_ = keptRadiusAlpha;
    }
}

void RenderingOptions::readFrameIndexedSampling(korvane::utility::SerializerIn& in) {
    // A file written before the item continues its frames' numbers as it always did.
    if (in.isNextItem(frameIndexedSamplingName)) {
        korvane::utility::readItem(in, frameIndexedSamplingName, isFrameIndexedSampling_);
    } else {
        // Set explicitly for the same reason: what the object held before must not decide how an
        // older file's render continues.
        isFrameIndexedSampling_ = false;
    }
}

void RenderingOptions::readFinalGatherBounces(korvane::utility::SerializerIn& in) {
    // A file written before the item ends its eye paths where they always ended.
    if (in.isNextItem(finalGatherBouncesName)) {
        korvane::utility::readItem(in, finalGatherBouncesName, finalGatherBounces_);
    } else {
        finalGatherBounces_ = 0;
    }
}

// Compares the fixed options and each setting, floating-point values exactly and without
// tolerance. The display is compared through four of its getters. A setting left out here would
// let two differing option sets pass as equal.
bool RenderingOptions::operator==(const RenderingOptions& other) const noexcept {
    const imaging::DisplayMeasures& display = displayCharacteristics_;
    const imaging::DisplayMeasures& otherDisplay = other.displayCharacteristics_;
    return getImmutableOptions() == other.getImmutableOptions() &&
           secondsBetweenSaves_ == other.secondsBetweenSaves_ &&
           tonemapAdaptationLuminance_ == other.tonemapAdaptationLuminance_ &&
           emitterPathNumber_ == other.emitterPathNumber_ &&
           photonMapSize_ == other.photonMapSize_ &&
           lightsourceEmittanceThreshold_ == other.lightsourceEmittanceThreshold_ &&
           emitterPathLengthLimit_ == other.emitterPathLengthLimit_ &&
           emitterPathEndThreshold_ == other.emitterPathEndThreshold_ &&
           eyePathLengthLimit_ == other.eyePathLengthLimit_ &&
           eyePathEndThreshold_ == other.eyePathEndThreshold_ &&
           display.getBlackPoint() == otherDisplay.getBlackPoint() &&
           display.getWhitePoint() == otherDisplay.getWhitePoint() &&
           display.getChromaticities() == otherDisplay.getChromaticities() &&
           display.getGamma() == otherDisplay.getGamma() &&
           isIlluminationLogging_ == other.isIlluminationLogging_ &&
           isRasterizerLogging_ == other.isRasterizerLogging_ &&
           photonRadiusAlpha_ == other.photonRadiusAlpha_ &&
           isFrameIndexedSampling_ == other.isFrameIndexedSampling_ &&
           finalGatherBounces_ == other.finalGatherBounces_;
}

// Corrects values silently and cannot throw. The upper limits of the photon map size and the
// emitter path length are therefore not applied here; read enforces them with an exception.
void RenderingOptions::validate() noexcept {
    using korvane::utility::Float01c;
    secondsBetweenSaves_ = std::max(secondsBetweenSaves_, 0);
    // The comparisons are false for not a number, which is replaced too.
    if (!(tonemapAdaptationLuminance_ > 0.0f)) {
        tonemapAdaptationLuminance_ = lowestAdaptationLuminance;
    }
    emitterPathNumber_ = std::max(emitterPathNumber_, 0);
    photonMapSize_ = std::max(photonMapSize_, 0);
    // Written as a negated >= so that not a number becomes 0 as well. Unlike the luminance above,
    // 0 is allowed.
    if (!(lightsourceEmittanceThreshold_ >= 0.0f)) {
        lightsourceEmittanceThreshold_ = 0.0f;
    }
    emitterPathLengthLimit_ = std::max(emitterPathLengthLimit_, 0);
    emitterPathEndThreshold_ = Float01c::clamp(emitterPathEndThreshold_);
    // An eye path keeps a limit of at least 1, whereas the emitter path limit may be 0.
    eyePathLengthLimit_ = std::max(eyePathLengthLimit_, 1);
    eyePathEndThreshold_ = Float01c::clamp(eyePathEndThreshold_);
    // The comparison comes first because not a number fails it and so ends at the lowest value;
    // std::clamp would let it through. Values above keptRadiusAlpha are cut down to it.
    photonRadiusAlpha_ = photonRadiusAlpha_ >= lowestRadiusAlpha
                             ? std::min(photonRadiusAlpha_, keptRadiusAlpha)
                             : lowestRadiusAlpha;
    // Brings numbers outside the range to the nearer end: -2 becomes 0, and one above the maximum
    // becomes the maximum.
    finalGatherBounces_ = std::clamp(finalGatherBounces_, 0, maxFinalGatherBounces);
}

}  // namespace lumicorder2::control
