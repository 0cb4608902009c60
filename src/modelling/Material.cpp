#include "modelling/Material.hpp"

#include "imaging/GammaTransform.hpp"
#include "modelling/Scene.hpp"
#include "utility/Logger.hpp"
#include "utility/SerializerItems.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>

namespace lumicorder2::modelling {

using korvane::graphics::CieXyz;
using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector2;
using korvane::graphics::Vector3f;
using korvane::utility::Float01;

const std::array<const char*, Material::imageCount> Material::imageItemNames = {
    "colorImageName",      "colorSpecImageName",  "specDiffImageName",
    "roughnessXImageName", "roughnessYImageName", "transparencyImageName",
    "emittedImageName",    "tangentImageName",    "normalImageName"};

namespace {

/// 1/255 as the scalar images scale their 8-bit values (slightly below, so that 255 stays
/// below 1).
constexpr float scalarScale = 0.003921568f;

/// Added to a specDiff sample, so that the split never gives the diffuse part exactly nothing.
constexpr float splitEpsilon = 1.1920929e-7f;

/// The four texels around a texture position and the weights between them: the position is
/// moved by half a texel (texel centres lie at i + 0.5) and clamped to the image, and a
/// neighbour beyond the last column or row is that column or row again.
struct BilinearTaps {
    int x0;
    int x1;
    int y0;
    int y1;
    float fx;
    float fy;
};

float clampTo(float value, float highest) {
    // Written so that not-a-number goes to 0 as well.
    if (!(value > 0.0f)) {
        return 0.0f;
    }
    return value < highest ? value : highest;
}

BilinearTaps tapsAt(const Vector2<float>& position, int width, int height) {
    const float px = clampTo(position.getX() - 0.5f, static_cast<float>(width - 1));
    const float py = clampTo(position.getY() - 0.5f, static_cast<float>(height - 1));
    BilinearTaps taps{};
    taps.x0 = static_cast<int>(px);
    taps.y0 = static_cast<int>(py);
    taps.x1 = taps.x0 + 1 < width ? taps.x0 + 1 : taps.x0;
    taps.y1 = taps.y0 + 1 < height ? taps.y0 + 1 : taps.y0;
    taps.fx = px - static_cast<float>(taps.x0);
    taps.fy = py - static_cast<float>(taps.y0);
    return taps;
}

template <typename Value>
Value interpolate(const Value& v00, const Value& v10, const Value& v01, const Value& v11,
                  const BilinearTaps& taps) {
    const Value top = v00 + (v10 - v00) * taps.fx;
    const Value bottom = v01 + (v11 - v01) * taps.fx;
    return top + (bottom - top) * taps.fy;
}

/// The red, green and blue bytes of a texel, as floats 0..255.
Vector3f texelBytes(const imaging::ImageRgba& image, int x, int y) {
    const int* row = image.getMemory() + static_cast<std::size_t>(y) * image.getWidth();
    const auto channels = image.unpack(imaging::ImageRgba::toWord(row[x]));
    return Vector3f(static_cast<float>(channels[0]), static_cast<float>(channels[1]),
                    static_cast<float>(channels[2]));
}

bool isUsable(int width, int height) {
    return width > 0 && height > 0;
}

}  // namespace

Material::Material() = default;

Material::~Material() = default;

void Material::setImageDirectory(const std::string& directory) {
    imageDirectory_ = directory;
    forgetImages();
}

void Material::getQualities(const Vector2<short>& t0, const Vector2<short>& t1,
                            const Vector2<short>& t2, const Vector2<float>& barycentric,
                            Qualities& qualities) const {
    const float u = barycentric.getX();
    const float v = barycentric.getY();
    const float x0 = t0.getX();
    const float y0 = t0.getY();
    const Vector2<float> position(
        x0 + (static_cast<float>(t1.getX()) - x0) * u + (static_cast<float>(t2.getX()) - x0) * v,
        y0 + (static_cast<float>(t1.getY()) - y0) * u + (static_cast<float>(t2.getY()) - y0) * v);
    getQualitiesAt(position, qualities);
}

void Material::getQualitiesAt(const Vector2<float>& position, Qualities& qualities) const {
    CieXyz diffuse;
    CieXyz specular;
    getReflectivitiesAt(position, diffuse, specular);
    qualities.setReflectivityDiffuse(diffuse);
    qualities.setReflectivitySpecular(specular);
    Float01 roughnessX;
    Float01 roughnessY;
    getRoughnessAt(position, roughnessX, roughnessY);
    qualities.setRoughnessX(roughnessX);
    qualities.setRoughnessY(roughnessY);
    qualities.setTransparency(getTransparencyAt(position));
    qualities.setEmitted(getEmittedAt(position));
    qualities.setSecondDirection(getSecondDirectionAt(position));
    qualities.setTangent(getTangentAt(position));
    qualities.setRefractiveIndex(baseQualities_.getRefractiveIndex());
    qualities.setEmittedRoughness(baseQualities_.getEmittedRoughness());
    // The reflection model belongs to the material, so the record never keeps a stale one.
    qualities.setBrdfClassName(baseQualities_.getBrdfClassName());
    qualities.setFresnel(baseQualities_.isFresnel());
}

const Qualities& Material::getBaseQualities() const {
    return baseQualities_;
}

float Material::getTransparency() const {
    return baseQualities_.getTransparency();
}

float Material::getRefractiveIndex() const {
    return baseQualities_.getRefractiveIndex();
}

CieXyz Material::getEmitted(const Vector2<short>&, const Vector2<short>&,
                            const Vector2<short>&) const {
    // Emission is uniform over an emitter: emitting materials carry no images (they are
    // dropped when read), so there is nothing for texture coordinates to select, and every
    // triangle passes the validity test with the base value.
    return baseQualities_.getEmitted();
}

float Material::getSpecularity(const Vector2<short>& t0, const Vector2<short>& t1,
                               const Vector2<short>& t2) const {
    if (imageNames_[colorImage].empty() && imageNames_[colorSpecImage].empty() &&
        imageNames_[roughnessXImage].empty() && imageNames_[roughnessYImage].empty()) {
        return baseQualities_.getSpecularity();
    }
    // The footprint: the texels whose centres lie inside the texture-coordinate triangle
    // (edges included). A large footprint is sampled on a grid of at most 16 × 16 texel
    // centres, so a triangle costs a bounded amount of work whatever its texture area; a
    // footprint holding no texel centre (a sliver, or a triangle with one texture
    // coordinate) is represented by its centroid. Edge functions run in double precision,
    // since their products of coordinates up to 32767 exceed a float's exact range.
    constexpr int gridLimit = 16;
    const double ax = t0.getX();
    const double ay = t0.getY();
    const double bx = t1.getX();
    const double by = t1.getY();
    const double cx = t2.getX();
    const double cy = t2.getY();
    const double area = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
    const Vector2<float> centroid(static_cast<float>((ax + bx + cx) / 3.0),
                                  static_cast<float>((ay + by + cy) / 3.0));
    if (area == 0.0) {
        return getSpecularityAt(centroid);
    }
    const double sign = area > 0.0 ? 1.0 : -1.0;
    const int columnBegin = static_cast<int>(std::floor(std::min({ax, bx, cx})));
    const int columnEnd = static_cast<int>(std::ceil(std::max({ax, bx, cx})));
    const int rowBegin = static_cast<int>(std::floor(std::min({ay, by, cy})));
    const int rowEnd = static_cast<int>(std::ceil(std::max({ay, by, cy})));
    const int columnStep = std::max(1, (columnEnd - columnBegin + gridLimit - 1) / gridLimit);
    const int rowStep = std::max(1, (rowEnd - rowBegin + gridLimit - 1) / gridLimit);
    double sum = 0.0;
    int count = 0;
    for (int row = rowBegin; row < rowEnd; row += rowStep) {
        const double py = row + 0.5;
        for (int column = columnBegin; column < columnEnd; column += columnStep) {
            const double px = column + 0.5;
            const double e0 = ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) * sign;
            const double e1 = ((cx - bx) * (py - by) - (cy - by) * (px - bx)) * sign;
            const double e2 = ((ax - cx) * (py - cy) - (ay - cy) * (px - cx)) * sign;
            if (e0 >= 0.0 && e1 >= 0.0 && e2 >= 0.0) {
                sum += getSpecularityAt(
                    Vector2<float>(static_cast<float>(px), static_cast<float>(py)));
                ++count;
            }
        }
    }
    if (count == 0) {
        return getSpecularityAt(centroid);
    }
    return Float01::clamp(static_cast<float>(sum / count));
}

