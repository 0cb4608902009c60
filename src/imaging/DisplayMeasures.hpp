#pragma once

#include "graphics/CieXyz.hpp"
#include "graphics/Vector3f.hpp"
#include "imaging/ColorTransformXyzToRgbFp.hpp"

namespace korvane::utility {
class SerializerIn;
class SerializerOut;
}  // namespace korvane::utility

namespace lumicorder2::imaging {

/// The description of a display, kept with a render's options: the XYZ of its black and its
/// white (cd/m^2), the x, y and z chromaticities of its red, green and blue primaries, and its
/// gamma per channel. Defaults: black D65 × 2.5, white D65 × 85, primaries x (0.61, 0.29,
/// 0.15), y (0.35, 0.59, 0.063), z (0.04, 0.12, 0.787), gamma 2.222. Every component is at
/// least 0 after reading. A plain value; one thread.
class DisplayMeasures {
public:
    static constexpr const char* className = "lumicorder2::imaging::DisplayMeasures";
    static constexpr const char* classDescription = "characteristics of a display device";

    DisplayMeasures() noexcept;

    const korvane::graphics::CieXyz& getBlackPoint() const noexcept { return blackPoint_; }

    const korvane::graphics::CieXyz& getWhitePoint() const noexcept { return whitePoint_; }

    /// The x row, the y row and the z row.
    Chromaticities getChromaticities() const noexcept {
        return {chromaticitiesXyzX_, chromaticitiesXyzY_, chromaticitiesXyzZ_};
    }

    const korvane::graphics::Vector3f& getGamma() const noexcept { return gammaXyz_; }

    const char* getClassName() const noexcept { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

    /// Items "blackPoint", "whitePoint" (CIE XYZ objects), "chromaticitiesXyzX",
    /// "chromaticitiesXyzY", "chromaticitiesXyzZ" and "gammaXyz" (vectors).
    void write(korvane::utility::SerializerOut& out) const;
    /// Reads the items of write; then every component below 0 (or not a number) becomes 0.
    void read(korvane::utility::SerializerIn& in);

private:
    korvane::graphics::CieXyz blackPoint_;
    korvane::graphics::CieXyz whitePoint_;
    korvane::graphics::Vector3f chromaticitiesXyzX_;
    korvane::graphics::Vector3f chromaticitiesXyzY_;
    korvane::graphics::Vector3f chromaticitiesXyzZ_;
    korvane::graphics::Vector3f gammaXyz_;
};

}  // namespace lumicorder2::imaging
