/*
 * Lists a document's find hits in a two-column table and shows the chosen one in the document. The
 * hits stay in the document; the model keeps just a row count, so reload() or resultsAppended()
 * must be called after the results change. data() fetches the list anew, builds the sample text
 * and hands over the term's range through TermRangeRole, which the item delegate uses to paint the
 * term. A selection change goes to tableViewSelectionDidChange(), which recolours text hits and
 * asks the document to show the new one.
 */
#include "document/SearchResults.h"

#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFPage.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QItemSelectionModel>
#include <QPainter>
#include <QRegularExpression>
#include <QTableView>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

const QChar kEllipsis(0x2026);

QString pageLabel(const std::shared_ptr<plat::PDFPage>& page)
{
    if (!page)
        return {};
    if (const auto* ours = dynamic_cast<const VRL_PDFPage*>(page.get()))
        return ours->listedLabel();
    return page->label();
}

} // namespace

std::shared_ptr<plat::PDFPage> VRL_SearchHit::page() const
{
    if (selection) {
        const std::vector<std::shared_ptr<plat::PDFPage>> pages = selection->pages();
        return pages.empty() ? nullptr : pages.front();
    }
    return annotation ? annotation->page() : nullptr;
}

VRL_SearchResultsDelegate::VRL_SearchResultsDelegate(PDFVarnelDocument* document, QObject* parent)
    : QAbstractTableModel(parent)
    , m_document(document)
    , m_count(document ? int(document->searchResults().size()) : 0)
{
}

void VRL_SearchResultsDelegate::setSearchTableView(QTableView* table)
{
    m_table = table;
    if (!table)
        return;
    // setModel() gives the table a new selection model, so the connection below has to come after
    // it. The delegate is parented to the table because the view does not take ownership.
    table->setModel(this);
    table->setItemDelegateForColumn(1, new VRL_SearchSampleItemDelegate(table));
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // selectedRows() lists rows selected in full, so the table has to select whole rows;
        // otherwise the list is empty and -1 is passed on.
        const QModelIndexList rows = m_table->selectionModel()->selectedRows();
        tableViewSelectionDidChange(rows.isEmpty() ? -1 : rows.constFirst().row());
    });
}

VRL_SearchSample VRL_SearchResultsDelegate::sampleFromContext(const QString& context, const QString& term)
{
    VRL_SearchSample sample;
    sample.text = kEllipsis + context + kEllipsis;
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    sample.text.replace(whiteSpace, QStringLiteral(" "));
    if (!term.isEmpty()) {
        // Searched after the white space is collapsed, so the start fits the text shown: the
        // context "a  cat" becomes "…a cat…", where "cat" starts at 3.
        const qsizetype at = sample.text.indexOf(term, 0, Qt::CaseSensitive);
        if (at >= 0) {
            sample.termStart = at;
            sample.termLength = term.size();
        }
    }
    return sample;
}

VRL_SearchSample VRL_SearchResultsDelegate::sampleForAnnotationText(const QString& text, const QString& term)
{
    if (term.isEmpty())
        return {};
    const qsizetype match = text.indexOf(term, 0, Qt::CaseInsensitive);
    if (match < 0)
        return {};
    // A match at 20 gives start 8, a match at 5 gives 0. The length counts from start: for a
    // three-letter term that is up to 37 characters, 12 of them before the match at 20 and 22
    // after it.
    const qsizetype start = std::max<qsizetype>(0, match - kCharactersBefore);
    return sampleFromContext(text.mid(start, term.size() + kCharactersAfter), term);
}

VRL_SearchSample VRL_SearchResultsDelegate::sampleForHit(
    const VRL_SearchHit& hit, const QString& searchFieldText)
{
    if (hit.selection) {
        const QString term = hit.selection->string();
        // Extended on a copy, so the hit itself keeps covering just the term.
        plat::PDFSelection context = *hit.selection;
        context.extendSelectionAtStart(kCharactersBefore);
        context.extendSelectionAtEnd(kCharactersAfter);
        return sampleFromContext(context.string(), term);
    }
    if (hit.annotation)
        return sampleForAnnotationText(hit.annotation->contents(), searchFieldText);
    return {};
}

