#include "support/LogCapture.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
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
    // The program's settings (recent files, the window's place) go to a folder of the run's
    // own, never to the user's.
    const QTemporaryDir settingsFolder;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    // Before any test logs, so that tests can read what the window logs.
    lumicorder2::test::LogCapture::configure("platform-ui-tests");
    return RUN_ALL_TESTS();
}
