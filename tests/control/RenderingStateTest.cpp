/*
 * Checks that a render's saved state can be written, read back and continued, and that damaged
 * bytes are rejected or corrected. States go through in-memory streams, and two of them count as
 * equal when their byte forms match, so a field missing from the byte form would go unnoticed by
 * those comparisons. The damage tests write a good state, overwrite four bytes at an offset
 * computed by measuring the serialized parts, and read the result. These offsets hold only for the
 * state they were measured from, because the statistics grow with the image. Failed reads are also
 * checked for leaving the target unchanged.
 */
#include "control/RenderingOptions.hpp"
#include "control/RenderingOptionsImmutable.hpp"
#include "control/RenderingState.hpp"
#include "graphics/CieXyz.hpp"
#include "imaging/ImageAccumulation.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "transport/SamplingControl.hpp"
#include "transport/SamplingControlPath.hpp"
#include "utility/ByteSerializerIn.hpp"
#include "utility/ByteSerializerOut.hpp"
#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace lumicorder2::control {
namespace {

using korvane::graphics::CieXyz;
using korvane::utility::ByteSerializerIn;
using korvane::utility::ByteSerializerOut;
using korvane::utility::Exception;

// Readers are given this name and put it in their messages, so the expected texts ending in
// "(file: render.state.lx)" depend on it.
const char* const stateFileName = "render.state.lx";

// Gives the complete byte form, header included. The tests use it as their equality check for
// whole states.
std::string writeState(const RenderingState& state) {
    std::ostringstream stream;
    korvane::utility::writeObject<ByteSerializerOut>(stream, state);
    return stream.str();
}

// Reads from byte 0, so the text must include the header. Exceptions from the reader pass through
// to the calling test.
void readState(const std::string& bytes, RenderingState& state) {
    std::istringstream stream(bytes);
    korvane::utility::readObject<ByteSerializerIn>(stream, stateFileName, state);
}

// The values of one object in the byte form, without a header.
template <typename T>
std::string valueBytes(const T& object) {
    // The inner scope ends the serializer's life before the text is taken, so nothing it still has
    // to do can come after the copy.
    std::ostringstream stream;
    {
        ByteSerializerOut out(stream);
        object.write(out);
    }
    return stream.str();
}

// Overwrites four bytes with the value, highest byte first, as the byte form stores it: 0x3FC00000
// becomes 3F C0 00 00. The length stays the same, and at() throws if the offset runs past the end,
// so a wrong offset can't silently lengthen the text.
void putInt(std::string& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.at(offset + static_cast<std::size_t>(i)) =
            static_cast<char>((value >> (24 - 8 * i)) & 0xFFu);
    }
}

// Where each part of a state's values starts in its byte form.
struct StateLayout {
    // The 174 header bytes plus two zero bytes of padding. ByteHeaderIs174BytesAndPaddedToByte176
    // checks this figure.
    static constexpr std::size_t valuesStart = 176;
    std::size_t optionsLength;
    std::size_t accumulationStart;
    std::size_t samplingControlStart;
};

// Finds the offsets by serializing each part alone and adding up the lengths. Pass the same state
// whose bytes will be patched: a state with another image size has statistics of another length,
// which moves the sampling control.
StateLayout layoutOf(const RenderingState& state) {
    StateLayout layout{};
    layout.optionsLength = valueBytes(state.getOptions()).size();
    layout.accumulationStart = StateLayout::valuesStart + layout.optionsLength;
    // This is also the end of the accumulation, which lets ReadingValidatesEachPart count
    // backwards from it to the last values.
    layout.samplingControlStart =
        layout.accumulationStart + valueBytes(state.getImageAccumulation()).size();
    return layout;
}

// A render some way along: samples in every pixel, one pixel with a spread of luminances,
// sequences advanced and later eye path nodes drawn.
struct RenderedState {
    // Declared before the state, which is given its address: members are destroyed in reverse
    // order, so the image outlives the state.
    imaging::ImageCieXyz image{3, 2};
    RenderingState state;

