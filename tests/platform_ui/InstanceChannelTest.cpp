#include "platform/HandleEvents.hpp"
#include "platform_ui/InstanceChannel.hpp"
#include "platform_ui/Lumicorder2.hpp"
#include "support/LogCapture.hpp"
#include "support/TinyRender.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace lumicorder2::platform_ui {
namespace {

using platform::test::handleEventsUntil;

// A socket name of the test's own, so that a running program is never reached.
struct SocketName {
    QString get() const { return folder.filePath(QStringLiteral("lumicorder2.socket")); }

    QTemporaryDir folder;
};

// The second copy's side runs on a thread of its own, as it would in its own process, while
// this thread serves the running copy's events.
InstanceServer::Answer handOverFromAnotherCopy(const QString& name,
                                               const std::optional<std::string>& path) {
    std::future<InstanceServer::Answer> answer =
        std::async(std::launch::async, [&] { return InstanceServer::handOver(name, path); });
    EXPECT_TRUE(handleEventsUntil(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
}

TEST(InstanceServer, HandsOverTheFileOrNoneAndBringsBackTheAnswer) {
    const SocketName name;
    std::vector<std::optional<std::string>> received;
    std::string reply;
    InstanceServer server(name.get(), [&](const std::optional<std::string>& path) {
        received.push_back(path);
        return reply;
    });
    ASSERT_TRUE(server.listen());

    // Any byte a path may hold arrives as it was sent, line breaks and backslashes too.
    const std::string odd = "/tmp/a b\\c\nd/r\xC3\xA9sum\xC3\xA9.scene.lx.xml";
    InstanceServer::Answer answer = handOverFromAnotherCopy(name.get(), odd);
    EXPECT_TRUE(answer.isAnswered);
    EXPECT_TRUE(answer.isTaken);
    answer = handOverFromAnotherCopy(name.get(), std::nullopt);
    EXPECT_TRUE(answer.isTaken);
    reply = "busy with\nsomething";
    answer = handOverFromAnotherCopy(name.get(), "/r/x.scene.lx.xml");
    EXPECT_TRUE(answer.isAnswered);
    EXPECT_FALSE(answer.isTaken);
    EXPECT_EQ(answer.message, "busy with\nsomething");
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0], odd);
    EXPECT_EQ(received[1], std::nullopt);
    EXPECT_EQ(received[2], "/r/x.scene.lx.xml");
}

TEST(InstanceServer, NoRunningCopyIsNoAnswer) {
    const SocketName name;
    const InstanceServer::Answer answer =
        InstanceServer::handOver(name.get(), std::string("/r/x.scene.lx.xml"), 300);
    EXPECT_FALSE(answer.isAnswered);
    EXPECT_FALSE(answer.isTaken);
    EXPECT_EQ(answer.message, "the running copy does not answer");
}

TEST(InstanceServer, RunningWindowOpensTheHandedOverFileOrSaysItIsBusy) {
    // Starting a file moves the current folder to the file's, which goes with the test.
    const QString current = QDir::currentPath();
    const std::shared_ptr<void> restore(nullptr, [&](void*) { QDir::setCurrent(current); });
    const SocketName name;
    test::TinyRender render;
    Lumicorder2 window;
    window.show();
    InstanceServer server(name.get(), [&](const std::optional<std::string>& path) {
        return window.takeHandOver(path);
    });
    ASSERT_TRUE(server.listen());
    const std::string scene = render.path(".scene.lx.xml").string();

    // Busy rendering: the file is not opened, and the answer says why, naming it.
    window.changeEnablementForRender();
    InstanceServer::Answer answer = handOverFromAnotherCopy(name.get(), scene);
    EXPECT_FALSE(answer.isTaken);
    EXPECT_NE(answer.message.find("busy rendering"), std::string::npos) << answer.message;
    EXPECT_NE(answer.message.find(scene), std::string::npos) << answer.message;
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.hasRender());

    window.changeEnablementForIdle();
    const test::LogCapture log;
    answer = handOverFromAnotherCopy(name.get(), scene);
    EXPECT_TRUE(answer.isTaken);
    ASSERT_TRUE(handleEventsUntil([&] { return window.hasRender(); }));
    EXPECT_TRUE(log.has("started rendering: " + scene));
    ASSERT_TRUE(handleEventsUntil([&] { return !window.isRunning(); }));
}

}  // namespace
}  // namespace lumicorder2::platform_ui
