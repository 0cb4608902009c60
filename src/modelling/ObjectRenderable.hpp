#pragma once

#include "graphics/CieXyz.hpp"
#include "modelling/Bound.hpp"
#include "modelling/Intersection.hpp"
#include "modelling/ObjectRenderableId.hpp"
#include "modelling/Ray.hpp"

#include <array>
#include <vector>

namespace korvane::graphics {
class ClipFlags;
class Transclip;
}  // namespace korvane::graphics

namespace lumicorder2::modelling {

class Mesh;
class ProjectableObjectRef;
class Qualities;
class Scene;

/// A renderable object: it can be hit by a ray, sampled for light emission, projected onto the
/// image, asked for the surface qualities at a hit and moved in time. Light transport sees the
/// scene only through this interface. Holds what every object shares: its bound in its own
/// space, its emitted power (zero unless it reaches the scene's emittance threshold), its mean
/// specularity, its depth in the instance hierarchy, its part count and its scene (never null;
/// not owned). Objects are built while the scene is read and then only queried, except for
/// set-time, which the render thread calls between frames; the const queries may be called
/// from any number of threads at once.
class ObjectRenderable {
public:
    /// A sample of three coordinates in [0, 1): two place the point on a surface, the third
    /// chooses the part.
    using Sample = std::array<float, 3>;

    /// Throws "null scene pointer given" when the scene is null.
    explicit ObjectRenderable(Scene* scene);

    // 1.
    virtual ~ObjectRenderable();

    // 2. Moves the geometry to time t; whether any geometry changed. Meshes answer false.
    virtual bool setTime(float time);

    // 3.
    virtual const korvane::graphics::CieXyz& getEmittedPower() const noexcept;

    // 4.
    virtual float getMeanSpecularity() const noexcept;

    // 5. 0 for meshes; instances 1 + their deepest part.
    virtual int getDepth() const noexcept;

    // 6. 1 for meshes; instances the sum of their parts'.
    virtual int getPartCount() const noexcept;

    // 7. In the object's own space.
    virtual const Bound& getBound() const noexcept;

    // 8. Chooses a point on an emitting surface with probability following the emitted power.
    // The distribution is built in the caller's scratch vector (so nothing is allocated once
    // it has grown); the point's identity extends the given one. Fills the point's position,
    // flat normal, barycentrics and identity, and the qualities there. False when no point can
    // be produced.
    virtual bool sampleEmittingPoint(const Sample& sample, std::vector<float>& distributionScratch,
                                     const ObjectRenderableId& id, Intersection& point,
                                     Qualities& qualities) const = 0;

    // 9. The nearest hit of the ray (in the object's space), with the identity so far extended
    // to the hit part; fills the intersection and its distance along the ray.
    virtual bool intersect(const ObjectRenderableId& id, const Ray& ray, Intersection& intersection,
                           float& distance) const = 0;

    // 10. Appends the mesh objects that may be visible through the clip transform (object
    // space → clip space), with the sides of the view volume they may cross.
    virtual void collectProjectables(const korvane::graphics::Transclip& clip,
                                     const korvane::graphics::ClipFlags& parentFlags,
                                     std::vector<ProjectableObjectRef>& projectables) const = 0;

    // 11. The mesh holding the identified part (null when the identity does not resolve to one).
    virtual const Mesh* getMesh(const ObjectRenderableId& id) const = 0;

    // 12. The surface qualities at a hit made by this object.
    virtual void getQualities(const Intersection& intersection, Qualities& qualities) const = 0;

    // 13.
    virtual float getTransparency(const ObjectRenderableId& id) const = 0;

    // 14. −ln(transparency of the part), or FLT_MAX when that transparency is 0.
    virtual float getExtinction(const ObjectRenderableId& id) const;

    // 15. Meshes: their material's; 1 when there is no material to ask.
    virtual float getRefractiveIndex(const ObjectRenderableId& id) const = 0;

    // 16. Emitted power as a value (meshes: the same as getEmittedPower; the default object:
    // zero).
    virtual korvane::graphics::CieXyz getEmittedPowerValue() const = 0;

    // 17.
    virtual const char* getClassName() const noexcept = 0;

    // 18. Keeps the power when its component mean reaches the scene's emittance threshold,
    // else stores zero.
    virtual void setEmittedPower(const korvane::graphics::CieXyz& power);

    // 19.
    virtual void setMeanSpecularity(float meanSpecularity) noexcept;

    // 20.
    virtual void setDepth(int depth) noexcept;

    // 21.
    virtual void setPartCount(int partCount) noexcept;

    // 22.
    virtual Bound& getBoundWritable() noexcept;

    // 23.
    virtual Scene* getScene() const noexcept;

    // 24. Copies the shared fields (scene included).
    virtual ObjectRenderable& assign(const ObjectRenderable& other);

    // 25. Whether the identified part bounds a solid with an inside (a medium entered on
    // crossing its surface); false for a thin surface, which light crosses without changing
    // medium. Solid unless an object says otherwise.
    virtual bool isSolid(const ObjectRenderableId& id) const;

protected:
    ObjectRenderable(const ObjectRenderable& other) = default;

    ObjectRenderable& operator=(const ObjectRenderable& other) {
        assign(other);
        return *this;
    }

private:
    Bound bound_;
    korvane::graphics::CieXyz emittedPower_;
    float meanSpecularity_ = 0.0f;
    int depth_ = 0;
    int partCount_ = 1;
    Scene* scene_;
};

}  // namespace lumicorder2::modelling
