/*
 * Builds the window's menu bar from three sources: actions made here, the button bar's own actions
 * and the background action passed in. The constructor does all the work, and its order matters:
 * actions get their texts and shortcuts first, then the tooltips that are composed from both, then
 * their places in the menus. Entries go in through addMenuAction, which also records them for
 * getMenuActions. Last, the actions with shortcuts are added to the window itself.
 */
#include "platform_ui/MainMenus.hpp"

#include "platform_ui/ButtonBar.hpp"
#include "platform_ui/ButtonImages.hpp"
#include "platform_ui/Commands.hpp"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace lumicorder2::platform_ui {
namespace {

/// The menu text of each button's command; the button keeps its short label.
struct ButtonEntry {
    int command;
    const char* text;
};

constexpr ButtonEntry buttonEntries[] = {
    {Commands::start, "&Open Scene or Options File..."},
    {Commands::stop, "S&top Rendering..."},
    {Commands::save, "&Save Image..."},
    {Commands::glare, "Glare"},
    {Commands::tone, "&Light Adaptation..."},
    {Commands::info, "Rendering &Information..."},
    {Commands::about, "&About Lumicorder2..."},
};

/// The platform's keys for a standard command, or the common ones where the platform names
/// none (some desktops have no "save as" or "quit" key).
QList<QKeySequence> standardKeys(QKeySequence::StandardKey key, QKeySequence fallback) {
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    // An empty list means that the platform binds no key to this command, and the action would be
    // left without a shortcut.
    if (keys.isEmpty()) {
        keys.append(fallback);
    }
    return keys;
}

// Appends the extra key last, so the platform's first key stays the primary shortcut, the one Qt
// shows in the menu. The list is taken by value, which leaves the caller's list as it was.
QList<QKeySequence> operator+(QList<QKeySequence> keys, QKeySequence more) {
    keys.append(more);
    return keys;
}

// The parent owns the new action. The shortcuts are set before the tooltip because makeToolTip
// reads them back from the action; a later change of text or shortcuts needs a new tooltip.
QAction* makeAction(QObject* parent, const char* text, const QList<QKeySequence>& shortcuts) {
    auto* action = new QAction(QString::fromUtf8(text), parent);
    action->setShortcuts(shortcuts);
    action->setToolTip(MainMenus::makeToolTip(*action, QString()));
    return action;
}

QString keyText(int key) {
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

}  // namespace

// The actions are children of the window, as is this object, so nothing here is deleted by hand.
// recent_ stays null until the File menu is built below, and getRecentMenu dereferences it.
MainMenus::MainMenus(QMainWindow& window, ButtonBar& buttons, QAction& background)
    : QObject(&window),
      saveAs_(makeAction(&window, "Save Image &As...",
                         standardKeys(QKeySequence::SaveAs, Qt::CTRL | Qt::SHIFT | Qt::Key_S))),
      quit_(makeAction(&window, "&Quit", standardKeys(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q))),
      zoomIn_(makeAction(&window, "Zoom &In",
                         standardKeys(QKeySequence::ZoomIn, Qt::CTRL | Qt::Key_Plus) +
                             QKeySequence(Qt::Key_Plus))),
      zoomOut_(makeAction(&window, "Zoom &Out",
                          standardKeys(QKeySequence::ZoomOut, Qt::CTRL | Qt::Key_Minus) +
                              QKeySequence(Qt::Key_Minus))),
      fitToWindow_(makeAction(&window, "&Fit to Window",
                              {QKeySequence(Qt::CTRL | Qt::Key_9), QKeySequence(Qt::Key_F)})),
      actualSize_(makeAction(&window, "&Actual Size (1 : 1)",
                             {QKeySequence(Qt::CTRL | Qt::Key_0), QKeySequence(Qt::Key_1)})),
      help_(makeAction(&window, "&Contents",
                       standardKeys(QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)))),
      noiseTarget_(makeAction(&window, "&Noise Target...", {})),
      errorMap_(makeAction(&window, "&Error Map",
                           {QKeySequence(Qt::CTRL | Qt::Key_E), QKeySequence(Qt::Key_E)})),
      recent_(nullptr) {
    errorMap_->setCheckable(true);
    errorMap_->setIcon(ButtonImages::makeErrorMapIcon());
    errorMap_->setIconText(QStringLiteral("error map"));
    // The button actions take their menu texts and the standard shortcuts; the bar keeps
    // showing the short labels.
    for (const ButtonEntry& entry : buttonEntries) {
        QAction* action = buttons.getAction(entry.command);
        // Read before setText: Qt derives the icon text from the text when none was set, so
        // afterwards the short label could be lost.
        const QString label = action->iconText();
        action->setText(QString::fromUtf8(entry.text));
        action->setIconText(label);
    }
    buttons.getAction(Commands::start)
        ->setShortcuts(standardKeys(QKeySequence::Open, Qt::CTRL | Qt::Key_O));
    buttons.getAction(Commands::save)
        ->setShortcuts(standardKeys(QKeySequence::Save, Qt::CTRL | Qt::Key_S));
    for (const Commands::Button& button : Commands::getButtons()) {
        QAction* action = buttons.getAction(button.command);
        // Must follow the text and shortcut changes above, since the tooltip is composed from
        // them. The button's own key is not among the action's shortcuts and is passed separately.
        action->setToolTip(makeToolTip(*action, keyText(button.key)));
    }
    QAction* glare = buttons.getAction(Commands::glare);
    glare->setToolTip(QStringLiteral("glare: not done yet"));
    // The context menus keep the short text.
    const QString backgroundLabel = background.text();
    background.setText(QStringLiteral("&Background Tone..."));
    background.setIconText(backgroundLabel);
    background.setToolTip(makeToolTip(background, QString()));

    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    addMenuAction(*file, buttons.getAction(Commands::start));
    // Added directly, not through addMenuAction, so the submenu does not appear in getMenuActions.
    recent_ = file->addMenu(QStringLiteral("Open &Recent"));
    file->addSeparator();
    addMenuAction(*file, buttons.getAction(Commands::save));
    addMenuAction(*file, saveAs_);
    file->addSeparator();
    addMenuAction(*file, quit_);

    QMenu* render = bar->addMenu(QStringLiteral("&Render"));
    addMenuAction(*render, buttons.getAction(Commands::stop));
    render->addSeparator();
    addMenuAction(*render, buttons.getAction(Commands::tone));
    addMenuAction(*render, buttons.getAction(Commands::info));
    render->addSeparator();
    addMenuAction(*render, noiseTarget_);

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    addMenuAction(*view, errorMap_);
    view->addSeparator();
    addMenuAction(*view, zoomIn_);
    addMenuAction(*view, zoomOut_);
    addMenuAction(*view, fitToWindow_);
    addMenuAction(*view, actualSize_);
    view->addSeparator();
    addMenuAction(*view, &background);

    QMenu* helpMenu = bar->addMenu(QStringLiteral("&Help"));
    addMenuAction(*helpMenu, help_);
    addMenuAction(*helpMenu, buttons.getAction(Commands::about));

    // Shortcuts work wherever the focus is in the window, menus closed or not.
    buttons.addSeparator();
    buttons.addAction(errorMap_);
    // An action with a shortcut that is made here belongs in this list too. noiseTarget_ is made
    // with an empty shortcut list and has nothing to register.
    for (QAction* action :
         {saveAs_, quit_, zoomIn_, zoomOut_, fitToWindow_, actualSize_, help_, errorMap_}) {
        window.addAction(action);
    }
    window.addAction(buttons.getAction(Commands::start));
    window.addAction(buttons.getAction(Commands::save));
}

