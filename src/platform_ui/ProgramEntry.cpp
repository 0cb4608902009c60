/*
 * Runs the desktop program from start to exit and keeps it to one copy per lock path. The lock is
 * tried before the log is touched, so a copy that fails to get it only passes its file argument on
 * and returns. The copy that holds it moves an oversized log aside, opens the window, listens for
 * later copies, and queues its own file argument before entering the event loop. The lock, window
 * and server are locals of the run, so their lifetimes follow its scope.
 */
#include "platform_ui/ProgramEntry.hpp"

#include "platform_ui/GuardedCall.hpp"
#include "platform_ui/InstanceChannel.hpp"
#include "platform_ui/Lumicorder2.hpp"
#include "platform_ui/StringTable.hpp"
#include "system/SystemException.hpp"
#include "utility/LogThreadSafe.hpp"
#include "utility/Logger.hpp"

#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace lumicorder2::platform_ui {

int ProgramEntry::run(int& argc, char** argv) {
    // The application object comes first: it takes Qt's own options out of the arguments, and the
    // message boxes below need it.
    QApplication application(argc, argv);
    // Both names go into the data folder's path, so they must be set before getLogPath is called.
    QCoreApplication::setOrganizationName(QStringLiteral("Lumicorder2"));
    QCoreApplication::setApplicationName(QStringLiteral("lumicorder2"));
    const std::unique_ptr<QLockFile> lock = lockSingleInstance();
    if (!lock) {
        return handOver(getFileArgument(application.arguments()));
    }
    korvane::system::SystemException::setResourceTextLookup(&StringTable::lookup);
    // Rotation comes before setLog, so the file is renamed before this run starts logging to it. A
    // second copy has already returned by now and cannot move the running copy's log.
    const std::string logPath = getLogPath();
    rotateLog(logPath, logRotationBytes);
    korvane::utility::LogThreadSafe::setLog(logPath.c_str(), true, true);
    {
        korvane::utility::Logger log;
        log << "started " << QDateTime::currentDateTime().toString(Qt::ISODate).toStdString()
            << "  process " << static_cast<long long>(QCoreApplication::applicationPid());
    }
    {
        korvane::utility::Logger log;
        log << getBanner();
    }
    {
        korvane::utility::Logger log;
        log << "main"
            << " start  [" << Lumicorder2::className << "]";
    }
    std::unique_ptr<Lumicorder2> window;
    // The window is assigned only if its constructor returns. After an exception it stays null and
    // the error holds the text to show, so the run must end before the window is used.
    const std::optional<std::string> error =
        GuardedCall::run([&] { window = std::make_unique<Lumicorder2>(); });
    if (error) {
        QMessageBox::critical(nullptr, QString::fromUtf8(Lumicorder2::programTitle),
                              QString::fromStdString(*error));
        return 0;
    }
    window->show();
    Lumicorder2* running = window.get();
    InstanceServer server(
        InstanceServer::getDefaultName(),
        [running](const std::optional<std::string>& path) { return running->takeHandOver(path); });
    // Failing to listen is logged but does not end the run; the window works without the socket,
    // and only the hand-over from later copies is lost.
    if (!server.listen()) {
        korvane::utility::Logger log;
        log << "---  "
            << "a second copy cannot hand its file over: no socket " +
                   server.getName().toStdString();
    }
    const std::optional<std::string> fileName = getFileArgument(application.arguments());
    if (fileName) {
        // Started from the event loop, so that the window is on the screen and errors are
        // shown over it, as after a choice in the start dialog.
        Lumicorder2* shown = window.get();
        // Passing the window as context makes Qt drop the call if the window is destroyed first.
        // The lambda holds its own copy of the path.
        QTimer::singleShot(0, shown, [shown, path = *fileName] {
            shown->runHandler([&] { shown->openFile(path); });
        });
    }
    const int code = application.exec();
    // The window is destroyed here rather than at the end of the scope, so that the end line is
    // logged after its destruction.
    window.reset();
    korvane::utility::Logger log;
    log << "main"
        << " end  [" << Lumicorder2::className << "]";
    return code;
}

