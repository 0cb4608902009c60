/*
 * Draws the button pictures and icons with QPainter instead of loading them from files. The shape
 * functions work in a fixed 16 × 16 coordinate space, and the callers scale the painter, so one
 * set of coordinates serves every pixel size. drawButton picks the shape by bar position, and the
 * strip and the button icons are put together from its results. The error map image is the
 * exception: it is filled pixel by pixel from the colour scale of ErrorMapPicture.
 */
#include "platform_ui/ButtonImages.hpp"

#include "imaging/ErrorMapPicture.hpp"
#include "platform_ui/Commands.hpp"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <cmath>
#include <cstdint>

namespace lumicorder2::platform_ui {
namespace {

void drawStart(QPainter& painter) {
    QPainterPath triangle;
    triangle.moveTo(4.0, 2.5);
    triangle.lineTo(13.5, 8.0);
    triangle.lineTo(4.0, 13.5);
    triangle.closeSubpath();
    painter.setPen(QPen(QColor(20, 100, 30), 1.0));
    painter.setBrush(QColor(60, 180, 70));
    painter.drawPath(triangle);
}

void drawStop(QPainter& painter) {
    // The rectangle's edges lie on half units, so at 16 pixels the one-unit outline from 3 to 4
    // fills whole pixels instead of blurring over two.
    painter.setPen(QPen(QColor(120, 20, 20), 1.0));
    painter.setBrush(QColor(210, 50, 45));
    painter.drawRoundedRect(QRectF(3.5, 3.5, 9.0, 9.0), 1.5, 1.5);
}

void drawSave(QPainter& painter) {
    painter.setPen(QPen(QColor(25, 45, 95), 1.0));
    painter.setBrush(QColor(60, 100, 190));
    QPainterPath disk;
    disk.moveTo(2.5, 2.5);
    // The step from (11.5, 2.5) to (13.5, 4.5) cuts off the disk's top right corner.
    disk.lineTo(11.5, 2.5);
    disk.lineTo(13.5, 4.5);
    disk.lineTo(13.5, 13.5);
    disk.lineTo(2.5, 13.5);
    disk.closeSubpath();
    painter.drawPath(disk);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(225, 230, 240));
    painter.drawRect(QRectF(5.0, 3.0, 6.0, 4.0));
    // Uses the body colour again, so this small bar looks like an opening in the light plate drawn
    // just before it.
    painter.setBrush(QColor(60, 100, 190));
    painter.drawRect(QRectF(9.0, 3.5, 1.5, 2.5));
    painter.setBrush(QColor(240, 240, 240));
    painter.drawRect(QRectF(4.5, 9.0, 7.0, 4.0));
}

void drawGlare(QPainter& painter) {
    painter.setPen(QPen(QColor(230, 170, 20), 1.0, Qt::SolidLine, Qt::RoundCap));
    // Eight rays stand 45 degrees apart. Even ones reach 6.5 units from the centre and odd ones
    // 4.5, so ray 0 runs from (10, 8) to (14.5, 8).
    for (int ray = 0; ray < 8; ++ray) {
        const double angle = ray * 3.14159265358979 / 4.0;
        const double length = ray % 2 == 0 ? 6.5 : 4.5;
        painter.drawLine(QPointF(8.0 + 2.0 * std::cos(angle), 8.0 + 2.0 * std::sin(angle)),
                         QPointF(8.0 + length * std::cos(angle), 8.0 + length * std::sin(angle)));
    }
    // Drawn after the rays: its radius of 3 covers their inner ends, which start 2 units from the
    // centre.
    QRadialGradient core(QPointF(8.0, 8.0), 3.0);
    core.setColorAt(0.0, QColor(255, 255, 235));
    core.setColorAt(1.0, QColor(250, 200, 40));
    painter.setPen(Qt::NoPen);
    painter.setBrush(core);
    painter.drawEllipse(QPointF(8.0, 8.0), 3.0, 3.0);
}

void drawTone(QPainter& painter) {
    const QRectF disc(2.5, 2.5, 11.0, 11.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 245, 220));
    // drawPie takes sixteenths of a degree and turns counter-clockwise from three o'clock.
    // Starting at 90 degrees and spanning 180 fills the left half; the next pie starts at 270 and
    // fills the right half.
    painter.drawPie(disc, 90 * 16, 180 * 16);
    painter.setBrush(QColor(40, 40, 50));
    painter.drawPie(disc, 270 * 16, 180 * 16);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(60, 60, 70), 1.0));
    // The outline comes last, without a brush, so that it lies over the edges of both halves and
    // leaves their colours alone.
    painter.drawEllipse(disc);
}

