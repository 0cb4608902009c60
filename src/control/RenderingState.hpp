#pragma once

#include "control/RenderingOptionsImmutable.hpp"
#include "imaging/ImageAccumulation.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "transport/SamplingControl.hpp"

#include <string>

namespace korvane::utility {
class SerializerIn;
class SerializerOut;
}  // namespace korvane::utility

namespace lumicorder2::control {

/// Everything a later run of the program needs to continue a render exactly where it stopped:
/// the immutable options the render was started with, the image accumulation with its
/// per-pixel statistics, and the sampling control with the positions of all sample sequences.
/// Saved in the byte form as `<stem>.state.lx`. The display image the accumulation writes into
/// is not part of it (the render data owns it); `setImage` attaches it and makes the options'
/// image size follow it. After a read, the statistics are either empty or exactly as large as
/// the options' image, so a continued render never reinterprets them for another image shape.
/// Copies (save snapshots) share the display image reference. One thread at a time.
class RenderingState {
public:
    static constexpr const char* className = "lumicorder2::control::RenderingState";
    static constexpr const char* classDescription =
        "persistable intermediate state for a rendering, to allow continuation across separate "
        "executions";

    /// Default immutable options, an empty accumulation and the sampling control of a new
    /// render.
    RenderingState();
    RenderingState(const RenderingState& other);
    RenderingState& operator=(const RenderingState& other);
    virtual ~RenderingState();

    /// Copies the immutable options in.
    virtual void setOptions(const RenderingOptionsImmutable& options);
    /// Sets the options' image size to the image's, then attaches the image to the
    /// accumulation. Throws `Exception` "null pointer to image given" for a null image.
    virtual void setImage(imaging::ImageCieXyz* image);
    virtual imaging::ImageAccumulation& getImageAccumulation();
    virtual const imaging::ImageAccumulation& getImageAccumulation() const;
    virtual transport::SamplingControl& getSamplingControl();
    virtual const transport::SamplingControl& getSamplingControl() const;
    /// The sampling statistics for people: pixel count, maximum deviation, sample count,
    /// samples required and percentage done, one per line.
    virtual void getSummary(std::string& summary) const;
    virtual const RenderingOptionsImmutable& getOptions() const;
    virtual int getImageWidth() const;
    virtual int getImageHeight() const;
    /// Copies options, accumulation and sampling control; assigning to itself does nothing.
    virtual void assign(const RenderingState& other);

    const char* getClassName() const noexcept { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

    /// Items "options", "imageAccumulation", "samplingControl".
    void write(korvane::utility::SerializerOut& out) const;
    /// Reads the items of write, each validated by its own class. Throws `Exception` "image
    /// accumulation doesnt match state image size" when the statistics are neither empty nor
    /// as large as the options' image. Any failure leaves the state as it was.
    void read(korvane::utility::SerializerIn& in);

private:
    RenderingOptionsImmutable options_;
    imaging::ImageAccumulation imageAccumulation_;
    transport::SamplingControl samplingControl_;
};

}  // namespace lumicorder2::control
