/*
 * Checks the squared radius scale that ProgressiveRadius gives for a frame against a product
 * stepped frame by frame in double precision, against its power-law decay, and against the exact
 * value 1 where alpha does not shrink the radius.
 */
#include "transport/ProgressiveRadius.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace lumicorder2::transport {
namespace {

// The closed form against the pass-by-pass rule r²ᵢ₊₁ = r²ᵢ (i + α) / (i + 1).
TEST(ProgressiveRadius, ClosedFormFollowsThePassByPassRule) {
    for (const float alpha : {2.0f / 3.0f, 0.5f, 0.1f}) {
        SCOPED_TRACE(alpha);
        double stepped = 1.0;
        for (int frame = 0; frame <= 100000; ++frame) {
            if (frame > 0) {
                // Frame 1 applies the rule with i = 1: for alpha 2/3 the factor is (1 + 2/3) / 2 =
                // 5/6.
                stepped *= (frame + static_cast<double>(alpha)) / (frame + 1.0);
            }
            if (frame < 20 || frame % 997 == 0) {
                EXPECT_NEAR(ProgressiveRadius::getSquaredScale(alpha, frame), stepped,
                            2e-6 * stepped)
                    << frame;
            }
        }
        // Asymptotically Γ(n + α) / Γ(n + 1) falls like n^(α − 1).
        const double ratio = ProgressiveRadius::getSquaredScale(alpha, 99999) /
                             ProgressiveRadius::getSquaredScale(alpha, 9999);
        EXPECT_NEAR(ratio, std::pow(10.0, alpha - 1.0), 1e-3);
    }
}

TEST(ProgressiveRadius, AlphaOfOneOrMoreKeepsTheRadiusExactly) {
    for (const int frame : {0, 1, 7, 1000000}) {
        EXPECT_EQ(ProgressiveRadius::getSquaredScale(1.0f, frame), 1.0f);
        EXPECT_EQ(ProgressiveRadius::getSquaredScale(1.5f, frame), 1.0f);
    }
    // Frame 0 comes before any shrinking.
    EXPECT_EQ(ProgressiveRadius::getSquaredScale(2.0f / 3.0f, 0), 1.0f);
}

}  // namespace
}  // namespace lumicorder2::transport
