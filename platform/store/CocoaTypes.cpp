/*
 * Turns decoded fonts, paragraph styles and attributed strings into Qt text objects. A document is
 * filled run by run: the run's attribute map passes through charFormat for the look of its
 * characters, and its paragraph style, if it has one, through blockFormat for the block around
 * them. Fonts are derived from the PostScript name, split at its first hyphen into a family and a
 * style suffix. A font, colour or paragraph style attribute whose value has another type is
 * skipped without an error.
 */
#include "platform/store/CocoaTypes.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <cstring>

namespace plat {

namespace {

// Lower-cased so that the weight and slant tests can be plain substring searches:
// "Helvetica-BoldOblique" gives "boldoblique". Without a hyphen it is empty, and the font counts
// as neither bold nor italic.
QString styleSuffix(const QString& name)
{
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    return dash < 0 ? QString() : name.mid(dash + 1).toLower();
}

Qt::Alignment toQtAlignment(int alignment)
{
    switch (alignment) {
    case ParagraphStyle::Right:
        return Qt::AlignRight;
    case ParagraphStyle::Center:
        return Qt::AlignHCenter;
    case ParagraphStyle::Justified:
        return Qt::AlignJustify;
    case ParagraphStyle::Left:
        // Qt mirrors a plain AlignLeft in right-to-left text; AlignAbsolute keeps an explicit left
        // on the left.
        return Qt::AlignLeft | Qt::AlignAbsolute;
    default:
        // Natural alignment lands here, where the mirroring lets it follow the writing direction.
        return Qt::AlignLeft;
    }
}

QTextCharFormat charFormat(const QVariantMap& attrs)
{
    QTextCharFormat f;
    const QVariant font = attrs.value(QStringLiteral("NSFont"));
    if (font.canConvert<FontDescriptor>() && font.metaType() == QMetaType::fromType<FontDescriptor>())
        f.setFont(font.value<FontDescriptor>().toFont(), QTextCharFormat::FontPropertiesAll);
    const QVariant color = attrs.value(QStringLiteral("NSColor"));
    if (color.typeId() == QMetaType::QColor)
        f.setForeground(color.value<QColor>());
    const QVariant background = attrs.value(QStringLiteral("NSBackgroundColor"));
    if (background.typeId() == QMetaType::QColor)
        f.setBackground(background.value<QColor>());
    if (attrs.value(QStringLiteral("NSUnderline")).toLongLong() != 0)
        f.setFontUnderline(true);
    if (attrs.value(QStringLiteral("NSStrikethrough")).toLongLong() != 0)
        f.setFontStrikeOut(true);
    // Only the sign is used; how far the text is raised or lowered is not carried over.
    const qint64 superscript = attrs.value(QStringLiteral("NSSuperScript")).toLongLong();
    if (superscript > 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (superscript < 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (attrs.contains(QStringLiteral("NSKern"))) {
        f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        f.setFontLetterSpacing(attrs.value(QStringLiteral("NSKern")).toDouble());
    }
    const QVariant link = attrs.value(QStringLiteral("NSLink"));
    if (link.isValid()) {
        f.setAnchor(true);
        f.setAnchorHref(link.typeId() == QMetaType::QUrl ? link.toUrl().toString() : link.toString());
    }
    return f;
}

QTextBlockFormat blockFormat(const ParagraphStyle& p)
{
    QTextBlockFormat b;
    b.setAlignment(toQtAlignment(p.alignment));
    b.setLeftMargin(p.headIndent);
    // Qt counts the first-line indent from the left margin, so the head indent is taken off: a
    // first line at 0 with a head indent of 18 gives -18, a hanging indent.
    b.setTextIndent(p.firstLineHeadIndent - p.headIndent);
    // A tail indent of -20 becomes a right margin of 20; zero or a positive value leaves the
    // margin unset.
    if (p.tailIndent < 0)
        b.setRightMargin(-p.tailIndent);
    b.setTopMargin(p.paragraphSpacingBefore);
    b.setBottomMargin(p.paragraphSpacing);
    // A block holds one line height rule, so the first positive setting wins in this order; a
    // multiple of 1.5 becomes 150 percent.
    if (p.lineHeightMultiple > 0)
        b.setLineHeight(p.lineHeightMultiple * 100.0, QTextBlockFormat::ProportionalHeight);
    else if (p.minimumLineHeight > 0)
        b.setLineHeight(p.minimumLineHeight, QTextBlockFormat::MinimumHeight);
    else if (p.lineSpacing > 0)
        b.setLineHeight(p.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    if (p.baseWritingDirection == 1)
        b.setLayoutDirection(Qt::RightToLeft);
    else if (p.baseWritingDirection == 0)
        b.setLayoutDirection(Qt::LeftToRight);
    QList<QTextOption::Tab> tabs;
    for (const TextTab& t : p.tabStops) {
        QTextOption::TabType type = QTextOption::LeftTab;
        if (t.alignment == ParagraphStyle::Right)
            type = QTextOption::RightTab;
        else if (t.alignment == ParagraphStyle::Center)
            type = QTextOption::CenterTab;
        tabs << QTextOption::Tab(t.location, type);
    }
    b.setTabPositions(tabs);
    return b;
}

} // namespace

QString FontDescriptor::family() const
{
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    QString family = dash < 0 ? name : name.left(dash);
    // "TimesNewRomanPSMT" and similar PostScript tails.
    for (const char* tail : { "PSMT", "MT", "PS" }) {
        // Tails are tried longest first, so "TimesNewRomanPSMT" loses "PSMT" at once and not just
        // "MT". A tail is cut only if at least two characters remain.
        if (family.endsWith(QLatin1String(tail)) && family.size() > int(strlen(tail)) + 1) {
            family.chop(int(strlen(tail)));
            break;
        }
    }
    return family;
}

bool FontDescriptor::isBold() const
{
    const QString sfx = styleSuffix(name);
    return sfx.contains(QLatin1String("bold")) || sfx.contains(QLatin1String("black"))
        || sfx.contains(QLatin1String("heavy"));
}

bool FontDescriptor::isItalic() const
{
    const QString sfx = styleSuffix(name);
    return sfx.contains(QLatin1String("italic")) || sfx.contains(QLatin1String("oblique"));
}

QFont FontDescriptor::toFont() const
{
    QFont f(family());
    // Qt rejects a point size of zero or less, so such fonts keep the default size.
    if (size > 0)
        f.setPointSizeF(size);
    f.setBold(isBold());
    f.setItalic(isItalic());
    return f;
}

void AttributedString::toTextDocument(QTextDocument& document) const
{
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // Paragraph separators of the platform's text become block breaks.
    auto insert = [&](const QString& text, const QTextCharFormat& fmt, const QVariantMap& attrs) {
        const QVariant para = attrs.value(QStringLiteral("NSParagraphStyle"));
        const bool hasPara = para.metaType() == QMetaType::fromType<ParagraphStyle>();
        // The style goes to the block the cursor is in, so when several runs start in one
        // paragraph, the last one with a style decides.
        if (hasPara)
            cursor.setBlockFormat(blockFormat(para.value<ParagraphStyle>()));
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            if (ch == QLatin1Char('\n') || ch == QChar(0x2029) || ch == QLatin1Char('\r')) {
                cursor.insertText(text.mid(start, i - start), fmt);
                // A CR LF pair is one break, so the LF is stepped over too.
                if (ch == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                    ++i;
                cursor.insertBlock(
                    hasPara ? blockFormat(para.value<ParagraphStyle>()) : cursor.blockFormat(), fmt);
                start = i + 1;
            }
        }
        cursor.insertText(text.mid(start), fmt);
    };
    if (runs.isEmpty()) {
        insert(string, QTextCharFormat(), {});
    } else {
        // Once there are runs, text that none of them covers is not inserted.
        for (const Run& run : runs)
            insert(string.mid(run.location, run.length), charFormat(run.attributes), run.attributes);
    }
    cursor.endEditBlock();
}

} // namespace plat
