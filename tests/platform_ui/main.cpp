#include "support/LogCapture.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

// The window and dialog tests need an application object. They never need a display: the
// platform is "offscreen" unless the caller chose one (CTest's test discovery runs this
// program without the tests' environment).
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    // Before any test logs, so that tests can read what the window logs.
    lumicorder2::test::LogCapture::configure("platform-ui-tests");
    return RUN_ALL_TESTS();
}
