#pragma once

#include "graphics/CieXyz.hpp"
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector2.hpp"
#include "graphics/Vector3f.hpp"
#include "imaging/ImageConverter.hpp"
#include "imaging/ImageReader.hpp"
#include "imaging/ImageRgba.hpp"
#include "modelling/Qualities.hpp"
#include "utility/Float01.hpp"

#include <array>
#include <atomic>
#include <mutex>
#include <string>

namespace korvane::utility {
class SerializerIn;
}  // namespace korvane::utility

namespace lumicorder2::modelling {

class Scene;

/// A material definition of the surface of an object: base `Qualities` for the whole surface
/// and up to nine texture images that vary some of them over the surface. Texture positions
/// are in pixel units (a texture coordinate is a pixel position, the centre of pixel (i, j)
/// being (i + 0.5, j + 0.5)).
///
/// Images are loaded on first use, from image directory + image name, exactly once whichever
/// thread asks first: the lookups may run on several render workers at once, and the first
/// one to need an image loads it under the material's lock while the others wait; an image
/// that cannot be loaded is logged once and the base value stands in for it from then on.
/// After loading, lookups take no lock and allocate nothing. Reading, setting the image
/// directory, forgetting images and clearing the tried flags change the material and must not
/// overlap lookups. Not copyable (it holds a lock); materials live in place in the scene.
class Material {
public:
    static constexpr const char* className = "lumicorder2::modelling::Material";
    static constexpr const char* classDescription =
        "a material definition of the surface of an object";

    /// The nine images, in the order of their items.
    enum ImageIndex : int {
        colorImage = 0,
        colorSpecImage = 1,
        specDiffImage = 2,
        roughnessXImage = 3,
        roughnessYImage = 4,
        transparencyImage = 5,
        emittedImage = 6,
        tangentImage = 7,
        normalImage = 8,
        imageCount = 9
    };

    /// The item names of the nine image names, by ImageIndex.
    static const std::array<const char*, imageCount> imageItemNames;

    Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    virtual ~Material();
    /// The prefix of every image file name (normally a folder ending in a separator); an image
    /// name that is an absolute path is opened as it stands. Forgets the images, so that they
    /// are looked for again under the new prefix.
    virtual void setImageDirectory(const std::string& directory);
    /// The qualities at a hit on a triangle: at the texture position t0 + (t1 − t0)·u +
    /// (t2 − t0)·v from the corner texture coordinates and the hit's barycentric coordinates.
    virtual void getQualities(const korvane::graphics::Vector2<short>& t0,
                              const korvane::graphics::Vector2<short>& t1,
                              const korvane::graphics::Vector2<short>& t2,
                              const korvane::graphics::Vector2<float>& barycentric,
                              Qualities& qualities) const;
    /// Fills the record: reflectivities, roughnesses, transparency, emitted value, second
    /// direction and tangent from the at-a-texture-position operations below; refractive
    /// index, emitted roughness and brdf class name from the base qualities.
    virtual void getQualitiesAt(const korvane::graphics::Vector2<float>& position,
                                Qualities& qualities) const;
    virtual const Qualities& getBaseQualities() const;
    virtual float getTransparency() const;
    virtual float getRefractiveIndex() const;
    /// The base emitted value for every triangle (see isEmissionValid).
    virtual korvane::graphics::CieXyz getEmitted(const korvane::graphics::Vector2<short>& t0,
                                                 const korvane::graphics::Vector2<short>& t1,
                                                 const korvane::graphics::Vector2<short>& t2) const;
    /// The base specularity when none of the colour, colour-specular and roughness images is
    /// named; otherwise the mean specularity at the texel centres inside the triangle of the
    /// texture coordinates (edges included; at most 16 × 16 of them on a regular grid; the
    /// centroid when none lies inside), in [0, 1).
    virtual float getSpecularity(const korvane::graphics::Vector2<short>& t0,
                                 const korvane::graphics::Vector2<short>& t1,
                                 const korvane::graphics::Vector2<short>& t2) const;
    /// A square sample (s, t) as barycentric coordinates: (s, t) when s + t <= 1, else
    /// (1 − s, 1 − t).
    virtual korvane::graphics::Vector2<float> foldSample(float s, float t) const;
    virtual void getReflectivitiesAt(const korvane::graphics::Vector2<float>& position,
                                     korvane::graphics::CieXyz& diffuse,
                                     korvane::graphics::CieXyz& specular) const;
    virtual void getRoughnessAt(const korvane::graphics::Vector2<float>& position,
                                korvane::utility::Float01& roughnessX,
                                korvane::utility::Float01& roughnessY) const;
    virtual korvane::utility::Float01 getTransparencyAt(
        const korvane::graphics::Vector2<float>& position) const;
    virtual korvane::graphics::CieXyz getEmittedAt(
        const korvane::graphics::Vector2<float>& position) const;
    /// unit(z, 0, −x) of the tangent image's vector (x, y, z) when that image is loaded, else
    /// zero.
    virtual korvane::graphics::UnitVector3f getSecondDirectionAt(
        const korvane::graphics::Vector2<float>& position) const;
    /// The normal image's vector when that image is loaded, else the base tangent.
    virtual korvane::graphics::UnitVector3f getTangentAt(
        const korvane::graphics::Vector2<float>& position) const;
    virtual float getSpecularityAt(const korvane::graphics::Vector2<float>& position) const;
    /// Empties every image and clears the tried flags.
    virtual void forgetImages();
    /// Clears the tried flags: images that failed are tried again on their next use.
    virtual void clearTriedFlags();

