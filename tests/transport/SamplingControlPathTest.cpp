/*
 * Checks the path control, which gives each node of a path eight numbers in the unit interval.
 * Nodes below the path's length take four from Sobol sequences and four from their own random
 * generators, and these change only on advance. Nodes from the length on share one later
 * generator, whose draws are stored on the first request and dropped by advance. The remaining
 * tests edit written states to check which counts and values a read accepts, and that a refused
 * read leaves the control as it was.
 */
#include "transport/RandomGood.hpp"
#include "transport/SamplingControlPath.hpp"
#include "transport/SamplingControlTestSupport.hpp"
#include "transport/SobolSequence.hpp"
#include "utility/Exception.hpp"
#include "utility/Float01.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace lumicorder2::transport {
namespace {

using namespace sampling_test;
using korvane::utility::Float01;
using NodeCoords = SamplingControlPath::NodeCoords;

// All expectations come from twin generators (SobolSequence, RandomGood) driven by hand, and
// are compared bit for bit: the control must hand out exactly their floats, clamped.

constexpr std::array<std::int32_t, 12> dimensions = {14, 15, 13, 38, 20, 21, 19, 39, 7, 8, 9, 10};
// Four entries belong to each node, in step with the dimensions: node 1 uses entries 4 to 7 of
// both lists. Twelve entries therefore allow a length of 3 at most.
constexpr std::array<std::int32_t, 12> seeds = {5, 13, 23, 73, 37, 47, 61, 83, 1, 2, 3, 4};
constexpr std::int32_t laterSeed = 470221248;

// The length decides how many leading entries are used: 2 takes the first eight of each list,
// while 0 takes none and leaves every node to the later generator.
SamplingControlPath pathOfLength(std::int32_t length) {
    return SamplingControlPath(length, dimensions, seeds, laterSeed);
}

// The path is not const because a request for a later node can draw and store numbers. Several
// tests call this for that effect alone and ignore the result.
NodeCoords nodeOf(SamplingControlPath& path, std::int32_t node) {
    NodeCoords coords;
    path.getNodeCoords(node, coords);
    return coords;
}

// Node `node` of a fresh path of length 3 or less after `frames` advances.
std::vector<std::uint32_t> sequenceNode(std::int32_t node, std::int32_t frames) {
    // Filled in the layout of NodeCoords: places 0 to 3 come from the sequences, 4 to 7 from the
    // generators.
    std::vector<std::uint32_t> bits;
    for (std::size_t i = 0; i < 4; ++i) {
        SobolSequence sobol;
        sobol.setDimension(dimensions[4 * static_cast<std::size_t>(node) + i]);
        sobol.setIndex(frames);
        bits.push_back(bitsOf(Float01(sobol.get()).get()));
    }
    for (std::size_t i = 0; i < 4; ++i) {
        RandomGood random(seeds[4 * static_cast<std::size_t>(node) + i]);
        // A generator has no index to jump to, so it is stepped once per frame. In frame 0 it is
        // read before any step, unlike the later generator, which steps before each float.
        for (std::int32_t frame = 0; frame < frames; ++frame) {
            random.next();
        }
        bits.push_back(bitsOf(Float01(random.getFloat()).get()));
    }
    return bits;
}

// The first `count` floats the later generator hands out, each after a `next`.
std::vector<float> laterDraws(int count, const RandomGood& from = RandomGood(laterSeed)) {
    RandomGood random = from;
    std::vector<float> draws;
    for (int i = 0; i < count; ++i) {
        random.next();
        draws.push_back(random.getFloat());
    }
    return draws;
}

// The eight numbers of one node, starting at `first`; `values` must hold at least `first` + 8
// floats.
std::vector<std::uint32_t> clampedBits(const std::vector<float>& values, std::size_t first) {
    std::vector<std::uint32_t> bits;
    for (std::size_t i = first; i < first + 8; ++i) {
        bits.push_back(bitsOf(Float01(values[i]).get()));
    }
    return bits;
}

// Works on a copy, so the generator passed in stays where it is and can be compared again.
RandomGood advanced(const RandomGood& random, int steps) {
    RandomGood result = random;
    for (int i = 0; i < steps; ++i) {
        result.next();
    }
    return result;
}

TEST(SamplingControlPath, NodesBelowTheLengthReadTheCurrentSequenceValues) {
    SamplingControlPath path = pathOfLength(2);
    for (std::int32_t frame = 0; frame < 4; ++frame) {
        for (std::int32_t node = 0; node < 2; ++node) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " node " << node);
            EXPECT_EQ(sequenceNode(node, frame), bitsOf(nodeOf(path, node)));
            // Reading moves nothing on.
            EXPECT_EQ(sequenceNode(node, frame), bitsOf(nodeOf(path, node)));
        }
        // Nodes below the length must not touch the later generator: one stray draw would shift
        // the numbers of all later nodes.
        EXPECT_EQ(0, path.getLaterCoordCount());
        EXPECT_TRUE(path.getLaterRandom() == RandomGood(laterSeed));
        path.advance();
    }
}

