#include <gtest/gtest.h>

#include <QCoreApplication>

// The announcements are delivered through the event loop of the thread that runs the tests,
// which stands for the window thread; it needs an application object.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
