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

/// The values a generator takes over `count` paths, one per path, written down a column (none
/// without a column); returns the generator moved on by the paths.
template <typename Generator, typename Value>
Generator fillColumn(Generator generator, Value value, float* column, std::size_t stride,
                     std::int32_t count) {
    for (std::int32_t path = 0; path < count; ++path) {
        if (column != nullptr) {
            column[static_cast<std::size_t>(path) * stride] = value(generator);
        }
        generator.next();
    }
    return generator;
}

}  // namespace

void EmitterPathNumbers::prepare(const SamplingControlEmitter& control, std::int32_t count,
                                 bool isParallel, std::int32_t skipped,
                                 std::span<const RandomGood> randomsAtStart) {
    const SamplingControlPath& pathControl = control.getPathControl();
    pathCount_ = count > 0 ? count : 0;
    length_ = pathControl.getLength();
    const auto nodeSequences = static_cast<std::size_t>(pathControl.getSobolCount());
    const auto randomCount = static_cast<std::size_t>(pathControl.getRandomCount());
    stride_ = emitterColumnCount + 2 * nodeSequences;
    values_.resize(static_cast<std::size_t>(pathCount_) * stride_);
    randomsAfter_.resize(randomCount);

    // Each task is one generator stepped once per path, as the control's advance steps it: the
    // emitter sobols, the node sobols, then every random (those beyond the nodes' are only
    // stepped, for their state after the run). The emitter sobols are kept as they are (the
    // position's are not clamped), the node numbers as the path control reads them; the
    // clamping to [0, 1) happens on the way out, as it does in the control.
    const auto sobolValue = [](const SobolSequence& sobol) { return sobol.get(); };
    const auto skippedSobol = [skipped](SobolSequence sobol) {
        sobol.skip(skipped);
        return sobol;
    };
    const bool hasRandomsAtStart = randomsAtStart.size() == randomCount;
    const auto randomValue = [](const RandomGood& random) { return random.getFloat(); };
    const auto task = [&](std::size_t t) {
        if (t < emitterColumnCount) {
            fillColumn(skippedSobol(control.getSobol(static_cast<int>(t))), sobolValue,
                       values_.data() + t, stride_, pathCount_);
            return;
        }
        if (t < emitterColumnCount + nodeSequences) {
            const std::size_t sobol = t - emitterColumnCount;
            const std::size_t column = emitterColumnCount + 8 * (sobol / 4) + sobol % 4;
            fillColumn(skippedSobol(pathControl.getSobol(static_cast<std::int32_t>(sobol))),
                       sobolValue, values_.data() + column, stride_, pathCount_);
            return;
        }
        const std::size_t random = t - emitterColumnCount - nodeSequences;
        float* const column = random < nodeSequences ? values_.data() + emitterColumnCount +
                                                           8 * (random / 4) + 4 + random % 4
                                                     : nullptr;
        RandomGood first = pathControl.getRandom(static_cast<std::int32_t>(random));
        if (hasRandomsAtStart) {
            first = randomsAtStart[random];
        } else {
            for (std::int32_t i = 0; i < skipped; ++i) {
                first.next();
            }
        }
        randomsAfter_[random] = fillColumn(first, randomValue, column, stride_, pathCount_);
    };
    const std::size_t taskCount = emitterColumnCount + nodeSequences + randomCount;
#ifdef LUMICORDER2_OWN_THREADS
    // ThreadSanitizer builds cannot see oneTBB's synchronisation: the same columns, in turn.
    isParallel = false;
#endif
    if (isParallel) {
        tbb::parallel_for(std::size_t{0}, taskCount, task);
    } else {
        for (std::size_t t = 0; t < taskCount; ++t) {
            task(t);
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
