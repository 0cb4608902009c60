#include "support/LogCapture.hpp"

#include <gtest/gtest.h>

// This program's own main: threads log, and the log must be switched on into the program's
// temporary file before the first entry, which no single test can guarantee.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    lumicorder2::test::LogCapture::configure("system-tests");
    return RUN_ALL_TESTS();
}