void drawInfo(QPainter& painter) {
    painter.setPen(QPen(QColor(20, 60, 130), 1.0));
    painter.setBrush(QColor(70, 130, 210));
    painter.drawEllipse(QRectF(1.5, 1.5, 13.0, 13.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(8.0, 4.8), 1.3, 1.3);
    painter.drawRect(QRectF(6.8, 7.0, 2.4, 5.5));
}

void drawSphere(QPainter& painter) {
    // The focal point lies up and left of the disc's centre at (8, 8), which puts the highlight
    // there. Parts of the disc beyond the radius of 9 keep the last, darkest colour.
    QRadialGradient shading(QPointF(6.0, 5.5), 9.0, QPointF(5.5, 5.0));
    shading.setColorAt(0.0, QColor(255, 235, 200));
    shading.setColorAt(0.25, QColor(235, 140, 60));
    shading.setColorAt(1.0, QColor(70, 25, 10));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shading);
    painter.drawEllipse(QRectF(1.5, 1.5, 13.0, 13.0));
}

QImage makeCanvas(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before shapes are drawn over only
    // part of it.
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

QImage ButtonImages::drawButton(int position, int size) {
    QImage image = makeCanvas(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 16-unit grid to the requested size: at 24 pixels the factor is 1.5, and a point at
    // 8 lands on 12. The cast avoids an integer division, which would give 1.
    painter.scale(size / static_cast<double>(imageSize), size / static_cast<double>(imageSize));
    switch (position) {
    case 0:
        drawStart(painter);
        break;
    case 1:
        drawStop(painter);
        break;
    case 2:
        drawSave(painter);
        break;
    case 3:
        drawGlare(painter);
        break;
    case 4:
        drawTone(painter);
        break;
    case 5:
        drawInfo(painter);
        break;
    case 6:
        drawSphere(painter);
        break;
    // An unknown position draws nothing, which leaves the canvas transparent.
    default:
        break;
    }
    return image;
}

QImage ButtonImages::drawStrip() {
    QImage strip(imageSize * Commands::buttonCount, imageSize, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    for (int position = 0; position < Commands::buttonCount; ++position) {
        // Each picture is drawn at the default 16 pixels, so position 3 starts at x = 48.
        painter.drawImage(position * imageSize, 0, drawButton(position));
    }
    return strip;
}

QImage ButtonImages::drawProgramIcon(int size) {
    QImage image = makeCanvas(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / static_cast<double>(imageSize), size / static_cast<double>(imageSize));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(25, 28, 50));
    // The dark plate fills the whole grid and must come before the sphere, which leaves a margin
    // of 1.5 units around itself.
    painter.drawRoundedRect(QRectF(0.0, 0.0, 16.0, 16.0), 3.0, 3.0);
    drawSphere(painter);
    return image;
}

QIcon ButtonImages::makeButtonIcon(int position) {
    QIcon icon;
    // Each size is drawn afresh rather than scaled from another, which keeps the edges sharp.
    for (int size : {16, 24, 32}) {
        icon.addPixmap(QPixmap::fromImage(drawButton(position, size)));
    }
    return icon;
}

QIcon ButtonImages::makeProgramIcon() {
    QIcon icon;
    for (int size : {16, 32}) {
        icon.addPixmap(QPixmap::fromImage(drawProgramIcon(size)));
    }
    return icon;
}

QImage ButtonImages::drawErrorMapButton(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(QColor(40, 40, 40));
    // The scale is spread over the logarithm of the error, so equal steps in x multiply the error
    // by equal factors.
    const double low = std::log10(imaging::ErrorMapPicture::lowestError);
    const double high = std::log10(imaging::ErrorMapPicture::highestError);
    // Both loops leave out the outermost pixels, which keep the fill colour and form the frame.
    for (int x = 1; x + 1 < size; ++x) {
        // At size 16, x runs from 1 to 14 and the share from 0/13 to 13/13, so both ends of the
        // scale are shown. At size 3 there is a single inner column, and the test avoids dividing
        // by zero.
        const double share = size > 3 ? (x - 1) / static_cast<double>(size - 3) : 0.0;
        std::uint8_t rgb[3];
        imaging::ErrorMapPicture::getColor(std::pow(10.0, low + share * (high - low)), rgb);
        for (int y = 1; y + 1 < size; ++y) {
            image.setPixel(x, y, qRgb(rgb[0], rgb[1], rgb[2]));
        }
    }
    return image;
}

QIcon ButtonImages::makeErrorMapIcon() {
    QIcon icon;
    for (int size : {16, 24, 32}) {
        icon.addPixmap(QPixmap::fromImage(drawErrorMapButton(size)));
    }
    return icon;
}

}  // namespace lumicorder2::platform_ui