    RenderedState() {
        state.setImage(&image);
        imaging::ImageAccumulation& accumulation = state.getImageAccumulation();
        // Five samples in each of six pixels give the 30 samples that
        // ByteFormReadsBackBitIdentically expects. Pixel (1, 1), for example, gets the luminances
        // 1, 1.5, 2, 2.5 and 3.
        for (int sample = 0; sample < 5; ++sample) {
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 3; ++x) {
                    const float luminance = 0.5f * static_cast<float>(x + y + sample);
                    // The third argument alternates between a value just below 1 on even samples
                    // and 0 on odd ones.
                    accumulation.addSample(x, y, sample % 2 == 0 ? 0.99999988f : 0.0f,
                                           CieXyz(luminance, luminance, 0.25f), 0.5f, 0.5f);
                }
            }
        }
        accumulation.analyse();
        transport::SamplingControl& control = state.getSamplingControl();
        // Two advances give the frame count of 2 that the read-back test looks for.
        control.advanceFrame();
        control.advanceFrame();
        control.advanceEmitterControl0();
        control.advanceEmitterControl1();
        control.advanceEmitterControl1();
        transport::SamplingControlPath::NodeCoords coords{};
        // Called for its effect on the eye path control, not for the coordinates, which are
        // dropped. The read-back test expects a later coordinate count of 32 after it.
        control.getEyePathControl().getNodeCoords(5, coords);
    }
};

// The exception must carry the message, class and method separately, and the state must stay
// usable after the rejected call.
TEST(RenderingState, SetImageRejectsNullImage) {
    RenderingState state;
    try {
        state.setImage(nullptr);
        // FAIL() returns from the test, so reaching it means that setImage accepted the null
        // pointer.
        FAIL() << "no exception";
    } catch (const Exception& exception) {
        EXPECT_STREQ(exception.getMessage(), "null pointer to image given");
        EXPECT_STREQ(exception.getClassName(), "lumicorder2::control::RenderingState");
        EXPECT_STREQ(exception.getMethodName(), "setImage");
    }
    // The default size of 624 x 400 is still there, so the failed call changed no dimensions.
    EXPECT_EQ(state.getImageWidth(), 624);
    EXPECT_EQ(state.getImageHeight(), 400);
}

// The options first say 10 x 20 and the attached image is 4 x 3: the image's size wins, while the
// projection from the options is kept.
TEST(RenderingState, SetImageMakesTheOptionsFollowTheImageAndAttachesIt) {
    RenderingOptions options;
    options.setImageSize(10, 20);
    RenderingState state;
    state.setOptions(options);
    EXPECT_EQ(state.getOptions(), options.getImmutableOptions());

    imaging::ImageCieXyz image(4, 3);
    state.setImage(&image);
    EXPECT_EQ(state.getImageWidth(), 4);
    EXPECT_EQ(state.getImageHeight(), 3);
    EXPECT_EQ(state.getOptions().getProjection(), options.getProjection());
    const imaging::ImageAccumulation& accumulation = state.getImageAccumulation();
    EXPECT_EQ(accumulation.getPixelCount(), 12);
    // 200 samples are required per pixel, so 4 x 3 = 12 pixels need 2400.
    EXPECT_EQ(accumulation.getSamplesRequiredCount(), 2400);
    // Indices start at 0, which makes (3, 2) the last pixel of a 4 x 3 image.
    EXPECT_TRUE(accumulation.shouldSample(3, 2));
    EXPECT_FALSE(accumulation.isComplete());
}

