/*
 * Carries one request from a second copy of the program to the running one and one answer back,
 * each as a line of text over a local socket. On the running side `listen` opens the socket,
 * `takeConnection` wires up each caller and `answer` reads the line, asks the handler and replies.
 * On the other side `handOver` connects, writes and waits, all within one deadline. Both sides
 * share the words and the escaping below, so a change to them must suit both.
 */
#include "platform_ui/InstanceChannel.hpp"

#include "platform_ui/GuardedCall.hpp"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>

namespace lumicorder2::platform_ui {
namespace {

// The prefixes end in the blank that parts the word from its text, so `mid` with the prefix's size
// yields the text alone.
const QByteArray openRequest = QByteArrayLiteral("open ");
const QByteArray showRequest = QByteArrayLiteral("show");
const QByteArray takenAnswer = QByteArrayLiteral("ok");
const QByteArray busyAnswer = QByteArrayLiteral("busy ");

/// A request or answer is one line; a path with a line break in it travels with the break
/// written as "\n" and the backslash as "\\".
QByteArray escapeLine(const QByteArray& text) {
    QByteArray escaped = text;
    // Backslashes come first. In the other order the backslash of a freshly written `\n` would be
    // doubled too, and the line break would come back as a backslash and an n.
    escaped.replace('\\', "\\\\");
    escaped.replace('\n', "\\n");
    return escaped;
}

QByteArray unescapeLine(const QByteArray& line) {
    QByteArray text;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // A backslash takes the next byte with it, so a doubled one followed by n gives a
        // backslash and an n, not a line break. A single one at the very end is kept as it is.
        if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
            text.append(line[i] == 'n' ? '\n' : line[i]);
        } else {
            text.append(line[i]);
        }
    }
    return text;
}

}  // namespace

QString InstanceServer::getDefaultName() {
    // Beside the single-instance lock (ProgramEntry::getLockPath), in the same folder.
    const QString chosen = qEnvironmentVariable("LUMICORDER2_LOCK_FOLDER");
    if (!chosen.isEmpty()) {
        return QDir(chosen).filePath(QStringLiteral("lumicorder2.socket"));
    }
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        return QDir(runtime).filePath(QStringLiteral("lumicorder2.socket"));
    }
    // The temporary folder is shared between users, so the user's number in the name keeps their
    // sockets apart.
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("lumicorder2-%1.socket").arg(static_cast<qulonglong>(::getuid())));
}

InstanceServer::InstanceServer(QString name, Handler handler, QObject* parent)
    : QObject(parent),
      name_(std::move(name)),
      handler_(std::move(handler)),
      server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::takeConnection);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen() {
    // Only one copy gets this far (the lock file sees to that), so a socket that is there
    // was left by a copy that ended without removing it.
    QLocalServer::removeServer(name_);
    return server_->listen(name_);
}

void InstanceServer::takeConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(*socket); });
        // The line may have arrived before `readyRead` was connected, and no signal would come
        // again for it.
        if (socket->canReadLine()) {
            answer(*socket);
        }
    }
}

void InstanceServer::answer(QLocalSocket& socket) {
    // `readyRead` may come with only part of a line; the next one calls this again.
    if (!socket.canReadLine()) {
        return;
    }
    const QByteArray line = socket.readLine().trimmed();
    std::optional<std::string> path;
    if (line.startsWith(openRequest)) {
        path = unescapeLine(line.mid(openRequest.size())).toStdString();
    } else if (line != showRequest) {
        socket.disconnectFromServer();
        return;
    }
    std::string message;
    // A handler that throws still gives the second copy an answer: the error's text goes out as
    // the busy message.
    const std::optional<std::string> error = GuardedCall::run([&] { message = handler_(path); });
    if (error) {
        message = *error;
    }
    socket.write(message.empty()
                     ? takenAnswer + '\n'
                     : busyAnswer + escapeLine(QByteArray::fromStdString(message)) + '\n');
    socket.flush();
    // Closes only after the pending bytes are written, so the answer is not cut off.
    socket.disconnectFromServer();
}

InstanceServer::Answer InstanceServer::handOver(const QString& name,
                                                const std::optional<std::string>& path,
                                                int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    const auto remaining = [&] {
        // Gives each wait what is left of the whole time: of 5000 ms, 1200 spent on connecting
        // leave 3800. `milliseconds` must be at least 1, as `std::clamp` needs bounds in order.
        return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, milliseconds));
    };
    const Answer silent{false, false, "the running copy does not answer"};
    QLocalSocket socket;
    // The running copy may be starting up and not listen yet: try again until the deadline.
    socket.connectToServer(name);
    while (!socket.waitForConnected(std::min(remaining(), 200))) {
        if (deadline.hasExpired()) {
            return silent;
        }
        QThread::msleep(50);
        socket.connectToServer(name);
    }
    const QByteArray request =
        path ? openRequest + escapeLine(QByteArray::fromStdString(*path)) : showRequest;
    socket.write(request + '\n');
    if (!socket.waitForBytesWritten(remaining())) {
        return silent;
    }
    // The answer may come together with the end of the connection.
    while (!socket.canReadLine()) {
        // The wait also fails when the other side has closed, although the whole line may be in
        // the buffer by then; hence the second look before giving up.
        if (deadline.hasExpired() || !socket.waitForReadyRead(remaining())) {
            if (!socket.canReadLine()) {
                return silent;
            }
        }
    }
    const QByteArray reply = socket.readLine().trimmed();
    if (reply == takenAnswer) {
        return {true, true, std::string()};
    }
    if (reply.startsWith(busyAnswer)) {
        return {true, false, unescapeLine(reply.mid(busyAnswer.size())).toStdString()};
    }
    return {false, false, "the running copy gave an answer that is not understood"};
}

}  // namespace lumicorder2::platform_ui
