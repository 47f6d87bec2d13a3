// Value types that the platform's archived AppKit objects decode into: bezier
// paths, fonts, paragraph styles, attributed strings and archived images.
// They carry what the archive says; drawing code turns them into Qt objects.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QMetaType>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

class QTextDocument;

namespace plat {

// A bezier path with the stroke settings the platform keeps beside it.
struct BezierPath
{
    enum WindingRule { NonZero = 0, EvenOdd = 1 };
    QPainterPath path; // fill rule set from the winding rule
    double lineWidth = 1.0;
    double miterLimit = 10.0;
    double flatness = 0.6;
    int lineCapStyle = 0; // 0 butt, 1 round, 2 square
    int lineJoinStyle = 0; // 0 miter, 1 round, 2 bevel
    int windingRule = NonZero;
};

// A font as archived: its PostScript name and point size.
struct FontDescriptor
{
    QString name;
    double size = 12.0;
    int flags = 0;

    // Family, weight and slant read from the PostScript name
    // ("Helvetica-BoldOblique" -> Helvetica, bold, italic).
    QString family() const;
    bool isBold() const;
    bool isItalic() const;
    QFont toFont() const;
    friend bool operator==(const FontDescriptor&, const FontDescriptor&) = default;
};

struct TextTab
{
    int alignment = 0; // as ParagraphStyle::Alignment
    double location = 0.0;
    friend bool operator==(const TextTab&, const TextTab&) = default;
};

struct ParagraphStyle
{
    // The platform's alignment codes.
    enum Alignment { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };
    int alignment = Natural;
    double lineSpacing = 0;
    double paragraphSpacing = 0;
    double paragraphSpacingBefore = 0;
    double headIndent = 0;
    double tailIndent = 0;
    double firstLineHeadIndent = 0;
    double minimumLineHeight = 0;
    double maximumLineHeight = 0;
    double lineHeightMultiple = 0;
    int lineBreakMode = 0;
    int baseWritingDirection = -1; // natural
    QList<TextTab> tabStops;
    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// Text with attribute runs. Attribute names are the platform's ("NSFont",
// "NSColor", "NSParagraphStyle", "NSUnderline", ...); values are
// FontDescriptor, QColor, ParagraphStyle, numbers, strings or QUrl.
struct AttributedString
{
    struct Run
    {
        qsizetype location = 0; // in UTF-16 units, as QString counts
        qsizetype length = 0;
        QVariantMap attributes;
    };
    QString string;
    QList<Run> runs; // in order, covering the string without gaps when decoded

    // Fills a text document: text, fonts, colours, underline and strike
    // through, paragraph alignment, indents, spacing and tabs.
    void toTextDocument(QTextDocument& document) const;
};

// One representation of an archived image (older drawing-object records).
struct ImageRepData
{
    QString className; // "NSBitmapImageRep", "NSPDFImageRep", ...
    QString format; // "tiff", "pdf", "eps" or empty
    QByteArray data;
};

struct ArchivedImage
{
    QSizeF size;
    QList<ImageRepData> representations;
};

} // namespace plat

Q_DECLARE_METATYPE(plat::BezierPath)
Q_DECLARE_METATYPE(plat::FontDescriptor)
Q_DECLARE_METATYPE(plat::TextTab)
Q_DECLARE_METATYPE(plat::ParagraphStyle)
Q_DECLARE_METATYPE(plat::AttributedString)
Q_DECLARE_METATYPE(plat::ImageRepData)
Q_DECLARE_METATYPE(plat::ArchivedImage)
