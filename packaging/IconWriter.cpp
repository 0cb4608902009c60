// Writes the program's icon, drawn by the desktop program's own art (ButtonImages), as the PNG
// files of the hicolor icon theme: FOLDER/SIZExSIZE/apps/lumicorder2.png for each size given.
// Run by the build, so that the installed icons are the ones the window shows.

#include "platform_ui/ButtonImages.hpp"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: lumicorder2-icons FOLDER SIZE...\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "lumicorder2-icons: not a size: %s\n", argv[i]);
            return 2;
        }
        const QString sizeFolder = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        const QImage icon = lumicorder2::platform_ui::ButtonImages::drawProgramIcon(size);
        if (!QDir().mkpath(sizeFolder) ||
            !icon.save(sizeFolder + QStringLiteral("/lumicorder2.png"), "PNG")) {
            std::fprintf(stderr, "lumicorder2-icons: cannot write the icon of size %d\n", size);
            return 1;
        }
    }
    return 0;
}
