#include "platform_ui/ProgramEntry.hpp"

#include <gtest/gtest.h>

#include <QRegularExpression>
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

}  // namespace
}  // namespace lumicorder2::platform_ui
