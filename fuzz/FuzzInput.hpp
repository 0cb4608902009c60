#pragma once

#include "utility/Exception.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace lumicorder2::fuzz {

/// Runs one reading of a fuzz input and keeps to the readers' contract: bad input ends in the
/// system's `Exception`, or in the plain texts that Array<> and Sheet<> throw when a size is
/// out of range; anything else that escapes (a foreign exception type, which a caller's top
/// level would not report as the program's own error) aborts, so that libFuzzer records it as
/// a finding with its input. Crashes, hangs and huge allocations are caught by the sanitizers
/// and libFuzzer themselves.
template <typename Reading>
void runReading(Reading&& reading) {
    try {
        reading();
    } catch (const korvane::utility::Exception&) {
    } catch (const char*) {
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "a foreign exception left the reader: %s\n", exception.what());
        std::abort();
    }
}

/// The input as text.
inline std::string toText(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace lumicorder2::fuzz
