// Contents lines: one text line of a contents page (or the text under a
// link) read as an outline entry: its label, the page label it points to and
// the page that bears it. Special terms ("Chapter", "Table of Contents") that
// open a line change how it is read.
//
// Lines are plain values: they name pages by their index in the document, so
// that they can be made on a worker from a snapshot of the page labels.
#pragma once

#include "foundation/RegularExpressions.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

struct TQOutlineGenerationSpecialTerm
{
    QString string; // a regular expression (ICU), used verbatim
    bool hasPageLabel = false;
    bool hideTerm = false;
    bool hasTrailer = false;
    bool hideTrailer = false;
    bool hasHierarchicalIndex = false;
    bool linkLineToPageItAppearsOn = false;
    bool matchCase = false;
    bool outdent = false;
    bool indentNext = false;

    // The option by its number, 1 (hasPageLabel) to 9 (indentNext).
    bool option(int number) const;
    void setOption(int number, bool on);

    // The keyed form kept in the document's settings.
    QVariantMap toVariant() const;
    // Reads only a string and booleans; anything else counts as missing.
    static TQOutlineGenerationSpecialTerm fromVariant(const QVariant& value);
    friend bool operator==(const TQOutlineGenerationSpecialTerm&, const TQOutlineGenerationSpecialTerm&)
        = default;
};

using VRL_SpecialTerms = QList<TQOutlineGenerationSpecialTerm>;

// "Table of Contents" (links its line to its own page) and "Chapter" (hidden,
// with a trailer), both case-sensitive.
VRL_SpecialTerms VRL_defaultSpecialTerms();
// The term the sheet's add button makes.
TQOutlineGenerationSpecialTerm VRL_newSpecialTerm();
QVariantList VRL_specialTermsToVariant(const VRL_SpecialTerms& terms);
VRL_SpecialTerms VRL_specialTermsFromVariant(const QVariantList& list);

// Where lines carry their page label.
enum VRL_PageIndexLocation { VRL_PageIndexAtLineEnd = 0, VRL_PageIndexAtLineStart = 1 };
// How levels are found.
enum VRL_IndentationStyle { VRL_IndentVisual = 0, VRL_IndentNumbering = 1, VRL_IndentFlat = 2 };

// One item to read: the text of a selection or of a link, where it stands.
struct VRL_ContentsItem
{
    QString text;
    QRectF bounds;
    qint64 pageIndex = -1; // -1: the item has no page and stays unread
};

class TQOutlineGenerationLine
{
public:
    QString rawLine;
    QString outlineLabelText;
    QString targetPageLabel; // null: none
    int specialTerm = -1; // index into the terms, -1: none
    QString specialTermTrailer;
    QRectF bounds;
    qint64 sourcePage = -1;
    qint64 targetPage = -1;

    unsigned textNumberingLevel() const;
    // Joins line b to this one (bounds, raw text; target and label when b
    // has a target page).
    TQOutlineGenerationLine& appendLine(const TQOutlineGenerationLine& b);
    QString description() const;
};

class VRL_ContentsLineParser
{
public:
    // labels: the shown label of every page of the document, in page order.
    VRL_ContentsLineParser(
        VRL_SpecialTerms terms, int pageIndexLocation, int indentationStyle, QStringList labels);

    // The line of every item, each parsed as if alone with the items after
    // it to look ahead into (a term line without a page label takes the
    // label of the next line that has one). Linear in the number of items.
    // progress gets the number of lines parsed so far.
    std::vector<TQOutlineGenerationLine> parseAll(
        const std::vector<VRL_ContentsItem>& items, const std::function<void(int)>& progress = {}) const;
    // The line of the item at index of items.
    TQOutlineGenerationLine parse(const std::vector<VRL_ContentsItem>& items, size_t index) const;

    const VRL_SpecialTerms& terms() const { return m_terms; }

    // The steps of parsing.
    static QString cleanupOutlineCandidateString(const QString& text);
    int specialOutlineGenerationWordInString(const QString& text) const;
    static QString removeSpecialTerm(const TQOutlineGenerationSpecialTerm& term, const QString& text);
    // The first page bearing the label ("." before it and a final "!" are
    // forgiven); -1 when none.
    qint64 pageWithLabel(QString label) const;

private:
    // Parses the item; nextLabel is the page label the look-ahead finds.
    TQOutlineGenerationLine parseWith(const VRL_ContentsItem& item, const QString& nextLabel) const;

    VRL_SpecialTerms m_terms;
    int m_location;
    int m_style;
    QStringList m_labels;
    // Each term's pattern at a line's start, compiled once (none: invalid).
    std::vector<std::optional<TQRegularExpression>> m_termPatterns;
    // Each term's own pattern, compiled once: every line that bears a term
    // is searched and cut with it.
    std::vector<TQRegularExpression> m_termExpressions;
    // The pages of each label, in page order.
    QHash<QString, std::vector<qint64>> m_pagesOfLabel;
};
