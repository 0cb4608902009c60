/*
 * Supplies the default description of a display and moves it to and from a serializer as six named
 * items. The write and read functions name the same items in the same order, so a change to one
 * needs the same change in the other. Values are corrected only on the way in: reading fills all
 * members first and then clamps them, while writing passes them on as they are.
 */
#include "imaging/DisplayMeasures.hpp"

#include "utility/SerializerItems.hpp"

namespace lumicorder2::imaging {

using korvane::graphics::CieXyz;
using korvane::graphics::Vector3f;
using korvane::utility::readItem;
using korvane::utility::writeItem;

namespace {

constexpr const char* xyzDescription = "CIE XYZ";
constexpr const char* chromaticityDescription = "CIE xyz";

// The test is written so that a not-a-number value fails it and becomes 0; std::max(value, 0.0f)
// would return it unchanged. Positive infinity passes through.
float atLeastZero(float value) {
    return value > 0.0f ? value : 0.0f;
}

Vector3f atLeastZero(const Vector3f& v) {
    return Vector3f(atLeastZero(v.getX()), atLeastZero(v.getY()), atLeastZero(v.getZ()));
}

}  // namespace

// The D65 white has Y = 1, so each factor is the luminance itself: the white point becomes about
// (80.8, 85, 92.6). Each chromaticity member is a row across red, green and blue, so the sums of 1
// run down the rows: for red, 0.61 + 0.35 + 0.04.
DisplayMeasures::DisplayMeasures() noexcept
    : blackPoint_(ColorTransformXyzToRgbFp::d65 * 2.5f),
      whitePoint_(ColorTransformXyzToRgbFp::d65 * 85.0f),
      chromaticitiesXyzX_(0.61f, 0.29f, 0.15f),
      chromaticitiesXyzY_(0.35f, 0.59f, 0.063f),
      chromaticitiesXyzZ_(0.04f, 0.12f, 0.787f),
      gammaXyz_(2.222f, 2.222f, 2.222f) {}

void DisplayMeasures::write(korvane::utility::SerializerOut& out) const {
    writeItem(out, "blackPoint", blackPoint_, xyzDescription);
    writeItem(out, "whitePoint", whitePoint_, xyzDescription);
    writeItem(out, "chromaticitiesXyzX", chromaticitiesXyzX_, chromaticityDescription);
    writeItem(out, "chromaticitiesXyzY", chromaticitiesXyzY_, chromaticityDescription);
    writeItem(out, "chromaticitiesXyzZ", chromaticitiesXyzZ_, chromaticityDescription);
    writeItem(out, "gammaXyz", gammaXyz_, chromaticityDescription);
}

void DisplayMeasures::read(korvane::utility::SerializerIn& in) {
    readItem(in, "blackPoint", blackPoint_);
    readItem(in, "whitePoint", whitePoint_);
    readItem(in, "chromaticitiesXyzX", chromaticitiesXyzX_);
    readItem(in, "chromaticitiesXyzY", chromaticitiesXyzY_);
    readItem(in, "chromaticitiesXyzZ", chromaticitiesXyzZ_);
    readItem(in, "gammaXyz", gammaXyz_);

    // The clamp works on plain vectors, so its result is wrapped back into a CieXyz.
    blackPoint_ = CieXyz(atLeastZero(blackPoint_));
    whitePoint_ = CieXyz(atLeastZero(whitePoint_));
    chromaticitiesXyzX_ = atLeastZero(chromaticitiesXyzX_);
    chromaticitiesXyzY_ = atLeastZero(chromaticitiesXyzY_);
    chromaticitiesXyzZ_ = atLeastZero(chromaticitiesXyzZ_);
    gammaXyz_ = atLeastZero(gammaXyz_);
}

}  // namespace lumicorder2::imaging
