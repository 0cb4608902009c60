#include "transport/SamplingControl.hpp"
#include "transport/SamplingControlPath.hpp"
#include "transport/SamplingControlTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <latch>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace lumicorder2::transport {
namespace {

using namespace sampling_test;
using NodeCoords = SamplingControlPath::NodeCoords;

constexpr int threadCount = 8;
constexpr int pixelCount = 96;
constexpr int frameCount = 12;
constexpr int maxPathLength = 29;

// The number of nodes pixel p's path reaches in frame f: different per pixel and frame, so
// that the deepest node of a frame is reached by some pixels only.
int pathLength(int pixel, int frame) {
    return 1 + (pixel * 37 + frame * 11) % maxPathLength;
}

std::size_t slot(int pixel, int node) {
    return static_cast<std::size_t>(pixel * maxPathLength + node);
}

// The order in which a thread asks for one path's nodes: ascending like a real path, deepest
// first, or shuffled, depending on the thread.
std::vector<int> nodeOrder(int thread, int pixel, int frame) {
    std::vector<int> nodes(static_cast<std::size_t>(pathLength(pixel, frame)));
    std::iota(nodes.begin(), nodes.end(), 0);
    if (thread % 3 == 1) {
        std::reverse(nodes.begin(), nodes.end());
    } else if (thread % 3 == 2) {
        std::mt19937 engine(static_cast<std::uint32_t>(thread * 100003 + frame * 101 + pixel));
        std::shuffle(nodes.begin(), nodes.end(), engine);
    }
    return nodes;
}

TEST(SamplingControlPath, ConcurrentRequestsGiveTheNumbersAndStateOfOneThread) {
    SamplingControl reference;
    SamplingControl shared;
    std::vector<NodeCoords> expected(slot(pixelCount, 0));
    std::vector<NodeCoords> results(slot(pixelCount, 0));
    for (int frame = 0; frame < frameCount; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        for (int pixel = 0; pixel < pixelCount; ++pixel) {
            for (int node = 0; node < pathLength(pixel, frame); ++node) {
                reference.getEyePathControl().getNodeCoords(node, expected[slot(pixel, node)]);
            }
        }

        // Every thread writes only its own pixels' slots; the latch lets them all start at
        // once, so that first requests for later nodes really compete.
        std::latch start(threadCount);
        std::vector<std::thread> threads;
        for (int thread = 0; thread < threadCount; ++thread) {
            threads.emplace_back([&, thread] {
                start.arrive_and_wait();
                SamplingControlPath& path = shared.getEyePathControl();
                for (int pixel = thread; pixel < pixelCount; pixel += threadCount) {
                    for (const int node : nodeOrder(thread, pixel, frame)) {
                        path.getNodeCoords(node, results[slot(pixel, node)]);
                    }
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }

        for (int pixel = 0; pixel < pixelCount; ++pixel) {
            for (int node = 0; node < pathLength(pixel, frame); ++node) {
                ASSERT_EQ(bitsOf(expected[slot(pixel, node)]), bitsOf(results[slot(pixel, node)]))
                    << "pixel " << pixel << " node " << node;
            }
        }
        // The same draws in the same order: the later generator and the later nodes persist
        // identically.
        ASSERT_EQ(reference.getEyePathControl().getLaterCoordCount(),
                  shared.getEyePathControl().getLaterCoordCount());
        ASSERT_TRUE(reference.getEyePathControl().getLaterRandom() ==
                    shared.getEyePathControl().getLaterRandom());
        ASSERT_EQ(state(reference), state(shared));

        reference.advanceFrame();
        shared.advanceFrame();
        ASSERT_EQ(state(reference), state(shared));
    }
}

}  // namespace
}  // namespace lumicorder2::transport