// Compares the whole summary text, blank lines included, so a change of wording or spacing in
// getSummary must be repeated here.
TEST(RenderingState, SummaryListsTheSamplingStatistics) {
    struct Case {
        const char* name;
        int width;
        int height;
        int samples;  // per pixel, the first two 3 cd/m² apart, the rest at their mean
        const char* expected;
    };

    // The required count is 200 per pixel: one pixel with 100 samples is 50 % done, and two pixels
    // with 200 each reach 400 of 400. The counts of 400 and 2400 are still written in plain
    // digits.
    const Case cases[] = {
        {"fresh", 4, 3, 0,
         "\nsampling statistics\n\n\npixel count:  12\nmax deviation:  0\n\nsample count:  "
         "0\nsamples required:  2400\npercentage done:  0 %\n\n"},
        // 2000000 written as a floating-point number.
        {"large", 100, 100, 0,
         "\nsampling statistics\n\n\npixel count:  10000\nmax deviation:  0\n\nsample count:  "
         "0\nsamples required:  2e+06\npercentage done:  0 %\n\n"},
        {"halfway", 1, 1, 100,
         "\nsampling statistics\n\n\npixel count:  1\nmax deviation:  3\n\nsample count:  "
         "100\nsamples required:  200\npercentage done:  50 %\n\n"},
        {"done", 2, 1, 200,
         "\nsampling statistics\n\n\npixel count:  2\nmax deviation:  3\n\nsample count:  "
         "400\nsamples required:  400\npercentage done:  100 %\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        imaging::ImageCieXyz image(c.width, c.height);
        RenderingState state;
        state.setImage(&image);
        imaging::ImageAccumulation& accumulation = state.getImageAccumulation();
        for (int sample = 0; sample < c.samples; ++sample) {
            // The first two samples, 1 and 4, have the mean 2.5, and the later ones equal it, so
            // the mean doesn't move. The expected maximum deviation is 3, the distance between
            // those two.
            const float luminance = sample == 0 ? 1.0f : (sample == 1 ? 4.0f : 2.5f);
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    accumulation.addSample(x, y, 0.0f, CieXyz(0.0f, luminance, 0.0f), 0.0f, 0.0f);
                }
            }
        }
        // The cases without samples go straight to the summary, which shows that it can be asked
        // for before any analysis.
        if (c.samples > 0) {
            accumulation.analyse();
        }
        // Text already in the string must be replaced, not appended to.
        std::string summary = "left over";
        state.getSummary(summary);
        EXPECT_EQ(summary, c.expected);
    }
}

// Pins down the file layout byte by byte. The offsets in the tests that patch bytes rest on it.
TEST(RenderingState, ByteHeaderIs174BytesAndPaddedToByte176) {
    const std::string className = "lumicorder2::control::RenderingState";
    const std::string description =
        "persistable intermediate state for a rendering, to allow continuation across separate "
        "executions";
    // The lengths add up to the header size: 40 for the first line with its newline, 36 + 1 for
    // the class name and 96 + 1 for the description make 174.
    ASSERT_EQ(className.size(), 36u);
    ASSERT_EQ(description.size(), 96u);

    const RenderedState rendered;
    const std::string bytes = writeState(rendered.state);
    const std::string header =
        "korvane:utility:ByteSerializer version1\n" + className + "\n" + description + "\n";
    ASSERT_EQ(header.size(), 174u);
    // Stops the test before the substr calls below, which need the text to reach past byte 176.
    ASSERT_GT(bytes.size(), 176u);
    EXPECT_EQ(bytes.substr(0, 174), header);
    EXPECT_EQ(bytes.substr(174, 2), std::string(2, '\0'));
    // The values start at byte 176 and are those of the three parts, in item order.
    EXPECT_EQ(bytes.substr(176), valueBytes(rendered.state.getOptions()) +
                                     valueBytes(rendered.state.getImageAccumulation()) +
                                     valueBytes(rendered.state.getSamplingControl()));
}

