/*
 * Builds a dialog of read-only text pages from two parallel lists, one of names and one of texts.
 * The constructor lays out the lasting controls; `begin` drops the old pages and makes one for
 * each name, and `run` calls it before it enters the modal loop. `pages_` holds the same widgets
 * as the tabs in the same order, so a tab's index also finds its page.
 */
#include "platform_ui/InfoDialog.hpp"

#include "platform_ui/DialogControls.hpp"
#include "platform_ui/StringTable.hpp"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace lumicorder2::platform_ui {

InfoDialog::InfoDialog(QWidget* parent)
    : ProgramDialog(parent, "rendering info", 346, 200),
      tabs_(new QTabWidget(this)),
      dismissButton_(new QPushButton(QStringLiteral("dismiss"), this)) {
    place(*tabs_, 5, 5, 335, 168);
    dismissButton_->setDefault(true);
    place(*dismissButton_, 290, 179, 50, 16);
    connect(dismissButton_, &QPushButton::clicked, this, &InfoDialog::accept);
}

InfoDialog::~InfoDialog() = default;

int InfoDialog::run(const std::vector<std::string>& names, const std::vector<std::string>& texts) {
    if (!begin(names, texts)) {
        return 0;
    }
    return exec();
}

bool InfoDialog::begin(const std::vector<std::string>& names,
                       const std::vector<std::string>& texts) {
    if (names.size() != texts.size()) {
        return false;
    }
    // `QTabWidget::clear` takes the pages out without deleting them, so each is deleted below;
    // `deleteLater` puts that off until the event loop runs again.
    tabs_->clear();
    for (QPlainTextEdit* page : pages_) {
        page->deleteLater();
    }
    pages_.clear();
    const QFont pageFont = getPageFont();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Made without a parent; `addTab` puts it under the tab widget, which then owns it.
        auto* page = new QPlainTextEdit();
        page->setReadOnly(true);
        page->setFont(pageFont);
        page->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        page->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        page->setTabStopDistance(getUnits().toPixelsX(16));
        page->document()->setDocumentMargin(4);
        // Line ends are line feeds here; carriage returns would show as characters.
        std::string text = texts[i];
        DialogControls::convertLineEnds(false, text);
        page->setPlainText(QString::fromStdString(text));
        tabs_->addTab(page, QString::fromStdString(names[i]));
        pages_.push_back(page);
    }
    if (!pages_.empty()) {
        tabs_->setCurrentIndex(0);
    }
    return true;
}

QPlainTextEdit& InfoDialog::getPage(int index) {
    // `at` throws `std::out_of_range` for an index without a page. A negative index becomes a huge
    // number by the cast and ends the same way.
    return *pages_.at(static_cast<std::size_t>(index));
}

bool InfoDialog::isFixedPitch(const QFont& font) {
    // Measured rather than asked: some fixed-pitch faces do not say that they are.
    const QFontMetricsF metrics(font);
    // The widths are compared exactly: if `M` measures 8 pixels and `i` 3, the loop ends with
    // false at its first character.
    const qreal width = metrics.horizontalAdvance(QLatin1Char('M'));
    for (QLatin1Char c : {QLatin1Char('i'), QLatin1Char('.'), QLatin1Char('W'), QLatin1Char(' ')}) {
        if (metrics.horizontalAdvance(c) != width) {
            return false;
        }
    }
    return true;
}

QFont InfoDialog::getPageFont() {
    QFont font(QString::fromUtf8(StringTable::lookup(StringTable::pageFontFace)));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(pageFontPixels);
    if (!isFixedPitch(font)) {
        // Where the face is missing the font system may offer a proportional one: the
        // summaries' columns need the system's fixed-pitch font instead.
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(pageFontPixels);
    }
    return font;
}

}  // namespace lumicorder2::platform_ui
