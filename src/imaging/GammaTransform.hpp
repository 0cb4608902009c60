#pragma once

#include "graphics/Vector3f.hpp"
#include "utility/Array.hpp"

#include <array>

namespace lumicorder2::imaging {

/// A display's transfer curves, one exponent per channel, and their lookup tables of 3 × 2048
/// entries per direction (red entries first, then green, then blue; unsigned values 0..255
/// held in signed bytes). Encoding takes linear values to display values with the inverse
/// gamma, decoding takes them back with the gamma. A gamma of exactly (2.2, 2.2, 2.2) selects
/// the sRGB curves (IEC 61966-2-1) in both directions instead of power laws. The tables are
/// rebuilt only when the gamma is set, so per-pixel work is three lookups.
/// The default transform has gamma (1, 1, 1). A plain value; one thread.
class GammaTransform {
public:
    static constexpr int tableSize = 2048;
    static constexpr float srgbGamma = 2.2f;
    static constexpr float minimumGamma = 0.1f;

    GammaTransform();
    GammaTransform(const GammaTransform&) = default;
    GammaTransform& operator=(const GammaTransform&) = default;

    virtual ~GammaTransform();
    /// `setGamma`(2.2, 2.2, 2.2): the sRGB curves.
    virtual void setSrgb();
    virtual void setGamma(const korvane::graphics::Vector3f& gamma);
    /// One value through the curve, without the tables: the mean of the three inverse gammas
    /// as exponent, or the sRGB curve; the value is clamped to [0, 1] first.
    virtual float encode(float value) const;
    /// Three values through the encoding table, each 0..255.
    virtual void encodeColor(const korvane::graphics::Vector3f& rgb,
                             std::array<int, 3>& encoded) const;
    /// One value back through the curve, without the tables (mean of the gammas or sRGB).
    virtual float decode(float value) const;
    /// Three values through the decoding table (8-bit resolution), each in [0, 1].
    virtual void decodeColor(const korvane::graphics::Vector3f& rgb,
                             korvane::graphics::Vector3f& decoded) const;
    virtual korvane::graphics::Vector3f getGamma() const;
    virtual korvane::graphics::Vector3f getInverseGamma() const;

    bool isSrgb() const noexcept { return isSrgb_; }

    /// The curve for one value x in [0, 1]: x^exponent for an exponent above 0, else the sRGB
    /// encoding (linear to display) or decoding curve.
    static float encodeValue(float x, float exponent);
    static float decodeValue(float x, float exponent);

protected:
    /// Every component raised to at least 0.1; the inverse gamma and both tables follow.
    virtual void setGammaImplementation(const korvane::graphics::Vector3f& gamma);
    /// Each component clamped to [0, 0.99999988]; result c = table[c × 2048 + integer part of
    /// (value c × 2048)].
    virtual void lookup(const korvane::utility::Array<signed char>& table,
                        const korvane::graphics::Vector3f& rgb, std::array<int, 3>& result) const;

private:
    korvane::graphics::Vector3f gamma_;
    korvane::graphics::Vector3f inverseGamma_;
    korvane::utility::Array<signed char> encodingTable_;
    korvane::utility::Array<signed char> decodingTable_;
    bool isSrgb_ = false;
};

}  // namespace lumicorder2::imaging
