#include "transport/SobolSequence.hpp"

#include "utility/Exception.hpp"
#include "utility/SerializerIn.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/SerializerOut.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lumicorder2::transport {

namespace {

constexpr const char* className = "lumicorder2::transport::SobolSequence";

constexpr int dimensionCount = SobolSequence::dimensionCount;
constexpr int bitCount = SobolSequence::bitCount;
constexpr float scale = 0x1p-30f;  // bit pattern 0x30800000

// A primitive polynomial over GF(2) of degree s, x^s + a_1 x^(s-1) + ... + a_(s-1) x + 1, as the
// integer with the binary digits 1, a_1, ..., a_(s-1), 1, and the initial values m_1 .. m_s.
struct Polynomial {
    int degree;
    std::uint32_t coefficients;
    std::array<std::uint32_t, 8> initial;
};

// Dimension 0 has degree 0: every m_k is 1, the base-2 van der Corput sequence.
constexpr std::array<Polynomial, dimensionCount> polynomials = {{
    {0, 0, {}},
    {1, 3, {1}},
    {2, 7, {1, 1}},
    {3, 11, {1, 3, 7}},
    {3, 13, {1, 1, 5}},
    {4, 19, {1, 3, 1, 1}},
    {4, 25, {1, 1, 3, 7}},
    {5, 37, {1, 3, 3, 9, 9}},
    {5, 59, {1, 3, 7, 13, 3}},
    {5, 47, {1, 1, 5, 11, 27}},
    {5, 61, {1, 3, 5, 1, 15}},
    {5, 55, {1, 1, 7, 3, 29}},
    {5, 41, {1, 3, 7, 7, 21}},
    {6, 67, {1, 1, 1, 9, 23, 37}},
    {6, 97, {1, 3, 3, 5, 19, 33}},
    {6, 91, {1, 1, 3, 13, 11, 7}},
    {6, 109, {1, 1, 7, 13, 25, 5}},
    {6, 103, {1, 3, 5, 11, 7, 11}},
    {6, 115, {1, 1, 1, 3, 13, 39}},
    {7, 131, {1, 3, 1, 15, 17, 63, 13}},
    {7, 193, {1, 1, 5, 5, 1, 27, 33}},
    {7, 137, {1, 3, 3, 3, 25, 17, 115}},
    {7, 145, {1, 1, 3, 15, 29, 15, 41}},
    {7, 143, {1, 3, 1, 7, 3, 23, 79}},
    {7, 241, {1, 3, 7, 9, 31, 29, 17}},
    {7, 157, {1, 1, 5, 13, 11, 3, 29}},
    {7, 185, {1, 3, 1, 9, 5, 21, 119}},
    {7, 167, {1, 1, 3, 1, 23, 13, 75}},
    {7, 229, {1, 3, 3, 11, 27, 31, 73}},
    {7, 171, {1, 1, 7, 7, 19, 25, 105}},
    {7, 213, {1, 3, 5, 5, 21, 9, 7}},
    {7, 191, {1, 1, 1, 15, 5, 49, 59}},
    {7, 253, {1, 1, 1, 1, 1, 33, 65}},
    {7, 203, {1, 3, 5, 15, 17, 19, 21}},
    {7, 211, {1, 1, 7, 11, 13, 29, 3}},
    {7, 239, {1, 3, 7, 5, 7, 11, 113}},
    {7, 247, {1, 1, 5, 3, 15, 19, 61}},
    {8, 285, {1, 3, 1, 1, 9, 27, 89, 7}},
    {8, 369, {1, 1, 3, 7, 31, 15, 45, 23}},
    {8, 299, {1, 3, 3, 9, 9, 25, 107, 39}},
}};

// directions[dimension][k - 1] = v_k = m_k * 2^(30 - k), k = 1..30.
using DirectionTable = std::array<std::array<std::uint32_t, bitCount>, dimensionCount>;

// The Sobol recurrence m_k = 2 a_1 m_(k-1) ^ 4 a_2 m_(k-2) ^ ... ^ 2^(s-1) a_(s-1) m_(k-s+1)
// ^ 2^s m_(k-s) ^ m_(k-s) for k > s.
constexpr DirectionTable makeDirectionTable() {
    DirectionTable table{};
    for (int dimension = 0; dimension < dimensionCount; ++dimension) {
        const Polynomial& polynomial = polynomials[static_cast<std::size_t>(dimension)];
        const int s = polynomial.degree;
        std::array<std::uint32_t, bitCount + 1> m{};  // m[k], k = 1..30
        for (int k = 1; k <= bitCount; ++k) {
            if (s == 0) {
                m[k] = 1;
            } else if (k <= s) {
                m[k] = polynomial.initial[static_cast<std::size_t>(k - 1)];
            } else {
                std::uint32_t value = m[k - s] ^ (m[k - s] << s);
                for (int i = 1; i < s; ++i) {
                    if ((polynomial.coefficients >> (s - i)) & 1u) {
                        value ^= m[k - i] << i;
                    }
                }
                m[k] = value;
            }
            table[static_cast<std::size_t>(dimension)][static_cast<std::size_t>(k - 1)] =
                m[k] << (bitCount - k);
        }
    }
    return table;
}

constexpr DirectionTable directions = makeDirectionTable();

// Each polynomial has the stated degree, a leading and a constant term, and initial values
// that are odd and below 2^k.
constexpr bool arePolynomialsWellFormed() {
    for (const Polynomial& polynomial : polynomials) {
        const int s = polynomial.degree;
        if (s == 0) {
            continue;
        }
        if (static_cast<int>(std::bit_width(polynomial.coefficients)) != s + 1 ||
            (polynomial.coefficients & 1u) == 0) {
            return false;
        }
        for (int k = 1; k <= 8; ++k) {
            const std::uint32_t m = polynomial.initial[static_cast<std::size_t>(k - 1)];
            if (k <= s ? ((m & 1u) == 0 || m >= (1u << k)) : m != 0) {
                return false;
            }
        }
    }
    return true;
}

// m_k odd and below 2^k is what makes each dimension a (0,1)-sequence in base 2: v_k has its
// lowest set bit at 30 - k and stays below 2^30.
constexpr bool areDirectionsWellFormed() {
    for (const auto& column : directions) {
        for (int k = 1; k <= bitCount; ++k) {
            const std::uint32_t v = column[static_cast<std::size_t>(k - 1)];
            if (v >= (1u << bitCount) || std::countr_zero(v) != bitCount - k) {
                return false;
            }
        }
    }
    return true;
}

static_assert(arePolynomialsWellFormed());
static_assert(areDirectionsWellFormed());

// The integer point of element `index` in a fresh cycle: the exclusive or of the direction
// numbers picked by the Gray code of the point number index + 1.
std::uint32_t pointAt(std::int32_t dimension, std::int32_t index) noexcept {
    const auto& column = directions[static_cast<std::size_t>(dimension)];
    const std::uint32_t number = static_cast<std::uint32_t>(index) + 1u;
    std::uint32_t gray = number ^ (number >> 1);
    std::uint32_t point = 0;
    while (gray != 0) {
        point ^= column[static_cast<std::size_t>(std::countr_zero(gray))];
        gray &= gray - 1u;
    }
    return point;
}

// No default would be right for a missing counter: a guess would silently restart or shift a
// continued render's numbers, so the input is rejected.
void readCounter(korvane::utility::SerializerIn& in, const char* name, std::int32_t& value) {
    if (!korvane::utility::readItem(in, name, value)) {
        throw korvane::utility::Exception(std::string("sobol sequence item without value: ") +
                                              name + "\n(file: " + in.getFileName() + ")",
                                          className, "read");
    }
}

}  // namespace

