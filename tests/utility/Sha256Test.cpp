/*
 * Checks SHA-256 digests of whole messages, of one message added in pieces, and of a file on disk.
 * Whole messages are compared with a table of known hex digests; the piecewise test then uses the
 * one-call result as its reference. The table is also read by position: entry 0 must stay the
 * empty message and entry 1 must stay "abc", because the later tests index them.
 */
#include "utility/Sha256.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using korvane::utility::Sha256;

namespace {

// Known answers from FIPS 180-4's examples (NIST CSRC) and the NESSIE test vectors; the 55-,
// 56- and 64-byte messages (digests from coreutils sha256sum) sit on the padding's block
// boundaries.
struct Case {
    const char* name;
    std::string message;
    const char* digest;
};

// Padding adds one marker byte and an 8-byte length. With 55 bytes that makes 55 + 1 + 8 = 64,
// exactly one block; 56 bytes spill into a second block, and 64 bytes need a second block holding
// padding alone.
const Case cases[] = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"twoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"fiftyFiveBytes", std::string(55, 'a'),
     "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {"fiftySixBytes", std::string(56, 'a'),
     "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
    {"oneBlock", std::string(64, 'a'),
     "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    {"millionA", std::string(1000000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

}  // namespace

TEST(Sha256, MatchesTheStandardsKnownAnswers) {
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(Sha256::hashText(testCase.message), testCase.digest);
    }
}

TEST(Sha256, PiecesOfAnySizeGiveTheWholeMessagesDigest) {
    const std::string message(1000, 'a');
    // Lengths 63, 64 and 65 put the piece ends just before, on and just after a block's end. The
    // last piece may be shorter: with 999 the second one, from substr, is a single byte.
    for (std::size_t pieceLength : {1u, 7u, 63u, 64u, 65u, 999u}) {
        SCOPED_TRACE(pieceLength);
        Sha256 hash;
        for (std::size_t start = 0; start < message.size(); start += pieceLength) {
            hash.add(std::string_view(message).substr(start, pieceLength));
        }
        EXPECT_EQ(Sha256::toHex(hash.finish()), Sha256::hashText(message));
        // finish starts a new message.
        EXPECT_EQ(Sha256::toHex(hash.finish()), cases[0].digest);
    }
}

TEST(Sha256, HashesAFileAndAnswersEmptyForAMissingOne) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("sha256test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "message.txt").string();
    {
        // The inner scope closes the stream, so the bytes are on disk before hashFile opens the
        // path.
        std::ofstream stream(path, std::ios::binary);
        stream << "abc";
    }
    EXPECT_EQ(Sha256::hashFile(path), cases[1].digest);
    // An empty text cannot be mistaken for a digest, which has 64 hex characters.
    EXPECT_EQ(Sha256::hashFile((folder / "missing.txt").string()), "");
    std::filesystem::remove_all(folder);
}