    /// Items "name" (added to the scene's material names, which throws for an empty or
    /// duplicate name), "baseQualities" (whose last item, "fresnel", may be left out), then the
    /// nine image names; then forgets the images.
    /// An emitting material (base emitted not zero) drops its image names, with one log line
    /// if it had any.
    void read(korvane::utility::SerializerIn& in, Scene& scene);

    const std::string& getName() const noexcept { return name_; }

    const std::string& getImageDirectory() const noexcept { return imageDirectory_; }

    const std::string& getImageName(ImageIndex index) const { return imageNames_.at(index); }

    /// Whether the image is loaded, loading it first if it has not been tried.
    bool isImageLoaded(ImageIndex index) const;

    const char* getClassName() const noexcept { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

private:
    /// A colour image with the colour description of its file, and the per-channel table from
    /// its 8-bit values to linear RGB built from that description at loading.
    struct ColorTexture {
        imaging::ImageRgba image;
        imaging::ImageConverter converter;
        std::array<std::array<float, 256>, 3> linear{};
        /// 1 / the XYZ of RGB white, per component, so that a white texel is a neutral
        /// reflectivity (1, 1, 1).
        korvane::graphics::Vector3f whiteScale{1.0f, 1.0f, 1.0f};
    };

    static constexpr int colorImageCount = 2;
    static constexpr int firstScalarImage = specDiffImage;
    static constexpr int scalarImageCount = 5;
    static constexpr int firstVectorImage = tangentImage;
    static constexpr int vectorImageCount = 2;

    /// Whether the image is there to sample; loads it on the first call.
    bool hasImage(ImageIndex index) const {
        if (!tried_[index].load(std::memory_order_acquire)) {
            loadImage(index);
        }
        return loaded_[index];
    }

    void loadImage(ImageIndex index) const;
    bool readImageFile(ImageIndex index, const std::string& path) const;
    void emptyImages() const;
    std::string getImagePath(ImageIndex index) const;

    korvane::graphics::CieXyz sampleColor(const ColorTexture& texture,
                                          const korvane::graphics::Vector2<float>& position) const;
    float sampleScalar(ImageIndex index, const korvane::graphics::Vector2<float>& position) const;
    korvane::graphics::Vector3f sampleVector(
        ImageIndex index, const korvane::graphics::Vector2<float>& position) const;

    std::string name_;
    std::string imageDirectory_;
    Qualities baseQualities_;
    std::array<std::string, imageCount> imageNames_;

    // The image cache: filled on first use under lock_, published by the release store of the
    // tried flag, read without the lock afterwards.
    mutable std::mutex lock_;
    mutable std::array<ColorTexture, colorImageCount> colorTextures_;
    mutable std::array<imaging::ByteSheet, scalarImageCount> scalarImages_;
    mutable std::array<imaging::ImageRgba, vectorImageCount> vectorImages_;
    mutable std::array<bool, imageCount> loaded_{};
    mutable std::array<std::atomic<bool>, imageCount> tried_{};
};

}  // namespace lumicorder2::modelling
