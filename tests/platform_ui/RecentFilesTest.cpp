/*
 * Checks the list of recently opened files, which lives in the settings, and the placing of a
 * remembered window frame on the screens now present. Adding a file puts it at the front; reading
 * the list drops files that no longer exist and stores the shorter list. The tests therefore work
 * with real files in a temporary folder.
 */
#include "platform_ui/RecentFiles.hpp"
#include "platform_ui/WindowPlacement.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace lumicorder2::platform_ui {
namespace {

// Clears the stored list before and after a test, since the settings outlive it. The destructor's
// body runs before the folder member is deleted.
struct Files {
    Files() { RecentFiles::clear(); }

    ~Files() { RecentFiles::clear(); }

    QString make(const QString& name) const {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    QTemporaryDir folder;
};

TEST(RecentFiles, KeepsTheLastTenMostRecentFirstInTheSettingsFile) {
    const Files files;
    QStringList made;
    for (int i = 0; i < 12; ++i) {
        made.append(files.make(QStringLiteral("r%1.scene.lx.xml").arg(i)));
        RecentFiles::add(made.last());
    }
    // Opened again, as after a restart: a new settings object reads the stored file.
    RecentFiles::add(made[5]);
    // Twelve additions leave r11 to r2. Adding r5 again moves it to the front without a second
    // entry, so r2 stays and the list still has ten.
    const QStringList expected{made[5], made[11], made[10], made[9], made[8],
                               made[7], made[6],  made[4],  made[3], made[2]};
    EXPECT_EQ(RecentFiles::get(), expected);
    const std::unique_ptr<QSettings> settings = RecentFiles::openSettings();
    EXPECT_TRUE(QFileInfo::exists(settings->fileName())) << settings->fileName().toStdString();
    EXPECT_EQ(settings->value(QString::fromUtf8(RecentFiles::key)).toStringList(), expected);
}

TEST(RecentFiles, MissingFilesAreTakenOutAndRelativeNamesMadeAbsolute) {
    const Files files;
    const QString kept = files.make(QStringLiteral("kept.options.lx.xml"));
    const QString gone = files.make(QStringLiteral("gone.scene.lx.xml"));
    RecentFiles::add(kept);
    RecentFiles::add(gone);
    ASSERT_TRUE(QFile::remove(gone));
    EXPECT_EQ(RecentFiles::get(), QStringList{kept});
    // Read straight from the settings: get has also stored the list without the missing file.
    EXPECT_EQ(RecentFiles::openSettings()->value(QString::fromUtf8(RecentFiles::key)),
              QStringList{kept});

    const QString previous = QDir::currentPath();
    QDir::setCurrent(files.folder.path());
    RecentFiles::add(QStringLiteral("kept.options.lx.xml"));
    // Going back before get shows that add made the name absolute. It then equals the entry
    // already there, so the list keeps one.
    QDir::setCurrent(previous);
    EXPECT_EQ(RecentFiles::get(), QStringList{kept});
}

TEST(WindowPlacement, RememberedPlaceIsKeptOnTheScreens) {
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};

    struct Case {
        const char* name;
        QRect frame;
        QRect placed;
    };

    // A frame 600 high may start no lower than 1080 - 600 = 480. The one at 4000 touches no screen
    // and goes to the first, not the nearest, at 1920 - 800 = 1120. Only the frame larger than the
    // screen loses size.
    const Case cases[] = {
        {"onTheFirst", {100, 100, 800, 600}, {100, 100, 800, 600}},
        {"onTheSecond", {2000, 50, 800, 600}, {2000, 50, 800, 600}},
        {"halfOverTheEdge", {1500, 100, 800, 600}, {1500, 100, 800, 600}},
        {"mostlyBelow", {100, 900, 800, 600}, {100, 480, 800, 600}},
        {"onAScreenNowGone", {4000, 100, 800, 600}, {1120, 100, 800, 600}},
        {"farAboveAndLeft", {-3000, -2000, 800, 600}, {0, 0, 800, 600}},
        {"largerThanTheScreen", {-10, -10, 2500, 1500}, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowPlacement::fitToScreens(c.frame, screens), c.placed);
    }
}

}  // namespace
}  // namespace lumicorder2::platform_ui
