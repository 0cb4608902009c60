// Compares two saved images (NAME.image.lx) pixel by pixel and prints the largest relative
// difference of their CIE XYZ components; exits 0 when the sizes agree and that difference is
// at most the tolerance, 1 when not, 2 when a file cannot be read. The largest difference of the
// coverage bytes is printed beside it but not judged: each sample's running mean of the
// coverage is rounded down to a byte, so a one-run byte and the merge of the shards' bytes
// drift apart by a few units, more the more samples a pixel has.
//
//   farm_image_difference EXPECTED.image.lx ACTUAL.image.lx TOLERANCE

#include "imaging/ImageCieXyz.hpp"
#include "utility/ByteSerializerIn.hpp"
#include "utility/SerializerItems.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

using lumicorder2::imaging::ImageCieXyz;

void readImage(const std::string& fileName, ImageCieXyz& image) {
    std::ifstream input(fileName, std::ios::in | std::ios::binary);
    if (!input) {
        throw std::runtime_error("cannot open " + fileName);
    }
    korvane::utility::readObject<korvane::utility::ByteSerializerIn>(input, fileName, image);
}

// Relative to the larger magnitude, so that the measure is symmetric; two zeros agree exactly.
double relativeDifference(float expected, float actual) {
    const double scale = std::max(std::fabs(double(expected)), std::fabs(double(actual)));
    return scale == 0.0 ? 0.0 : std::fabs(double(expected) - double(actual)) / scale;
}

}  // namespace

int main(int argumentCount, char** arguments) {
    if (argumentCount != 4) {
        std::cerr << "usage: " << arguments[0] << " EXPECTED.image.lx ACTUAL.image.lx TOLERANCE\n";
        return 2;
    }
    const double tolerance = std::strtod(arguments[3], nullptr);
    ImageCieXyz expected;
    ImageCieXyz actual;
    try {
        readImage(arguments[1], expected);
        readImage(arguments[2], actual);
    } catch (const std::exception& error) {
        std::cerr << "farm_image_difference: " << error.what() << '\n';
        return 2;
    }
    if (expected.getWidth() != actual.getWidth() || expected.getHeight() != actual.getHeight()) {
        std::cout << "sizes differ: " << expected.getWidth() << " x " << expected.getHeight()
                  << " and " << actual.getWidth() << " x " << actual.getHeight() << '\n';
        return 1;
    }
    double largest = 0.0;
    int largestX = 0;
    int largestY = 0;
    int largestCoverage = 0;
    for (int y = 0; y < expected.getHeight(); ++y) {
        for (int x = 0; x < expected.getWidth(); ++x) {
            for (int axis = 0; axis < 3; ++axis) {
                const double difference =
                    relativeDifference(expected.get(x, y)[axis], actual.get(x, y)[axis]);
                // A NaN anywhere is a difference, not a pass.
                if (!(difference <= largest)) {
                    largest = std::isnan(difference) ? INFINITY : difference;
                    largestX = x;
                    largestY = y;
                }
            }
            const int coverage = std::abs(static_cast<unsigned char>(expected.getAlpha(x, y)) -
                                          static_cast<unsigned char>(actual.getAlpha(x, y)));
            largestCoverage = std::max(largestCoverage, coverage);
        }
    }
    std::cout << "largest relative difference " << largest << " at pixel (" << largestX << ", "
              << largestY << "), coverage bytes differ by " << largestCoverage << " at the most\n";
    return largest <= tolerance ? 0 : 1;
}
