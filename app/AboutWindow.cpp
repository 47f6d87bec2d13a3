/*
 * Builds a tabbed window whose current tab fills a list with cards of formatted text. On a tab
 * change the text functions load a rich-text resource, fill in its placeholders and cut it into
 * separate documents. The window keeps those documents beside the list, because row n of the list
 * is measured from document n. Heights depend on the list's width, so a width change measures the
 * rows again without reloading the text.
 */
#include "app/AboutWindow.h"

#include "platform/base/Paths.h"
#include "platform/l10n/Strings.h"
#include "platform/text/Rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QListWidget>
#include <QResizeEvent>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace VRL_AboutTexts {

namespace {

const QString kSeparator = QStringLiteral("==========");

QString tr(const char* key)
{
    return plat::tr(plat::kDefaultStringsTable, key);
}

} // namespace

// Both values go in with one arg() call, so a "%1" or "%2" inside the short version is not
// substituted again.
QString versionText(const QString& shortVersion, const QString& buildVersion)
{
    return QStringLiteral("%1 (%2)").arg(shortVersion, buildVersion);
}

std::unique_ptr<QTextDocument> resourceText(const QString& name)
{
    auto doc = std::make_unique<QTextDocument>();
    const QString path = plat::Paths::resource(name + QStringLiteral(".rtf"));
    // A failed read may leave part of the text behind; clearing it gives callers an empty
    // document, never a null pointer.
    if (path.isEmpty() || !plat::text::RtfReader::readFile(path, doc.get()))
        doc->clear();
    return doc;
}

// Offsets in the plain text serve directly as cursor positions in the document. For "A", the
// separator and "B" on three lines, the separator is found at 2, so the first range is 0 to 2 and
// trims to 0 to 1. The search goes on from 12, and the last range, 12 to 14, trims to 13 to 14.
// Each piece is copied into its own document, so the source may be destroyed afterwards.
std::vector<std::unique_ptr<QTextDocument>> pieces(const QTextDocument& text)
{
    std::vector<std::unique_ptr<QTextDocument>> out;
    const QString plain = text.toPlainText();
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = plain.indexOf(kSeparator, from);
        const qsizetype end = at < 0 ? plain.size() : at;
        const QString piece = plain.mid(from, end - from);
        // Past this test the range holds at least one visible character, so the trimming loops
        // below stop before it is empty.
        if (!piece.trimmed().isEmpty()) {
            // The formatted text of the piece's range keeps fonts and styles.
            QTextCursor cursor(const_cast<QTextDocument*>(&text));
            int start = int(from);
            int stop = int(end);
            // Leave out the line breaks that surround the separators.
            while (start < stop && plain.at(start).isSpace())
                ++start;
            while (stop > start && plain.at(stop - 1).isSpace())
                --stop;
            cursor.setPosition(start);
            cursor.setPosition(stop, QTextCursor::KeepAnchor);
            auto doc = std::make_unique<QTextDocument>();
            QTextCursor(doc.get()).insertFragment(cursor.selection());
            out.push_back(std::move(doc));
        }
        if (at < 0)
            break;
        from = at + kSeparator.size();
    }
    return out;
}

void replaceAll(QTextDocument& text, const QString& from, const QString& to)
{
    QTextCursor found = text.find(from, 0);
    while (!found.isNull()) {
        const QTextCharFormat format = found.charFormat();
        found.insertText(to, format);
        // The search resumes after the inserted text. A replacement that contains the searched
        // words, such as an untranslated "PDF Varnel uses", is therefore not found again and the
        // loop ends.
        found = text.find(from, found.position());
    }
}

// About and EULA give one row even if the resource is unreadable; Changes and Credits then give
// none.
std::vector<std::unique_ptr<QTextDocument>> rows(Tab tab, const QString& version)
{
    std::vector<std::unique_ptr<QTextDocument>> out;
    switch (tab) {
    case Tab::About: {
        auto doc = resourceText(QStringLiteral("About"));
        replaceAll(*doc, QStringLiteral("<version>"), version);
        out.push_back(std::move(doc));
        break;
    }
    case Tab::Changes:
        out = pieces(*resourceText(QStringLiteral("PublicChanges")));
        break;
    case Tab::Credits: {
        auto doc = resourceText(QStringLiteral("Attributions"));
        replaceAll(*doc, QStringLiteral("PDF Varnel uses"), tr("PDF Varnel uses"));
        out = pieces(*doc);
        break;
    }
    case Tab::EULA:
        out.push_back(resourceText(QStringLiteral("EULA")));
        break;
    }
    return out;
}

