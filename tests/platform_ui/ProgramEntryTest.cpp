/*
 * Checks the start-up helpers of the program: the banner, the single-instance lock, the log file's
 * place and rotation, and the file named on the command line. Some of them depend on environment
 * variables, which belong to the whole process. A test that changes one saves the old value, sets
 * its own, calls the helper and then puts the old value back for the tests that follow.
 */
#include "platform_ui/ProgramEntry.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <string>

namespace lumicorder2::platform_ui {
namespace {

TEST(ProgramEntry, BannerNamesTheVersionAndTheBuildTime) {
    // The day may be padded with a space, as __DATE__ does below ten, so a blank or a digit is
    // accepted before its last digit.
    const QRegularExpression banner(QStringLiteral(
        R"(^# Lumicorder 2\.1 : built \d\d:\d\d:\d\d [A-Z][a-z]{2} [ \d]\d \d{4} #$)"));
    EXPECT_TRUE(banner.match(QString::fromStdString(ProgramEntry::getBanner())).hasMatch())
        << ProgramEntry::getBanner();
}

TEST(ProgramEntry, TheLockInTheChosenFolderAdmitsOneCopyAtATime) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray previous = qgetenv(ProgramEntry::lockFolderVariable);
    qputenv(ProgramEntry::lockFolderVariable, folder.path().toUtf8());
    EXPECT_EQ(ProgramEntry::getLockPath(),
              folder.filePath(QStringLiteral("lumicorder2")).toStdString());
    {
        const std::unique_ptr<QLockFile> first = ProgramEntry::lockSingleInstance();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("lumicorder2"))));
        // The first lock is still held here, so a second attempt gives null, even within one
        // process.
        EXPECT_EQ(ProgramEntry::lockSingleInstance(), nullptr);
    }
    // Leaving the block destroyed the first lock, and QLockFile unlocks in its destructor, so the
    // folder is free again.
    EXPECT_NE(ProgramEntry::lockSingleInstance(), nullptr);
    // isNull tells an unset variable from one set to an empty string, so an unset one is removed
    // rather than left empty.
    if (previous.isNull()) {
        qunsetenv(ProgramEntry::lockFolderVariable);
    } else {
        qputenv(ProgramEntry::lockFolderVariable, previous);
    }
}

TEST(ProgramEntry, WithoutAChosenFolderTheLockIsTheUsersOwn) {
    const QByteArray previous = qgetenv(ProgramEntry::lockFolderVariable);
    qunsetenv(ProgramEntry::lockFolderVariable);
    const std::string path = ProgramEntry::getLockPath();
    // Put back before the checks, so their outcome cannot affect the restoring.
    if (!previous.isNull()) {
        qputenv(ProgramEntry::lockFolderVariable, previous);
    }
    const QFileInfo folder(QFileInfo(QString::fromStdString(path)).absolutePath());
    // The runtime folder belongs to the user; in the shared temporary folder the name does.
    EXPECT_TRUE(folder.ownerId() == ::getuid() ||
                QFileInfo(QString::fromStdString(path)).fileName() ==
                    QStringLiteral("lumicorder2-%1").arg(static_cast<qulonglong>(::getuid())))
        << path;
}

TEST(ProgramEntry, LogLivesInTheUsersDataFolder) {
    // The user's data folder moved into the test's own for the look-up.
    const QTemporaryDir home;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    // Qt builds the data folder's path from these two names, here Lumicorder2/lumicorder2 below
    // XDG_DATA_HOME.
    QCoreApplication::setOrganizationName(QStringLiteral("Lumicorder2"));
    QCoreApplication::setApplicationName(QStringLiteral("lumicorder2"));
    const std::string path = ProgramEntry::getLogPath();
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString());
    if (previous.isEmpty()) {
        qunsetenv("XDG_DATA_HOME");
    } else {
        qputenv("XDG_DATA_HOME", previous);
    }
    const QString folder = home.filePath(QStringLiteral("Lumicorder2/lumicorder2"));
    EXPECT_EQ(path, (folder + QStringLiteral("/lumicorder2.log")).toStdString());
    // The temporary home starts out empty, so getLogPath itself has to create the folder.
    EXPECT_TRUE(QDir(folder).exists());
}

TEST(ProgramEntry, LogIsMovedAsideOnlyWhenItHasGrownTooLarge) {
    const QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("lumicorder2.log"));
    const auto write = [](const QString& name, const QByteArray& bytes) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(log + QStringLiteral(".1"), "older");
    // The limit is inclusive: 100 bytes against a limit of 100 stay, 101 are moved.
    write(log, QByteArray(100, 'x'));
    EXPECT_FALSE(ProgramEntry::rotateLog(log.toStdString(), 100));
    EXPECT_TRUE(QFile::exists(log));
    write(log, QByteArray(101, 'y'));
    EXPECT_TRUE(ProgramEntry::rotateLog(log.toStdString(), 100));
    EXPECT_FALSE(QFile::exists(log));
    QFile aside(log + QStringLiteral(".1"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The moved log replaces the older one under the same name, so only one earlier log is kept.
    EXPECT_EQ(aside.readAll(), QByteArray(101, 'y'));
    // A log that does not exist gives false, even with a limit of 0.
    EXPECT_FALSE(
        ProgramEntry::rotateLog(folder.filePath(QStringLiteral("none.log")).toStdString(), 0));
}

TEST(ProgramEntry, FileArgumentIsTheFirstArgumentMadeAbsolute) {
    struct Case {
        const char* name;
        QStringList arguments;
        std::optional<std::string> fileName;
    };

    const std::string current = QDir::currentPath().toStdString();
    // Element 0 is the program's own name, so the first argument is element 1. An empty one counts
    // as none, and a relative one is completed with the current folder.
    const Case cases[] = {
        {"none", {"lumicorder2"}, std::nullopt},
        {"empty", {"lumicorder2", ""}, std::nullopt},
        {"absolute", {"lumicorder2", "/r/room.scene.lx.xml"}, "/r/room.scene.lx.xml"},
        {"relative", {"lumicorder2", "r/room.options.lx.xml"}, current + "/r/room.options.lx.xml"},
        {"onlyTheFirst", {"lumicorder2", "/a.scene.lx.xml", "/b.scene.lx.xml"}, "/a.scene.lx.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProgramEntry::getFileArgument(c.arguments), c.fileName);
    }
}

}  // namespace
}  // namespace lumicorder2::platform_ui