SobolSequence::SobolSequence() {
    setDimension(0);
}

SobolSequence::~SobolSequence() = default;

void SobolSequence::setDimension(std::int32_t dimension) {
    dimension_ = dimension < 0 ? 0 : (dimension >= dimensionCount ? dimensionCount - 1 : dimension);
    index_ = -1;
    point_ = 0;
    value_ = 0.0f;
    next();
}

void SobolSequence::next() {
    ++index_;
    int c = 1 + std::countr_one(static_cast<std::uint32_t>(index_));
    if (c > bitCount) {
        index_ = 0;
        c = 1;
    }
    point_ ^= directions[static_cast<std::size_t>(dimension_)][static_cast<std::size_t>(c - 1)];
    value_ = static_cast<float>(point_) * scale;
}

void SobolSequence::setIndex(std::int32_t index) {
    if (index < 0) {
        index = 0;
    }
    // Stepping changes the point exactly as it changes the fresh cycle's point, except that
    // each wrap adds v_30 to the offset between the two. Stepping backwards is a reset.
    std::uint32_t offset = index < index_ ? 0u : point_ ^ pointAt(dimension_, index_);
    if ((index / indexCount) % 2 == 1) {
        offset ^= directions[static_cast<std::size_t>(dimension_)][bitCount - 1];
    }
    index_ = index % indexCount;
    point_ = pointAt(dimension_, index_) ^ offset;
    value_ = static_cast<float>(point_) * scale;
}

void SobolSequence::skip(std::int32_t count) {
    // In strides below the index range, so that index + stride never overflows; setIndex
    // counts a pass through the wrap as `next` does.
    while (count > 0) {
        const std::int32_t stride = std::min(count, indexCount - 1);
        setIndex(index_ + stride);
        count -= stride;
    }
}

const char* SobolSequence::getClassName() const noexcept {
    return "korvane::utility::SobolSequence";
}

const char* SobolSequence::getClassDescription() const noexcept {
    return "one dimension of a sobol quasi-random sequence in gray-code order";
}

void SobolSequence::write(korvane::utility::SerializerOut& out) const {
    korvane::utility::writeItem(out, "dimension", dimension_);
    korvane::utility::writeItem(out, "index", index_);
}

void SobolSequence::read(korvane::utility::SerializerIn& in) {
    std::int32_t dimension = 0;
    std::int32_t index = 0;
    readCounter(in, "dimension", dimension);
    readCounter(in, "index", index);
    setDimension(dimension);
    setIndex(index);
}

}  // namespace lumicorder2::transport
