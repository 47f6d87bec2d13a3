/*
 * Measures the room text takes by laying it out with Qt and adding up the lines that fit a given
 * box. The string overloads build a temporary document and pass it to the document overload, which
 * does the measuring after TQ_wrapModeForText has chosen how to wrap.
 */
#include "foundation/TextMeasurement.h"

#include "foundation/Localized.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <cfloat>
#include <memory>

QTextOption::WrapMode TQ_wrapModeForText(const QTextDocument& text)
{
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        // A block this short cannot hold an overlong word, which spares ordinary paragraphs the
        // boundary search.
        if (block.length() <= TQ_kLongWord)
            continue;
        const QString string = block.text();
        QTextBoundaryFinder lines(QTextBoundaryFinder::Line, string);
        qsizetype previous = 0;
        for (qsizetype at = lines.toNextBoundary(); at >= 0; at = lines.toNextBoundary()) {
            // The gap between two neighbouring break positions is a stretch that cannot be
            // wrapped. A single one over the limit switches the whole document to WrapAnywhere.
            if (at - previous > TQ_kLongWord)
                return QTextOption::WrapAnywhere;
            previous = at;
        }
    }
    return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

QSizeF TQ_sizeForWidth(const QTextDocument& text, float width, float height, QPaintDevice* layoutDevice)
{
    if (text.isEmpty())
        return QSizeF(0, 0);
    // Margin, wrapping and width are changed below, so the work is done on a copy and the caller's
    // document stays as it was.
    std::unique_ptr<QTextDocument> doc(text.clone());
    if (layoutDevice)
        doc->documentLayout()->setPaintDevice(layoutDevice);
    doc->setDocumentMargin(0);
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(TQ_wrapModeForText(*doc));
    doc->setDefaultTextOption(option);
    doc->setTextWidth(double(width));
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    double usedWidth = 0;
    double usedHeight = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QRectF blockRect = layout->blockBoundingRect(block);
        const QTextLayout* lines = block.layout();
        if (!lines)
            continue;
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const double bottom = blockRect.top() + line.y() + line.height();
            if (bottom > double(height) + 1e-6)
                return QSizeF(usedWidth, usedHeight);
            // The natural width covers the text itself, not the full width the line was given to
            // fill; x() adds any indent.
            usedWidth = std::max(usedWidth, line.x() + line.naturalTextWidth());
            usedHeight = bottom;
        }
    }
    return QSizeF(usedWidth, usedHeight);
}

QSizeF TQ_sizeForWidth(const QString& string, float width, float height, const QTextCharFormat& attributes)
{
    QTextDocument doc;
    if (attributes.hasProperty(QTextFormat::FontFamilies)
        || attributes.hasProperty(QTextFormat::FontPointSize))
        doc.setDefaultFont(attributes.font());
    QTextCursor cursor(&doc);
    cursor.insertText(string, attributes);
    return TQ_sizeForWidth(doc, width, height);
}

QSizeF TQ_sizeForWidth(const QString& string, float width, float height, const QFont* font)
{
    if (!font) {
        TQLog(QStringLiteral(
            "[QString TQ_sizeForWidth:height:font:]: Error: cannot compute size with nil font"));
        return QSizeF(0, 0);
    }
    QTextCharFormat format;
    format.setFont(*font);
    return TQ_sizeForWidth(string, width, height, format);
}

double heightOfAttributedStringForWidth(const QTextDocument& text, double width)
{
    return TQ_sizeForWidth(text, float(width), FLT_MAX).height();
}
