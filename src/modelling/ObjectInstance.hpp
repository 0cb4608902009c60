#pragma once

#include "graphics/CieXyz.hpp"
#include "graphics/Transplace.hpp"
#include "modelling/ObjectRenderable.hpp"

#include <deque>
#include <vector>

namespace korvane::utility {
class SerializerIn;
}  // namespace korvane::utility

namespace lumicorder2::modelling {

/// Transplaced instance(s) of renderable object(s): places other objects of the scene, each by
/// a rigid transform (part space → instance space), and may itself be placed by another
/// instance. Parts are named by their index in the scene, so one object can appear many times
/// without being copied. At most 256 sub-parts and fewer than 8 levels below, because an
/// identity records the path of sub-part indices in 8 bytes. All renderable queries delegate
/// to the parts. A ray skips a part whose own intersection would begin by testing its bound
/// (meshes, instances of more than one part) when it misses that bound, with the same floats
/// the part would use, so the answers are those of asking every part in order.
/// Built while the scene is read; set-time (render thread, between frames) may change it; the
/// const queries may run on any number of threads at once.
class ObjectInstance : public ObjectRenderable {
public:
    static constexpr const char* className = "lumicorder2::modelling::ObjectInstance";
    static constexpr const char* classDescription =
        "transplaced instance(s) of renderable object(s)";
    /// Parts deeper than this cannot be placed: their identities' paths would not fit.
    static constexpr int depthLimit = ObjectRenderableId::pathCapacity;
    static constexpr int subPartLimit = 256;

    /// Internal element from an ObjectInstance: the part's object index in the scene and its
    /// transform (part space → instance space). The inverse transform and the part's object
    /// are kept beside them so that rays need neither an inversion nor a scene look-up.
    class SubPart {
    public:
        SubPart() noexcept = default;

        SubPart(int objectIndex, const korvane::graphics::Transplace& transform) noexcept
            : objectIndex_(objectIndex) {
            setTransform(transform);
        }

        int getObjectIndex() const noexcept { return objectIndex_; }

        const korvane::graphics::Transplace& getTransform() const noexcept { return transform_; }

        /// Instance space → part space.
        const korvane::graphics::Transplace& getInverse() const noexcept { return inverse_; }

        void setTransform(const korvane::graphics::Transplace& transform) noexcept {
            transform_ = transform;
            inverse_.set(transform, true);
        }

    private:
        friend class ObjectInstance;

        int objectIndex_ = 0;
        korvane::graphics::Transplace transform_;
        korvane::graphics::Transplace inverse_;
        /// The scene's object for the index (set with the derived properties).
        const ObjectRenderable* object_ = nullptr;
        /// Whether the part's own intersection starts with a test of its bound, so that a ray
        /// missing that bound can skip the part without changing any answer.
        bool isBoundTested_ = false;
    };

    explicit ObjectInstance(Scene* scene);
    ObjectInstance(const ObjectInstance&) = delete;
    ObjectInstance& operator=(const ObjectInstance&) = delete;
    ~ObjectInstance() override;

    /// The list item "subParts", each element "objectRef" (an object name, defined earlier in
    /// the scene) and "transform"; then drops parts that name no object (silently) or are 8 or
    /// more levels deep (logged), keeps the first 256 of the rest and updates the derived
    /// properties. On an exception the sub-parts are emptied and the exception propagates.
    virtual void read(korvane::utility::SerializerIn& in);

    /// Emitted power, mean specularity, depth, part count and bound from the parts.
    void updateDerivedProperties();

    const std::deque<SubPart>& getSubParts() const noexcept { return subParts_; }

    int getSubPartCount() const noexcept { return static_cast<int>(subParts_.size()); }

    /// The scene's object of a sub-part (null for an index out of range).
    const ObjectRenderable* getSubPartObject(int subPartIndex) const noexcept;

    /// The nearest hit by the plain walk: every part asked in order, none skipped by its bound. The
    /// reference that intersect is checked against.
    bool intersectUnculled(const ObjectRenderableId& id, const Ray& ray, Intersection& intersection,
                           float& distance) const;

    float getLastTime() const noexcept { return lastTime_; }

    bool isLastChanged() const noexcept { return lastChanged_; }

    // ObjectRenderable.
    bool setTime(float time) override;
    bool sampleEmittingPoint(const Sample& sample, std::vector<float>& distributionScratch,
                             const ObjectRenderableId& id, Intersection& point,
                             Qualities& qualities) const override;
    bool intersect(const ObjectRenderableId& id, const Ray& ray, Intersection& intersection,
                   float& distance) const override;
    void collectProjectables(const korvane::graphics::Transclip& clip,
                             const korvane::graphics::ClipFlags& parentFlags,
                             std::vector<ProjectableObjectRef>& projectables) const override;
    const Mesh* getMesh(const ObjectRenderableId& id) const override;
    void getQualities(const Intersection& intersection, Qualities& qualities) const override;
    float getTransparency(const ObjectRenderableId& id) const override;
    /// The leaf's answer; solid when the identity resolves to no leaf.
    bool isSolid(const ObjectRenderableId& id) const override;
    float getRefractiveIndex(const ObjectRenderableId& id) const override;
    korvane::graphics::CieXyz getEmittedPowerValue() const override;

    const char* getClassName() const noexcept override { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

protected:
    /// Whether a part may be placed; logs "object nesting too deep" with its list position
    /// when it is too deep. Parts without an object are refused silently.
    bool isPlaceable(int objectIndex, int listPosition) const;

    /// Reads one element's "objectRef" as an object index.
    int readObjectRef(korvane::utility::SerializerIn& in) const;

    /// Asks every part to move to the time and updates the derived properties if any did.
    bool setPartsTime(float time);

    std::deque<SubPart>& getSubPartsWritable() noexcept { return subParts_; }

    void setLastTime(float time, bool isChanged) noexcept {
        lastTime_ = time;
        lastChanged_ = isChanged;
    }

private:
    /// The leaf object at the end of the identity's path, and the transform of the sub-parts
    /// along the path (leaf space → this space). Null when the path does not lead to a leaf.
    const ObjectRenderable* resolve(const ObjectRenderableId& id,
                                    korvane::graphics::Transplace* transform) const;

    bool intersectParts(const ObjectRenderableId& id, const Ray& ray, bool isCulled,
                        Intersection& intersection, float& distance) const;

    std::deque<SubPart> subParts_;
    /// Starts as −0.0, which compares equal to 0, so a first set-time 0 changes nothing.
    float lastTime_ = -0.0f;
    bool lastChanged_ = false;
};

}  // namespace lumicorder2::modelling
