/*
 * Checks the numbers a SamplingControl hands out and how its position advances, jumps, is stored
 * and is restored. The control combines Halton sequences and an eye path control that advance once
 * a frame, two emitter controls that advance once per emitter path, and a diffuse control. Tests
 * compare float bits, sequence indices or the string from state, so differences too small for a
 * tolerance still show. drawFrames plays the consumer, drawing in a fixed order and advancing as
 * it goes; the copy and read tests use it to compare controls. Some read tests edit written XML
 * before reading it back.
 */
#include "transport/RandomGood.hpp"
#include "transport/SamplingControl.hpp"
#include "transport/SamplingControlTestSupport.hpp"
#include "transport/SobolSequence.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumicorder2::transport {
namespace {

using namespace sampling_test;
using NodeCoords = SamplingControlPath::NodeCoords;

TEST(SamplingControl, FreshValuesAndValuesAfterOneFrame) {
    // Radical inverses of 1 and 2 in bases 2, 3, 11, 5 and 7, summed in single precision:
    // 1/b is rounded once and doubled exactly, so the expectations are exact floats.
    struct Case {
        const char* name;
        // A getter per row lets one loop check different quantities. The frame count is cast to
        // float to fit the same signature, which is exact for the values 0 and 1.
        std::function<float(const SamplingControl&)> get;
        float fresh;
        float afterOneFrame;
    };

    // A sequence at index 0 gives the radical inverse of 1, not 0. In base 2 the next number is 2,
    // binary 10, mirrored to 0.01, which is 0.25; in base 3 the digit 2 is mirrored to 2/3.
    const Case cases[] = {
        {"time", [](const SamplingControl& c) { return c.getTime().get(); }, 0.5f, 0.25f},
        {"pixel x", [](const SamplingControl& c) { return c.getPixelPoint().getX().get(); },
         1.0f / 3.0f, 2.0f * (1.0f / 3.0f)},
        {"pixel y", [](const SamplingControl& c) { return c.getPixelPoint().getY().get(); },
         1.0f / 11.0f, 2.0f * (1.0f / 11.0f)},
        {"lens x", [](const SamplingControl& c) { return c.getLensPoint().getX().get(); }, 0.2f,
         0.4f},
        {"lens y", [](const SamplingControl& c) { return c.getLensPoint().getY().get(); },
         1.0f / 7.0f, 2.0f * (1.0f / 7.0f)},
        {"frame count",
         [](const SamplingControl& c) { return static_cast<float>(c.getFrameCount()); }, 0.0f,
         1.0f},
    };
    // One control serves both loops, so the second set of values is reached by stepping from the
    // first.
    SamplingControl control;
    for (const Case& c : cases) {
        EXPECT_EQ(bitsOf(c.fresh), bitsOf(c.get(control))) << c.name;
    }
    control.advanceFrame();
    for (const Case& c : cases) {
        EXPECT_EQ(bitsOf(c.afterOneFrame), bitsOf(c.get(control))) << c.name;
    }
}

TEST(SamplingControl, ConstructionUsesTheFixedDimensionsAndSeeds) {
    // One row for each path control in the SamplingControl. A single index walks dimensions and
    // seeds together, so both lists in a row need the same length.
    struct PathCase {
        const char* name;
        std::function<const SamplingControlPath&(const SamplingControl&)> get;
        std::vector<std::int32_t> dimensions;
        std::vector<std::int32_t> seeds;
        // Seed of the one extra generator behind getLaterRandom, kept apart from the generators
        // listed in seeds.
        std::int32_t laterSeed;
    };

    // The lambdas spell out their reference return type. Without it they would return a copy, and
    // the reference handed on by std::function would refer to a destroyed temporary. No dimension
    // or seed occurs twice in these rows.
    const PathCase cases[] = {
        {"emitterControl0",
         [](const SamplingControl& c) -> const SamplingControlPath& {
             return c.getEmitterControl0().getPathControl();
         },
         {22, 23, 25, 35},
         {29, 41, 53, 89},
         7347207},
        {"emitterControl1",
         [](const SamplingControl& c) -> const SamplingControlPath& {
             return c.getEmitterControl1().getPathControl();
         },
         {26, 27, 28, 36, 33, 34, 31, 37},
         {3, 11, 19, 71, 31, 43, 59, 79},
         58777656},
        {"eyePathControl",
         [](const SamplingControl& c) -> const SamplingControlPath& {
             return c.getEyePathControl();
         },
         {14, 15, 13, 38, 20, 21, 19, 39},
         {5, 13, 23, 73, 37, 47, 61, 83},
         470221248},
    };
    const SamplingControl control;
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SamplingControlPath& path = c.get(control);
        // The counts are asserted, not just expected, because the loop below uses the table sizes
        // to index into the path; a mismatch has to end the test before that.
        ASSERT_EQ(static_cast<std::int32_t>(c.dimensions.size()), path.getSobolCount());
        ASSERT_EQ(static_cast<std::int32_t>(c.seeds.size()), path.getRandomCount());
        for (std::size_t i = 0; i < c.dimensions.size(); ++i) {
            const auto at = static_cast<std::int32_t>(i);
            EXPECT_EQ(c.dimensions[i], path.getSobol(at).getDimension()) << i;
            // Comparing with a generator just built from the seed checks the starting state
            // without drawing from the path's own generator.
            EXPECT_TRUE(path.getRandom(at) == RandomGood(c.seeds[i])) << i;
        }
        EXPECT_TRUE(path.getLaterRandom() == RandomGood(c.laterSeed));
        EXPECT_EQ(0, path.getLaterCoordCount());
    }