// Writing the read state again must give the same bytes, so no value may be rounded or normalised
// on the way. The getters then check some figures against known numbers.
TEST(RenderingState, ByteFormReadsBackBitIdentically) {
    const RenderedState rendered;
    const std::string written = writeState(rendered.state);

    RenderingState read;
    readState(written, read);
    EXPECT_EQ(writeState(read), written);
    EXPECT_EQ(read.getOptions(), rendered.state.getOptions());
    EXPECT_EQ(read.getImageWidth(), 3);
    EXPECT_EQ(read.getImageHeight(), 2);
    EXPECT_EQ(read.getSamplingControl().getFrameCount(), 2);
    EXPECT_EQ(read.getSamplingControl().getEyePathControl().getLaterCoordCount(), 32);
    EXPECT_EQ(read.getImageAccumulation().getSamplesCount(), 30);

    // Continuing: the saved image attached again, the render goes on as it would have.
    imaging::ImageCieXyz image = rendered.image;
    // The image has the same 3 x 2 size as the statistics just read, and attaching it must not
    // clear them: pixel (1, 1) still has its 5 samples.
    read.setImage(&image);
    EXPECT_EQ(read.getImageAccumulation().getStats(1, 1).count, 5.0f);
    // Both states start from the same frame count and advance once, so equal times show that the
    // sequence resumes where the saved render stopped.
    RenderingState original = rendered.state;
    original.getSamplingControl().advanceFrame();
    read.getSamplingControl().advanceFrame();
    EXPECT_EQ(read.getSamplingControl().getTime().get(),
              original.getSamplingControl().getTime().get());
}

// Covers an accumulation of no pixels, where the size check in read must still accept the state.
TEST(RenderingState, NewStateReadsBackBitIdentically) {
    // Never given an image: empty statistics with the default 624 x 400 options.
    const RenderingState fresh;
    const std::string written = writeState(fresh);
    RenderingState read;
    readState(written, read);
    EXPECT_EQ(writeState(read), written);
}

// Does the round trip through a real file, which adds opening, flushing and closing to what the
// in-memory tests cover.
TEST(RenderingState, StateFileRoundTripsThroughTheFileSystem) {
    std::error_code error;
    // The seed keeps folder names apart only when it differs between runs. Without shuffling, the
    // name can be the same each time.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("lumicorder2-rendering-state-" +
         std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // A folder left by an earlier run has to go first, because create_directories returns false
    // when the folder already exists and the assertion would then fail.
    std::filesystem::remove_all(folder, error);
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    const std::filesystem::path path = folder / "render.state.lx";

    const RenderedState rendered;
    {
        // Binary mode stops newline bytes from being translated on some platforms, which would
        // change the values. The scope closes the file, and so flushes it, before it is opened for
        // reading.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        korvane::utility::writeObject<ByteSerializerOut>(file, rendered.state);
    }
    RenderingState read;
    {
        std::ifstream file(path, std::ios::binary);
        korvane::utility::readObject<ByteSerializerIn>(file, path.string(), read);
    }
    EXPECT_EQ(writeState(read), writeState(rendered.state));
    std::filesystem::remove_all(folder, error);
}

// Takes the copy constructor, assign and operator= in turn. Each must reproduce the same bytes.
TEST(RenderingState, CopiesAndAssignmentTakeAllThreeParts) {
    const RenderedState rendered;
    const std::string written = writeState(rendered.state);

    const RenderingState copy(rendered.state);
    EXPECT_EQ(writeState(copy), written);

    RenderingState assigned;
    assigned.assign(rendered.state);
    EXPECT_EQ(writeState(assigned), written);
    // Assigning a state to itself must not lose its contents.
    assigned.assign(assigned);
    EXPECT_EQ(writeState(assigned), written);

    RenderingState operatorAssigned;
    operatorAssigned = rendered.state;
    EXPECT_EQ(writeState(operatorAssigned), written);

    // A snapshot is independent: the live state moving on leaves it as it was.
    RenderedState live;
    // The fixture builds the same state each time, so the bytes of the first one serve as the
    // expected value for this snapshot of the second.
    const RenderingState snapshot(live.state);
    live.state.getSamplingControl().advanceFrame();
    live.state.getImageAccumulation().addSample(0, 0, 0.0f, CieXyz(1.0f, 1.0f, 1.0f), 0.0f, 0.0f);
    EXPECT_EQ(writeState(snapshot), written);
}

