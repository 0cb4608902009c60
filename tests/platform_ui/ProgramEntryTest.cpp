#include "platform_ui/ProgramEntry.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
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
        EXPECT_EQ(ProgramEntry::lockSingleInstance(), nullptr);
    }
    EXPECT_NE(ProgramEntry::lockSingleInstance(), nullptr);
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

TEST(ProgramEntry, FileArgumentIsTheFirstArgumentMadeAbsolute) {
    struct Case {
        const char* name;
        QStringList arguments;
        std::optional<std::string> fileName;
    };

    const std::string current = QDir::currentPath().toStdString();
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