TEST(SamplingControlPath, LaterNodesAreDrawnInNodeOrderOnTheirFirstRequest) {
    // Length 2: node 2 is the first later node. Asking for node 5 first draws nodes 2..5.
    struct Request {
        std::int32_t node;
        std::size_t firstDraw;
        std::int64_t countAfter;
    };

    // A later node's first draw is (node - 2) * 8, so node 5 starts at 24 and its first request
    // brings the count to 4 * 8 = 32. Nodes 3, 2 and 4 then find their numbers stored. Node 7 adds
    // nodes 6 and 7, giving 48, and the request for node 6 draws nothing more.
    constexpr Request requests[] = {{5, 24, 32}, {3, 8, 32},  {2, 0, 32}, {5, 24, 32},
                                    {4, 16, 32}, {7, 40, 48}, {6, 32, 48}};
    const std::vector<float> draws = laterDraws(48);
    SamplingControlPath path = pathOfLength(2);
    for (const Request& request : requests) {
        SCOPED_TRACE(request.node);
        EXPECT_EQ(clampedBits(draws, request.firstDraw), bitsOf(nodeOf(path, request.node)));
        EXPECT_EQ(request.countAfter, path.getLaterCoordCount());
        // One step per stored float, so the generator's state also shows that repeated requests
        // drew nothing.
        EXPECT_TRUE(path.getLaterRandom() ==
                    advanced(RandomGood(laterSeed), static_cast<int>(request.countAfter)));
    }
}

TEST(SamplingControlPath, NegativeNodeActsAsNodeZero) {
    // The smallest integer is included because subtracting the length from it, or multiplying it
    // by 8, would overflow; the node has to be raised to 0 before such arithmetic.
    constexpr std::int32_t nodes[] = {-1, -100, std::numeric_limits<std::int32_t>::min()};
    for (const std::int32_t node : nodes) {
        SCOPED_TRACE(node);
        SamplingControlPath path = pathOfLength(2);
        EXPECT_EQ(sequenceNode(0, 0), bitsOf(nodeOf(path, node)));
        // Without sequences, node 0 is the first later node.
        SamplingControlPath later = pathOfLength(0);
        EXPECT_EQ(clampedBits(laterDraws(8), 0), bitsOf(nodeOf(later, node)));
        EXPECT_EQ(8, later.getLaterCoordCount());
    }
}

TEST(SamplingControlPath, AdvanceMovesEverySequenceOnAndDropsTheLaterNodes) {
    SamplingControlPath path = pathOfLength(2);
    nodeOf(path, 3);  // draws 16 floats
    path.advance();
    EXPECT_EQ(0, path.getLaterCoordCount());
    for (std::int32_t i = 0; i < path.getSobolCount(); ++i) {
        EXPECT_EQ(1, path.getSobol(i).getIndex()) << "sobol " << i;
        EXPECT_TRUE(path.getRandom(i) ==
                    advanced(RandomGood(seeds[static_cast<std::size_t>(i)]), 1))
            << "random " << i;
    }
    // The later generator is not reseeded: the next frame's node 2 takes draws 16..23.
    EXPECT_EQ(clampedBits(laterDraws(24), 16), bitsOf(nodeOf(path, 2)));
    EXPECT_EQ(sequenceNode(1, 1), bitsOf(nodeOf(path, 1)));
}