    // Both arrays hold five entries and are indexed up to sobolCount, so a change of that constant
    // has to be matched here. The same goes for the diffuse and base arrays below and their
    // counts.
    constexpr std::int32_t emitter0[] = {2, 3, 4, 5, 6};
    constexpr std::int32_t emitter1[] = {9, 10, 7, 11, 12};
    for (int i = 0; i < SamplingControlEmitter::sobolCount; ++i) {
        EXPECT_EQ(emitter0[i], control.getEmitterControl0().getSobol(i).getDimension()) << i;
        EXPECT_EQ(emitter1[i], control.getEmitterControl1().getSobol(i).getDimension()) << i;
    }
    constexpr std::int32_t diffuse[] = {17, 18, 16};
    for (int i = 0; i < SamplingControlDiffuse::sobolCount; ++i) {
        EXPECT_EQ(diffuse[i], control.getDiffuseControl().getSobol(i).getDimension()) << i;
    }
    EXPECT_TRUE(control.getDiffuseControl().getCache().empty());
    // The first five bases are the ones behind the time, pixel and lens values checked in the
    // first test. Base 5 occurs twice, at positions 3 and 5, so a base does not identify a
    // sequence; its position does.
    constexpr std::int32_t bases[] = {2, 3, 11, 5, 7, 5};
    for (int i = 0; i < SamplingControl::haltonCount; ++i) {
        EXPECT_EQ(bases[i], control.getHalton(i).getBase()) << i;
        EXPECT_EQ(0, control.getHalton(i).getIndex()) << i;
    }
}

TEST(SamplingControl, AdvanceFrameMovesOnlyTheFrameNumbers) {
    // A diffuse cache can only come from a file.
    SamplingControl control;
    std::string text = written<XmlForm>(control);
    // The stored length and the number of coord elements have to agree, so the length becomes 1
    // and one element is inserted. The insert position is looked up after this edit because
    // replacing a value can shift the text behind it.
    text = withValue(text, "cacheLength", 0, "1");
    text.insert(findElement(text, "cacheLength", 0).second, "<coord type='x'>0.5</coord>");
    readInto<XmlForm>(text, control);
    // Without an entry in the cache here, the check for an empty cache after the frame advance
    // would prove nothing.
    ASSERT_EQ(1u, control.getDiffuseControl().getCache().size());
    NodeCoords coords;
    // Draws from the eye path first, so that the frame advance has a used path to reset rather
    // than a fresh one.
    control.getEyePathControl().getNodeCoords(4, coords);
    // The emitter states are taken just before the advance. Emitter sequences count paths, not
    // frames, so both must come through advanceFrame unchanged.
    const std::string emitter0 = state(control.getEmitterControl0());
    const std::string emitter1 = state(control.getEmitterControl1());

    control.advanceFrame();
    for (int i = 0; i < SamplingControl::haltonCount; ++i) {
        EXPECT_EQ(1, control.getHalton(i).getIndex()) << i;
    }
    EXPECT_EQ(1, control.getEyePathControl().getSobol(0).getIndex());
    EXPECT_EQ(0, control.getEyePathControl().getLaterCoordCount());
    // The advance empties the diffuse cache but leaves the diffuse Sobol indices at 0; these do
    // not follow the frame number.
    EXPECT_TRUE(control.getDiffuseControl().getCache().empty());
    for (int i = 0; i < SamplingControlDiffuse::sobolCount; ++i) {
        EXPECT_EQ(0, control.getDiffuseControl().getSobol(i).getIndex()) << i;
    }
    EXPECT_EQ(emitter0, state(control.getEmitterControl0()));
    EXPECT_EQ(emitter1, state(control.getEmitterControl1()));
}

