/*
 * Computes SHA-256 digests incrementally. Bytes passed to add collect in a 64-byte block, and each
 * full block is mixed into the eight-word state by compressBlock. Finishing pads the message
 * through the same add path, reads the digest out of the state and resets the object. The text and
 * file helpers run that sequence on a fresh object and return hexadecimal.
 */
#include "utility/Sha256.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <vector>

namespace korvane::utility {
namespace {

/// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr std::array<std::uint32_t, 64> roundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

/// The first 32 bits of the fractional parts of the square roots of the first 8 primes.
constexpr std::array<std::uint32_t, 8> initialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

}  // namespace

Sha256::Sha256() noexcept : state_(initialState), block_{} {}

// Between calls blockLength_ stays below 64, because a full block is compressed at once. A length
// of zero changes nothing and never touches the pointer.
void Sha256::add(const void* bytes, std::size_t length) noexcept {
    const auto* input = static_cast<const std::uint8_t*>(bytes);
    messageLength_ += length;
    while (length > 0) {
        // Takes what still fits: with 60 bytes buffered and 10 given, 4 complete the block and the
        // next pass buffers the other 6.
        const std::size_t taken = std::min(length, block_.size() - blockLength_);
        std::memcpy(block_.data() + blockLength_, input, taken);
        blockLength_ += taken;
        input += taken;
        length -= taken;
        if (blockLength_ == block_.size()) {
            compressBlock(block_.data());
            blockLength_ = 0;
        }
    }
}

Sha256::Digest Sha256::finish() noexcept {
    // Taken before padding, since the add calls below also raise messageLength_.
    const std::uint64_t bitLength = messageLength_ * 8;
    // Padding: one 1 bit, zeros up to 56 bytes into a block, then the length in bits,
    // big-endian.
    const std::uint8_t one = 0x80;
    add(&one, 1);
    const std::uint8_t zero = 0;
    // A 3-byte message stands at 4 after the 0x80 byte and needs 52 zeros. A 60-byte one stands at
    // 61, so 3 zeros fill that block and 56 more go into a second.
    while (blockLength_ != 56) {
        add(&zero, 1);
    }
    std::array<std::uint8_t, 8> lengthBytes;
    for (std::size_t i = 0; i < 8; ++i) {
        lengthBytes[i] = static_cast<std::uint8_t>(bitLength >> (56 - 8 * i));
    }
    // These 8 bytes bring the block from 56 to 64, which makes add compress it; state_ is final
    // only after this call.
    add(lengthBytes.data(), lengthBytes.size());

    Digest digest;
    for (std::size_t word = 0; word < 8; ++word) {
        for (std::size_t byte = 0; byte < 4; ++byte) {
            digest[4 * word + byte] = static_cast<std::uint8_t>(state_[word] >> (24 - 8 * byte));
        }
    }
    *this = Sha256();
    return digest;
}

void Sha256::compressBlock(const std::uint8_t* block) noexcept {
    std::array<std::uint32_t, 64> schedule;
    for (std::size_t t = 0; t < 16; ++t) {
        // Words are assembled byte by byte, most significant first, so the result does not depend
        // on the machine's byte order.
        schedule[t] = (std::uint32_t{block[4 * t]} << 24) |
                      (std::uint32_t{block[4 * t + 1]} << 16) |
                      (std::uint32_t{block[4 * t + 2]} << 8) | std::uint32_t{block[4 * t + 3]};
    }
    // Stretches the 16 message words to 64, each built from words 16, 15, 7 and 2 places back.
    // Unsigned addition wraps modulo 2^32, as the algorithm requires.
    for (std::size_t t = 16; t < 64; ++t) {
        const std::uint32_t w15 = schedule[t - 15];
        const std::uint32_t w2 = schedule[t - 2];
        const std::uint32_t sigma0 = std::rotr(w15, 7) ^ std::rotr(w15, 18) ^ (w15 >> 3);
        const std::uint32_t sigma1 = std::rotr(w2, 17) ^ std::rotr(w2, 19) ^ (w2 >> 10);
        schedule[t] = schedule[t - 16] + sigma0 + schedule[t - 7] + sigma1;
    }
    std::uint32_t a = state_[0];
    std::uint32_t b = state_[1];
    std::uint32_t c = state_[2];
    std::uint32_t d = state_[3];
    std::uint32_t e = state_[4];
    std::uint32_t f = state_[5];
    std::uint32_t g = state_[6];
    std::uint32_t h = state_[7];
    for (std::size_t t = 0; t < 64; ++t) {
        const std::uint32_t sum1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
        const std::uint32_t choose = (e & f) ^ (~e & g);
        const std::uint32_t temp1 = h + sum1 + choose + roundConstants[t] + schedule[t];
        const std::uint32_t sum0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t temp2 = sum0 + majority;
        // The variables shift from h down to a, so each one takes its neighbour's value before
        // that neighbour is overwritten; e and a also receive the new mix.
        h = g;
        g = f;
        f = e;
        e = d + temp1;
        d = c;
        c = b;
        b = a;
        a = temp1 + temp2;
    }
    // Adding to the previous state, rather than replacing it, chains each block to those before
    // it.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
}

std::string Sha256::toHex(const Digest& digest) {
    constexpr const char* digits = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digest.size());
    for (const std::uint8_t byte : digest) {
        // High half first: 0xA7 gives "a7".
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

std::string Sha256::hashText(std::string_view text) {
    Sha256 hash;
    hash.add(text);
    return toHex(hash.finish());
}

std::string Sha256::hashFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        return std::string();
    }
    Sha256 hash;
    std::vector<char> buffer(std::size_t{1} << 16);
    // The last read usually comes up short and sets eofbit and failbit, but gcount still reports
    // its bytes, so they are hashed before the loop ends.
    while (stream) {
        stream.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        hash.add(buffer.data(), static_cast<std::size_t>(stream.gcount()));
    }
    // Only badbit marks a real read error here, as failbit is normal at the end. An empty file
    // still yields 64 digits, which keeps it distinct from a failure.
    if (stream.bad()) {
        return std::string();
    }
    return toHex(hash.finish());
}

}  // namespace korvane::utility
