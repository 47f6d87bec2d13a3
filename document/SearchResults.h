// The find results of a document window: the hits of a find in the page text
// or in annotation texts, listed one row per hit with the page label and a
// short sample of the text around the hit, the search term standing out.
// Choosing a row shows the hit on the canvas.
#pragma once

#include "platform/pdf/PDFSelection.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <memory>
#include <optional>

class PDFVarnelDocument;
class QTableView;
class QWidget;

namespace plat {
class PDFAnnotation;
class PDFPage;
} // namespace plat

// One hit: a selection of the page text (a copy of what the find reported)
// or an annotation whose text matched.
struct VRL_SearchHit
{
    std::optional<plat::PDFSelection> selection;
    std::shared_ptr<plat::PDFAnnotation> annotation;

    bool isTextHit() const { return selection.has_value(); }
    // The first page of a text hit, the page of an annotation hit.
    std::shared_ptr<plat::PDFPage> page() const;
};

// The sample shown for a hit: the text and where the term stands in it (no
// highlight when termStart is -1).
struct VRL_SearchSample
{
    QString text;
    qsizetype termStart = -1;
    qsizetype termLength = 0;
    bool operator==(const VRL_SearchSample&) const = default;
};

class VRL_SearchResultsDelegate : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The colours of the hits: all of them while listed, the chosen one.
    static QColor highlightColor() { return QColor::fromRgbF(0.6f, 1.0f, 1.0f, 1.0f); }
    static QColor chosenColor() { return QColor(Qt::yellow); }
    static QColor termColor() { return QColor::fromRgbF(1.0f, 0.0f, 0.0f, 1.0f); }
    // Characters of context before and after a hit.
    static constexpr int kCharactersBefore = 12;
    static constexpr int kCharactersAfter = 34;
    // Where the term's range is found in the sample column (a QPoint of
    // start and length, or nothing).
    static constexpr int TermRangeRole = Qt::UserRole + 1;

    explicit VRL_SearchResultsDelegate(PDFVarnelDocument* document, QObject* parent = nullptr);

    PDFVarnelDocument* document() const { return m_document; }
    QTableView* searchTableView() const { return m_table; }
    // Shows the results in the table (columns "page" and "sample").
    void setSearchTableView(QTableView* table);
    QWidget* searchProgress() const { return m_progress; }
    void setSearchProgress(QWidget* progress) { m_progress = progress; }

    // The sample of text around a hit. A text hit's own text is the term; an
    // annotation hit looks for the search field's term in its text, without
    // regard to case.
    static VRL_SearchSample sampleForHit(const VRL_SearchHit& hit, const QString& searchFieldText);
    // The sample of the text around the term's first case-insensitive match
    // (empty without a match).
    static VRL_SearchSample sampleForAnnotationText(const QString& text, const QString& term);
    // The context made into a sample: ellipses around, runs of white space
    // made one space, the first exact-case occurrence of the term marked.
    static VRL_SearchSample sampleFromContext(const QString& context, const QString& term);

    // Shows the hit of the row (-1: none) and remembers the row.
    void tableViewSelectionDidChange(int row);
    // The row chosen last in this list (0 before any).
    int lastRow() const { return m_lastRow; }
    // The results were replaced: the table shows them again.
    void reload();
    // Hits joined the results at the end.
    void resultsAppended();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QPointer<PDFVarnelDocument> m_document;
    QPointer<QTableView> m_table;
    QPointer<QWidget> m_progress;
    int m_lastRow = 0;
    int m_count = 0; // rows the table knows of
};

// Draws a sample with its term in red, filled and outlined.
class VRL_SearchSampleItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