MainMenus::~MainMenus() = default;

// Works from the action's current state: "&Error Map" with Ctrl+E and E gives "Error Map (Ctrl+E,
// E)" where the platform writes keys that way. An empty key adds nothing.
QString MainMenus::makeToolTip(const QAction& action, const QString& key) {
    QString text = action.text();
    // Removes each ampersand, so a doubled one, which Qt shows as a literal ampersand, would
    // vanish as well.
    text.remove(QLatin1Char('&'));
    // Matches three separate dots only; a text written with the single ellipsis character would
    // keep it.
    if (text.endsWith(QStringLiteral("..."))) {
        text.chop(3);
    }
    QStringList keys;
    for (const QKeySequence& shortcut : action.shortcuts()) {
        keys.append(shortcut.toString(QKeySequence::NativeText));
    }
    if (!key.isEmpty()) {
        keys.append(key);
    }
    // With neither shortcut nor key the parentheses are dropped too: "&Noise Target..." becomes
    // "Noise Target".
    return keys.isEmpty()
               ? text
               : text + QStringLiteral(" (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Records the action in call order, so the calls in the constructor must follow the menu order
// that getMenuActions promises. An action added to two menus would be listed twice. The menu does
// not take ownership.
QAction* MainMenus::addMenuAction(QMenu& menu, QAction* action) {
    menu.addAction(action);
    menuActions_.append(action);
    return action;
}

}  // namespace lumicorder2::platform_ui
