/*
 * Tests the file dialog for saving and opening, from its filters to the path and positions that
 * run() gives back. accept() checks the name against the allowed extensions: a bad name brings up
 * a message box and keeps the dialog open, a good one ends it and makes its folder the current
 * one. Modal steps are answered by zero timers queued beforehand, and the tests that change the
 * current folder restore it.
 */
#include "platform_ui/FileDialog.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <string>
#include <vector>

namespace lumicorder2::platform_ui {
namespace {

const std::vector<std::string> formatNames{"srgb.png", "png", "rpng"};
const std::vector<std::string> renderExtensions{"scene.lx.xml", "options.lx.xml"};

// Answers the next message box and keeps what it said.
struct BoxWatcher {
    // The timer fires in the message box's own event loop, so the watcher must be made just before
    // the call that opens the box. The lambda writes into this object, which therefore has to stay
    // alive and in place until then.
    explicit BoxWatcher(QObject* context) {
        QTimer::singleShot(0, context, [this] {
            // The cast gives null when the active modal widget is another kind of window or there
            // is none; both texts then stay empty and the caller's checks fail.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr) {
                caption = box->windowTitle();
                text = box->text();
                box->accept();
            }
        });
    }

    QString caption;
    QString text;
};

// Keeps the process's current folder across a test that changes it.
struct CurrentFolder {
    // The folder is read on construction and set again on destruction, so it comes back even when
    // an ASSERT leaves the test early.
    CurrentFolder() : folder(QDir::currentPath()) {}

    ~CurrentFolder() { QDir::setCurrent(folder); }

    QString folder;
};

TEST(FileDialog, FilterShowsTheExtensionsAndMatchesThemInAnyLetterCase) {
    FileDialog dialog("save an image file", "", formatNames);
    EXPECT_EQ(dialog.getFilterDescription(), "(srgb.png, png, rpng)");
    EXPECT_EQ(dialog.getFilterPattern(), "*.srgb.png;*.png;*.rpng");
    EXPECT_EQ(dialog.getAllowedExtensions(),
              (std::vector<std::string>{".srgb.png", ".png", ".rpng"}));
    // There is a single filter, which shows the readable list first and carries patterns that
    // match both letter cases.
    ASSERT_EQ(dialog.nameFilters().size(), 1);
    EXPECT_TRUE(dialog.nameFilters().front().startsWith(QStringLiteral("(srgb.png, png, rpng)")));
    EXPECT_TRUE(dialog.nameFilters().front().contains(QStringLiteral("*.[pP][nN][gG]")));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("save an image file"));

    // With the extra false the dialog is one for opening and accepts only an existing file; the
    // shorter form above is one for saving.
    FileDialog open("choose a Lumicorder2 scene or options file", "", false, renderExtensions);
    EXPECT_EQ(open.getFilterDescription(), "(scene.lx.xml, options.lx.xml)");
    EXPECT_EQ(open.getFilterPattern(), "*.scene.lx.xml;*.options.lx.xml");
    EXPECT_EQ(open.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open.fileMode(), QFileDialog::ExistingFile);
}

TEST(FileDialog, NameWithoutAnAllowedExtensionIsRefusedAndTheDialogStaysOpen) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // ".png" is an extension with no name before it, ".jpg" is not in the list, and "png" lacks
    // the dot.
    for (const char* name : {".png", "shot.jpg", "png"}) {
        SCOPED_TRACE(name);
        FileDialog dialog("save an image file", folder.path().toStdString(), formatNames);
        // open() returns at once, unlike run(), so the test can call accept() itself and look at
        // the dialog afterwards.
        dialog.open();
        dialog.selectFile(folder.filePath(QString::fromUtf8(name)));
        BoxWatcher watcher(&dialog);
        // Comes back only after the watcher has closed the message box, so its texts can be read
        // right below.
        dialog.accept();
        EXPECT_EQ(watcher.caption, QStringLiteral("inappropriate file type"));
        EXPECT_EQ(watcher.text,
                  QStringLiteral("the filename must end with one of the allowed file extensions"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.getMatchOffset().has_value());
    }
}

TEST(FileDialog, SaveTakesANameWithAnExtensionInAnyLetterCase) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Declared after the temporary folder and so destroyed before it: the process has left that
    // folder by the time it is removed.
    CurrentFolder keep;
    FileDialog dialog("save an image file", folder.path().toStdString(), formatNames);
    QTimer::singleShot(0, &dialog, [&] {
        dialog.selectFile(folder.filePath(QStringLiteral("SHOT.PNG")));
        dialog.accept();
    });
    int extensionPosition = 0;
    int fileNameOffset = 0;
    std::string path;
    ASSERT_TRUE(dialog.run(extensionPosition, fileNameOffset, path));
    const std::string expected = folder.filePath(QStringLiteral("SHOT.PNG")).toStdString();
    EXPECT_EQ(path, expected);
    // "SHOT.PNG" has 8 characters and ".PNG" has 4, so the two positions lie that far from the end
    // of the path, wherever the temporary folder is.
    EXPECT_EQ(fileNameOffset, static_cast<int>(expected.size()) - 8);
    EXPECT_EQ(extensionPosition, static_cast<int>(expected.size()) - 4);
    EXPECT_EQ(dialog.getMatchOffset(), -4);
    // The chosen file's folder becomes the current folder.
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(folder.path()).canonicalPath());
}

TEST(FileDialog, OpenTakesAnExistingSceneFileAndCancelTakesNothing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CurrentFolder keep;
    const QString scene = folder.filePath(QStringLiteral("Room.SCENE.LX.XML"));
    {
        // The open dialog needs a file that exists, but an empty one will do. The inner block
        // closes it before the dialog starts.
        QFile file(scene);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FileDialog dialog("choose a Lumicorder2 scene or options file", folder.path().toStdString(),
                      false, renderExtensions);
    QTimer::singleShot(0, &dialog, [&] {
        dialog.selectFile(scene);
        dialog.accept();
    });
    int extensionPosition = 0;
    int fileNameOffset = 0;
    std::string path;
    ASSERT_TRUE(dialog.run(extensionPosition, fileNameOffset, path));
    // The name lies between the two positions, and the extension keeps the letter case of the
    // file, not that of the filter.
    EXPECT_EQ(path.substr(fileNameOffset, extensionPosition - fileNameOffset), "Room");
    EXPECT_EQ(path.substr(extensionPosition), ".SCENE.LX.XML");

    FileDialog cancelled("choose a Lumicorder2 scene or options file", folder.path().toStdString(),
                         false, renderExtensions);
    QTimer::singleShot(0, &cancelled, [&] { cancelled.reject(); });
    EXPECT_FALSE(cancelled.run(extensionPosition, fileNameOffset, path));
}

}  // namespace
}  // namespace lumicorder2::platform_ui
