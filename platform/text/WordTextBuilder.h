// What the word-processor readers share: run and paragraph properties as
// the documents' styles give them (each value set or not, a later layer
// over an earlier one), list labels, lengths, and the builder that puts
// paragraphs, runs, tables and pictures into a text document within the
// reading bounds and keeps the list of what was left out.
#pragma once

#include "platform/text/WordDocument.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QSizeF>
#include <QTextCursor>
#include <QTextFormat>

#include <functional>
#include <optional>
#include <vector>

class QIODevice;
class QXmlStreamReader;

namespace plat::text::word {

struct RunProperties
{
    std::optional<QString> family;
    std::optional<double> size; // points
    std::optional<double> sizePercent; // of the size underneath (OpenDocument)
    std::optional<bool> bold, italic, underline, strike, hidden;
    std::optional<QColor> color, background;
    std::optional<int> vertical; // 0 normal, 1 superscript, 2 subscript

    // This with the values `over` sets put over it.
    void overlay(const RunProperties& over);
    QTextCharFormat format() const;
};

struct ParagraphProperties
{
    std::optional<Qt::Alignment> alignment;
    std::optional<double> left, right, firstLine, before, after; // points

    void overlay(const ParagraphProperties& over);
    QTextBlockFormat format() const;
};

// A list number in a numbering format: "decimal", "lowerLetter",
// "upperLetter", "lowerRoman", "upperRoman" (and OpenDocument's "1", "a",
// "A", "i", "I"); anything else counts in decimals.
QString listNumber(int value, const QString& format);

// A length in points from a text such as "2.5cm", "12pt", "0.5in", "10mm",
// "1pc" or "96px"; none for anything else.
std::optional<double> lengthInPoints(const QString& text);

// "#RRGGBB" or "RRGGBB" (invalid for "auto" and anything else).
QColor colorFromHex(const QString& text);

// An XML attribute switch: missing, "1", "true" and "on" are on.
bool onOff(const QString& value);

// Counts of what a reader left out, each named in the singular and the
// plural; lines() words them ("1 footnote", "2 comments").
class LeftOutCounts
{
public:
    void add(const QString& one, const QString& many);
    QStringList lines() const;

private:
    struct Count
    {
        QString many;
        int count = 0;
    };
    QMap<QString, Count> m_counts;
};

// A picture read from the device within the bounds: its longer side scaled
// down to maxSide, none when the format is unknown or its size cannot be
// told in advance (its pixels would not be bounded).
QImage boundedPicture(QIODevice* device, int maxSide);

class TextBuilder
{
public:
    TextBuilder(QTextDocument& document, const WordReadOptions& options, QStringList& leftOut);

    // A paragraph opens (paragraphs met while one is open, as in a text
    // box, go in paragraphs of their own; the open one goes on after them).
    void startParagraph(
        const ParagraphProperties& properties, const QString& label = {}, const RunProperties& labelRun = {});
    void endParagraph();
    void addText(const QString& text, const RunProperties& run, const QString& link = {});
    // A picture from its file's bytes, shown at the size in points (the
    // picture's own size, at 96 pixels an inch, when empty).
    void addPicture(const QByteArray& bytes, const QString& name, const QSizeF& points);

    // Tables as text: a row of the outermost table is one paragraph.
    void startTable() { ++m_tableDepth; }
    void endTable();
    void startRow();
    void startCell();

    // Counts a piece of content left out (named in the singular and the
    // plural); finish() words the counts.
    void leaveOut(const QString& one, const QString& many);
    // Whether more text may still be taken in.
    bool full() const { return m_full; }
    void finish();

private:
    void openBlock();
    void insert(const QString& text, const QTextCharFormat& format);

    QTextDocument& m_document;
    QTextCursor m_cursor;
    const WordReadOptions& m_options;
    QStringList& m_leftOut;
    LeftOutCounts m_leftOutCounts;
    std::vector<QTextBlockFormat> m_open; // the paragraphs open, innermost last
    bool m_blockUsed = false; // the cursor's block holds a paragraph already
    bool m_needsBlock = false; // the next text starts a block of the innermost paragraph
    QString m_pendingLabel;
    QTextCharFormat m_pendingLabelFormat;
    int m_tableDepth = 0;
    bool m_rowOpen = false; // the row's paragraph has begun
    bool m_cellStarted = false; // a cell of the row has begun
    bool m_cellHasParagraph = false;
    qint64 m_characters = 0;
    bool m_full = false;
    int m_pictures = 0;
};

} // namespace plat::text::word

namespace plat::text::word {

// An attribute by its local name; with a namespace fragment, only from a
// namespace whose URI holds it ("relationships" for r:id).
QString xmlAttribute(const QXmlStreamReader& x, QLatin1String local, QLatin1String ns = {});

// What both readers do with the archive's XML parts.
class PartReader
{
public:
    PartReader(const QHash<QString, QByteArray>& files, const WordReadOptions& options)
        : m_files(files)
        , m_options(options)
    {
    }

protected:
    // Parses the part; fn is called at its root element. False when the
    // part is missing or not well-formed XML (the reason in error).
    bool parse(
        const QString& part, const std::function<void(QXmlStreamReader&)>& fn, QString* error = nullptr);
    // Calls fn for each child element (fn reads or skips it); children
    // nested beyond the bound are skipped.
    void children(QXmlStreamReader& x, const std::function<void()>& fn);
    // Skips the element when it lies beyond the nesting bound, counting it.
    bool skippedTooDeep(QXmlStreamReader& x);
    // Lists the parts skipped that way as left out.
    void leaveOutTooDeep(TextBuilder& builder) const;

    const QHash<QString, QByteArray>& m_files;
    const WordReadOptions& m_options;
    int m_depth = 0;
    int m_tooDeep = 0;
};

// The readers of the two formats: the archive's files (by name) into the
// builder; false with the reason when the document cannot be read.
bool readDocx(const QHash<QString, QByteArray>& files, TextBuilder& builder, const WordReadOptions& options,
    QString* error);
bool readOdt(const QHash<QString, QByteArray>& files, TextBuilder& builder, const WordReadOptions& options,
    QString* error);

} // namespace plat::text::word