Vector2<float> Material::foldSample(float s, float t) const {
    if (s + t <= 1.0f) {
        return Vector2<float>(s, t);
    }
    return Vector2<float>(1.0f - s, 1.0f - t);
}

void Material::getReflectivitiesAt(const Vector2<float>& position, CieXyz& diffuse,
                                   CieXyz& specular) const {
    const bool hasDiffuse = hasImage(colorImage);
    const bool hasSpecular = hasImage(colorSpecImage);
    if (!hasDiffuse && !hasSpecular) {
        diffuse = baseQualities_.getReflectivityDiffuse();
        specular = baseQualities_.getReflectivitySpecular();
        return;
    }
    if (hasDiffuse) {
        diffuse = sampleColor(colorTextures_[colorImage], position);
    }
    if (hasSpecular) {
        specular = sampleColor(colorTextures_[colorSpecImage], position);
    }
    if (!hasDiffuse) {
        diffuse = specular;
    }
    if (!hasSpecular) {
        specular = diffuse;
    }
    float split = 1.0f;
    if (hasImage(specDiffImage)) {
        split = sampleScalar(specDiffImage, position) + splitEpsilon;
    } else {
        const float meanDiffuse = baseQualities_.getReflectivityDiffuse().average();
        const float meanSpecular = baseQualities_.getReflectivitySpecular().average();
        const float meanSum = meanDiffuse + meanSpecular;
        if (meanSum != 0.0f) {
            split = meanDiffuse / meanSum;
        }
    }
    diffuse = diffuse * split;
    specular = specular * (1.0f - split);
}

