/*
 * Keeps one shared object per picture format in a fixed table and forwards each picture to the one
 * its index selects. The name list is filled from the same table, so a name's position in that
 * list is the index to pass when writing. Overloads without provenance hand an empty one to the
 * fuller overloads, which leaves a single route to the writers.
 */
#include "imaging/ImageWriter.hpp"

#include "imaging/ExrWriter.hpp"
#include "imaging/PictureProvenance.hpp"
#include "imaging/PngWriter.hpp"
#include "imaging/RealPngWriter.hpp"
#include "utility/Exception.hpp"

#include <array>

namespace lumicorder2::imaging {

namespace {

/// The writers, made on first use and kept until the program ends, in index order.
const std::array<const ImageWriter*, ImageWriter::writerCount>& getWriters() {
    static const PngWriter srgbWriter(true);
    static const PngWriter displayWriter(false);
    static const RealPngWriter realWriter;
    static const ExrWriter exrHalfWriter(ExrWriter::Variant::half);
    static const ExrWriter exrFloatWriter(ExrWriter::Variant::single);
    static const ExrWriter exrXyzWriter(ExrWriter::Variant::singleWithXyz);
    // The position in this list is the format index callers pass. Dropping an entry without
    // lowering `writerCount` would still compile but leave a null pointer at the end, which the
    // functions below dereference.
    static const std::array<const ImageWriter*, ImageWriter::writerCount> writers = {
        &srgbWriter, &displayWriter, &realWriter, &exrHalfWriter, &exrFloatWriter, &exrXyzWriter};
    return writers;
}

}  // namespace

ImageWriter::~ImageWriter() = default;

void ImageWriter::write(const ImageCieXyz& xyzImage, const ImageConverter& converter,
                        std::ostream& stream) const {
    write(xyzImage, converter, PictureProvenance(), stream);
}

void getWriterNames(std::vector<std::string>& names) {
    const auto& writers = getWriters();
    names.resize(writers.size());
    for (std::size_t index = 0; index < writers.size(); ++index) {
        writers[index]->getFormatName(names[index]);
    }
}

void writeByIndex(const ImageCieXyz& xyzImage, const ImageConverter& converter, int formatIndex,
                  std::ostream& stream) {
    writeByIndex(xyzImage, converter, formatIndex, PictureProvenance(), stream);
}

void writeByIndex(const ImageCieXyz& xyzImage, const ImageConverter& converter, int formatIndex,
                  const PictureProvenance& provenance, std::ostream& stream) {
    // Tested while still signed: -1 cast to `std::size_t` would become a huge index into the
    // table.
    if (formatIndex < 0 || formatIndex >= ImageWriter::writerCount) {
        throw korvane::utility::Exception("image file format not available", ImageWriter::className,
                                          "write");
    }
    getWriters()[static_cast<std::size_t>(formatIndex)]->write(xyzImage, converter, provenance,
                                                               stream);
}

}  // namespace lumicorder2::imaging
