/*
 * Checks that EmitterPathNumbers, prepared for a run of 300 paths, holds bit for bit the numbers
 * that a SamplingControlEmitter gives when it is advanced path by path. Two numbersOf overloads
 * flatten either source into a list of bits, so that whole paths can be compared at once.
 */
#include "transport/EmitterPathNumbers.hpp"
#include "transport/SamplingControl.hpp"
#include "transport/SamplingControlEmitter.hpp"
#include "transport/SamplingControlTestSupport.hpp"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cstdint>
#include <vector>

namespace lumicorder2::transport {
namespace {

using namespace sampling_test;
using NodeCoords = SamplingControlPath::NodeCoords;

/// Every number path `path` of the run reads, as bits.
std::vector<std::uint32_t> numbersOf(const EmitterPathNumbers& numbers, std::int32_t path) {
    const auto position = numbers.getPositionCoords(path);
    const auto direction = numbers.getDirectionCoords(path);
    // The order is position, direction, then the nodes from 0 up. The overload for the control
    // must keep the same order, or equal numbers would compare as different.
    std::vector<std::uint32_t> bits = {bitsOf(position.getX()), bitsOf(position.getY()),
                                       bitsOf(position.getZ()), bitsOf(direction.getX().get()),
                                       bitsOf(direction.getY().get())};
    for (std::int32_t node = 0; node < numbers.getLength(); ++node) {
        NodeCoords coords;
        // An EXPECT is used because a gtest ASSERT returns without a value and would not compile
        // in a function that returns a vector.
        EXPECT_TRUE(numbers.getNodeCoords(path, node, coords));
        const std::vector<std::uint32_t> nodeBits = bitsOf(coords);
        bits.insert(bits.end(), nodeBits.begin(), nodeBits.end());
    }
    return bits;
}

/// The same numbers as the control gives them.
std::vector<std::uint32_t> numbersOf(SamplingControlEmitter& control) {
    const auto position = control.getPositionCoords();
    const auto direction = control.getDirectionCoords();
    std::vector<std::uint32_t> bits = {bitsOf(position.getX()), bitsOf(position.getY()),
                                       bitsOf(position.getZ()), bitsOf(direction.getX().get()),
                                       bitsOf(direction.getY().get())};
    for (std::int32_t node = 0; node < control.getPathControl().getLength(); ++node) {
        NodeCoords coords;
        control.getNodeCoords(node, coords);
        const std::vector<std::uint32_t> nodeBits = bitsOf(coords);
        bits.insert(bits.end(), nodeBits.begin(), nodeBits.end());
    }
    return bits;
}

TEST(EmitterPathNumbers, PathsGetWhatTheControlGivesAfterAsManyAdvances) {
    // Both emitter controls, from a control already moved on, worked out in tasks and on one
    // thread; nodes from L on are not there.
    SamplingControl sampling;
    // Starting 37 advances in makes sure that prepare continues from the control's current state
    // and not from that of a fresh one.
    for (int i = 0; i < 37; ++i) {
        sampling.advanceEmitterControl0();
        sampling.advanceEmitterControl1();
    }
    tbb::task_arena arena(4);
    for (SamplingControlEmitter* control :
         {&sampling.getEmitterControl0(), &sampling.getEmitterControl1()}) {
        // The state is compared again after both prepare calls, which must read the control
        // without moving it.
        const std::string before = state(*control);
        EmitterPathNumbers inTasks;
        arena.execute([&] { inTasks.prepare(*control, 300, true); });
        EmitterPathNumbers inSequence;
        inSequence.prepare(*control, 300, false);
        EXPECT_EQ(before, state(*control));
        ASSERT_EQ(300, inTasks.getPathCount());
        ASSERT_EQ(control->getPathControl().getLength(), inTasks.getLength());

        // The loop advances a copy, so control still stands at the start of the run when moved is
        // copied from it below.
        SamplingControlEmitter twin = *control;
        for (std::int32_t path = 0; path < 300; ++path) {
            SCOPED_TRACE(path);
            const std::vector<std::uint32_t> expected = numbersOf(twin);
            EXPECT_EQ(expected, numbersOf(inTasks, path));
            EXPECT_EQ(expected, numbersOf(inSequence, path));
            NodeCoords coords;
            // Valid nodes are 0 to getLength() - 1, so this asks for the first one past the end.
            EXPECT_FALSE(inTasks.getNodeCoords(path, inTasks.getLength(), coords));
            // Advancing comes last because path 0 has the numbers from before any advance.
            twin.advance();
        }
        // The randoms as the run leaves them move the control on as the advances did.
        SamplingControlEmitter moved = *control;
        // The twin has advanced 300 times by now; a single call with the leftover randoms has to
        // reach the same state.
        moved.advanceSequences(300, inTasks.getRandomsAfter());
        EXPECT_EQ(state(twin), state(moved));
        EXPECT_EQ(control->getPathControl().getRandomCount(),
                  static_cast<std::int32_t>(inSequence.getRandomsAfter().size()));
    }
}

}  // namespace
}  // namespace lumicorder2::transport