void Material::getRoughnessAt(const Vector2<float>& position, Float01& roughnessX,
                              Float01& roughnessY) const {
    roughnessX = hasImage(roughnessXImage) ? Float01(sampleScalar(roughnessXImage, position))
                                           : baseQualities_.getRoughnessX();
    roughnessY = hasImage(roughnessYImage) ? Float01(sampleScalar(roughnessYImage, position))
                                           : baseQualities_.getRoughnessY();
}

Float01 Material::getTransparencyAt(const Vector2<float>& position) const {
    if (hasImage(transparencyImage)) {
        return Float01(sampleScalar(transparencyImage, position));
    }
    return baseQualities_.getTransparency();
}

CieXyz Material::getEmittedAt(const Vector2<float>&) const {
    // The same rule as for a triangle: uniform emission (see getEmitted).
    return baseQualities_.getEmitted();
}

UnitVector3f Material::getSecondDirectionAt(const Vector2<float>& position) const {
    if (hasImage(tangentImage)) {
        const Vector3f v = sampleVector(tangentImage, position);
        return UnitVector3f(v.getZ(), 0.0f, -v.getX());
    }
    return UnitVector3f();
}

UnitVector3f Material::getTangentAt(const Vector2<float>& position) const {
    if (hasImage(normalImage)) {
        return UnitVector3f(sampleVector(normalImage, position));
    }
    return baseQualities_.getTangent();
}

float Material::getSpecularityAt(const Vector2<float>& position) const {
    CieXyz diffuse;
    CieXyz specular;
    getReflectivitiesAt(position, diffuse, specular);
    Float01 roughnessX;
    Float01 roughnessY;
    getRoughnessAt(position, roughnessX, roughnessY);
    return Qualities::specularityOf(specular, roughnessX, roughnessY);
}

void Material::forgetImages() {
    std::lock_guard lock(lock_);
    emptyImages();
    for (auto& tried : tried_) {
        tried.store(false, std::memory_order_relaxed);
    }
}

void Material::clearTriedFlags() {
    std::lock_guard lock(lock_);
    for (auto& tried : tried_) {
        tried.store(false, std::memory_order_relaxed);
    }
}