TEST(SamplingControlPath, ConstructionTakesTheListedDimensionsAndSeeds) {
    struct Case {
        std::int32_t length;
        std::int32_t expectedCount;
    };

    // Four sequences and four generators per node; a negative length counts as 0, and 3 uses up
    // both lists.
    constexpr Case cases[] = {{0, 0}, {-4, 0}, {1, 4}, {3, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const SamplingControlPath path = pathOfLength(c.length);
        EXPECT_EQ(c.expectedCount / 4, path.getLength());
        ASSERT_EQ(c.expectedCount, path.getSobolCount());
        ASSERT_EQ(c.expectedCount, path.getRandomCount());
        for (std::int32_t i = 0; i < c.expectedCount; ++i) {
            const auto at = static_cast<std::size_t>(i);
            EXPECT_EQ(dimensions[at], path.getSobol(i).getDimension());
            EXPECT_EQ(0, path.getSobol(i).getIndex());
            EXPECT_TRUE(path.getRandom(i) == RandomGood(seeds[at]));
        }
        EXPECT_TRUE(path.getLaterRandom() == RandomGood(laterSeed));
        EXPECT_EQ(0, path.getLaterCoordCount());
    }
    try {
        // Length 4 needs 16 entries and the lists hold 12, so construction must throw instead of
        // reading past their end.
        SamplingControlPath(4, dimensions, seeds, laterSeed);
        FAIL() << "no exception";
    } catch (const korvane::utility::Exception& exception) {
        EXPECT_STREQ("path control given fewer dimensions or seeds than 4 per node",
                     exception.getMessage());
        EXPECT_STREQ("constructor", exception.getMethodName());
    }
}

TEST(SamplingControlPath, NumbersAreClampedIntoTheHalfOpenUnitInterval) {
    struct Case {
        const char* written;
        std::uint32_t bits;
    };

    // The largest result is 0x3F7FFFFE, which is 1 - 2^-23 and the second float below 1. So
    // 0.99999994, the float directly below 1, is lowered as well, and -0 loses its sign bit.
    constexpr Case cases[] = {{"-0.5", 0x00000000u},       {"-0", 0x00000000u},
                              {"0.25", 0x3E800000u},       {"0.99999988", 0x3F7FFFFEu},
                              {"0.99999994", 0x3F7FFFFEu}, {"1", 0x3F7FFFFEu},
                              {"2", 0x3F7FFFFEu},          {"0.5", 0x3F000000u}};
    SamplingControlPath source = pathOfLength(0);
    // Draws eight numbers only so that the written text has eight laterCoord elements to
    // overwrite.
    nodeOf(source, 0);
    std::string text = written<XmlForm>(source);
    for (int i = 0; i < 8; ++i) {
        text = withValue(text, "laterCoord", i, cases[i].written);
    }
    SamplingControlPath path = pathOfLength(0);
    readInto<XmlForm>(text, path);
    const NodeCoords coords = nodeOf(path, 0);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(cases[i].bits, bitsOf(coords[i].get())) << cases[i].written;
    }

    // A generator whose integer is 2147483584 or more gives exactly 1 as a float.
    SamplingControlPath withOne = pathOfLength(1);
    // The first iy in the text belongs to generator 0, whose float is number 4 of node 0, behind
    // the four sequence values.
    readInto<XmlForm>(withValue(written<XmlForm>(withOne), "iy", 0, "2147483646"), withOne);
    ASSERT_EQ(1.0f, withOne.getRandom(0).getFloat());
    EXPECT_EQ(0x3F7FFFFEu, bitsOf(nodeOf(withOne, 0)[4].get()));
}

