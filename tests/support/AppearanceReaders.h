// What the readers make of the text that annotations' and fields' appearances
// show in a written file: MuPDF's and poppler's text extraction, the fonts
// poppler lists, and the ink the program, MuPDF and poppler draw in a place;
// and typing in any script.
#pragma once

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace varnel::test {

// Types text into a widget a character at a time, as a keyboard of its
// script does (key events carrying the character; QTest's own typing takes
// ASCII only).
inline void typeText(QWidget* widget, const QString& text)
{
    for (char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

inline QString readerOutput(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("timed out");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Page 1's text as MuPDF (mutool draw -F txt) and poppler (pdftotext)
// extract it, without spaces and line breaks (readers split lines and runs
// of right-to-left text their own ways).
inline QString withoutWhiteSpace(QString s)
{
    return s.remove(QRegularExpression(QStringLiteral("\\s")));
}
inline QString mutoolPageText(const QString& path)
{
    return withoutWhiteSpace(readerOutput(QStringLiteral("mutool"),
        { QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("txt"),
            QStringLiteral("-o"), QStringLiteral("-"), path, QStringLiteral("1") }));
}
inline QString popplerPageText(const QString& path)
{
    return withoutWhiteSpace(readerOutput(QStringLiteral("pdftotext"),
        { QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"), QStringLiteral("1"),
            QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-") }));
}

// The fonts poppler lists that are neither embedded with a map back to
// their text nor the standard Helvetica in WinAnsi (its lines as pdffonts
// prints them).
inline QStringList fontsReadersCannotShow(const QString& path)
{
    QStringList out;
    const QStringList lines = readerOutput(QStringLiteral("pdffonts"), { path })
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                  .mid(2);
    for (const QString& line : lines) {
        // name, type (words), encoding, emb, sub, uni, object number and generation
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const qsizetype n = f.size();
        const bool standard
            = n >= 7 && f[0] == QLatin1String("Helvetica") && f[n - 6] == QLatin1String("WinAnsi");
        const bool embedded = n >= 7 && f[n - 5] == QLatin1String("yes") && f[n - 3] == QLatin1String("yes");
        if (!standard && !embedded)
            out << line;
    }
    return out;
}

// The fonts pdffonts lists more than once (by name, without the subset
// tag): a font the pages share written again for some of them.
inline QStringList fontsWrittenMoreThanOnce(const QString& path)
{
    QStringList names, repeated;
    const QStringList lines = readerOutput(QStringLiteral("pdffonts"), { path })
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                  .mid(2);
    for (const QString& line : lines) {
        QString name = line.section(QLatin1Char(' '), 0, 0);
        if (name.size() > 7 && name[6] == QLatin1Char('+'))
            name = name.mid(7);
        if (names.contains(name) && !repeated.contains(name))
            repeated << name;
        names << name;
    }
    return repeated;
}

// Page 1 of the file as the program, poppler and MuPDF draw it at dpi (the
// readers' images written into dir); a null image for a reader that drew
// nothing.
inline std::vector<std::pair<const char*, QImage>> drawnByTheReaders(
    const QString& path, const QTemporaryDir& dir, int dpi)
{
    const QString r = QString::number(dpi);
    readerOutput(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), r, QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"),
            QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), path,
            dir.filePath(QStringLiteral("readers-poppler")) });
    readerOutput(QStringLiteral("mutool"),
        { QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), r, QStringLiteral("-o"),
            dir.filePath(QStringLiteral("readers-mupdf.png")), path, QStringLiteral("1") });
    plat::PDFRenderOptions options;
    options.transparent = false;
    options.scale = dpi / 72.0;
    QImage own;
    if (auto doc = plat::PDFDocument::fromFile(path); doc && doc->pageCount() > 0)
        if (auto drawn = doc->pageAtIndex(0)->render(options); drawn.ok())
            own = drawn.value();
    return { { "the program", own },
        { "pdftoppm", QImage(dir.filePath(QStringLiteral("readers-poppler.png"))) },
        { "mutool", QImage(dir.filePath(QStringLiteral("readers-mupdf.png"))) } };
}

// Dark pixels of a page image inside a rectangle of page points (y up).
inline int inkInPlace(const QImage& image, const QRectF& points, int dpi, double pageHeight)
{
    const double scale = dpi / 72.0;
    const QRect r(int(points.left() * scale), int((pageHeight - points.bottom()) * scale),
        int(points.width() * scale), int(points.height() * scale));
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.valid(x, y) && qGray(image.pixel(x, y)) < 110)
                ++n;
    return n;
}

} // namespace varnel::test
