/*
 * Computes a small ray-traced-looking scene, two lit spheres over a chequered floor under a dark
 * sky, and writes the about text over it. For each pixel, draw averages several calls of shade,
 * which picks sky or floor as background and lets shadeSphere replace it where a sphere is hit.
 * Colours stay in linear light until toByte converts the average, and the text and border are
 * painted last, over the finished pixels.
 */
#include "platform_ui/AboutPicture.hpp"

#include "platform_ui/StringTable.hpp"

#include <QFont>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>

namespace lumicorder2::platform_ui {
namespace {

constexpr int horizon = 150;

struct Colour {
    double red;
    double green;
    double blue;
};

struct Sphere {
    double centreX;
    double centreY;
    double radius;
    Colour albedo;
};

// Centres and radii are in picture pixels, with y growing downwards. The spheres end at y 200 and
// 204, both below the horizon, so they appear to stand on the floor.
constexpr std::array<Sphere, 2> spheres{
    {{292.0, 128.0, 72.0, {0.85, 0.42, 0.16}}, {196.0, 178.0, 26.0, {0.20, 0.42, 0.85}}}};

// Light from the upper left, towards the viewer.
constexpr double lightX = -0.48;
// Negative is up, as y grows downwards. Only the ratios of the three components matter, because
// shadeSphere normalises them.
constexpr double lightY = -0.62;
constexpr double lightZ = 0.62;

int toByte(double linear) {
    // Display gamma, so that the shading falls off as light does.
    const double display = std::pow(std::clamp(linear, 0.0, 1.0), 1.0 / 2.2);
    // Adding 0.5 turns the truncating cast into rounding: linear 0.5 becomes about 0.73 on the
    // display scale and gives 186.
    return static_cast<int>(display * 255.0 + 0.5);
}

Colour sky(double y) {
    // Runs from 0 at the top edge to 1 at the horizon, so the sky brightens downwards.
    const double t = y / horizon;
    return {0.015 + 0.10 * t * t, 0.018 + 0.06 * t * t, 0.06 + 0.10 * t};
}

Colour floorAt(double x, double y) {
    // A floor of unit tiles seen from just above it, fading into the distance.
    const double depth = 60.0 / (y - horizon);
    const double across = (x - 200.0) * depth / 100.0;
    // Tiles alternate with the parity of the two indices. Rounding down, not towards zero, keeps
    // the tiles left of x 200 from merging with those right of it, and a negative odd sum gives
    // -1, which still counts as dark.
    const bool isLight =
        (static_cast<int>(std::floor(across)) + static_cast<int>(std::floor(depth))) % 2 == 0;
    const double fade = std::exp(-depth / 18.0);
    const double base = isLight ? 0.42 : 0.10;
    double shade = base * fade + 0.01;
    for (const Sphere& sphere : spheres) {
        // A soft shadow on the floor below and behind each sphere.
        const double dx = (x - (sphere.centreX + 0.35 * sphere.radius)) / (1.2 * sphere.radius);
        const double dy = (y - (sphere.centreY + sphere.radius * 0.98)) / (0.22 * sphere.radius);
        const double distance = dx * dx + dy * dy;
        // Darkens to a quarter at the shadow's centre and fades smoothly outwards; multiplying
        // lets both shadows add up where they meet.
        shade *= 1.0 - 0.75 * std::exp(-2.0 * distance);
    }
    return {shade, shade * 0.97, shade * 0.92};
}

// Returns false and leaves the colour untouched when the point lies outside the sphere's disc.
bool shadeSphere(const Sphere& sphere, double x, double y, Colour& colour) {
    const double nx = (x - sphere.centreX) / sphere.radius;
    const double ny = (y - sphere.centreY) / sphere.radius;
    const double squared = nx * nx + ny * ny;
    if (squared > 1.0) {
        return false;
    }
    // The unit normal's third component follows from the other two; the test above keeps the
    // root's argument from going negative.
    const double nz = std::sqrt(1.0 - squared);
    const double lightLength = std::sqrt(lightX * lightX + lightY * lightY + lightZ * lightZ);
    const double lx = lightX / lightLength;
    const double ly = lightY / lightLength;
    const double lz = lightZ / lightLength;
    const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
    // Mirror of the light about the normal, seen from the front.
    const double dot = nx * lx + ny * ly + nz * lz;
    // Only the z component of the reflected light is needed, as the viewer looks straight along z.
    // On the side turned away from the light it is negative, so no highlight appears there.
    const double rz = 2.0 * dot * nz - lz;
    const double specular = std::pow(std::max(0.0, rz), 40.0);
    // Light bounced up from the floor onto the lower half.
    const double bounce = 0.10 * std::max(0.0, ny);
    colour = {sphere.albedo.red * (0.04 + 0.92 * diffuse + bounce) + 0.7 * specular,
              sphere.albedo.green * (0.04 + 0.92 * diffuse + bounce) + 0.7 * specular,
              sphere.albedo.blue * (0.04 + 0.92 * diffuse + bounce) + 0.7 * specular};
    return true;
}

Colour shade(double x, double y) {
    Colour colour = y < horizon ? sky(y) : floorAt(x, y);
    // The nearer sphere is drawn last, over the farther one.
    for (const Sphere& sphere : spheres) {
        Colour lit{};
        if (shadeSphere(sphere, x, y, lit)) {
            colour = lit;
        }
    }
    return colour;
}

}  // namespace

QImage AboutPicture::draw() {
    QImage picture(width, height, QImage::Format_RGB32);
    // An image that could not be allocated is null; the caller gets it as it is, before any row is
    // touched.
    if (picture.isNull()) {
        return picture;
    }
    // Several samples per pixel, so that the chequers stay smooth towards the horizon.
    constexpr int samples = 4;
    for (int y = 0; y < height; ++y) {
        // Format_RGB32 stores each pixel as one 32-bit QRgb, which is what allows a row to be
        // written through this pointer.
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            Colour sum{0.0, 0.0, 0.0};
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    // Samples sit at the centres of a 4 by 4 grid, at offsets 0.125, 0.375, 0.625
                    // and 0.875 within the pixel.
                    const double px = x + (sx + 0.5) / samples;
                    const double py = y + (sy + 0.5) / samples;
                    const Colour colour = shade(px, py);
                    sum.red += colour.red;
                    sum.green += colour.green;
                    sum.blue += colour.blue;
                }
            }
            constexpr double weight = 1.0 / (samples * samples);
            row[x] = qRgb(toByte(sum.red * weight), toByte(sum.green * weight),
                          toByte(sum.blue * weight));
        }
    }

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QStringList lines = QString::fromUtf8(StringTable::lookup(StringTable::aboutText))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QFont titleFont(QStringLiteral("Sans Serif"));
    titleFont.setStyleHint(QFont::SansSerif);
    titleFont.setPixelSize(22);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(QColor(245, 240, 230));
    // A text without any non-empty line leaves the picture untitled; front must not be called on
    // an empty list.
    if (!lines.isEmpty()) {
        painter.drawText(QPoint(22, 44), lines.front().trimmed());
    }
    QFont textFont(QStringLiteral("Sans Serif"));
    textFont.setStyleHint(QFont::SansSerif);
    textFont.setPixelSize(11);
    painter.setFont(textFont);
    painter.setPen(QColor(200, 196, 210));
    // The lines after the name, wrapped beside the large sphere.
    QStringList rest;
    for (int i = 1; i < lines.size(); ++i) {
        rest.push_back(lines[i].trimmed());
    }
    painter.drawText(QRect(24, 58, 190, 80), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                     rest.join(QLatin1Char('\n')));
    painter.setPen(QColor(150, 150, 160));
    // A one-pixel outline reaches one pixel beyond the given width and height, so both are reduced
    // to keep the right and bottom edges inside the picture.
    painter.drawRect(0, 0, width - 1, height - 1);
    return picture;
}

}  // namespace lumicorder2::platform_ui
