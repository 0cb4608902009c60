/*
 * Turns a CIE XYZ image into an OpenEXR encoding and passes it to ExrLibrary, which does the half
 * conversion and the file output. The variant chosen at construction sets the format name, the
 * sample type and whether the raw XYZ channels go along; write changes no member.
 */
#include "imaging/ExrWriter.hpp"

#include "imaging/ColorTransformXyzToRgbFp.hpp"
#include "imaging/ExrLibrary.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/PngWriter.hpp"

#include <cstddef>

namespace lumicorder2::imaging {

ExrWriter::~ExrWriter() = default;

void ExrWriter::getFormatName(std::string& name) const {
    switch (variant_) {
    case Variant::half:
        name = "exr";
        break;
    case Variant::single:
        name = "float.exr";
        break;
    case Variant::singleWithXyz:
        name = "xyz.exr";
        break;
    }
}

void ExrWriter::write(const ImageCieXyz& xyzImage, const ImageConverter&,
                      const PictureProvenance& provenance, std::ostream& stream) const {
    ExrLibrary::Encoding encoding;
    encoding.width = xyzImage.getWidth();
    encoding.height = xyzImage.getHeight();
    // Set ahead of the provenance entries so that it comes first.
    encoding.provenance.set("Software", PngWriter::softwareText);
    for (const PictureProvenance::Entry& entry : provenance.getEntries()) {
        encoding.provenance.set(entry.key, entry.text);
    }
    const bool isHalf = variant_ == Variant::half;
    const bool hasXyz = variant_ == Variant::singleWithXyz;
    const std::size_t pixelCount =
        static_cast<std::size_t>(encoding.width) * static_cast<std::size_t>(encoding.height);
    // The order fixes the indices used in the loop below: R, G, B, A are 0 to 3, and X, Y, Z are 4
    // to 6 when present. Dropping the last three leaves the others in place.
    for (const char* name : {"R", "G", "B", "A", "X", "Y", "Z"}) {
        if (!hasXyz && (name[0] == 'X' || name[0] == 'Y' || name[0] == 'Z')) {
            continue;
        }
        encoding.channels.push_back({name, std::vector<float>(pixelCount), isHalf});
    }

    ColorTransformXyzToRgbFp transform;
    transform.setDefault();
    const korvane::graphics::CieXyz* colors = xyzImage.getMemory();
    const signed char* alphas = xyzImage.getAlphaMemory();
    for (std::size_t pixel = 0; pixel < pixelCount; ++pixel) {
        const korvane::graphics::CieXyz& color = colors[pixel];
        const korvane::graphics::Vector3f xyz(color.getX(), color.getY(), color.getZ());
        const korvane::graphics::Vector3f rgb = transform.toRgb(xyz);
        encoding.channels[0].values[pixel] = rgb.getX();
        encoding.channels[1].values[pixel] = rgb.getY();
        encoding.channels[2].values[pixel] = rgb.getZ();
        // Coverage is an unsigned byte kept in a signed char, so it is cast before scaling: a
        // stored -1 is 255 and gives 1.0, where a plain conversion would give a negative alpha.
        encoding.channels[3].values[pixel] =
            static_cast<float>(static_cast<unsigned char>(alphas[pixel])) / 255.0f;
        if (hasXyz) {
            encoding.channels[4].values[pixel] = xyz.getX();
            encoding.channels[5].values[pixel] = xyz.getY();
            encoding.channels[6].values[pixel] = xyz.getZ();
        }
    }
    ExrLibrary::write(stream, encoding);
}

}  // namespace lumicorder2::imaging