TEST(SamplingControlPath, WritesItsItemsInOrder) {
    SamplingControlPath path = pathOfLength(1);
    // Node 1 is the first later node at length 1; requesting it puts the eight laterCoord items
    // into the text.
    nodeOf(path, 1);
    const std::vector<Tag> tags = openingTags(written<XmlForm>(path));
    ASSERT_FALSE(tags.empty());
    // The element name has __ in place of each ::, while the type attribute keeps the class name
    // unchanged.
    EXPECT_EQ((Tag{0, "lumicorder2__transport__SamplingControlPath",
                   "lumicorder2::transport::SamplingControlPath"}),
              tags[0]);
    std::vector<Tag> expected = {{1, "sobolsLength", "dwordsigned"}};
    expected.insert(expected.end(), 4, {1, "sobol", "korvane::utility::SobolSequence"});
    expected.push_back({1, "randomsLength", "dwordsigned"});
    expected.insert(expected.end(), 4, {1, "random", "korvane::utility::RandomGood"});
    expected.push_back({1, "laterRandom", "korvane::utility::RandomGood"});
    expected.push_back({1, "laterCoordsLength", "dwordsigned"});
    expected.insert(expected.end(), 8, {1, "laterCoord", "floatingpointsingle"});
    EXPECT_EQ(expected, tagsAt(tags, 1));
    const std::string text = written<XmlForm>(path);
    EXPECT_NE(std::string::npos, text.find("<sobolsLength type='dwordsigned'>4</sobolsLength>"));
    EXPECT_NE(std::string::npos,
              text.find("<laterCoordsLength type='dwordsigned'>8</laterCoordsLength>"));
}

TEST(SamplingControlPath, PersistedSobolCountDecidesHowManyNodesSequencesServe) {
    // Node 2 would be a later node at this length of 2. After the read it is served by sequences,
    // and node 3 becomes the first to use the later generator.
    SamplingControlPath path = pathOfLength(2);
    readInto<ByteForm>(written<ByteForm>(pathOfLength(3)), path);
    EXPECT_EQ(3, path.getLength());
    EXPECT_EQ(sequenceNode(2, 0), bitsOf(nodeOf(path, 2)));
    EXPECT_EQ(0, path.getLaterCoordCount());
    EXPECT_EQ(clampedBits(laterDraws(8), 0), bitsOf(nodeOf(path, 3)));
}

TEST(SamplingControlPath, MoreRandomsThanSobolsAreAccepted) {
    std::string text = withValue(written<XmlForm>(pathOfLength(2)), "sobolsLength", 0, "4");
    for (int i = 0; i < 4; ++i) {
        // Each removal moves the next element into place 4, so removing number 4 four times takes
        // out sobols 4 to 7.
        text = without(text, "sobol", 4);
    }
    SamplingControlPath path = pathOfLength(0);
    readInto<XmlForm>(text, path);
    // The length follows the sobol count alone, 4 / 4 = 1. The four surplus generators are kept,
    // yet node 1 draws from the later generator and not from them.
    EXPECT_EQ(1, path.getLength());
    EXPECT_EQ(8, path.getRandomCount());
    EXPECT_EQ(sequenceNode(0, 0), bitsOf(nodeOf(path, 0)));
    EXPECT_EQ(clampedBits(laterDraws(8), 0), bitsOf(nodeOf(path, 1)));
}

TEST(SamplingControlPath, FewerRandomsThanSobolsAreRejected) {
    // Only the count is edited and all eight random elements stay in the text, so the error has to
    // come from comparing 4 with 8.
    const std::string text = withValue(written<XmlForm>(pathOfLength(2)), "randomsLength", 0, "4");
    SamplingControlPath path = pathOfLength(1);
    // Stores 16 later numbers for nodes 1 and 2, so that the unchanged state checked at the end
    // includes them.
    nodeOf(path, 2);
    const std::string before = state(path);
    try {
        readInto<XmlForm>(text, path);
        FAIL() << "no exception";
    } catch (const korvane::utility::Exception& exception) {
        EXPECT_STREQ("path control with fewer randoms (4) than sobols (8)\n(file: state)",
                     exception.getMessage());
        EXPECT_STREQ("lumicorder2::transport::SamplingControlPath", exception.getClassName());
        EXPECT_STREQ("read", exception.getMethodName());
    }
    EXPECT_EQ(before, state(path));
}