void Material::read(korvane::utility::SerializerIn& in, Scene& scene) {
    using korvane::utility::readItem;
    readItem(in, "name", name_);
    scene.addMaterialName(name_);
    readItem(in, "baseQualities", baseQualities_);
    for (int index = 0; index < imageCount; ++index) {
        readItem(in, imageItemNames[index], imageNames_[index]);
    }
    forgetImages();
    if (!baseQualities_.getEmitted().isZero()) {
        bool hadImages = false;
        for (std::string& imageName : imageNames_) {
            hadImages = hadImages || !imageName.empty();
            imageName.clear();
        }
        if (hadImages) {
            korvane::utility::Logger log;
            log << "---  " << className << " " << name_
                << " -  texture mapping on emitters not implemented yet";
        }
    }
}

bool Material::isImageLoaded(ImageIndex index) const {
    return index >= 0 && index < imageCount && hasImage(index);
}

void Material::loadImage(ImageIndex index) const {
    std::lock_guard lock(lock_);
    // Another worker may have loaded the image while this one waited for the lock.
    if (tried_[index].load(std::memory_order_relaxed)) {
        return;
    }
    if (imageNames_[index].empty()) {
        loaded_[index] = false;
    } else if (!loaded_[index]) {
        const std::string path = getImagePath(index);
        loaded_[index] = readImageFile(index, path);
        if (!loaded_[index]) {
            korvane::utility::Logger log;
            log << "---  " << className << " " << name_ << " -  " << path
                << " -  couldnt load texture image";
        }
    }
    tried_[index].store(true, std::memory_order_release);
}

bool Material::readImageFile(ImageIndex index, const std::string& path) const {
    try {
        std::ifstream stream(path, std::ios::in | std::ios::binary);
        if (!stream) {
            return false;
        }
        if (index < firstScalarImage) {
            ColorTexture& texture = colorTextures_[index];
            // A file without colour chunks is taken as sRGB-encoded BT.709, as untagged 8-bit
            // pictures almost always are; the file's own sRGB, cHRM and gAMA chunks override
            // that. The white stays (1, 1, 1) unless the file names one, and is divided out
            // below in any case.
            texture.converter = imaging::ImageConverter();
            texture.converter.setGamma(Vector3f(imaging::GammaTransform::srgbGamma,
                                                imaging::GammaTransform::srgbGamma,
                                                imaging::GammaTransform::srgbGamma));
            if (!imaging::readRgbaAny(stream, texture.image, texture.converter) ||
                !isUsable(texture.image.getWidth(), texture.image.getHeight())) {
                texture.image = imaging::ImageRgba();
                return false;
            }
            // Exact curve values for the 256 codes instead of the converter's 8-bit decoding
            // table, which would flatten every dark code to zero.
            const imaging::GammaTransform& curve = texture.converter.getGammaTransform();
            const Vector3f gamma = curve.getGamma();
            for (int channel = 0; channel < 3; ++channel) {
                const float exponent = curve.isSrgb() ? 0.0f : gamma[channel];
                for (int code = 0; code < 256; ++code) {
                    texture.linear[channel][code] = imaging::GammaTransform::decodeValue(
                        static_cast<float>(code) / 255.0f, exponent);
                }
            }
            // Reflectivities are relative to the light they scale: a texel of full RGB white is
            // a neutral reflector (1, 1, 1), whatever white the file's colour space has.
            const Vector3f white = texture.converter.getColorTransform().toXyz(Vector3f::one);
            texture.whiteScale = Vector3f(white.getX() > 0.0f ? 1.0f / white.getX() : 1.0f,
                                          white.getY() > 0.0f ? 1.0f / white.getY() : 1.0f,
                                          white.getZ() > 0.0f ? 1.0f / white.getZ() : 1.0f);
            return true;
        }
        if (index < firstVectorImage) {
            imaging::ByteSheet& sheet = scalarImages_[index - firstScalarImage];
            if (!imaging::readSheetAny(stream, sheet) ||
                !isUsable(sheet.getWidth(), sheet.getHeight())) {
                sheet = imaging::ByteSheet();
                return false;
            }
            return true;
        }
        // Vector images keep their raw bytes: each channel is a signed component.
        imaging::ImageRgba& image = vectorImages_[index - firstVectorImage];
        imaging::ImageConverter unused;
        if (!imaging::readRgbaAny(stream, image, unused) ||
            !isUsable(image.getWidth(), image.getHeight())) {
            image = imaging::ImageRgba();
            return false;
        }
        return true;
    } catch (const std::exception&) {
        // Among them the sheets' and arrays' errors (sizes, memory).
    }
    // A broken file leaves nothing half-read behind.
    if (index < firstScalarImage) {
        colorTextures_[index].image = imaging::ImageRgba();
    } else if (index < firstVectorImage) {
        scalarImages_[index - firstScalarImage] = imaging::ByteSheet();
    } else {
        vectorImages_[index - firstVectorImage] = imaging::ImageRgba();
    }
    return false;
}

