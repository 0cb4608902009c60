#include "support/LogCapture.hpp"

namespace {

// The log reads its configuration on its first use, so it is turned on while the program
// starts, before main and so before any test can log.
[[maybe_unused]] const bool isLogConfigured =
    (lumicorder2::test::LogCapture::configure("control-tests"), true);

}  // namespace
