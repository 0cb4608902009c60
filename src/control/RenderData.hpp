#pragma once

namespace lumicorder2::modelling {
class Scene;
}  // namespace lumicorder2::modelling

namespace lumicorder2::imaging {
class ImageCieXyz;
}  // namespace lumicorder2::imaging

namespace lumicorder2::control {

class RenderingOptions;
class RenderingState;
class RenderingStatus;

/// The five objects a render works with, by pointer: scene, options, status, rendering state
/// and display image. None is owned; all are null at construction. `RenderDataFiling` points
/// them at the objects it owns and keeps on disk. One thread at a time.
class RenderData {
public:
    RenderData() = default;
    RenderData(const RenderData&) = delete;
    RenderData& operator=(const RenderData&) = delete;

    virtual ~RenderData();
    virtual modelling::Scene* getScene() const;
    virtual RenderingOptions* getOptions() const;
    virtual RenderingStatus* getStatus() const;
    virtual RenderingState* getState() const;
    virtual imaging::ImageCieXyz* getImage() const;
    virtual void setScene(modelling::Scene* scene);
    virtual void setOptions(RenderingOptions* options);
    virtual void setStatus(RenderingStatus* status);
    virtual void setState(RenderingState* state);
    virtual void setImage(imaging::ImageCieXyz* image);

private:
    modelling::Scene* scene_ = nullptr;
    RenderingOptions* options_ = nullptr;
    RenderingStatus* status_ = nullptr;
    RenderingState* state_ = nullptr;
    imaging::ImageCieXyz* image_ = nullptr;
};

}  // namespace lumicorder2::control