TEST(SamplingControlPath, LengthsWithoutValueOrNegativeCountAsZero) {
    struct Case {
        const char* item;
        const char* value;  // null: an empty element
    };

    constexpr Case cases[] = {{"sobolsLength", nullptr},      {"sobolsLength", "-3"},
                              {"randomsLength", nullptr},     {"randomsLength", "-1"},
                              {"laterCoordsLength", nullptr}, {"laterCoordsLength", "-8"}};
    // Taken from a path of length 0, which has no list elements, so a count read as 0 matches what
    // follows it and the rest of the text still reads.
    const std::string text = written<XmlForm>(pathOfLength(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << (c.value ? c.value : "empty"));
        SamplingControlPath path = pathOfLength(2);
        // Gives the path 24 later numbers besides its eight sequences and generators, all of which
        // the read must replace with empty lists.
        nodeOf(path, 4);
        readInto<XmlForm>(
            c.value ? withValue(text, c.item, 0, c.value) : withEmpty(text, c.item, 0), path);
        EXPECT_EQ(0, path.getSobolCount());
        EXPECT_EQ(0, path.getRandomCount());
        EXPECT_EQ(0, path.getLaterCoordCount());
        EXPECT_EQ(state(pathOfLength(0)), state(path));
    }
}

TEST(SamplingControlPath, ItemsWithoutValueAreRejected) {
    struct Case {
        const char* item;
        int number;
    };

    // The numbers count from 0, so sobol 7 is the last of eight. When laterCoord 2 fails, the
    // sequences, the generators and two later numbers have already been read, and none of them may
    // reach the path.
    constexpr Case cases[] = {
        {"sobol", 0}, {"sobol", 7}, {"random", 3}, {"laterRandom", 0}, {"laterCoord", 2}};
    SamplingControlPath source = pathOfLength(2);
    nodeOf(source, 2);
    const std::string text = written<XmlForm>(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << c.number);
        SamplingControlPath path = pathOfLength(1);
        const std::string before = state(path);
        try {
            readInto<XmlForm>(withEmpty(text, c.item, c.number), path);
            FAIL() << "no exception";
        } catch (const korvane::utility::Exception& exception) {
            EXPECT_EQ(std::string("path control item without value: ") + c.item + "\n(file: state)",
                      exception.getMessage());
        }
        EXPECT_EQ(before, state(path));
    }
}

TEST(SamplingControlPath, PartialLaterNodeIsCompletedByDraws) {
    // A hand-made count that is not a multiple of 8: node 0 takes the 3 floats read and 5
    // draws, node 1 the next 8 draws.
    SamplingControlPath source = pathOfLength(0);
    nodeOf(source, 0);
    // This generator has already made the eight draws for node 0, and the text stores it in that
    // state. Draws after the read therefore continue from here and not from the seed.
    const RandomGood readGenerator = source.getLaterRandom();
    std::string text = withValue(written<XmlForm>(source), "laterCoordsLength", 0, "3");
    // Number 3 is removed five times as the rest move up, which leaves elements 0 to 2 to match
    // the count of 3.
    for (int i = 0; i < 5; ++i) {
        text = without(text, "laterCoord", 3);
    }
    text = withValue(text, "laterCoord", 0, "0.5");
    text = withValue(text, "laterCoord", 1, "0.25");
    text = withValue(text, "laterCoord", 2, "0.125");
    SamplingControlPath path = pathOfLength(0);
    readInto<XmlForm>(text, path);
    EXPECT_EQ(3, path.getLaterCoordCount());
    // The expected stream is the 3 floats read followed by 13 draws, 16 in all, which is exactly
    // two nodes.
    std::vector<float> floats = {0.5f, 0.25f, 0.125f};
    for (const float draw : laterDraws(13, readGenerator)) {
        floats.push_back(draw);
    }
    EXPECT_EQ(clampedBits(floats, 0), bitsOf(nodeOf(path, 0)));
    // Numbers are drawn eight at a time, so 3 stored become 11: node 0 uses the first eight and
    // the other 3 wait for node 1. That node needs 16, so eight more are drawn, giving 19.
    EXPECT_EQ(11, path.getLaterCoordCount());
    EXPECT_EQ(clampedBits(floats, 8), bitsOf(nodeOf(path, 1)));
    EXPECT_EQ(19, path.getLaterCoordCount());
}

