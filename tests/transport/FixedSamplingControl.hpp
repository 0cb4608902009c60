#pragma once

#include "graphics/Vector2.hpp"
#include "transport/SamplingControl.hpp"
#include "utility/Float01.hpp"

namespace lumicorder2::transport::test {

/// A sampling control whose frame numbers (time, point within the pixel, lens point) are
/// chosen by the test instead of drawn from the sequences.
class FixedSamplingControl : public SamplingControl {
public:
    FixedSamplingControl(korvane::graphics::Vector2<korvane::utility::Float01> pixelPoint,
                         korvane::graphics::Vector2<korvane::utility::Float01> lensPoint,
                         korvane::utility::Float01 time = 0.0f)
        : pixelPoint_(pixelPoint), lensPoint_(lensPoint), time_(time) {}

    korvane::utility::Float01 getTime() const override { return time_; }

    korvane::graphics::Vector2<korvane::utility::Float01> getPixelPoint() const override {
        return pixelPoint_;
    }

    korvane::graphics::Vector2<korvane::utility::Float01> getLensPoint() const override {
        return lensPoint_;
    }

    void setTime(korvane::utility::Float01 time) { time_ = time; }

private:
    korvane::graphics::Vector2<korvane::utility::Float01> pixelPoint_;
    korvane::graphics::Vector2<korvane::utility::Float01> lensPoint_;
    korvane::utility::Float01 time_;
};

}  // namespace lumicorder2::transport::test
