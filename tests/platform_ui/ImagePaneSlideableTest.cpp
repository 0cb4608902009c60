#include "platform_ui/ImagePaneSlideable.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <cstdint>
#include <cstring>

namespace lumicorder2::platform_ui {
namespace {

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
            const std::uint32_t word = 0xFF000000u | 200u << 16 |
                                       static_cast<std::uint32_t>(x / 256) << 8 |
                                       static_cast<std::uint32_t>(x % 256);
            pixels[y * width + x] = static_cast<int>(word);
        }
    }
}

int columnAt(const QImage& shot, int x, int y) {
    const QRgb pixel = shot.pixel(x, y);
    if (qRed(pixel) != 200) {
        return -1;
    }
    return qGreen(pixel) * 256 + qBlue(pixel);
}

QImage grab(ImagePaneSlideable& pane) {
    return pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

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
    EXPECT_EQ(columnAt(shot, 50, 100), 0);
    EXPECT_EQ(columnAt(shot, 249, 199), 199);
    for (QPoint margin : {QPoint(49, 150), QPoint(250, 150), QPoint(150, 99), QPoint(150, 200),
                          QPoint(0, 0), QPoint(299, 299)}) {
        SCOPED_TRACE(margin.x() * 1000 + margin.y());
        EXPECT_EQ(shot.pixel(margin) & 0xFFFFFF, background);
    }
}

TEST(ImagePaneSlideable, WidePictureFollowsTheMouseAndStopsAtItsEnd) {
    Pane p(1000, 100);
    QImage shot = grab(p.pane);
    EXPECT_EQ(columnAt(shot, 0, 150), 0);
    EXPECT_EQ(columnAt(shot, 299, 150), 299);

    QTest::mousePress(&p.pane, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_TRUE(p.pane.isSliding());
    QTest::mouseMove(&p.pane, QPoint(150, 150));
    QTest::mouseRelease(&p.pane, Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_FALSE(p.pane.isSliding());
    shot = grab(p.pane);
    EXPECT_EQ(columnAt(shot, 0, 150), 50);
    EXPECT_EQ(columnAt(shot, 299, 150), 349);

    QTest::mousePress(&p.pane, Qt::LeftButton, {}, QPoint(290, 150));
    QTest::mouseMove(&p.pane, QPoint(-2000, 150));
    QTest::mouseRelease(&p.pane, Qt::LeftButton, {}, QPoint(-2000, 150));
    shot = grab(p.pane);
    EXPECT_EQ(columnAt(shot, 0, 150), 700);
    EXPECT_EQ(columnAt(shot, 299, 150), 999);
    EXPECT_EQ(p.pane.getOffset().x, -700);
    // Vertically the picture fits: it stays centred.
    EXPECT_EQ(shot.pixel(0, 99) & 0xFFFFFF, background);
    EXPECT_EQ(columnAt(shot, 0, 100), 700);
}

TEST(ImagePaneSlideable, CursorShowsWhetherThePictureCanBeSlid) {
    Pane p(1000, 100);
    EXPECT_EQ(p.pane.cursor().shape(), Qt::OpenHandCursor);
    QTest::mousePress(&p.pane, Qt::LeftButton, {}, QPoint(100, 150));
    EXPECT_EQ(p.pane.cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseRelease(&p.pane, Qt::LeftButton, {}, QPoint(100, 150));
    EXPECT_EQ(p.pane.cursor().shape(), Qt::OpenHandCursor);
}

TEST(ImagePaneSlideable, PictureOfThePanesSizeDoesNotSlide) {
    Pane p(300, 300);
    EXPECT_FALSE(p.pane.isSlideable());
    QTest::mousePress(&p.pane, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_FALSE(p.pane.isSliding());
    EXPECT_EQ(p.pane.cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(&p.pane, QPoint(10, 10));
    QTest::mouseRelease(&p.pane, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(columnAt(grab(p.pane), 0, 0), 0);
}

TEST(ImagePaneSlideable, NewBackgroundFillsTheMarginsAtTheNextPaint) {
    Pane p(200, 100);
    p.pane.setBackground(QColor(90, 90, 90));
    EXPECT_EQ(p.pane.getBackground(), QColor(90, 90, 90));
    const QImage shot = grab(p.pane);
    EXPECT_EQ(shot.pixel(10, 10) & 0xFFFFFF, 0x5A5A5Au);
    EXPECT_EQ(columnAt(shot, 60, 150), 10);
}

TEST(ImagePaneSlideable, RowRedrawCoversOnlyTheVisibleRow) {
    Pane p(100, 1000);
    EXPECT_EQ(p.pane.getRowRect(10), QRect(100, 10, 100, 1));
    QTest::mousePress(&p.pane, Qt::LeftButton, {}, QPoint(150, 280));
    QTest::mouseMove(&p.pane, QPoint(150, -220));
    QTest::mouseRelease(&p.pane, Qt::LeftButton, {}, QPoint(150, -220));
    EXPECT_TRUE(p.pane.getRowRect(10).isEmpty());
    EXPECT_EQ(p.pane.getRowRect(600), QRect(100, 100, 100, 1));
    EXPECT_TRUE(p.pane.getRowRect(-1).isEmpty());
}

TEST(ImagePaneSlideable, BackBufferIsLayoutZeroWithoutRowPadding) {
    ImagePaneSlideable pane;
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
    EXPECT_EQ(pane.getBytesPerRow(), 28);
    EXPECT_EQ(pane.getBackBuffer().format(), QImage::Format_RGB32);
    pixels[2 * 7 + 3] = static_cast<int>(0xFF112233u);
    unsigned char bytes[4];
    std::memcpy(bytes, &pixels[2 * 7 + 3], 4);
    EXPECT_EQ(bytes[0], 0x33);  // blue
    EXPECT_EQ(bytes[1], 0x22);  // green
    EXPECT_EQ(bytes[2], 0x11);  // red
    EXPECT_EQ(pane.getBackBuffer().pixel(3, 2) & 0xFFFFFF, 0x112233u);
    // A new picture is the background until the session writes it.
    EXPECT_EQ(pane.getBackBuffer().pixel(0, 0) & 0xFFFFFF, background);
}

TEST(ImagePaneSlideable, NegativeSizeIsRefusedAndLeavesNoBackBuffer) {
    ImagePaneSlideable pane;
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

}  // namespace
}  // namespace lumicorder2::platform_ui
