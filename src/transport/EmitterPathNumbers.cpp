#include "transport/EmitterPathNumbers.hpp"

#include "transport/RandomGood.hpp"
#include "transport/SamplingControlEmitter.hpp"
#include "transport/SobolSequence.hpp"

#include <tbb/parallel_for.h>

namespace lumicorder2::transport {

using korvane::graphics::Vector2;
using korvane::graphics::Vector3f;
using korvane::utility::Float01;

namespace {

/// The values a generator takes over `count` paths, one per path, written down a column.
template <typename Generator, typename Value>
void fillColumn(Generator generator, Value value, float* column, std::size_t stride,
                std::int32_t count) {
    for (std::int32_t path = 0; path < count; ++path) {
        column[static_cast<std::size_t>(path) * stride] = value(generator);
        generator.next();
    }
}

}  // namespace

void EmitterPathNumbers::prepare(const SamplingControlEmitter& control, std::int32_t count,
                                 bool isParallel) {
    const SamplingControlPath& pathControl = control.getPathControl();
    pathCount_ = count > 0 ? count : 0;
    length_ = pathControl.getLength();
    const std::size_t nodeSequences = 4 * static_cast<std::size_t>(length_);
    stride_ = emitterColumnCount + 2 * nodeSequences;
    values_.resize(static_cast<std::size_t>(pathCount_) * stride_);

    // Each column is one generator stepped once per path, as the control's advance steps it.
    // The emitter sobols are kept as they are (the position's are not clamped), the node
    // numbers as the path control reads them; the clamping to [0, 1) happens on the way out,
    // as it does in the control.
    const auto column = [&](std::size_t c) {
        float* const first = values_.data() + c;
        const auto sobolValue = [](const SobolSequence& sobol) { return sobol.get(); };
        if (c < emitterColumnCount) {
            fillColumn(control.getSobol(static_cast<int>(c)), sobolValue, first, stride_,
                       pathCount_);
            return;
        }
        const std::size_t n = (c - emitterColumnCount) / 8;
        const std::size_t i = (c - emitterColumnCount) % 8;
        const auto sequence = static_cast<std::int32_t>(4 * n + i % 4);
        if (i < 4) {
            fillColumn(pathControl.getSobol(sequence), sobolValue, first, stride_, pathCount_);
        } else {
            fillColumn(
                pathControl.getRandom(sequence),
                [](const RandomGood& random) { return random.getFloat(); }, first, stride_,
                pathCount_);
        }
    };
    if (isParallel) {
        tbb::parallel_for(std::size_t{0}, stride_, column);
    } else {
        for (std::size_t c = 0; c < stride_; ++c) {
            column(c);
        }
    }
}

Vector3f EmitterPathNumbers::getPositionCoords(std::int32_t path) const noexcept {
    const float* const values = at(path);
    return {values[0], values[1], values[2]};
}

Vector2<Float01> EmitterPathNumbers::getDirectionCoords(std::int32_t path) const noexcept {
    const float* const values = at(path);
    return {values[3], values[4]};
}

bool EmitterPathNumbers::getNodeCoords(std::int32_t path, std::int32_t node,
                                       SamplingControlPath::NodeCoords& coords) const noexcept {
    if (node < 0) {
        node = 0;
    }
    if (node >= length_) {
        return false;
    }
    const float* const values = at(path) + emitterColumnCount + 8 * static_cast<std::size_t>(node);
    for (std::size_t i = 0; i < SamplingControlPath::coordCount; ++i) {
        coords[i] = values[i];
    }
    return true;
}

}  // namespace lumicorder2::transport
