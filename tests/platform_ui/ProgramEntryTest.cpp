#include "platform_ui/ProgramEntry.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QStringList>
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

TEST(ProgramEntry, LockFileIsNamedAfterTheProgram) {
    const std::string path = ProgramEntry::getLockPath();
    const std::string name = "/lumicorder2";
    ASSERT_GT(path.size(), name.size());
    EXPECT_EQ(path.substr(path.size() - name.size()), name);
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
