/*
 * Drives a pane that draws a picture, slides it by mouse, keys or scroll bars, zooms it and can
 * put an overlay in its place. The test picture carries its own column number in its colours, so a
 * colour read from a grab of the viewport tells which picture column landed on that screen
 * position. Pane sets up the usual state: a shown 300 x 300 pane, then a picture size, then the
 * filled buffer. Events go through Qt to the viewport or the pane, and the tests compare the grab
 * with what pixelAt, getOffset and the scroll bars report.
 */
#include "platform_ui/ImagePaneSlideable.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lumicorder2::platform_ui {
namespace {

// Has no alpha byte, while a pixel read from an RGB32 image has alpha 0xFF, so the tests mask with
// 0xFFFFFF before they compare.
constexpr QRgb background = 0x404040;

// Fills the pane's buffer as the session does, one int per pixel in layout 0 (0xAARRGGBB).
// Each pixel tells its column: blue = column % 256, green = column / 256, red = 200.
void fillWithColumns(ImagePaneSlideable& pane) {
    int* pixels = nullptr;
    int width = 0;
    int height = 0;
    pane.getPixelBuffer(pixels, width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Column 300 gives green 1 and blue 44, so the word is 0xFFC8012C.
            const std::uint32_t word = 0xFF000000u | 200u << 16 |
                                       static_cast<std::uint32_t>(x / 256) << 8 |
                                       static_cast<std::uint32_t>(x % 256);
            // The alpha byte sets the top bit, so the value does not fit a positive int; the cast
            // keeps the 32 bits as they are.
            pixels[y * width + x] = static_cast<int>(word);
        }
    }
}

// Undoes the coding of fillWithColumns: green 1 and blue 44 give 1 * 256 + 44 = 300. A red other
// than 200 means the pixel is not from the buffer, as with the background (64) or the overlay
// test's pixels (100), and gives -1.
int columnAt(const QImage& shot, int x, int y) {
    const QRgb pixel = shot.pixel(x, y);
    if (qRed(pixel) != 200) {
        return -1;
    }
    return qGreen(pixel) * 256 + qBlue(pixel);
}