TEST(SamplingControlPath, HostileLengthsEndAtTheEndOfTheFile) {
    struct Case {
        const char* item;
        std::size_t offset;  // from the first value
    };

    // sobolsLength, randomsLength, the later generator's 34 integers, laterCoordsLength.
    constexpr Case cases[] = {
        {"sobolsLength", 0}, {"randomsLength", 4}, {"laterCoordsLength", 144}};
    const std::string text = written<ByteForm>(pathOfLength(0));
    std::size_t headerEnd = 0;
    for (int line = 0; line < 3; ++line) {
        headerEnd = text.find('\n', headerEnd) + 1;
    }
    // The values start at the next multiple of 4 after the three header lines: a header ending at
    // 101 puts them at 104, and one ending at 104 stays there.
    const std::size_t valuesStart = (headerEnd + 3) / 4 * 4;
    // With all lists empty there are 37 values of 4 bytes, 1 + 1 + 34 + 1, which makes 148;
    // laterCoordsLength is the last and so starts at 144.
    ASSERT_EQ(valuesStart + 148, text.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The text ends directly behind the edited length, so not one of the announced entries is
        // present.
        std::string hostile = text.substr(0, valuesStart + c.offset + 4);
        // Read with the highest byte first, this is 2147483647, the largest count possible. The
        // read has to end in a stream failure, so reserving memory for the whole count up front
        // could bring the wrong error.
        hostile.replace(valuesStart + c.offset, 4, "\x7F\xFF\xFF\xFF");
        SamplingControlPath path = pathOfLength(2);
        const std::string before = state(path);
        try {
            readInto<ByteForm>(hostile, path);
            FAIL() << "no exception";
        } catch (const korvane::utility::Exception& exception) {
            // rfind with position 0 can match only at the beginning, so this tests the message's
            // opening words and leaves the rest open.
            EXPECT_EQ(0,
                      std::string(exception.getMessage()).rfind("serialization stream failure", 0))
                << exception.getMessage();
        }
        EXPECT_EQ(before, state(path));
    }
}

TEST(SamplingControlPath, CopiesCarryTheLaterNodesAndContinueIndependently) {
    SamplingControlPath original = pathOfLength(2);
    nodeOf(original, 4);
    SamplingControlPath copy = original;
    SamplingControlPath assigned = pathOfLength(1);
    nodeOf(assigned, 40);  // larger than the source: its own chunks are reused
    assigned = original;
    EXPECT_EQ(state(original), state(copy));
    EXPECT_EQ(state(original), state(assigned));
    EXPECT_EQ(24, copy.getLaterCoordCount());

    // The original held nodes 2 to 4, 24 numbers, when it was copied. The copy now draws nodes 5
    // and 6 from its own generator and reaches 40, while the original stays at 24 and later draws
    // the same floats itself.
    const NodeCoords fromCopy = nodeOf(copy, 6);
    EXPECT_EQ(40, copy.getLaterCoordCount());
    EXPECT_EQ(24, original.getLaterCoordCount());
    EXPECT_EQ(bitsOf(fromCopy), bitsOf(nodeOf(original, 6)));
    EXPECT_EQ(bitsOf(fromCopy), bitsOf(nodeOf(assigned, 6)));
    EXPECT_EQ(state(original), state(copy));

    const SamplingControlPath& alias = assigned;
    // Source and target share their storage here, so an assignment that cleared the target before
    // copying would lose the 40 later numbers.
    assigned = alias;  // self-assignment keeps everything
    EXPECT_EQ(state(original), state(assigned));
}

}  // namespace
}  // namespace lumicorder2::transport