void VRL_SearchResultsDelegate::tableViewSelectionDidChange(int row)
{
    if (row < 0 || !m_document) {
        m_lastRow = row;
        return;
    }
    // The old hit is reset before the new one is coloured, so choosing the same row again ends in
    // the chosen colour. m_lastRow is checked against the size because the results may have become
    // fewer since it was stored.
    const QList<VRL_SearchHit> hits = m_document->searchResults();
    // The hit chosen before gets the colour of all hits again.
    if (m_lastRow >= 0 && m_lastRow < hits.size() && hits.at(m_lastRow).isTextHit())
        m_document->setSearchResultColor(m_lastRow, highlightColor());
    if (row < hits.size()) {
        const VRL_SearchHit& hit = hits.at(row);
        if (hit.isTextHit()) {
            m_document->setSearchResultColor(row, chosenColor());
            m_document->showTextSearchResult(row);
        } else if (hit.annotation) {
            // An annotation keeps its own colour.
            m_document->showAnnotationSearchResult(hit.annotation);
        }
    }
    m_lastRow = row;
}

void VRL_SearchResultsDelegate::reload()
{
    beginResetModel();
    m_count = m_document ? int(m_document->searchResults().size()) : 0;
    endResetModel();
}

void VRL_SearchResultsDelegate::resultsAppended()
{
    const int count = m_document ? int(m_document->searchResults().size()) : 0;
    if (count < m_count) {
        reload();
        return;
    }
    if (count == m_count)
        return;
    // The last row is inclusive: going from 5 to 8 hits announces rows 5 to 7. m_count changes
    // between the two calls, where Qt expects rowCount() to grow.
    beginInsertRows(QModelIndex(), m_count, count - 1);
    m_count = count;
    endInsertRows();
}

int VRL_SearchResultsDelegate::rowCount(const QModelIndex& parent) const
{
    // The count last announced to the table, not the document's current one, which may already
    // differ.
    return parent.isValid() ? 0 : m_count;
}

int VRL_SearchResultsDelegate::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant VRL_SearchResultsDelegate::data(const QModelIndex& index, int role) const
{
    if (!m_document || !index.isValid())
        return {};
    const QList<VRL_SearchHit> hits = m_document->searchResults();
    // A row that is gone (the results changed under the table) shows nothing.
    if (index.row() >= hits.size())
        return {};
    const VRL_SearchHit& hit = hits.at(index.row());
    if (index.column() == 0)
        return role == Qt::DisplayRole ? QVariant(pageLabel(hit.page())) : QVariant();
    if (index.column() != 1)
        return {};
    // Views ask for many roles while painting; the others leave before the sample is built.
    if (role != Qt::DisplayRole && role != TermRangeRole && role != Qt::ToolTipRole)
        return {};
    const VRL_SearchSample sample = sampleForHit(hit, m_document->searchString());
    if (role == TermRangeRole)
        return sample.termStart >= 0 ? QVariant(QPoint(int(sample.termStart), int(sample.termLength)))
                                     : QVariant();
    return sample.text;
}

QVariant VRL_SearchResultsDelegate::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? plat::tr(plat::kDefaultStringsTable, "Page")
                        : plat::tr(plat::kDefaultStringsTable, "Sample");
}

void VRL_SearchSampleItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    const QVariant range = index.data(VRL_SearchResultsDelegate::TermRangeRole);
    // With the text taken out, the style paints the background and selection, and the text is
    // drawn separately on top.
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    // Truncated at the tail, the term in red and bold.
    const QString shown = opt.fontMetrics.elidedText(text, Qt::ElideRight, rect.width());
    QTextDocument doc;
    doc.setDefaultFont(opt.font);
    doc.setDocumentMargin(0);
    doc.setPlainText(shown);
    if (range.isValid()) {
        // The range counts in the full sample. Eliding cuts the tail, so the start still fits, but
        // both ends are clamped: a term at 13 of length 5 in 15 shown characters is marked from 13
        // to 15.
        const QPoint r = range.toPoint();
        QTextCursor cursor(&doc);
        cursor.setPosition(std::min(r.x(), int(shown.size())));
        cursor.setPosition(std::min(r.x() + r.y(), int(shown.size())), QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setForeground(VRL_SearchResultsDelegate::termColor());
        format.setFontWeight(QFont::Bold);
        cursor.mergeCharFormat(format);
    }
    painter->save();
    painter->translate(rect.left(), rect.top() + (rect.height() - doc.size().height()) / 2);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = opt.palette;
    // The term's own foreground wins over this palette colour, so it stays red in a selected row
    // too.
    context.palette.setColor(QPalette::Text,
        opt.state & QStyle::State_Selected ? opt.palette.highlightedText().color()
                                           : opt.palette.text().color());
    doc.documentLayout()->draw(painter, context);
    painter->restore();
}