// Rendering happens inside the grab, so a change made just before the call is already in the
// result. Positions are the viewport's, without the scroll bars.
QImage grab(ImagePaneSlideable& pane) {
    return pane.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The order of the constructor matters: without a picture size the pane hands out a null buffer of
// size 0 x 0, and there would be nothing to fill.
struct Pane {
    explicit Pane(int pictureWidth, int pictureHeight) {
        pane.resize(300, 300);
        pane.show();
        pane.setImageSize(pictureWidth, pictureHeight);
        fillWithColumns(pane);
    }

    ImagePaneSlideable pane;
};

TEST(ImagePaneSlideable, SmallPictureIsDrawnCentredOnTheBackground) {
    Pane p(200, 100);
    const QImage shot = grab(p.pane);
    ASSERT_EQ(shot.size(), QSize(300, 300));
    // The margins are (300 - 200) / 2 = 50 columns and (300 - 100) / 2 = 100 rows, so the picture
    // spans (50, 100) to (249, 199).
    EXPECT_EQ(columnAt(shot, 50, 100), 0);
    EXPECT_EQ(columnAt(shot, 249, 199), 199);
    // The first four points lie one pixel outside the left, right, top and bottom edge; the last
    // two are opposite corners of the pane.
    for (QPoint margin : {QPoint(49, 150), QPoint(250, 150), QPoint(150, 99), QPoint(150, 200),
                          QPoint(0, 0), QPoint(299, 299)}) {
        // Packs the point into one number for the failure message: (49, 150) is traced as 49150.
        SCOPED_TRACE(margin.x() * 1000 + margin.y());
        EXPECT_EQ(shot.pixel(margin) & 0xFFFFFF, background);
    }
}

TEST(ImagePaneSlideable, WidePictureFollowsTheMouseAndStopsAtItsEnd) {
    Pane p(1000, 100);
    QImage shot = grab(p.pane);
    EXPECT_EQ(columnAt(shot, 0, 150), 0);
    EXPECT_EQ(columnAt(shot, 299, 150), 299);

    // Dragging from x 200 to x 150 pulls the picture 50 pixels to the left, so columns 50 to 349
    // become visible.
    QTest::mousePress(p.pane.viewport(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_TRUE(p.pane.isSliding());
    QTest::mouseMove(p.pane.viewport(), QPoint(150, 150));
    QTest::mouseRelease(p.pane.viewport(), Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_FALSE(p.pane.isSliding());
    shot = grab(p.pane);
    EXPECT_EQ(columnAt(shot, 0, 150), 50);
    EXPECT_EQ(columnAt(shot, 299, 150), 349);

    // This drag asks for 2290 pixels more, but the view stops at 1000 - 300 = 700, where column
    // 999 meets the right edge.
    QTest::mousePress(p.pane.viewport(), Qt::LeftButton, {}, QPoint(290, 150));
    QTest::mouseMove(p.pane.viewport(), QPoint(-2000, 150));
    QTest::mouseRelease(p.pane.viewport(), Qt::LeftButton, {}, QPoint(-2000, 150));
    shot = grab(p.pane);
    EXPECT_EQ(columnAt(shot, 0, 150), 700);
    EXPECT_EQ(columnAt(shot, 299, 150), 999);
    // The offset is the position of the picture's left edge in the viewport, hence negative once
    // the picture has been slid.
    EXPECT_EQ(p.pane.getOffset().x, -700);
    // Vertically the picture fits: it stays centred in what the scroll bar leaves.
    const int top = (p.pane.viewport()->height() - 100) / 2;
    EXPECT_EQ(shot.pixel(0, top - 1) & 0xFFFFFF, background);
    EXPECT_EQ(columnAt(shot, 0, top), 700);
}

TEST(ImagePaneSlideable, CursorShowsWhetherThePictureCanBeSlid) {
    Pane p(1000, 100);
    EXPECT_EQ(p.pane.viewport()->cursor().shape(), Qt::OpenHandCursor);
    // The closed hand has to appear at the press itself, before any move.
    QTest::mousePress(p.pane.viewport(), Qt::LeftButton, {}, QPoint(100, 150));
    EXPECT_EQ(p.pane.viewport()->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseRelease(p.pane.viewport(), Qt::LeftButton, {}, QPoint(100, 150));
    EXPECT_EQ(p.pane.viewport()->cursor().shape(), Qt::OpenHandCursor);
}

// The limit case: a picture exactly as large as the pane leaves no range to slide in, so a press
// must not begin a slide.
TEST(ImagePaneSlideable, PictureOfThePanesSizeDoesNotSlide) {
    Pane p(300, 300);
    EXPECT_FALSE(p.pane.isSlideable());
    QTest::mousePress(p.pane.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_FALSE(p.pane.isSliding());
    EXPECT_EQ(p.pane.viewport()->cursor().shape(), Qt::ArrowCursor);
    // Would shift the picture by 90 pixels both ways if the press had begun a slide; column 0 in
    // the corner shows that it did not.
    QTest::mouseMove(p.pane.viewport(), QPoint(10, 10));
    QTest::mouseRelease(p.pane.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(columnAt(grab(p.pane), 0, 0), 0);
}

TEST(ImagePaneSlideable, NewBackgroundFillsTheMarginsAtTheNextPaint) {
    Pane p(200, 100);
    p.pane.setBackground(QColor(90, 90, 90));
    EXPECT_EQ(p.pane.getBackground(), QColor(90, 90, 90));
    const QImage shot = grab(p.pane);
    EXPECT_EQ(shot.pixel(10, 10) & 0xFFFFFF, 0x5A5A5Au);
    // Column 10 at x 60 follows from the left margin of 50: the new background leaves the
    // picture's pixels alone.
    EXPECT_EQ(columnAt(shot, 60, 150), 10);
}

TEST(ImagePaneSlideable, RowRedrawCoversOnlyTheVisibleRow) {
    Pane p(100, 1000);
    // Taken from the viewport's real width, because the vertical scroll bar of the tall picture
    // makes it narrower than 300.
    const int left = (p.pane.viewport()->width() - 100) / 2;
    EXPECT_EQ(p.pane.getRowRect(10), QRect(left, 10, 100, 1));
    // Drags up by 280 + 220 = 500 rows, which is within the range of a 1000-row picture in this
    // pane.
    QTest::mousePress(p.pane.viewport(), Qt::LeftButton, {}, QPoint(150, 280));
    QTest::mouseMove(p.pane.viewport(), QPoint(150, -220));
    QTest::mouseRelease(p.pane.viewport(), Qt::LeftButton, {}, QPoint(150, -220));
    // After the slide row 10 would lie at 10 - 500 = -490, above the pane, while row 600 lies at
    // 600 - 500 = 100.
    EXPECT_TRUE(p.pane.getRowRect(10).isEmpty());
    EXPECT_EQ(p.pane.getRowRect(600), QRect(left, 100, 100, 1));
    EXPECT_TRUE(p.pane.getRowRect(-1).isEmpty());
}

// Ctrl with the wheel over a picture larger than the pane, at several places and both ways:
// the picture's pixel under the cursor stays under it, on the screen too.
TEST(ImagePaneSlideable, WheelZoomKeepsThePixelUnderTheCursor) {
    // The sign of notches is the wheel's direction, its magnitude the number of wheel events sent.
    struct Case {
        const char* name;
        QPoint cursor;
        int notches;
    };

    const Case cases[] = {{"inAtCentre", {140, 140}, 1},
                          {"inTwiceNearCorner", {20, 30}, 2},
                          {"outFarSide", {250, 200}, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pane p(1200, 1200);
        // Somewhere in the middle of the picture, so that no edge stops the scrolling.
        p.pane.horizontalScrollBar()->setValue(400);
        p.pane.verticalScrollBar()->setValue(450);
        // At zoom 1 the pixel is cursor plus scroll position: (140, 140) gives (540, 590). It must
        // be read before the wheel changes the zoom.
        const QPoint before = p.pane.pixelAt(c.cursor);
        ASSERT_EQ(columnAt(grab(p.pane), c.cursor.x(), c.cursor.y()), before.x());
        for (int n = 0; n < std::abs(c.notches); ++n) {
            // One notch is 120 in Qt's angle units. The pixel delta stays empty, so the angle
            // alone tells the pane how far the wheel turned.
            QWheelEvent wheel(c.cursor, p.pane.viewport()->mapToGlobal(c.cursor), QPoint(),
                              QPoint(0, c.notches > 0 ? 120 : -120), Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(p.pane.viewport(), &wheel);
        }
        EXPECT_NE(p.pane.getZoom(), 1.0);
        // Compares two truth values, so one line checks both directions: above 1 after notches up,
        // not above 1 after notches down.
        EXPECT_EQ(p.pane.getZoom() > 1.0, c.notches > 0);
        EXPECT_EQ(p.pane.pixelAt(c.cursor), before);
        // Zoomed out, a screen pixel blends the picture's pixel with its neighbours.
        const int shown = columnAt(grab(p.pane), c.cursor.x(), c.cursor.y());
        if (c.notches > 0) {
            EXPECT_EQ(shown, before.x());
        } else {
            // The zoomed-out case shows column 650, far from 512 and 768. There blue jumps from
            // 255 to 0, and a blend of neighbours would no longer decode to a nearby column.
            EXPECT_NEAR(shown, before.x(), 1);
        }
    }
}

TEST(ImagePaneSlideable, FitShowsTheWholePictureAndActualSizeKeepsThePixelUnderTheAnchor) {
    Pane p(1000, 500);
    p.pane.fitToWindow();
    EXPECT_TRUE(p.pane.isFitting());
    // The smaller of 300 / 1000 = 0.3 and 300 / 500 = 0.6, so that both sides fit.
    EXPECT_DOUBLE_EQ(p.pane.getZoom(), 0.3);
    EXPECT_FALSE(p.pane.isSlideable());
    EXPECT_EQ(p.pane.viewport()->size(), QSize(300, 300));
    QImage shot = grab(p.pane);
    // 150 rows of picture centred in 300: from row 75; the last column is near the right edge.
    EXPECT_EQ(shot.pixel(150, 74) & 0xFFFFFF, background);
    // At 0.3 a screen pixel covers more than three picture columns, so the edge is checked against
    // a small range instead of one exact column.
    EXPECT_GE(columnAt(shot, 299, 75), 995);
    EXPECT_LE(columnAt(shot, 0, 75), 3);

    // Fitting follows the pane's size.
    p.pane.resize(600, 400);
    // Now 600 / 1000 = 0.6 is smaller than 400 / 500 = 0.8, so the width still decides.
    EXPECT_DOUBLE_EQ(p.pane.getZoom(), 0.6);

    // At 0.6 the picture starts at row 50, so this anchor lies near pixel (700, 250). Keeping it
    // there at zoom 1 needs a scroll of about (280, 50), which no edge of the picture prevents.
    const QPointF anchor(420, 200);
    const QPoint under = p.pane.pixelAt(anchor);
    p.pane.showActualSize(anchor);
    EXPECT_FALSE(p.pane.isFitting());
    EXPECT_EQ(p.pane.getZoom(), 1.0);
    EXPECT_TRUE(p.pane.isSlideable());
    EXPECT_EQ(p.pane.pixelAt(anchor), under);
    EXPECT_EQ(columnAt(grab(p.pane), 420, 200), under.x());
}

TEST(ImagePaneSlideable, ZoomedInPixelsAreSharpAndZoomedOutPixelsAreBlended) {
    Pane p(100, 100);
    p.pane.setZoom(2.0, QPointF(150, 150));
    QImage shot = grab(p.pane);
    // Zoomed in, each picture pixel covers two whole screen pixels in a row.
    const int left = (300 - 200) / 2;
    // Screen columns 50 and 51 show picture column 0, and 248 and 249 show column 99.
    for (int x = left; x < left + 200; x += 2) {
        ASSERT_EQ(columnAt(shot, x, 150), (x - left) / 2);
        ASSERT_EQ(columnAt(shot, x + 1, 150), (x - left) / 2);
    }

    // Black and white columns halved become grey, not one or the other.
    int* pixels = nullptr;
    int width = 0;
    int height = 0;
    p.pane.getPixelBuffer(pixels, width, height);
    // The width of 100 is even, so the parity of i equals that of the column in every row and the
    // result is vertical stripes, not a checkerboard.
    for (int i = 0; i < width * height; ++i) {
        pixels[i] = (i % 2 == 0) ? static_cast<int>(0xFF000000u) : static_cast<int>(0xFFFFFFFFu);
    }
    p.pane.setZoom(0.5, QPointF(150, 150));
    shot = grab(p.pane);
    const int grey = qGray(shot.pixel(150, 150));
    // Picking a single source pixel would give 0 or 255; the wide bounds around the middle allow
    // for differences in how the blend is rounded.
    EXPECT_GT(grey, 64);
    EXPECT_LT(grey, 192);
}

TEST(ImagePaneSlideable, CursorPixelIsReportedAsTheMouseMoves) {
    Pane p(100, 100);
    p.pane.setZoom(2.0, QPointF(150, 150));
    std::vector<QPoint> reported;
    QObject::connect(&p.pane, &ImagePaneSlideable::cursorPixelChanged,
                     [&](QPoint pixel) { reported.push_back(pixel); });
    // The 200 x 200 shown picture starts at (50, 50).
    QTest::mouseMove(p.pane.viewport(), QPoint(50 + 2 * 7 + 1, 50 + 2 * 30));
    // Screen point (64, 111) falls into picture pixel (7, 30) like the point before it, so no
    // second report may come. The next point lies outside the picture and is reported as (-1, -1).
    QTest::mouseMove(p.pane.viewport(), QPoint(50 + 2 * 7, 50 + 2 * 30 + 1));
    QTest::mouseMove(p.pane.viewport(), QPoint(20, 20));
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], QPoint(7, 30));
    EXPECT_EQ(reported[1], QPoint(-1, -1));
}

TEST(ImagePaneSlideable, KeysMoveALargePicture) {
    Pane p(1000, 1000);
    // Without keyboard focus the pane would not get the keys below.
    EXPECT_TRUE(p.pane.focusPolicy() & Qt::TabFocus);

    struct Case {
        Qt::Key key;
        QPoint scroll;
    };

    const int page = p.pane.viewport()->height();
    // The cases build on each other: each expected scroll position includes the keys pressed
    // before it, and the last key takes back the 20 of the first.
    const Case cases[] = {{Qt::Key_Right, {20, 0}},
                          {Qt::Key_Down, {20, 20}},
                          {Qt::Key_PageDown, {20, 20 + page}},
                          {Qt::Key_Left, {0, 20 + page}}};
    for (const Case& c : cases) {
        QTest::keyClick(&p.pane, c.key);
        EXPECT_EQ(
            QPoint(p.pane.horizontalScrollBar()->value(), p.pane.verticalScrollBar()->value()),
            c.scroll)
            << c.key;
    }
    // The picture moved with the scroll bars.
    EXPECT_EQ(p.pane.pixelAt(QPointF(0, 0)), QPoint(0, 20 + page));
}

TEST(ImagePaneSlideable, BackBufferIsLayoutZeroWithoutRowPadding) {
    ImagePaneSlideable pane;
    // Values that no real answer could have, so that the checks prove all three outputs are
    // written even without a picture.
    int* pixels = reinterpret_cast<int*>(1);
    int width = -1;
    int height = -1;
    pane.getPixelBuffer(pixels, width, height);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_TRUE(pane.getRowRect(0).isEmpty());

    pane.setImageSize(7, 5);
    pane.getPixelBuffer(pixels, width, height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 5);
    // Seven pixels of four bytes are 28, so pixel (x, y) is found at index y * 7 + x.
    EXPECT_EQ(pane.getBytesPerRow(), 28);
    EXPECT_EQ(pane.getBackBuffer().format(), QImage::Format_RGB32);
    pixels[2 * 7 + 3] = static_cast<int>(0xFF112233u);
    unsigned char bytes[4];
    // Reads the word back in memory order: 0xFF112233 is stored lowest byte first as 33 22 11 FF
    // on a little-endian machine.
    std::memcpy(bytes, &pixels[2 * 7 + 3], 4);
    EXPECT_EQ(bytes[0], 0x33);  // blue
    EXPECT_EQ(bytes[1], 0x22);  // green
    EXPECT_EQ(bytes[2], 0x11);  // red
    // The write through the pointer shows in the image, so both are the same memory.
    EXPECT_EQ(pane.getBackBuffer().pixel(3, 2) & 0xFFFFFF, 0x112233u);
    // A new picture is the background until the session writes it.
    EXPECT_EQ(pane.getBackBuffer().pixel(0, 0) & 0xFFFFFF, background);
}

TEST(ImagePaneSlideable, NegativeSizeIsRefusedAndLeavesNoBackBuffer) {
    ImagePaneSlideable pane;
    // Gives the pane a valid buffer first, so that the final check shows the refused size also
    // drops the old one.
    pane.setImageSize(4, 4);
    try {
        pane.setImageSize(-1, 4);
        FAIL() << "no exception";
    } catch (const korvane::utility::Exception& exception) {
        EXPECT_STREQ(exception.getMessage(), "width, height negative");
        EXPECT_STREQ(exception.getClassName(), "lumicorder2::platform_ui::ImagePaneSlideable");
        EXPECT_STREQ(exception.getMethodName(), "setImageSize");
    }
    EXPECT_FALSE(pane.hasBackBuffer());
}

// A picture in place of the back buffer keeps the view where it was and comes and goes whole;
// the back buffer underneath is left as it is.
TEST(ImagePaneSlideable, OverlayTakesThePicturesPlaceAndHidingItShowsTheBufferAgain) {
    Pane p(1000, 100);
    p.pane.horizontalScrollBar()->setValue(50);
    // Each overlay pixel tells its column as the buffer's do, with red 100 instead of 200.
    QImage overlay(1200, 140, QImage::Format_RGBA8888);
    for (int y = 0; y < overlay.height(); ++y) {
        for (int x = 0; x < overlay.width(); ++x) {
            overlay.setPixel(x, y, qRgb(100, x / 256, x % 256));
        }
    }
    p.pane.showOverlay(overlay);
    ASSERT_TRUE(p.pane.isShowingOverlay());
    EXPECT_EQ(p.pane.getShownPicture().size(), QSize(1200, 140));
    EXPECT_EQ(p.pane.getBackBuffer().size(), QSize(1000, 100));
    // Although the overlay is larger than the buffer, the scroll position of 50 set before is
    // kept.
    EXPECT_EQ(p.pane.getOffset().x, -50);
    // The overlay's own height of 140 decides the centring, not the buffer's 100.
    const int top = (p.pane.viewport()->height() - 140) / 2;
    QImage shot = grab(p.pane);
    EXPECT_EQ(shot.pixel(0, top), qRgb(100, 0, 50));
    EXPECT_EQ(shot.pixel(0, top + 139), qRgb(100, 0, 50));
    // Sliding reaches the overlay's own end, beyond the buffer's.
    p.pane.horizontalScrollBar()->setValue(100000);
    // The scroll bar limits 100000 to its maximum, so the overlay's right edge meets the
    // viewport's. With a viewport 300 wide the offset is -900, where the buffer would stop at
    // -700.
    EXPECT_EQ(p.pane.getOffset().x, p.pane.viewport()->width() - 1200);
    EXPECT_TRUE(p.pane.getRowRect(0).isValid());
    EXPECT_EQ(p.pane.pixelAt(QPointF(0, top)), QPoint(1200 - p.pane.viewport()->width(), 0));

    // Returns to a position that lies within the range of both pictures before the narrower one
    // comes back.
    p.pane.horizontalScrollBar()->setValue(50);
    p.pane.hideOverlay();
    EXPECT_FALSE(p.pane.isShowingOverlay());
    shot = grab(p.pane);
    EXPECT_EQ(columnAt(shot, 0, (p.pane.viewport()->height() - 100) / 2), 50);
    EXPECT_EQ(p.pane.pixelAt(QPointF(0, (p.pane.viewport()->height() - 100) / 2)), QPoint(50, 0));
}

}  // namespace
}  // namespace lumicorder2::platform_ui