// Frame-indexed sampling: what the frames before drew (how many emitter paths, how deep the
// paths went) makes no difference to a frame's numbers.
TEST(SamplingControl, SetFrameDependsOnTheFrameNumberAlone) {
    // Each frame owns a block of 3 paths on emitter control 0 and 50 on emitter control 1. Frame 7
    // therefore starts at 7 * 3 = 21 and 7 * 50 = 350, the indices checked below.
    const SamplingControl::EmitterPathBlocks blocks{3, 50};
    SamplingControl fresh;
    fresh.setFrame(7, blocks);

    SamplingControl used;
    NodeCoords coords;
    for (int frame = 0; frame < 5; ++frame) {
        used.getEyePathControl().getNodeCoords(9 + frame, coords);
        // The path count grows by frame: 37, 74, 111, 148 and 185, 555 in all. That is already
        // past 350, so setFrame must also be able to bring a sequence back to a lower index.
        for (int path = 0; path < 37 * (frame + 1); ++path) {
            used.getEmitterControl1().getNodeCoords(2 + path % 5, coords);
            used.advanceEmitterControl1();
        }
        used.advanceEmitterControl0();
        used.advanceFrame();
    }
    // Leaves the eye path in the middle of a frame, so setFrame also has to clear what this draw
    // left behind.
    used.getEyePathControl().getNodeCoords(6, coords);
    used.setFrame(7, blocks);
    EXPECT_EQ(state(fresh), state(used));

    EXPECT_EQ(7, used.getFrameCount());
    // Seven single steps are the reference for the jump: setFrame has to give the same float bits
    // for the Halton values as advancing frame by frame.
    SamplingControl stepped;
    for (int frame = 0; frame < 7; ++frame) {
        stepped.advanceFrame();
    }
    EXPECT_EQ(bitsOf(stepped.getTime().get()), bitsOf(used.getTime().get()));
    EXPECT_EQ(bitsOf(stepped.getLensPoint().getX().get()),
              bitsOf(used.getLensPoint().getX().get()));
    EXPECT_EQ(7, used.getEyePathControl().getSobol(0).getIndex());
    EXPECT_EQ(0, used.getEyePathControl().getLaterCoordCount());
    EXPECT_EQ(21, used.getEmitterControl0().getSobol(4).getIndex());
    EXPECT_EQ(350, used.getEmitterControl1().getSobol(0).getIndex());
    // The path control inside the emitter control moves with it, so its sequences stand at the
    // same 350.
    EXPECT_EQ(350, used.getEmitterControl1().getPathControl().getSobol(7).getIndex());

    // Neighbouring frames start their generators far apart.
    SamplingControl next;
    next.setFrame(8, blocks);
    // Sobol indices of adjacent frames differ by design, so the generators are compared
    // separately: both a per-node one and the later one must differ between frames 7 and 8.
    EXPECT_NE(used.getEyePathControl().getRandom(0).getInteger(),
              next.getEyePathControl().getRandom(0).getInteger());
    EXPECT_NE(used.getEmitterControl1().getPathControl().getLaterRandom().getInteger(),
              next.getEmitterControl1().getPathControl().getLaterRandom().getInteger());
}

