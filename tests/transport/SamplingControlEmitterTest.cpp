/*
 * Checks the emitter control, which hands out position and direction coordinates from five Sobol
 * sequences of its own and passes node requests on to the path control it holds. Expected values
 * come from separately driven twins and are compared bit for bit. Reading coordinates moves no
 * sequence; advance moves the five sequences and the path control together, and advanceSequences
 * does the same for many paths at once but keeps the later-node numbers.
 */
#include "transport/SamplingControlEmitter.hpp"
#include "transport/SamplingControlTestSupport.hpp"
#include "transport/SobolSequence.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lumicorder2::transport {
namespace {

using namespace sampling_test;
using NodeCoords = SamplingControlPath::NodeCoords;

// Entries 0 to 2 serve the position's x, y and z, and entries 3 and 4 the direction's x and y.
constexpr std::array<std::int32_t, 5> dimensions = {9, 10, 7, 11, 12};
constexpr std::array<std::int32_t, 4> pathDimensions = {22, 23, 25, 35};
constexpr std::array<std::int32_t, 4> pathSeeds = {29, 41, 53, 89};

// The path length is 1, so sequences serve node 0 only, and nodes from 1 on draw from the
// generator seeded with the last argument.
SamplingControlEmitter makeEmitter() {
    return SamplingControlEmitter(dimensions,
                                  SamplingControlPath(1, pathDimensions, pathSeeds, 7347207));
}

// Jumps straight to the index, whereas the control gets there one advance at a time; both must
// arrive at the same float.
float sobolValue(std::int32_t dimension, std::int32_t index) {
    SobolSequence sobol;
    sobol.setDimension(dimension);
    sobol.setIndex(index);
    return sobol.get();
}

TEST(SamplingControlEmitter, CoordsFollowTheFiveSequencesAfterEveryPath) {
    // Twin sequences give the expectations bit for bit.
    SamplingControlEmitter emitter = makeEmitter();
    for (std::int32_t path = 0; path < 6; ++path) {
        SCOPED_TRACE(path);
        const auto position = emitter.getPositionCoords();
        EXPECT_EQ(bitsOf(sobolValue(9, path)), bitsOf(position.getX()));
        EXPECT_EQ(bitsOf(sobolValue(10, path)), bitsOf(position.getY()));
        EXPECT_EQ(bitsOf(sobolValue(7, path)), bitsOf(position.getZ()));
        const auto direction = emitter.getDirectionCoords();
        EXPECT_EQ(bitsOf(sobolValue(11, path)), bitsOf(direction.getX().get()));
        EXPECT_EQ(bitsOf(sobolValue(12, path)), bitsOf(direction.getY().get()));
        EXPECT_EQ(path, emitter.getPathControl().getSobol(0).getIndex());
        emitter.advance();
        EXPECT_EQ(0, emitter.getPathControl().getLaterCoordCount());
    }
}

TEST(SamplingControlEmitter, AdvancingTheSequencesEqualsAdvancingPathByPath) {
    // Every sequence ends where that many advances leave it; the later-node numbers stay until
    // they are dropped, and the later generator is not touched.
    for (const std::int32_t count : {0, 1, 7, 300}) {
        SCOPED_TRACE(count);
        SamplingControlEmitter byPath = makeEmitter();
        NodeCoords coords;
        // Draws nodes 1 to 3, which is 24 later numbers, before the copy is made. Both controls
        // thus hold the same numbers and the same generator state, and the count compared below is
        // not trivially zero.
        byPath.getNodeCoords(3, coords);
        SamplingControlEmitter skipped = byPath;
        const std::int64_t laterCount = byPath.getPathControl().getLaterCoordCount();
        for (std::int32_t i = 0; i < count; ++i) {
            byPath.advance();
        }
        skipped.advanceSequences(count);
        EXPECT_EQ(laterCount, skipped.getPathControl().getLaterCoordCount());
        // advance has already dropped the later numbers of the other control, so they must go here
        // too before the states can match. With a count of 0 no advance ran and both still hold
        // them.
        if (count > 0) {
            skipped.getPathControl().dropLaterCoords();
        }
        EXPECT_EQ(state(byPath), state(skipped));
    }
}

TEST(SamplingControlEmitter, NodeCoordsComeFromThePathControl) {
    SamplingControlEmitter emitter = makeEmitter();
    SamplingControlPath twin(1, pathDimensions, pathSeeds, 7347207);
    for (int path = 0; path < 3; ++path) {
        // Asking for node 3 before node 1 makes nodes 1 to 3 be drawn together, so node 1 then
        // reads stored numbers; -2 acts as node 0.
        for (const std::int32_t node : {0, 3, 1, -2}) {
            NodeCoords coords;
            NodeCoords expected;
            emitter.getNodeCoords(node, coords);
            twin.getNodeCoords(node, expected);
            EXPECT_EQ(bitsOf(expected), bitsOf(coords)) << "path " << path << " node " << node;
        }
        emitter.advance();
        twin.advance();
    }
    EXPECT_EQ(state(twin), state(emitter.getPathControl()));
}

TEST(SamplingControlEmitter, WritesAndReadsItsItemsInOrder) {
    SamplingControlEmitter emitter = makeEmitter();
    emitter.advance();
    NodeCoords coords;
    emitter.getNodeCoords(2, coords);
    const std::string text = written<XmlForm>(emitter);
    const std::vector<Tag> tags = tagsAt(openingTags(text), 1);
    std::vector<Tag> expected(5, Tag{1, "sobol", "korvane::utility::SobolSequence"});
    expected.push_back({1, "pathControl", "lumicorder2::transport::SamplingControlPath"});
    EXPECT_EQ(expected, tags);

    // Every dimension is 0 and the path control has no sequences, so the read must also bring in
    // the path's length and not just its values.
    SamplingControlEmitter readBack(std::array<std::int32_t, 5>{},
                                    SamplingControlPath(0, {}, {}, 0));
    readInto<ByteForm>(written<ByteForm>(emitter), readBack);
    EXPECT_EQ(state(emitter), state(readBack));
    EXPECT_EQ(11, readBack.getSobol(3).getDimension());
}

TEST(SamplingControlEmitter, ItemsWithoutValueAreRejected) {
    struct Case {
        const char* item;
        int number;
    };

    constexpr Case cases[] = {{"sobol", 0}, {"sobol", 4}, {"pathControl", 0}};
    SamplingControlEmitter source = makeEmitter();
    // One advance makes the text differ from a fresh control in every sequence index, so a partly
    // applied read would show in the state comparison after the failure.
    source.advance();
    const std::string text = written<XmlForm>(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << c.number);
        SamplingControlEmitter emitter = makeEmitter();
        const std::string before = state(emitter);
        try {
            readInto<XmlForm>(withEmpty(text, c.item, c.number), emitter);
            FAIL() << "no exception";
        } catch (const korvane::utility::Exception& exception) {
            EXPECT_EQ(
                std::string("emitter control item without value: ") + c.item + "\n(file: state)",
                exception.getMessage());
            EXPECT_STREQ("lumicorder2::transport::SamplingControlEmitter",
                         exception.getClassName());
        }
        EXPECT_EQ(before, state(emitter));
    }
}

}  // namespace
}  // namespace lumicorder2::transport
