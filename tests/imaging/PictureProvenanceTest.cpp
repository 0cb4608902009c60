/*
 * Writes a small picture through the PNG writers together with a set of key and text pairs, then
 * checks that the pairs are stored where they belong and can be read back. The written bytes stay
 * in memory and go either to parseChunks, which shows chunk order and types, or to
 * PngLibrary::readTexts and the pixel readers. The rules for keys are checked on the container
 * alone.
 */
#include "imaging/ImageCieXyz.hpp"
#include "imaging/ImageConverter.hpp"
#include "imaging/ImageReader.hpp"
#include "imaging/ImageRgba.hpp"
#include "imaging/ImageWriter.hpp"
#include "imaging/PictureProvenance.hpp"
#include "imaging/PngLibrary.hpp"
#include "imaging/PngTestSupport.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace lumicorder2::imaging {
namespace {

using test::parseChunks;
using test::PngChunk;

// The order matters: the two plain ASCII texts come first and the one with UTF-8 bytes last, and
// the writer test expects the chunk types tEXt, tEXt, iTXt in just that order.
PictureProvenance sampleProvenance() {
    PictureProvenance provenance;
    provenance.set(PictureProvenance::sceneSha256Key, std::string(64, 'a'));
    provenance.set(PictureProvenance::framesKey, "7");
    provenance.set(PictureProvenance::commandLineKey,
                   "lumicorder2-cli render /r/caf\xc3\xa9.scene.lx.xml --output a.png");
    return provenance;
}

ImageCieXyz sampleImage() {
    ImageCieXyz image(3, 2);
    for (int index = 0; index < image.getLength(); ++index) {
        // Z runs from 0 to 50 over the six pixels, so no two pixels are equal and a displaced
        // pixel would show.
        image.getMemory()[index] = korvane::graphics::CieXyz(20.0f, 25.0f, 10.0f * index);
        image.getAlphaMemory()[index] = static_cast<signed char>(255);
    }
    return image;
}

TEST(PictureProvenance, SetReplacesInPlaceAndRefusesUnstorableKeys) {
    PictureProvenance provenance;
    provenance.set("Frames", "1");
    provenance.set("Threads", "4");
    // Setting a key again must keep its position: Frames stays entry 0 and only its text changes
    // from 1 to 2.
    provenance.set("Frames", "2");
    for (const std::string& key : std::vector<std::string>{"", " Frames", "Frames ", "tab\tkey",
                                                           "caf\xc3\xa9", std::string(80, 'k')}) {
        // A refused key is dropped silently; an exception here would fail the test. The size check
        // below then finds just Frames, Threads and the 79-character key, the longest keyword PNG
        // allows.
        provenance.set(key, "x");
    }
    provenance.set(std::string(79, 'k'), "longest");
    ASSERT_EQ(provenance.getEntries().size(), 3u);
    EXPECT_EQ(provenance.getEntries()[0].key, "Frames");
    EXPECT_EQ(provenance.getEntries()[0].text, "2");
    EXPECT_EQ(provenance.find("Threads"), "4");
    EXPECT_EQ(provenance.find("Missing"), std::nullopt);
}

TEST(PictureProvenance, EveryPngWriterStoresTheTextsBeforeTheImageData) {
    const PictureProvenance provenance = sampleProvenance();
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        std::ostringstream out;
        writeByIndex(sampleImage(), ImageConverter(), index, provenance, out);
        const std::vector<PngChunk> chunks = parseChunks(out.str());
        std::vector<std::string> textTypes;
        // The chunk count stands for "no IDAT seen yet", so that only the first of several IDAT
        // chunks is recorded.
        std::size_t firstData = chunks.size();
        std::size_t lastText = 0;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            if (chunks[i].type == "IDAT" && firstData == chunks.size()) {
                firstData = i;
            }
            if (chunks[i].type == "tEXt" || chunks[i].type == "iTXt") {
                textTypes.push_back(chunks[i].type);
                lastText = i;
            }
        }
        EXPECT_LT(lastText, firstData);
        // The format's own texts, then the provenance: plain texts as tEXt, the UTF-8
        // command line as iTXt.
        const std::size_t ownTexts = index == 2 ? 3 : 2;
        // Fatal, because the lines below index up to ownTexts + 2 and would run past the end of a
        // shorter list.
        ASSERT_EQ(textTypes.size(), ownTexts + 3);
        EXPECT_EQ(textTypes[ownTexts], "tEXt");
        EXPECT_EQ(textTypes[ownTexts + 1], "tEXt");
        EXPECT_EQ(textTypes[ownTexts + 2], "iTXt");
        if (index == 2) {
            // The real-PNG's empty mark still comes straight before the image data.
            EXPECT_EQ(chunks[firstData - 1].type, "xyZe");
            EXPECT_EQ(chunks[firstData - 1].data.size(), 0u);
        }

        std::istringstream in(out.str());
        PictureProvenance read;
        ASSERT_TRUE(PngLibrary::readTexts(in, read));
        // Reading the texts must put the stream back where it began, so the same stream can still
        // be read as a picture.
        EXPECT_EQ(in.tellg(), 0);
        // Entries are looked up by key, since the texts read also include the writer's own, such
        // as Software, which the sample never sets.
        for (const PictureProvenance::Entry& entry : provenance.getEntries()) {
            EXPECT_EQ(read.find(entry.key), entry.text) << entry.key;
        }
        EXPECT_TRUE(read.find("Software").has_value());
    }
}

TEST(PictureProvenance, ReadersTakeAPictureWithTextsAsOneWithout) {
    for (int index = 0; index < 2; ++index) {
        std::ostringstream with;
        std::ostringstream without;
        writeByIndex(sampleImage(), ImageConverter(), index, sampleProvenance(), with);
        writeByIndex(sampleImage(), ImageConverter(), index, without);
        ImageRgba withImage;
        ImageRgba withoutImage;
        ImageConverter converter;
        std::istringstream withStream(with.str());
        std::istringstream withoutStream(without.str());
        ASSERT_TRUE(readRgbaAny(withStream, withImage, converter));
        ASSERT_TRUE(readRgbaAny(withoutStream, withoutImage, converter));
        // Fatal, because the loop uses one index for both images.
        ASSERT_EQ(withImage.getLength(), withoutImage.getLength());
        for (int pixel = 0; pixel < withImage.getLength(); ++pixel) {
            EXPECT_EQ(withImage.getMemory()[pixel], withoutImage.getMemory()[pixel]);
        }
    }
}

TEST(PictureProvenance, TextReadingStopsAtDamageAndRefusesOtherFiles) {
    std::ostringstream out;
    writeByIndex(sampleImage(), ImageConverter(), 0, sampleProvenance(), out);
    const std::string file = out.str();
    // Cut inside the provenance's last chunk: what came before is still read.
    const std::size_t cut = file.find("Command Line") + 20;
    std::istringstream truncated(file.substr(0, cut));
    PictureProvenance texts;
    // Damage after the signature is no failure: the result is still true, with the complete texts
    // kept. The cut leaves the 12 characters of the key and 8 more bytes, so that entry must be
    // missing rather than stored with a shortened text.
    ASSERT_TRUE(PngLibrary::readTexts(truncated, texts));
    EXPECT_EQ(texts.find(PictureProvenance::framesKey), "7");
    EXPECT_FALSE(texts.find(PictureProvenance::commandLineKey).has_value());

    std::istringstream notPng("GIF89a and more");
    PictureProvenance none;
    EXPECT_FALSE(PngLibrary::readTexts(notPng, none));
    EXPECT_TRUE(none.isEmpty());
}

}  // namespace
}  // namespace lumicorder2::imaging