// Emitter blocks of large frames pass the Sobol sequences' wrap as stepping would.
TEST(SamplingControl, SetFrameWrapsTheEmitterSequencesLikeStepping) {
    // The product is 5,000,000,000, more than 32 bits can hold, so the multiplication is done in
    // 64 bits. Multiplying as int would overflow before the remainder is taken.
    const std::int64_t position = std::int64_t{100000} * 50000;
    SamplingControl control;
    control.setFrame(100000, {1, 50000});
    EXPECT_EQ(position % SobolSequence::indexCount,
              control.getEmitterControl1().getSobol(2).getIndex());
    // Builds the same sequence directly at the wrapped index. Comparing whole objects covers the
    // sequence's value state as well as the index, and the cast comes after the remainder so that
    // nothing is cut off.
    SobolSequence expected;
    expected.setDimension(control.getEmitterControl1().getSobol(2).getDimension());
    expected.setIndex(static_cast<std::int32_t>(position % SobolSequence::indexCount));
    EXPECT_EQ(expected, control.getEmitterControl1().getSobol(2));
}

// Each row names the control that should move and the one that should stay. Two advances must give
// index 2 in the emitter's own sequences and in its nested path control, while the other emitter,
// the eye path, the frame count and the time keep their fresh state.
TEST(SamplingControl, AdvanceEmitterControlMovesOnlyThatControl) {
    struct Case {
        const char* name;
        std::function<void(SamplingControl&)> advance;
        std::function<const SamplingControlEmitter&(const SamplingControl&)> moved;
        std::function<const SamplingControlEmitter&(const SamplingControl&)> kept;
    };

    const Case cases[] = {
        {"emitterControl0", [](SamplingControl& c) { c.advanceEmitterControl0(); },
         [](const SamplingControl& c) -> const SamplingControlEmitter& {
             return c.getEmitterControl0();
         },
         [](const SamplingControl& c) -> const SamplingControlEmitter& {
             return c.getEmitterControl1();
         }},
        {"emitterControl1", [](SamplingControl& c) { c.advanceEmitterControl1(); },
         [](const SamplingControl& c) -> const SamplingControlEmitter& {
             return c.getEmitterControl1();
         },
         [](const SamplingControl& c) -> const SamplingControlEmitter& {
             return c.getEmitterControl0();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SamplingControl control;
        const SamplingControl fresh;
        c.advance(control);
        c.advance(control);
        EXPECT_EQ(2, c.moved(control).getSobol(0).getIndex());
        EXPECT_EQ(2, c.moved(control).getPathControl().getSobol(0).getIndex());
        EXPECT_EQ(state(c.kept(fresh)), state(c.kept(control)));
        EXPECT_EQ(state(fresh.getEyePathControl()), state(control.getEyePathControl()));
        EXPECT_EQ(0, control.getFrameCount());
        EXPECT_EQ(0.5f, control.getTime().get());
    }
}

// Every number the transport code would take from the control over a few frames, advancing
// it as a render does.
std::vector<std::uint32_t> drawFrames(SamplingControl& control, int frames) {
    // Values are collected as raw bits in the order drawn, so comparing two vectors checks both
    // exact values and sequence. The caller's control is left advanced by the given number of
    // frames.
    std::vector<std::uint32_t> bits;
    const auto addNode = [&bits](const NodeCoords& coords) {
        for (const auto coord : coords) {
            bits.push_back(bitsOf(coord.get()));
        }
    };
    NodeCoords coords;
    for (int frame = 0; frame < frames; ++frame) {
        bits.push_back(bitsOf(control.getTime().get()));
        // Pointers are used because a braced list cannot hold references; iterating over copies
        // would leave the real controls where they were.
        for (SamplingControlEmitter* emitter :
             {&control.getEmitterControl0(), &control.getEmitterControl1()}) {
            for (int path = 0; path < 3; ++path) {
                const auto position = emitter->getPositionCoords();
                const auto direction = emitter->getDirectionCoords();
                bits.insert(bits.end(), {bitsOf(position.getX()), bitsOf(position.getY()),
                                         bitsOf(position.getZ()), bitsOf(direction.getX().get()),
                                         bitsOf(direction.getY().get())});
                for (int node = 0; node < 4; ++node) {
                    emitter->getNodeCoords(node, coords);
                    addNode(coords);
                }
                // Advances only after every draw for this path, since the position, direction and
                // node coordinates all belong to the same path index. Three paths a frame put each
                // emitter at index 9 after three frames from a fresh control.
                emitter->advance();
            }
        }
        const auto pixel = control.getPixelPoint();
        const auto lens = control.getLensPoint();
        bits.insert(bits.end(), {bitsOf(pixel.getX().get()), bitsOf(pixel.getY().get()),
                                 bitsOf(lens.getX().get()), bitsOf(lens.getY().get())});
        for (int node = 0; node < 7; ++node) {
            control.getEyePathControl().getNodeCoords(node, coords);
            addNode(coords);
        }
        control.advanceFrame();
        // Recorded after the advance, so a fresh control contributes 1 first. It makes a wrong
        // frame number show up even where the drawn values agree.
        bits.push_back(static_cast<std::uint32_t>(control.getFrameCount()));
    }
    return bits;
}

// Writes a used control, reads it into a fresh one and compares the states, then draws five more
// frames from both. The second state comparison catches a difference that the drawn numbers did
// not reveal.
template <typename Form>
void expectReadControlContinuesIdentically(bool isMidFrame) {
    SCOPED_TRACE(testing::Message() << Form::name << (isMidFrame ? " mid-frame" : ""));
    SamplingControl control;
    drawFrames(control, 3);
    if (isMidFrame) {
        // Later nodes held when the state is written: exact only in the byte form, whose
        // floats keep every bit.
        NodeCoords coords;
        control.getEyePathControl().getNodeCoords(6, coords);
        control.getEmitterControl0().getNodeCoords(3, coords);
        control.getEmitterControl1().getNodeCoords(5, coords);
    }
    SamplingControl readBack;
    readInto<Form>(written<Form>(control), readBack);
    EXPECT_EQ(state(control), state(readBack));
    EXPECT_EQ(drawFrames(control, 5), drawFrames(readBack, 5));
    EXPECT_EQ(state(control), state(readBack));
}

TEST(SamplingControl, ReadControlContinuesWithIdenticalNumbers) {
    expectReadControlContinuesIdentically<ByteForm>(false);
    expectReadControlContinuesIdentically<ByteForm>(true);
    // The XML form is checked between frames only, with no later nodes pending from an unfinished
    // frame.
    expectReadControlContinuesIdentically<XmlForm>(false);
}

TEST(SamplingControl, CopiesAreIndependent) {
    SamplingControl control;
    drawFrames(control, 2);
    SamplingControl copy = control;
    SamplingControl assigned;
    assigned = control;
    EXPECT_EQ(state(control), state(copy));
    EXPECT_EQ(state(control), state(assigned));
    // The copy is drawn from first. If it shared state with the original, the original's frame
    // count would no longer be 2 and its own draws below would start from a later position.
    const std::vector<std::uint32_t> fromCopy = drawFrames(copy, 2);
    EXPECT_EQ(2, control.getFrameCount());
    EXPECT_EQ(fromCopy, drawFrames(control, 2));
    EXPECT_EQ(fromCopy, drawFrames(assigned, 2));
}

TEST(SamplingControl, WritesItsItemsInOrder) {
    const SamplingControl control;
    const std::string text = written<XmlForm>(control);
    const std::vector<Tag> tags = openingTags(text);
    ASSERT_FALSE(tags.empty());
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The element name has two underscores where the class name has two colons.
    EXPECT_EQ((Tag{0, "lumicorder2__transport__SamplingControl",
                   "lumicorder2::transport::SamplingControl"}),
              tags[0]);
    // The six Halton items share one name, so only their order tells which sequence an item
    // belongs to. Reordering them would load indices into the wrong sequences.
    std::vector<Tag> expected(6, Tag{1, "halton", "dwordsigned"});
    expected.push_back({1, "emitterControl0", "lumicorder2::transport::SamplingControlEmitter"});
    expected.push_back({1, "emitterControl1", "lumicorder2::transport::SamplingControlEmitter"});
    expected.push_back({1, "eyePathControl", "lumicorder2::transport::SamplingControlPath"});
    expected.push_back({1, "diffuseControl", "lumicorder2::transport::SamplingControlDiffuse"});
    EXPECT_EQ(expected, tagsAt(tags, 1));

    const std::string bytes = written<ByteForm>(control);
    // Searching backwards from position 0 can only match at the start, so a result of 0 means the
    // bytes begin with this header; otherwise the result is npos.
    EXPECT_EQ(0u, bytes.rfind("korvane:utility:ByteSerializer version1\n"
                              "lumicorder2::transport::SamplingControl\n"
                              "positions of all sample sequences of a rendering\n",
                              0));
}

TEST(SamplingControl, HaltonItemsGiveTheIndexOnTheFixedDimension) {
    struct Case {
        const char* value;  // null: an empty element
        std::int32_t expected;
    };

    // An empty element and a negative index both read as 0 instead of raising an error, while a
    // large index is taken as it is.
    constexpr Case cases[] = {{"7", 7}, {"0", 0}, {nullptr, 0}, {"-5", 0}, {"1000000", 1000000}};
    SamplingControl source;
    for (int frame = 0; frame < 3; ++frame) {
        source.advanceFrame();
    }
    const std::string text = written<XmlForm>(source);
    for (int number = 0; number < SamplingControl::haltonCount; ++number) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "halton " << number << " value " << (c.value ? c.value : "empty"));
            SamplingControl control;
            readInto<XmlForm>(c.value ? withValue(text, "halton", number, c.value)
                                      : withEmpty(text, "halton", number),
                              control);
            // Only the edited item may differ. The other sequences keep the 3 from the source's
            // three frames, and the bases still match a fresh control, since an item carries just
            // the index.
            for (int i = 0; i < SamplingControl::haltonCount; ++i) {
                EXPECT_EQ(i == number ? c.expected : 3, control.getHalton(i).getIndex()) << i;
                EXPECT_EQ(SamplingControl().getHalton(i).getBase(), control.getHalton(i).getBase());
            }
        }
    }
    SamplingControl control;
    readInto<XmlForm>(withValue(text, "halton", 0, "41"), control);
    // The frame count follows the first Halton index, so changing that one item to 41 changes the
    // frame count although the other sequences stay at 3.
    EXPECT_EQ(41, control.getFrameCount());
}

