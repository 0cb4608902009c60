#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;

namespace lumicorder2::platform_ui {

class ButtonBar;

/// The main window's menu bar: File (open, recent files, save, save as, quit), Render (stop,
/// light adaptation, rendering information, noise target), View (error map, zoom in, zoom out,
/// fit to window, actual size, background tone) and Help (contents, about). The error map's
/// checkable action also stands at the end of the button bar. The commands of the button bar are
/// the button bar's own actions, so a button and its menu entry are enabled together and run the
/// same command; the menus add the standard shortcuts (open, save, save as, quit, help, zoom)
/// and every tooltip names the shortcut and the button's key. The glare button, whose command
/// is never available, has no menu entry. The window thread.
class MainMenus : public QObject {
    Q_OBJECT

public:
    /// Builds the menus into the window's menu bar, with the background action of the window's
    /// context menu as the background tone entry.
    MainMenus(QMainWindow& window, ButtonBar& buttons, QAction& background);
    ~MainMenus() override;

    QAction& getSaveAsAction() noexcept { return *saveAs_; }

    QAction& getQuitAction() noexcept { return *quit_; }

    QAction& getZoomInAction() noexcept { return *zoomIn_; }

    QAction& getZoomOutAction() noexcept { return *zoomOut_; }

    QAction& getFitToWindowAction() noexcept { return *fitToWindow_; }

    QAction& getActualSizeAction() noexcept { return *actualSize_; }

    QAction& getHelpAction() noexcept { return *help_; }

    QAction& getNoiseTargetAction() noexcept { return *noiseTarget_; }

    /// Checkable: on, the image pane shows the error map in place of the picture.
    QAction& getErrorMapAction() noexcept { return *errorMap_; }

    /// The submenu that lists the recently opened files; the window fills it.
    QMenu& getRecentMenu() noexcept { return *recent_; }

    /// Every action of the menus, in menu order (for the help text).
    const QList<QAction*>& getMenuActions() const noexcept { return menuActions_; }

    /// "text (Ctrl+O, O)": an action's text without its accelerator marks or ellipsis, and
    /// its shortcuts and key in the platform's own notation.
    static QString makeToolTip(const QAction& action, const QString& key);

private:
    QAction* addMenuAction(QMenu& menu, QAction* action);

    QAction* saveAs_;
    QAction* quit_;
    QAction* zoomIn_;
    QAction* zoomOut_;
    QAction* fitToWindow_;
    QAction* actualSize_;
    QAction* help_;
    QAction* noiseTarget_;
    QAction* errorMap_;
    QMenu* recent_;
    QList<QAction*> menuActions_;
};

}  // namespace lumicorder2::platform_ui
