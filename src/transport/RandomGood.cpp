#include "transport/RandomGood.hpp"

#include "utility/Exception.hpp"
#include "utility/SerializerIn.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/SerializerOut.hpp"

#include <cstddef>
#include <string>

namespace lumicorder2::transport {

namespace {

constexpr const char* className = "lumicorder2::transport::RandomGood";

constexpr std::int32_t modulus = 2147483647;  // 2^31 - 1
constexpr std::int32_t multiplier = 16807;
constexpr std::int32_t schrageQ = 127773;        // modulus / multiplier
constexpr std::int32_t schrageR = 2836;          // modulus % multiplier
constexpr std::int32_t tableDivisor = 67108864;  // 1 + (modulus - 1) / tableLength = 2^26
constexpr int warmUpSteps = 8;

// idum = 16807 * idum mod (2^31 - 1) without overflow (Schrage's method). Maps 1..2^31 - 2
// onto itself.
std::int32_t step(std::int32_t idum) noexcept {
    const std::int32_t k = idum / schrageQ;
    idum = multiplier * (idum - k * schrageQ) - schrageR * k;
    if (idum < 0) {
        idum += modulus;
    }
    return idum;
}

bool isState(std::int32_t value) noexcept {
    return value >= 1 && value <= modulus - 1;
}

void throwReadError(const std::string& message, const korvane::utility::SerializerIn& in) {
    throw korvane::utility::Exception(message + "\n(file: " + in.getFileName() + ")", className,
                                      "read");
}

// The state is taken as stored, so that the stream resumes bit-exactly; a value that no state of
// the generator holds would index outside the shuffle table or lock the stream at 0.
void readState(korvane::utility::SerializerIn& in, const char* name, std::int32_t& value) {
    if (!korvane::utility::readItem(in, name, value)) {
        throwReadError(std::string("random generator item without value: ") + name, in);
    }
    if (!isState(value)) {
        throwReadError(std::string("random generator item not within 1..2147483646: ") + name, in);
    }
}

}  // namespace

RandomGood::RandomGood(std::int32_t seed) {
    this->seed(seed);
}

RandomGood::~RandomGood() = default;

void RandomGood::next() {
    idum_ = step(idum_);
    const std::int32_t j = iy_ / tableDivisor;
    iy_ = iv_[static_cast<std::size_t>(j)];
    iv_[static_cast<std::size_t>(j)] = idum_;
}

void RandomGood::seed(std::int32_t seed) {
    // Unsigned arithmetic: seed + 1 must wrap for 2147483647 rather than overflow.
    std::int32_t idum =
        static_cast<std::int32_t>((static_cast<std::uint32_t>(seed) + 1u) & 0x7FFFFFFFu);
    // 0 and 2^31 - 1 are both 0 modulo 2^31 - 1, a fixed point of the congruential step.
    if (idum == 0 || idum == modulus) {
        idum = 1;
    }
    for (int j = tableLength + warmUpSteps - 1; j >= 0; --j) {
        idum = step(idum);
        if (j < tableLength) {
            iv_[static_cast<std::size_t>(j)] = idum;
        }
    }
    idum_ = idum;
    iy_ = iv_[0];
    next();
}

float RandomGood::getFloat() const {
    // 2^-31 exactly (bit pattern 0x30000000), not 1 / (2^31 - 1): the integer is rounded to
    // float once and the scaling is exact.
    return static_cast<float>(static_cast<std::uint64_t>(iy_)) * 0x1p-31f;
}

const char* RandomGood::getClassName() const noexcept {
    return "korvane::utility::RandomGood";
}

const char* RandomGood::getClassDescription() const noexcept {
    return "pseudo-random generator state: minimal standard congruential generator with "
           "shuffle table";
}

void RandomGood::write(korvane::utility::SerializerOut& out) const {
    korvane::utility::writeItem(out, "idum", idum_);
    korvane::utility::writeItem(out, "iy", iy_);
    for (const std::int32_t entry : iv_) {
        korvane::utility::writeItem(out, "iv", entry);
    }
}

void RandomGood::read(korvane::utility::SerializerIn& in) {
    RandomGood loaded(*this);
    readState(in, "idum", loaded.idum_);
    readState(in, "iy", loaded.iy_);
    for (std::int32_t& entry : loaded.iv_) {
        readState(in, "iv", entry);
    }
    *this = loaded;
}

}  // namespace lumicorder2::transport