TEST(SamplingControl, ControlItemsWithoutValueAreRejected) {
    constexpr const char* names[] = {"emitterControl0", "emitterControl1", "eyePathControl",
                                     "diffuseControl"};
    // The source is two frames ahead of the fresh control read into, so values taken over before
    // the exception would show in the state comparison.
    SamplingControl source;
    drawFrames(source, 2);
    const std::string text = written<XmlForm>(source);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        SamplingControl control;
        const std::string before = state(control);
        try {
            readInto<XmlForm>(withEmpty(text, name, 0), control);
            FAIL() << "no exception";
        } catch (const korvane::utility::Exception& exception) {
            // The message names the missing item, then gives the file on a line of its own; the
            // class and method names are carried separately.
            EXPECT_EQ(
                std::string("sampling control item without value: ") + name + "\n(file: state)",
                exception.getMessage());
            EXPECT_STREQ("lumicorder2::transport::SamplingControl", exception.getClassName());
            EXPECT_STREQ("read", exception.getMethodName());
        }
        // Matters most for diffuseControl, the last item: by then the Halton indices and three
        // other controls have come before it in the text, and none of them may reach the control.
        EXPECT_EQ(before, state(control));
    }
}

TEST(SamplingControl, FailedReadLeavesTheControlAsItWas) {
    // The error comes after the Halton indices and the first controls have been read.
    SamplingControl source;
    drawFrames(source, 2);
    // Occurrence 2, counted from 0, is the third length in the text, after those of the two
    // emitter controls. The eye path has eight generators, so a length of 3 does not fit.
    const std::string text =
        withValue(written<XmlForm>(source), "randomsLength", 2, "3");  // the eye path control's
    SamplingControl control;
    // One frame here against two in the source: a read that wrote straight into the control would
    // leave Halton indices of 2 where 1 is expected.
    drawFrames(control, 1);
    const std::string before = state(control);
    EXPECT_THROW(readInto<XmlForm>(text, control), korvane::utility::Exception);
    EXPECT_EQ(before, state(control));
}

}  // namespace
}  // namespace lumicorder2::transport
