// A selection of page text: character ranges per page plus a colour. A value
// type; the pages are held shared.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

namespace plat {

class PDFPage;

// One run of selected text with its font, size and colour (from the page).
struct PDFTextRun
{
    QString text;
    QString fontName;
    double fontSize = 0;
    QColor color;
    bool bold = false;
    bool italic = false;
};

class PDFSelection
{
public:
    struct Range
    {
        std::shared_ptr<PDFPage> page;
        qint64 location = 0;
        qint64 length = 0;
    };

    PDFSelection() = default;
    PDFSelection(std::shared_ptr<PDFPage> page, qint64 location, qint64 length);

    bool isEmpty() const;
    const std::vector<Range>& ranges() const { return m_ranges; }

    QString string() const;
    std::vector<PDFTextRun> attributedString() const;
    // The runs as HTML (for rich-text export and the clipboard).
    QString html() const;

    std::vector<std::shared_ptr<PDFPage>> pages() const;
    QRectF boundsForPage(const PDFPage* page) const;
    std::vector<PDFSelection> selectionsByLine() const;

    // Adds another selection (ranges on the same page merge when they touch).
    void addSelection(const PDFSelection& other);
    // Grow by characters, continuing on the next/previous pages of the document.
    void extendSelectionAtEnd(qint64 characters);
    void extendSelectionAtStart(qint64 characters);

    QColor color() const { return m_color; }
    void setColor(const QColor& c) { m_color = c; }

private:
    void addRange(const Range& r);
    std::vector<Range> m_ranges;
    QColor m_color;
};

} // namespace plat
