// Rich Text Format writer from QTextDocument.
#include "platform/text/Rtf.h"

#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cmath>

namespace plat::text {

namespace {

// Turns a QTextDocument into RTF bytes, either in memory or saved to a path. RTF puts its font and
// colour tables ahead of the text, yet the entries needed are known only once the text has been
// walked. The writer therefore builds the paragraphs first in a separate buffer, and lookups add
// table entries as formats turn up. It then emits the header and tables and appends the buffer.
// The numbers in the text are positions in those lists, so the order of the lists must not change
// in between. Text, link targets and font names pass through one escaping routine.
QByteArray escapeText(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\':
            out += "\\\\";
            break;
        case u'{':
            out += "\\{";
            break;
        case u'}':
            out += "\\}";
            break;
        case u'\t':
            out += "\\tab ";
            break;
        case 0x2028:
        case 0x2029:
        case u'\n':
            out += "\\line ";
            break;
        case 0x00A0:
            out += "\\~";
            break;
        case 0x00AD:
            out += "\\-";
            break;
        // Dropped, so a CR LF pair yields a single \line.
        case u'\r':
            break;
        default:
            if (u < 0x80) {
                out += static_cast<char>(u);
            } else {
                // Signed 16-bit as RTF wants, with "?" for readers without Unicode.
                const int value = u > 0x7FFF ? static_cast<int>(u) - 65536 : static_cast<int>(u);
                out += "\\u" + QByteArray::number(value) + '?';
            }
        }
    }
    return out;
}

// A twip is a twentieth of a point, and the result is rounded to an integer: 12.5 gives 250.
QByteArray twips(qreal points)
{
    return QByteArray::number(qRound(points * 20.0));
}

} // namespace

QByteArray RtfWriter::write(const QTextDocument& document)
{
    QStringList fonts;
    QList<QColor> colors;
    const QString defaultFamily = document.defaultFont().family();
    // Takes index 0, which \deff0 in the header names as the default font.
    fonts << defaultFamily;

    auto familyOf = [&](const QTextCharFormat& f) {
        const QStringList families = f.fontFamilies().toStringList();
        return families.isEmpty() ? defaultFamily : families.first();
    };
    // Entries are only appended, so an index already written into the body stays valid.
    auto fontIndex = [&](const QString& family) {
        int i = fonts.indexOf(family);
        if (i < 0) {
            fonts << family;
            i = fonts.size() - 1;
        }
        return i;
    };
    // Matches on red, green and blue alone, so colours differing only in alpha share an entry. The
    // result is 1-based: the first colour gets 1.
    auto colorIndex = [&](const QColor& color) {
        const QColor rgb = color.toRgb();
        for (int i = 0; i < colors.size(); ++i)
            if (colors[i].red() == rgb.red() && colors[i].green() == rgb.green()
                && colors[i].blue() == rgb.blue())
                return i + 1; // entry 0 is the automatic colour
        colors << rgb;
        return static_cast<int>(colors.size());
    };

    QByteArray body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat bf = block.blockFormat();
        // Resets paragraph settings, which would otherwise carry over from the previous block.
        // This is why zero margins and indents can be left out below.
        body += "\\pard";
        const Qt::Alignment align = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            body += "\\qc";
        else if (align & Qt::AlignJustify)
            body += "\\qj";
        else if (align & Qt::AlignRight)
            body += "\\qr";
        else
            body += "\\ql";
        if (bf.leftMargin() != 0)
            body += "\\li" + twips(bf.leftMargin());
        if (bf.rightMargin() != 0)
            body += "\\ri" + twips(bf.rightMargin());
        if (bf.textIndent() != 0)
            body += "\\fi" + twips(bf.textIndent());
        if (bf.topMargin() != 0)
            body += "\\sb" + twips(bf.topMargin());
        if (bf.bottomMargin() != 0)
            body += "\\sa" + twips(bf.bottomMargin());
        for (const QTextOption::Tab& tab : bf.tabPositions())
            body += "\\tx" + twips(tab.position);
        if (bf.layoutDirection() == Qt::RightToLeft)
            body += "\\rtlpar";
        body += ' ';

        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            QByteArray group = "{\\f" + QByteArray::number(fontIndex(familyOf(f)));
            // An unset size reads as 0 and falls back to the default font. That can be -1 if the
            // font was sized in pixels, and then no size is written.
            const qreal size
                = f.fontPointSize() > 0 ? f.fontPointSize() : document.defaultFont().pointSizeF();
            // \fs counts half points, so 10.5 becomes 21.
            if (size > 0)
                group += "\\fs" + QByteArray::number(qRound(size * 2));
            if (f.fontWeight() >= QFont::DemiBold)
                group += "\\b";
            if (f.fontItalic())
                group += "\\i";
            if (f.fontUnderline())
                group += "\\ul";
            if (f.fontStrikeOut())
                group += "\\strike";
            if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
                group += "\\super";
            else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
                group += "\\sub";
            if (f.fontCapitalization() == QFont::AllUppercase)
                group += "\\caps";
            else if (f.fontCapitalization() == QFont::SmallCaps)
                group += "\\scaps";
            if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
                group += "\\cf" + QByteArray::number(colorIndex(f.foreground().color()));
            if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
                group += "\\cb" + QByteArray::number(colorIndex(f.background().color()));
            // The space ends the last control word. Without it, text starting with "5" after \fs24
            // would read as \fs245.
            group += ' ';
            const QByteArray text = escapeText(fragment.text());
            // The three closing braces end the formatting group, the \fldrslt group and the field,
            // in that order.
            if (f.isAnchor() && !f.anchorHref().isEmpty()) {
                body += "{\\field{\\*\\fldinst{HYPERLINK \"" + escapeText(f.anchorHref()) + "\"}}{\\fldrslt "
                    + group + text + "}}}";
            } else {
                body += group + text + '}';
            }
        }
        // \par separates blocks rather than ending each: three blocks get two.
        if (block.next().isValid())
            body += "\\par\n";
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + escapeText(fonts[i]) + ";}";
    // The lone semicolon is the empty entry 0, which shifts the listed colours to start at 1.
    out += "}\n{\\colortbl;";
    for (const QColor& c : colors)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue"
            + QByteArray::number(c.blue()) + ';';
    out += "}\n";
    out += body;
    out += "}\n";
    return out;
}

bool RtfWriter::writeFile(const QTextDocument& document, const QString& path, QString* error)
{
    // Data goes to a temporary file that replaces the target only on commit, so a failed save
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    file.write(write(document));
    // QSaveFile remembers earlier write errors, so a failed write also surfaces here.
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace plat::text