int ProgramEntry::handOver(const std::optional<std::string>& fileName) {
    // There are three outcomes: taken, which returns 0; answered but refused, where the message is
    // shown as it stands; and not answered, where the message is fitted into a sentence as the
    // reason. The last two return 1.
    const InstanceServer::Answer answer =
        InstanceServer::handOver(InstanceServer::getDefaultName(), fileName);
    if (answer.isTaken) {
        // Said on the terminal too, for a copy started from one.
        const std::string said =
            fileName ? "lumicorder2: already running; " + *fileName + " was handed to it\n"
                     : std::string("lumicorder2: already running; its window is in front\n");
        std::fputs(said.c_str(), stderr);
        return 0;
    }
    // The two-argument form of arg fills both places in one pass, so a "%2" inside the message or
    // the path is not taken for a placeholder.
    const QString text =
        answer.isAnswered
            ? QString::fromStdString(answer.message)
            : QStringLiteral("Lumicorder2 is already running, but %1, so %2 was not opened.")
                  .arg(QString::fromStdString(answer.message),
                       fileName ? QString::fromStdString(*fileName) : QStringLiteral("nothing"));
    QMessageBox::information(nullptr, QString::fromUtf8(Lumicorder2::programTitle), text);
    return 1;
}

std::optional<std::string> ProgramEntry::getFileArgument(const QStringList& arguments) {
    // Element 0 is the program's name, so a file needs at least two elements. An empty argument
    // counts as none.
    if (arguments.size() < 2 || arguments.at(1).isEmpty()) {
        return std::nullopt;
    }
    // The path is made absolute in this process because the copy that opens it may have another
    // current folder. Started in /data, "x/room" becomes "/data/x/room"; the file need not exist.
    return QDir::fromNativeSeparators(QFileInfo(arguments.at(1)).absoluteFilePath()).toStdString();
}

std::string ProgramEntry::getLockPath() {
    const QString chosen = qEnvironmentVariable(lockFolderVariable);
    if (!chosen.isEmpty()) {
        return QDir(chosen).filePath(QStringLiteral("lumicorder2")).toStdString();
    }
    // The runtime folder is the user's own; the temporary folder is shared by all users, so
    // there the name carries the user's id.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        return QDir(runtime).filePath(QStringLiteral("lumicorder2")).toStdString();
    }
    // For user id 1000 the name is "lumicorder2-1000".
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("lumicorder2-%1").arg(static_cast<qulonglong>(::getuid())))
        .toStdString();
}

std::unique_ptr<QLockFile> ProgramEntry::lockSingleInstance() {
    auto lock = std::make_unique<QLockFile>(QString::fromStdString(getLockPath()));
    // The lock is held for as long as the program runs, however long; a lock left by a copy
    // that has died is recognised by its process and taken over.
    lock->setStaleLockTime(0);
    // A timeout of 0 gives the answer at once instead of waiting for the holder to let go.
    if (!lock->tryLock(0)) {
        return nullptr;
    }
    return lock;
}

std::string ProgramEntry::getLogPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    QDir().mkpath(folder);
    return QDir(folder).filePath(QString::fromUtf8(logFileName)).toStdString();
}

bool ProgramEntry::rotateLog(const std::string& path, qint64 maximumBytes) {
    const QString file = QString::fromStdString(path);
    // The limit itself is still allowed: with 1048576, a log of that size stays and one of 1048577
    // bytes is moved. A missing file has size 0 and stays too.
    if (QFileInfo(file).size() <= maximumBytes) {
        return false;
    }
    const QString aside = file + QStringLiteral(".1");
    // QFile::rename does not overwrite, so the previous ".1" file has to go first. Its absence is
    // no error, hence the unused result.
    QFile::remove(aside);
    return QFile::rename(file, aside);
}

std::string ProgramEntry::getBanner() {
    // Time and date are those of compiling this source file, so rebuilding other files alone
    // leaves them unchanged.
    return std::string("# ") + version + " : built " + __TIME__ + " " + __DATE__ + " #";
}

}  // namespace lumicorder2::platform_ui
