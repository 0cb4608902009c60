#include "imaging/PixelStats.hpp"

#include "utility/SerializerItems.hpp"

namespace lumicorder2::imaging {

namespace {

// The comparison is false for not-a-number, so a damaged figure restarts from 0 rather than
// poisoning every later comparison.
float nonNegative(float value) noexcept {
    return value > 0.0f ? value : 0.0f;
}

}  // namespace

void PixelStats::write(korvane::utility::SerializerOut& out) const {
    korvane::utility::writeItem(out, "variance", variance);
    korvane::utility::writeItem(out, "count", count);
}

void PixelStats::read(korvane::utility::SerializerIn& in) {
    korvane::utility::readItem(in, "variance", variance);
    korvane::utility::readItem(in, "count", count);
    clampFigures();
}

void PixelStats::clampFigures() noexcept {
    variance = nonNegative(variance);
    count = nonNegative(count);
}

}  // namespace lumicorder2::imaging
