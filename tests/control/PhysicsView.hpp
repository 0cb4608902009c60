/*
 * Turns a pinhole camera into the projection element of an options file, as XML text that a test
 * can join to its other items. The view supplies the position, the two directions and the screen
 * width; screen distance, lens and focal length are the same for all views.
 */
#pragma once

#include "control/OptionsItems.hpp"
#include "graphics/Vector3f.hpp"
#include "transport/LightingTestScenes.hpp"

#include <string>

namespace lumicorder2::control::test {

/// A pinhole camera for the physics tests' options files.
struct View {
    korvane::graphics::Vector3f eye;
    korvane::graphics::Vector3f look;
    korvane::graphics::Vector3f up;
    double width;  // of the screen at distance 0.5
};

/// The options' projection item of the view.
inline std::string projectionItem(const View& view) {
    using transport::test::LightingTestScenes;
    // The number texts are temporaries whose c_str pointers hold until the full expression ends,
    // so vectorItem must be called in the expression that makes them.
    const auto vector = [](const char* name, const char* type,
                           const korvane::graphics::Vector3f& v) {
        return vectorItem(name, type, LightingTestScenes::number(v.getX()).c_str(),
                          LightingTestScenes::number(v.getY()).c_str(),
                          LightingTestScenes::number(v.getZ()).c_str(), "\t\t\t");
    };
    // A lens diameter of 0 makes the camera a pinhole. The screen distance of 0.5 is the one that
    // View::width refers to, so the two must change together.
    return "\t\t<projection type='lumicorder2::transport::Projection'>\n" +
           vector("eyePosition", "korvane::graphics::Vector3f", view.eye) +
           vector("lookDirection", "korvane::graphics::UnitVector3f", view.look) +
           vector("upDirection", "korvane::graphics::UnitVector3f", view.up) +
           item("width", "floatingpointsingle", LightingTestScenes::number(view.width), "\t\t\t") +
           item("screenDistance", "floatingpointsingle", "0.5", "\t\t\t") +
           item("lensDiameter", "floatingpointsingle", "0", "\t\t\t") +
           item("focalLength", "floatingpointsingle", "4", "\t\t\t") + "\t\t</projection>\n";
}

}  // namespace lumicorder2::control::test
