#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace lumicorder2::platform_ui {

/// The channel between the running copy of the program and a second one started later: the
/// running copy listens on a local socket of the user's own (in the user's runtime folder, so
/// no other user reaches it); a second copy connects, sends the file it was given (or none)
/// and waits for the answer, then ends. One request and one answer a connection, each a line
/// of UTF-8 text: "open PATH" or "show", answered "ok" or "busy MESSAGE". The running copy
/// decides through its handler, which returns the empty text for "ok" and otherwise the
/// message the second copy shows. The server runs on the window thread; `handOver` blocks and
/// may run on any thread.
class InstanceServer : public QObject {
    Q_OBJECT

public:
    /// What the running copy does with a request: the file (none for "show") in, the empty
    /// text or the message for the second copy out.
    using Handler = std::function<std::string(const std::optional<std::string>& path)>;

    /// How long a second copy waits to connect and for the answer.
    static constexpr int waitMilliseconds = 5000;

    /// The socket's full name: the user's runtime folder (the temporary folder when there is
    /// none) and "lumicorder2.socket".
    static QString getDefaultName();

    InstanceServer(QString name, Handler handler, QObject* parent = nullptr);
    ~InstanceServer() override;

    /// Starts listening; a socket left by a copy that died is removed first. Returns whether
    /// the socket could be made.
    bool listen();

    const QString& getName() const noexcept { return name_; }

    /// The result of a hand-over as the second copy sees it.
    struct Answer {
        /// Whether the running copy answered at all.
        bool isAnswered;
        /// Whether it took the request.
        bool isTaken;
        /// Why not, in words for a message box.
        std::string message;
    };

    /// Sends the file (an absolute path, or none) to the copy listening on the name and waits
    /// for its answer.
    static Answer handOver(const QString& name, const std::optional<std::string>& path,
                           int milliseconds = waitMilliseconds);

private:
    void takeConnection();
    void answer(QLocalSocket& socket);

    QString name_;
    Handler handler_;
    QLocalServer* server_;
};

}  // namespace lumicorder2::platform_ui
