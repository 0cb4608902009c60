/*
 * Checks the drawn about picture and the frameless dialog that shows it at the same 400 by 248
 * size. The closing test goes through run(), so its key or click has to be queued before that
 * call.
 */
#include "platform_ui/AboutDialog.hpp"
#include "platform_ui/AboutPicture.hpp"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

namespace lumicorder2::platform_ui {
namespace {

TEST(AboutPicture, IsDrawnAtItsSizeWithMoreThanOneColour) {
    const QImage picture = AboutPicture::draw();
    ASSERT_EQ(picture.size(), QSize(400, 248));
    // The sky is darker than the lit side of the large sphere.
    EXPECT_LT(qGray(picture.pixel(20, 120)), qGray(picture.pixel(262, 95)));
}

TEST(AboutDialog, IsThePictureWithoutACaption) {
    AboutDialog dialog;
    ASSERT_TRUE(dialog.hasPicture());
    EXPECT_EQ(dialog.size(), QSize(400, 248));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
}

TEST(AboutDialog, EnterEscapeAndALeftClickCloseItWithOne) {
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        AboutDialog dialog;
        // run() returns only once something closes the dialog, so the input waits in a zero timer
        // that fires when run() processes events.
        QTimer::singleShot(0, &dialog, [&] {
            if (way == 0) {
                QTest::keyClick(&dialog, Qt::Key_Return);
            } else if (way == 1) {
                QTest::keyClick(&dialog, Qt::Key_Escape);
            } else {
                QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(100, 100));
            }
        });
        EXPECT_EQ(dialog.run(), 1);
    }
}

}  // namespace
}  // namespace lumicorder2::platform_ui