// Values out of range are corrected on reading instead of failing the whole file. Each patch
// changes one value and leaves the length alone.
TEST(RenderingState, ReadingValidatesEachPart) {
    const RenderingState fresh;
    // The width comes directly after the projection in the options, so the projection's measured
    // length gives its offset.
    const std::size_t imageWidthOffset =
        StateLayout::valuesStart + valueBytes(fresh.getOptions().getProjection()).size();

    std::string bytes = writeState(fresh);
    // A width of -5 is raised to 1, and the untouched height of 400 shows that the patch hit the
    // width alone.
    putInt(bytes, imageWidthOffset, static_cast<std::uint32_t>(-5));
    RenderingState read;
    readState(bytes, read);
    EXPECT_EQ(read.getImageWidth(), 1);
    EXPECT_EQ(read.getImageHeight(), 400);

    // The completed ratio is the accumulation's last value: after width and height and the
    // statistics of its pixels (none here), and the two counts.
    const RenderedState rendered;
    const StateLayout renderedLayout = layoutOf(rendered.state);
    bytes = writeState(rendered.state);
    // The ratio takes the last four bytes before the sampling control.
    const std::size_t ratioOffset = renderedLayout.samplingControlStart - 4;
    // 1.5 lies above the range of a completed ratio and is lowered to 1.
    putInt(bytes, ratioOffset, 0x3FC00000u);  // 1.5
    readState(bytes, read);
    EXPECT_EQ(read.getImageAccumulation().getCompletedRatio(), 1.0f);
    // The samples count lies two 4-byte values before the ratio, hence the 8. A negative count
    // becomes 0.
    putInt(bytes, ratioOffset - 8, static_cast<std::uint32_t>(-7));  // samplesCount
    readState(bytes, read);
    EXPECT_EQ(read.getImageAccumulation().getSamplesCount(), 0);
}

// Comparing pixel counts alone would let this pass, since 6 x 2 and 4 x 3 both give 12. The reader
// has to compare width and height.
TEST(RenderingState, RejectsStatisticsOfAnotherImageShape) {
    // Statistics of 6 x 2 pixels under options of 4 x 3: the same pixel count, another shape.
    imaging::ImageCieXyz image(6, 2);
    RenderingState mismatched;
    mismatched.setImage(&image);
    RenderingOptionsImmutable options;
    options.setImageSize(4, 3);
    // Must come after setImage, which would make the options follow the image again. Here the
    // options change and the accumulation keeps its 6 x 2 shape.
    mismatched.setOptions(options);
    const std::string bytes = writeState(mismatched);

    const RenderedState rendered;
    // The target starts with real contents, so the comparison at the end would show a read that
    // replaced some parts before it failed.
    RenderingState read = rendered.state;
    const std::string before = writeState(read);
    try {
        readState(bytes, read);
        FAIL() << "no exception";
    } catch (const Exception& exception) {
        EXPECT_EQ(std::string(exception.getMessage()),
                  "image accumulation doesnt match state image size\n(file: render.state.lx)");
        EXPECT_STREQ(exception.getClassName(), "lumicorder2::control::RenderingState");
        EXPECT_STREQ(exception.getMethodName(), "read");
    }
    EXPECT_EQ(writeState(read), before);
}

// The class name in the header must match the type being read. A change of one character in a name
// of the same length is enough to refuse the file.
TEST(RenderingState, RejectsAByteFileOfAnotherClass) {
    std::string bytes = writeState(RenderingState());
    // The first header line takes 40 bytes with its newline, so the class name starts at this
    // offset.
    const std::size_t nameStart = 40;
    bytes[nameStart + 21] = 'X';  // "lumicorder2::control::XenderingState"
    RenderingState read;
    try {
        readState(bytes, read);
        FAIL() << "no exception";
    } catch (const Exception& exception) {
        EXPECT_STREQ(exception.getMessage(),
                     "byte file doesnt match object type\n(file: render.state.lx)");
    }
}

