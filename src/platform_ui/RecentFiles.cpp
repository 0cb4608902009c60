/*
 * Keeps the recent files list under one key of an INI store. Adding goes through the cleaning
 * read, so stale entries are dropped before the new one is placed.
 */
#include "platform_ui/RecentFiles.hpp"

#include <QFileInfo>
#include <QSettings>

namespace lumicorder2::platform_ui {

std::unique_ptr<QSettings> RecentFiles::openSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Lumicorder2"),
                                       QStringLiteral("lumicorder2"));
}

QStringList RecentFiles::get() {
    const std::unique_ptr<QSettings> settings = openSettings();
    const QStringList stored = settings->value(QString::fromUtf8(key)).toStringList();
    QStringList files;
    for (const QString& file : stored) {
        // The first of equal entries is kept, which is the most recent one.
        if (QFileInfo::exists(file) && !files.contains(file) && files.size() < maximumCount) {
            files.append(file);
        }
    }
    // Writes only when cleaning changed something, so a plain read leaves the store alone.
    if (files != stored) {
        settings->setValue(QString::fromUtf8(key), files);
    }
    return files;
}

void RecentFiles::add(const QString& path) {
    const QString file = QFileInfo(path).absoluteFilePath();
    QStringList files = get();
    files.removeAll(file);
    files.prepend(file);
    // A full list of ten becomes eleven after the prepend, so the oldest goes.
    while (files.size() > maximumCount) {
        files.removeLast();
    }
    openSettings()->setValue(QString::fromUtf8(key), files);
}

void RecentFiles::clear() {
    openSettings()->remove(QString::fromUtf8(key));
}

}  // namespace lumicorder2::platform_ui