// With a table width of 500 the text wraps at 420; a text 100.2 high then gives 101 + 56 = 157.
int rowHeight(Tab tab, int row, const QTextDocument* text, int tableWidth)
{
    if (tab == Tab::Credits && row == 0)
        return 90;
    if (!text)
        return 56;
    QTextDocument measure;
    // A document has a margin by default, which would be counted into the height.
    measure.setDocumentMargin(0);
    QTextCursor(&measure).insertFragment(QTextDocumentFragment(text));
    // Kept at 1 or more, since a negative text width turns wrapping off.
    measure.setTextWidth(qMax(1, tableWidth - 80));
    return int(std::ceil(measure.size().height())) + 56;
}

} // namespace VRL_AboutTexts

using namespace VRL_AboutTexts;

namespace {

// One card: a rounded white frame with a shadow around the piece's text.
QWidget* makeCard(const QTextDocument& text, bool drawBackground)
{
    auto* card = new QFrame;
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 14, 20, 14);
    auto* label = new QLabel;
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(text.toHtml());
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setOpenExternalLinks(false);
    layout->addWidget(label);
    if (drawBackground) {
        // The style sheet selects by this name, so the border and background stay off the label
        // inside.
        card->setObjectName(QStringLiteral("card"));
        card->setStyleSheet(
            QStringLiteral("#card { background: white; border: 1px solid gray; border-radius: 6px; }"));
        auto* shadow = new QGraphicsDropShadowEffect(card);
        shadow->setColor(Qt::black);
        shadow->setBlurRadius(3);
        shadow->setOffset(0, 3);
        card->setGraphicsEffect(shadow);
    }
    return card;
}

} // namespace

VRL_AboutWindowController::VRL_AboutWindowController(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_tabs(new QTabBar(this))
    , m_table(new QListWidget(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("VRL_AboutWindowController"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_table);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setSpacing(6);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are measured for the list's width, which it has only once the
    // window is laid out: they are measured again whenever it changes.
    m_table->viewport()->installEventFilter(this);
    for (int i = 0; i < 4; ++i)
        m_tabs->addTab(QString());
    localize();
    // Connected after the tabs are added, because adding the first one already emits
    // currentChanged.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index <= 3)
            m_tab = static_cast<Tab>(index);
        reload();
    });
    resize(560, 520);
    reload();
}

void VRL_AboutWindowController::localize()
{
    setWindowTitle(plat::tr(plat::kDefaultStringsTable, "About"));
    const char* titles[] = { "About", "Changes", "Credits", "EULA" };
    for (int i = 0; i < 4; ++i)
        m_tabs->setTabText(i, plat::tr(plat::kDefaultStringsTable, titles[i]));
}

void VRL_AboutWindowController::selectTab(Tab tab)
{
    m_tabs->setCurrentIndex(int(tab));
    // The tab bar emits nothing when the tab is already current, so the tab is set and the rows
    // reloaded here as well.
    m_tab = tab;
    reload();
}

int VRL_AboutWindowController::rowCount() const
{
    return m_table->count();
}

void VRL_AboutWindowController::reload()
{
    // The build version is the application version without its dots: 1.2.3 shows as "1.2.3 (123)".
    const QString version = versionText(QCoreApplication::applicationVersion(),
        QCoreApplication::applicationVersion().remove(QLatin1Char('.')));
    m_rows = rows(m_tab, version);
    m_table->clear();
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        auto* item = new QListWidgetItem(m_table);
        // The first row of the credits stands without frame or shadow, and rowHeight() gives it a
        // fixed height.
        const bool card = !(m_tab == Tab::Credits && r == 0);
        m_table->setItemWidget(item, makeCard(*m_rows[r], card));
    }
    measureRows();
}

void VRL_AboutWindowController::measureRows()
{
    const int width = m_table->viewport()->width();
    const int rowWidth = qMax(0, width - 2 * m_table->spacing());
    // Both counts bound the loop, because during reload() the list and m_rows can differ in
    // length.
    for (int r = 0; r < m_table->count() && r < int(m_rows.size()); ++r)
        m_table->item(r)->setSizeHint(QSize(rowWidth, rowHeight(m_tab, r, m_rows[size_t(r)].get(), width)));
}

bool VRL_AboutWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table->viewport() && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        // Height changes are ignored, as only the width affects wrapping. The event is passed on
        // in either case.
        if (resize->size().width() != resize->oldSize().width())
            measureRows();
    }
    return QWidget::eventFilter(watched, event);
}

// The window has no parent and deletes itself on closing, so the returned pointer is valid only
// until then.
VRL_AboutWindowController* VRL_AboutWindowController::showNew()
{
    auto* window = new VRL_AboutWindowController;
    window->show();
    window->raise();
    return window;
}