// Cuts the file at many lengths, the empty one included. The same target is used throughout, so it
// must still equal its first form after each failure.
TEST(RenderingState, TruncatedFileFailsAsAStreamFailureAndChangesNothing) {
    const RenderedState rendered;
    const std::string bytes = writeState(rendered.state);
    RenderingState read;
    const std::string before = writeState(read);
    // Every cut in the header and the first values, then every 7th byte to the end.
    for (std::size_t length = 0; length < bytes.size(); length += (length < 400 ? 1 : 7)) {
        SCOPED_TRACE(length);
        try {
            readState(bytes.substr(0, length), read);
            FAIL() << "no exception";
        } catch (const Exception& exception) {
            const std::string message = exception.getMessage();
            // A cut inside the first header line can also read as another format.
            if (length < 40) {
                EXPECT_TRUE(message.starts_with("byte serialization version not supported") ||
                            message.starts_with("serialization stream failure"))
                    << message;
            } else {
                EXPECT_TRUE(message.starts_with("serialization stream failure")) << message;
            }
        }
        ASSERT_EQ(writeState(read), before);
    }
}

// Sizes and counts in the file are patched to large or negative numbers, and reading must end in
// the library's Exception. Any other exception type, such as std::bad_alloc, would get past the
// catch and fail the test.
TEST(RenderingState, HostileLengthsFailWithoutLargeAllocations) {
    const RenderedState rendered;
    const StateLayout layout = layoutOf(rendered.state);
    const transport::SamplingControl& control = rendered.state.getSamplingControl();
    // The eye path control follows six Halton indices and the two emitter controls; its first
    // value is its sobol count.
    const std::size_t eyePathStart = layout.samplingControlStart + 6 * 4 +
                                     valueBytes(control.getEmitterControl0()).size() +
                                     valueBytes(control.getEmitterControl1()).size();
    // Guards the offset arithmetic: the eye path control must begin with the four-byte value 8.
    // The explicit length 4 is needed because the literal begins with null characters, where a
    // plain string conversion would stop.
    ASSERT_EQ(valueBytes(control.getEyePathControl()).substr(0, 4), std::string("\0\0\0\x08", 4));

    const char* const streamFailure = "serialization stream failure";
    const char* const sizeOutOfRange =
        "Sheet<>::setSize()\nsize not within range\n(file: render.state.lx)";

    struct Case {
        const char* name;
        std::size_t offset;
        std::uint32_t first;
        std::uint32_t second;  // the next value
        const char* expected;  // the message or its beginning
    };

    // 40000 x 40000 = 1600000000 still fits a signed 32-bit integer, so that size passes the range
    // check and fails for lack of data. 3 x 2147483647 = 6442450941 doesn't fit and is refused as
    // a size.
    const Case cases[] = {
        // 1.6e9 pixels are a possible size, but the file holds far fewer statistics.
        {"huge image", layout.accumulationStart, 40000, 40000, streamFailure},
        {"size beyond 32 bits", layout.accumulationStart, 3, 0x7FFFFFFFu, sizeOutOfRange},
        {"negative width", layout.accumulationStart, static_cast<std::uint32_t>(-3), 2,
         sizeOutOfRange},
        {"eye path sobols", eyePathStart, 0x7FFFFFFFu, 0, streamFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case patches newly written bytes, so no patch carries over into the next one.
        std::string bytes = writeState(rendered.state);
        putInt(bytes, c.offset, c.first);
        // The accumulation begins with width and then height, so these cases patch both. The sobol
        // count is patched alone and its second number is unused.
        if (c.offset == layout.accumulationStart) {
            putInt(bytes, c.offset + 4, c.second);
        }
        RenderingState read;
        try {
            readState(bytes, read);
            FAIL() << "no exception";
        } catch (const Exception& exception) {
            // Comparing the beginning is enough for the stream failure, whose text may go on after
            // these words. The size message is given complete.
            EXPECT_TRUE(std::string(exception.getMessage()).starts_with(c.expected))
                << exception.getMessage();
        }
    }
}

}  // namespace
}  // namespace lumicorder2::control
