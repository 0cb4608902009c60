/*
 * Checks how the diffuse control persists its three Sobol sequences and its list of cached floats.
 * The tests fill a cache by editing the written XML and reading it back, then look at the getters,
 * the order of the tags, a second round trip in bytes, and reads that replace or refuse values.
 */
#include "transport/SamplingControlDiffuse.hpp"
#include "transport/SamplingControlTestSupport.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lumicorder2::transport {
namespace {

using namespace sampling_test;

constexpr std::array<std::int32_t, 3> dimensions = {17, 18, 16};

// A written control with `count` (up to 3) cache entries 0.5, 0.25, 0.125, exact in both forms.
std::string withCache(int count) {
    constexpr const char* values[] = {"0.5", "0.25", "0.125"};
    std::string text = withValue(written<XmlForm>(SamplingControlDiffuse(dimensions)),
                                 "cacheLength", 0, std::to_string(count));
    std::string coords;
    for (int i = 0; i < count; ++i) {
        coords += std::string("<coord type='floatingpointsingle'>") + values[i] + "</coord>";
    }
    // The entries go directly behind the count that announces them, which is the order in which
    // the control writes them.
    text.insert(findElement(text, "cacheLength", 0).second, coords);
    return text;
}

TEST(SamplingControlDiffuse, WritesAndReadsSequencesAndCache) {
    SamplingControlDiffuse diffuse(dimensions);
    readInto<XmlForm>(withCache(3), diffuse);
    EXPECT_EQ((std::vector<float>{0.5f, 0.25f, 0.125f}), diffuse.getCache());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dimensions[static_cast<std::size_t>(i)], diffuse.getSobol(i).getDimension());
    }

    std::vector<Tag> expected(3, Tag{1, "sobol", "korvane::utility::SobolSequence"});
    expected.push_back({1, "cacheLength", "dwordsigned"});
    expected.insert(expected.end(), 3, {1, "coord", "floatingpointsingle"});
    EXPECT_EQ(expected, tagsAt(openingTags(written<XmlForm>(diffuse)), 1));

    // Starts with dimension 0 in all three sequences and no cache, so equality with the source can
    // only come from the values read.
    SamplingControlDiffuse readBack(std::array<std::int32_t, 3>{});
    readInto<ByteForm>(written<ByteForm>(diffuse), readBack);
    EXPECT_EQ(state(diffuse), state(readBack));
    readBack.clearCache();
    EXPECT_TRUE(readBack.getCache().empty());
    EXPECT_EQ(16, readBack.getSobol(2).getDimension());
}

TEST(SamplingControlDiffuse, CacheLengthWithoutValueOrNegativeCountsAsZero) {
    const std::string text = written<XmlForm>(SamplingControlDiffuse(dimensions));
    for (const std::string& edited :
         {withEmpty(text, "cacheLength", 0), withValue(text, "cacheLength", 0, "-4")}) {
        SamplingControlDiffuse diffuse(dimensions);
        // Two entries are in place before the edited text is read, so a read that skipped a count
        // of zero would leave them behind and fail.
        readInto<XmlForm>(withCache(2), diffuse);
        readInto<XmlForm>(edited, diffuse);
        EXPECT_TRUE(diffuse.getCache().empty());
    }
}

TEST(SamplingControlDiffuse, ItemsWithoutValueAreRejected) {
    struct Case {
        const char* item;
        int number;
    };

    // The numbers count from 0 among the elements of one name: coord 1 is the second of two, so
    // the read fails when 0.5 has already been taken from the text. The cache must be empty even
    // then.
    constexpr Case cases[] = {{"sobol", 0}, {"sobol", 2}, {"coord", 1}};
    const std::string text = withCache(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << c.number);
        SamplingControlDiffuse diffuse(dimensions);
        try {
            readInto<XmlForm>(withEmpty(text, c.item, c.number), diffuse);
            FAIL() << "no exception";
        } catch (const korvane::utility::Exception& exception) {
            EXPECT_EQ(
                std::string("diffuse control item without value: ") + c.item + "\n(file: state)",
                exception.getMessage());
        }
        EXPECT_TRUE(diffuse.getCache().empty());
    }
}

}  // namespace
}  // namespace lumicorder2::transport
