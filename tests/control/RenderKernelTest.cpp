/*
 * Renders small scenes through RenderKernel and checks how the kernel is put together, how it
 * counts frames, when it calls an image complete, and that the number of workers leaves the result
 * unchanged. Most tests build a Render, which turns option items and a scene document into a
 * kernel ready to run, then call renderFrame and read the image, the state and the counters. The
 * state points at the image, so both have to be in place before the kernel is built and must
 * outlive it. The last test wires the same objects by hand from the example's own documents.
 */
#include "control/OptionsItems.hpp"
#include "control/RenderKernel.hpp"
#include "control/RenderingOptions.hpp"
#include "control/RenderingState.hpp"
#include "graphics/CieXyz.hpp"
#include "imaging/ImageAccumulation.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "modelling/ObjectRenderable.hpp"
#include "modelling/Scene.hpp"
#include "transport/EyePathTestScenes.hpp"
#include "transport/SamplingControl.hpp"
#include "utility/ByteSerializerOut.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

namespace lumicorder2::control {
namespace {

using test::OptionsItems;
using transport::test::EyePathTestScenes;

/// A pinhole at (0, 1, 0) looking along +z, or straight down.
std::string projectionItem(bool isLookingDown) {
    // The up direction changes with the view: (0, 1, 0) lies along the line of a downward look and
    // would leave the image's sideways axis undefined, so +z is up there.
    return "\t\t<projection type='lumicorder2::transport::Projection'>\n" +
           test::vectorItem("eyePosition", "korvane::graphics::Vector3f", "0", "1", "0", "\t\t\t") +
           (isLookingDown ? test::vectorItem("lookDirection", "korvane::graphics::UnitVector3f",
                                             "0", "-1", "0", "\t\t\t") +
                                test::vectorItem("upDirection", "korvane::graphics::UnitVector3f",
                                                 "0", "0", "1", "\t\t\t")
                          : test::vectorItem("lookDirection", "korvane::graphics::UnitVector3f",
                                             "0", "0", "1", "\t\t\t") +
                                test::vectorItem("upDirection", "korvane::graphics::UnitVector3f",
                                                 "0", "1", "0", "\t\t\t")) +
           test::item("width", "floatingpointsingle", "0.6", "\t\t\t") +
           test::item("screenDistance", "floatingpointsingle", "0.5", "\t\t\t") +
           test::item("lensDiameter", "floatingpointsingle", "0", "\t\t\t") +
           test::item("focalLength", "floatingpointsingle", "4", "\t\t\t") + "\t\t</projection>\n";
}

/// Options for the mirror room: a few direct points and photons per frame.
OptionsItems mirrorRoomItems(int width, int height) {
    // The items are only read when a Render is constructed, so a test may overwrite any of them
    // first, as the one with 3 emitter paths and 100 photons does.
    OptionsItems items;
    items.projection = projectionItem(false);
    items.imageWidth = std::to_string(width);
    items.imageHeight = std::to_string(height);
    items.emitterPathNumber = "2";
    items.photonMapSize = "400";
    items.lightsourceEmittanceThreshold = "0";
    return items;
}

/// A scene, options, a state with an image of the options' size, and a kernel over them.
struct Render {
    // Members are initialised in the order of their declaration, so options is already read when
    // image takes its size from it. The threshold is set before the scene document is read, so
    // that it is in force while the objects come in.
    Render(const std::string& sceneDocument, const OptionsItems& items, int workerCount)
        : options(test::readOptions(test::optionsDocument(items))),
          image(options.getImageWidth(), options.getImageHeight()) {
        scene.setEmittanceThreshold(options.getLightsourceEmittanceThreshold());
        transport::test::LightingTestScenes::read(scene, sceneDocument);
        state.setOptions(options);
        state.setImage(&image);
        // Built last, once the scene is read and the state knows its options and image; the
        // pointer lets this wait until the constructor's body.
        kernel = std::make_unique<RenderKernel>(scene, options, state, workerCount);
    }

