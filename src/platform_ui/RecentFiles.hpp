#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

namespace lumicorder2::platform_ui {

/// The program's settings store and the list of recently opened files kept in it: the last
/// ten, most recent first, each once, as absolute paths. Files that no longer exist are taken
/// out whenever the list is read. The settings live in the user's configuration folder
/// (an INI file "Lumicorder2/lumicorder2.conf"; tests move the folder with
/// `QSettings::setPath`), so the list survives restarts and is shared by the program's
/// copies. The window thread.
class RecentFiles {
public:
    static constexpr int maximumCount = 10;
    static constexpr const char* key = "recentFiles";

    /// The program's settings store.
    static std::unique_ptr<QSettings> openSettings();

    /// The list, cleaned of missing files (the cleaned list is stored back).
    static QStringList get();

    /// Puts the file at the front of the list (taking it out where it stood), keeps the first
    /// ten.
    static void add(const QString& path);

    static void clear();

    RecentFiles() = delete;
};

}  // namespace lumicorder2::platform_ui