void Material::emptyImages() const {
    for (ColorTexture& texture : colorTextures_) {
        texture.image = imaging::ImageRgba();
    }
    for (imaging::ByteSheet& sheet : scalarImages_) {
        sheet = imaging::ByteSheet();
    }
    for (imaging::ImageRgba& image : vectorImages_) {
        image = imaging::ImageRgba();
    }
    loaded_.fill(false);
}

std::string Material::getImagePath(ImageIndex index) const {
    const std::string& imageName = imageNames_[index];
    // An absolute name would be broken by the prefix, so it is used as it stands.
    if (std::filesystem::path(imageName).is_absolute()) {
        return imageName;
    }
    return imageDirectory_ + imageName;
}

CieXyz Material::sampleColor(const ColorTexture& texture, const Vector2<float>& position) const {
    const imaging::ImageRgba& image = texture.image;
    const BilinearTaps taps = tapsAt(position, image.getWidth(), image.getHeight());
    const auto linear = [&texture, &image](int x, int y) {
        const Vector3f bytes = texelBytes(image, x, y);
        return Vector3f(texture.linear[0][static_cast<int>(bytes.getX())],
                        texture.linear[1][static_cast<int>(bytes.getY())],
                        texture.linear[2][static_cast<int>(bytes.getZ())]);
    };
    // Interpolated in linear RGB, where averaging light is meaningful; the colour matrix is
    // linear, so converting afterwards is the same as converting each texel.
    const Vector3f rgb = interpolate(linear(taps.x0, taps.y0), linear(taps.x1, taps.y0),
                                     linear(taps.x0, taps.y1), linear(taps.x1, taps.y1), taps);
    Vector3f xyz = texture.converter.getColorTransform().toXyz(rgb) * texture.whiteScale;
    return CieXyz(xyz.clamp01());
}

float Material::sampleScalar(ImageIndex index, const Vector2<float>& position) const {
    const imaging::ByteSheet& sheet = scalarImages_[index - firstScalarImage];
    const int width = sheet.getWidth();
    const BilinearTaps taps = tapsAt(position, width, sheet.getHeight());
    const unsigned char* memory = sheet.getMemory();
    const auto value = [memory, width](int x, int y) {
        return static_cast<float>(memory[static_cast<std::size_t>(y) * width + x]);
    };
    return interpolate(value(taps.x0, taps.y0), value(taps.x1, taps.y0), value(taps.x0, taps.y1),
                       value(taps.x1, taps.y1), taps) *
           scalarScale;
}

Vector3f Material::sampleVector(ImageIndex index, const Vector2<float>& position) const {
    const imaging::ImageRgba& image = vectorImages_[index - firstVectorImage];
    const BilinearTaps taps = tapsAt(position, image.getWidth(), image.getHeight());
    const Vector3f bytes =
        interpolate(texelBytes(image, taps.x0, taps.y0), texelBytes(image, taps.x1, taps.y0),
                    texelBytes(image, taps.x0, taps.y1), texelBytes(image, taps.x1, taps.y1), taps);
    // The usual normal-map encoding: each byte 0..255 spans the component range −1..1.
    return bytes * (2.0f / 255.0f) - Vector3f::one;
}

}  // namespace lumicorder2::modelling