    /// The image and the state in the byte form of the state files.
    std::string bytes() const {
        // Image first, then state, in one string: two renders compare equal only if both parts
        // agree byte for byte.
        std::ostringstream stream;
        korvane::utility::writeObject<korvane::utility::ByteSerializerOut>(stream, image);
        korvane::utility::writeObject<korvane::utility::ByteSerializerOut>(stream, state);
        return stream.str();
    }

    // The order matters: options stands before image, which is sized from it, and kernel comes
    // last, so it is destroyed first, while the scene and options it refers to still exist. The
    // state holds the address of image, so a Render has to stay where it was constructed.
    modelling::Scene scene;
    RenderingOptions options;
    imaging::ImageCieXyz image;
    RenderingState state;
    std::unique_ptr<RenderKernel> kernel;
};

TEST(RenderKernel, EndThresholdsAreClampedIntoTheUnitInterval) {
    struct Case {
        float threshold;
        float clamped;
    };

    // The NaN row is the delicate one: every ordered comparison with NaN is false, so a clamp made
    // of two plain comparisons would hand it back unchanged. It has to become 0, and the infinity
    // 1.
    const Case cases[] = {
        {1.5f, 1.0f}, {-0.2f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {0.3f, 0.3f},
        {1.0f, 1.0f}, {0.0f, 0.0f},  {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.clamped, RenderKernel::clampEndThreshold(c.threshold)) << c.threshold;
    }
}

TEST(RenderKernel, BuildsItsPartsFromTheOptions) {
    // The eye path and photon path get different limits (5 and 7) and thresholds that clamp to
    // opposite ends (1.5 to 1, -0.2 to 0), so swapping the two would show.
    OptionsItems items = mirrorRoomItems(6, 4);
    items.eyePathLengthLimit = "5";
    items.eyePathEndThreshold = "1.5";
    items.emitterPathNumber = "3";
    items.photonMapSize = "100";
    items.emitterPathLengthLimit = "7";
    items.emitterPathEndThreshold = "-0.2";
    items.isRasterizerLogging = "1";
    Render render(EyePathTestScenes::mirrorRoom(), items, 2);
    const RenderKernel& kernel = *render.kernel;
    EXPECT_EQ(5, kernel.getRasterizer().getEyePath().getLengthLimit());
    EXPECT_EQ(1.0f, kernel.getRasterizer().getEyePath().getEndThreshold());
    EXPECT_TRUE(kernel.getRasterizer().isLogging());
    EXPECT_EQ(2, kernel.getRasterizer().getWorkerCount());
    EXPECT_EQ(6, kernel.getRasterizer().getCamera().getImageWidth());
    EXPECT_EQ(4, kernel.getRasterizer().getCamera().getImageHeight());
    // Addresses are compared, not values: the camera uses the projection inside the options, which
    // therefore have to outlive the kernel.
    EXPECT_EQ(&render.options.getProjection(), &kernel.getRasterizer().getCamera().getProjection());
    EXPECT_EQ(3u, kernel.getIllumination().getDirectPaths().size());
    EXPECT_EQ(100, kernel.getIllumination().getGeneralMap().getCapacity());
    EXPECT_EQ(7, kernel.getIllumination().getPhotonPath().getLengthLimit());
    EXPECT_EQ(0.0f, kernel.getIllumination().getPhotonPath().getEndThreshold());
    // Logging was switched on for the rasterizer alone, and must not spread to the illumination.
    EXPECT_FALSE(kernel.getIllumination().isLogging());
    EXPECT_EQ(2, kernel.getIllumination().getWorkerCount());
    EXPECT_EQ(&render.scene, &kernel.getSpacetimeIndex().getScene());
    EXPECT_EQ(0, kernel.getFramesCompleted());
    EXPECT_FALSE(kernel.isComplete());
    EXPECT_EQ(0.0f, kernel.getFractionCompleted());
}

TEST(RenderKernel, RenderFrameOnACompleteImageDoesNothing) {
    OptionsItems items;
    items.projection = projectionItem(true);
    items.imageWidth = "3";
    items.imageHeight = "2";
    items.emitterPathNumber = "0";
    items.photonMapSize = "0";
    Render render(EyePathTestScenes::floorUnderCeiling(false, korvane::graphics::Vector3f()), items,
                  1);
    int frames = 0;
    // The bound of 1000 ends the loop with a failed check, instead of a hang, should the image
    // never complete.
    while (!render.kernel->isComplete() && frames < 1000) {
        EXPECT_TRUE(render.kernel->renderFrame());
        ++frames;
    }
    // No pixel is darker than black, so each needs exactly the minimum of samples.
    EXPECT_EQ(200, frames);
    EXPECT_EQ(200, render.kernel->getFramesCompleted());
    EXPECT_EQ(1.0f, render.kernel->getFractionCompleted());
    // Taken after completion, so that the extra frame below can be shown to alter neither image
    // nor state, although it still returns true.
    const std::string before = render.bytes();
    EXPECT_TRUE(render.kernel->renderFrame());
    EXPECT_EQ(200, render.kernel->getFramesCompleted());
    EXPECT_EQ(before, render.bytes());
    // One eye path per pixel per frame: 3 × 2 pixels over 200 frames make 1200, and the extra call
    // adds none.
    EXPECT_EQ(6 * 200, render.kernel->getRasterizer().getTotalEyePathCount());
}

TEST(RenderKernel, TinyRenderCompletesAfterTwoHundredFramesAlikeWithOneAndFourWorkers) {
    float meanLuminance[2] = {};
    const int workerCounts[2] = {1, 4};
    for (int run = 0; run < 2; ++run) {
        Render render(EyePathTestScenes::mirrorRoom(), mirrorRoomItems(8, 6), workerCounts[run]);
        int frames = 0;
        while (!render.kernel->isComplete() && frames < 1000) {
            render.kernel->renderFrame();
            ++frames;
        }
        EXPECT_EQ(200, frames) << workerCounts[run];
        EXPECT_EQ(200, render.kernel->getFramesCompleted());
        EXPECT_EQ(1.0f, render.kernel->getFractionCompleted());
        meanLuminance[run] = render.image.getLuminanceMeans().mean;
    }
    // Two black images would also agree, so the first mean has to be above zero for the next check
    // to mean anything.
    EXPECT_GT(meanLuminance[0], 0.0f);
    // Exact equality of floats: not even the rounding may depend on how the work was shared out.
    EXPECT_EQ(meanLuminance[0], meanLuminance[1]);
}

TEST(RenderKernel, OneAndFourWorkersWriteIdenticalImageAndStateBytes) {
    std::string bytes[2];
    const int workerCounts[2] = {1, 4};
    for (int run = 0; run < 2; ++run) {
        Render render(EyePathTestScenes::mirrorRoom(), mirrorRoomItems(16, 12), workerCounts[run]);
        for (int frame = 0; frame < 4; ++frame) {
            render.kernel->renderFrame();
        }
        // Paths between the mirrors go deeper than the nodes served by sequences, so the
        // later-node numbers were drawn while the workers asked for them.
        const transport::SamplingControl fresh;
        // A new SamplingControl holds the generator's starting state; a difference from it proves
        // that later-node numbers were drawn during these frames.
        EXPECT_FALSE(fresh.getEyePathControl().getLaterRandom() ==
                     render.state.getSamplingControl().getEyePathControl().getLaterRandom());
        // The paths average more than two in length, so the comparison covers deep paths and not
        // just first hits.
        EXPECT_GT(render.kernel->getRasterizer().getTotalEyePathLengthCount(),
                  2 * render.kernel->getRasterizer().getTotalEyePathCount());
        bytes[run] = render.bytes();
    }
    EXPECT_FALSE(bytes[0].empty());
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not two long
    // binary strings.
    EXPECT_TRUE(bytes[0] == bytes[1]) << "the renders differ";
}

TEST(RenderKernel, StoppedFrameIsStillAnalysedAndAdvanced) {
    Render render(EyePathTestScenes::mirrorRoom(), mirrorRoomItems(8, 6), 4);
    transport::FrameControl control;
    // The stop is requested from the first time it is asked for, so the frame ends before any
    // pixel takes a sample, yet it still counts as a frame.
    control.isStopRequested = [] { return true; };
    EXPECT_FALSE(render.kernel->renderFrame(control));
    EXPECT_EQ(1, render.kernel->getFramesCompleted());
    EXPECT_EQ(0, render.state.getImageAccumulation().getSamplesCount());
    EXPECT_TRUE(render.kernel->renderFrame());
    // Only the second frame sampled: 8 × 6 pixels with one sample each make 48, while the frame
    // count stands at 2.
    EXPECT_EQ(48, render.state.getImageAccumulation().getSamplesCount());
    EXPECT_EQ(2, render.kernel->getFramesCompleted());
}

/// A file of the default example, found from this test folder's data folder (which need not
/// exist, so the path is taken apart by name).
std::string examplePath(const char* fileName) {
    const std::filesystem::path data(LUMICORDER2_TEST_DATA);
    // Each parent_path drops one name without touching the disk: root/a/b/c becomes root, and the
    // example folder is appended to that.
    return (data.parent_path().parent_path().parent_path() / "examples" / "cornell" / fileName)
        .string();
}

TEST(RenderKernel, DefaultExampleReadsAndRendersALitRoom) {
    RenderingOptions options;
    {
        std::ifstream stream(examplePath("cornell.options.lx.xml"));
        ASSERT_TRUE(stream.good());
        korvane::utility::readObject<korvane::utility::XmlSerializerIn>(
            stream, "cornell.options.lx.xml", options);
    }
    modelling::Scene scene;
    scene.setEmittanceThreshold(options.getLightsourceEmittanceThreshold());
    {
        std::ifstream stream(examplePath("cornell.scene.lx.xml"));
        ASSERT_TRUE(stream.good());
        scene.readDocument(stream, "cornell.scene.lx.xml");
    }
    EXPECT_EQ(4, scene.getMaterialCount());
    // An ASSERT, as the line below reads object 8, the last of nine, and must not run with fewer.
    ASSERT_EQ(9, scene.getObjectCount());
    EXPECT_GT(scene.getObject(8)->getEmittedPower().getY(), 0.0f);

    imaging::ImageCieXyz image(options.getImageWidth(), options.getImageHeight());
    RenderingState state;
    state.setOptions(options);
    state.setImage(&image);
    RenderKernel kernel(scene, options, state);
    kernel.renderFrame();
    EXPECT_EQ(1, kernel.getFramesCompleted());

    // The red wall on the left is redder than the green wall on the right: X against Y over
    // a band of columns at each side (a twentieth of the width, just inside the walls' front
    // edges), from 40 % to 60 % of the height.
    const int width = image.getWidth();
    const int height = image.getHeight();
    // Sums X and Y over the band before dividing, so a single black pixel cannot cause a division
    // by zero. A width below 20 would make the band empty, which the check on y reports.
    const auto xOverY = [&](int firstColumn) {
        float x = 0.0f;
        float y = 0.0f;
        for (int row = height * 2 / 5; row < height * 3 / 5; ++row) {
            for (int column = firstColumn; column < firstColumn + width / 20; ++column) {
                x += image.get(column, row).getX();
                y += image.get(column, row).getY();
            }
        }
        EXPECT_GT(y, 0.0f) << "column " << firstColumn;
        return x / y;
    };
    // The two bands mirror each other: at a width of 200 they are columns 20 to 29 and 170 to 179.
    EXPECT_GT(xOverY(width / 10), xOverY(width - width / 10 - width / 20));
    EXPECT_GT(image.getLuminanceMeans().mean, 0.0f);
}

}  // namespace
}  // namespace lumicorder2::control
