#pragma once

#include "graphics/ClipFlags.hpp"
#include "graphics/Transclip.hpp"

namespace lumicorder2::modelling {

class ObjectMesh;

/// One entry of the list of mesh placements to project onto the image: the mesh, the transform
/// from its space into clip space, and the sides of the view volume it may cross (0: wholly
/// inside, so the projection needs no clipping). Copyable; holds no ownership, so the scene must
/// outlive the list.
class ProjectableObjectRef {
public:
    ProjectableObjectRef() noexcept = default;

    ProjectableObjectRef(const ObjectMesh* mesh, const korvane::graphics::Transclip& clip,
                         const korvane::graphics::ClipFlags& clipFlags) noexcept
        : mesh_(mesh), clip_(clip), clipFlags_(clipFlags) {}

    const ObjectMesh* getMesh() const noexcept { return mesh_; }

    const korvane::graphics::Transclip& getTransclip() const noexcept { return clip_; }

    const korvane::graphics::ClipFlags& getClipFlags() const noexcept { return clipFlags_; }

private:
    const ObjectMesh* mesh_ = nullptr;
    korvane::graphics::Transclip clip_;
    korvane::graphics::ClipFlags clipFlags_;
};

}  // namespace lumicorder2::modelling
