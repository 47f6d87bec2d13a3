// What a reader sees in a written PDF, as text to compare: page count and
// order, boxes, rotation and labels, annotations with their properties and
// whether they carry an appearance, where links lead, form values, the
// outline, and a small gray render of each page by poppler (pdftoppm). And
// a small file with objects of every kind a file brings, to edit.
#pragma once

#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFBorder.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/TestFiles.h"

#include <QByteArray>
#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace varnel::test {

// ---- the fixture: three pages with objects of every kind a file brings

inline QByteArray pdfStreamObject(const QByteArray& dict, const QByteArray& data)
{
    return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data
        + "\nendstream";
}

// Page one: text, a sticky note, a square, free text, a web link and a
// highlight, a crop box; page two: a filled text field and a ticked check
// box; page three: text. An outline of two entries, roman page labels then
// "A-1", a form.
inline QByteArray everyKindPdf()
{
    const QByteArray resources = "/Resources << /Font << /F1 5 0 R >> >>";
    QList<QByteArray> o;
    o << "<< /Type /Catalog /Pages 2 0 R /Outlines 9 0 R /PageMode /UseOutlines"
         " /AcroForm << /Fields [14 0 R 15 0 R] /DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >>"
         " /PageLabels << /Nums [0 << /S /r >> 2 << /S /D /P (A-) >>] >> >>"; // 1
    o << "<< /Type /Pages /Count 3 /Kids [3 0 R 6 0 R 7 0 R] >>"; // 2
    o << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [10 10 602 782] " + resources
            + " /Contents 4 0 R /Annots [10 0 R 11 0 R 12 0 R 13 0 R 16 0 R] >>"; // 3
    o << pdfStreamObject("",
        "BT /F1 24 Tf 72 700 Td (Page one alpha beta) Tj ET\n"
        "BT /F1 12 Tf 72 650 Td (Second line of words here) Tj ET\n"
        "0 0 1 rg 300 300 100 50 re f"); // 4
    o << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"; // 5
    o << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + resources
            + " /Contents 17 0 R /Annots [14 0 R 15 0 R] >>"; // 6
    o << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + resources + " /Contents 18 0 R >>"; // 7
    o << "<< >>"; // 8, unused
    o << "<< /Type /Outlines /First 19 0 R /Last 20 0 R /Count 2 >>"; // 9
    o << "<< /Type /Annot /Subtype /Text /Rect [450 700 470 720] /Contents (A note) /C [1 1 0]"
         " /Name /Comment /F 4 >>"; // 10
    o << "<< /Type /Annot /Subtype /Square /Rect [100 400 200 480] /C [1 0 0] /BS << /W 2 >> /F 4 >>"; // 11
    o << "<< /Type /Annot /Subtype /FreeText /Rect [100 200 300 240] /Contents (Free words)"
         " /DA (/Helv 12 Tf 0 0 1 rg) /F 4 >>"; // 12
    o << "<< /Type /Annot /Subtype /Link /Rect [72 560 200 580] /Border [0 0 0]"
         " /A << /S /URI /URI (https://example.org/) >> >>"; // 13
    o << "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada) /Rect [100 600 300 630]"
         " /DA (/Helv 12 Tf 0 g) /P 6 0 R /F 4 >>"; // 14
    o << "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Yes /AS /Yes /Rect [100 550 120 570]"
         " /P 6 0 R /F 4 /MK << /CA (4) >> /AP << /N << /Yes 21 0 R /Off 22 0 R >> >> >>"; // 15
    o << "<< /Type /Annot /Subtype /Highlight /Rect [72 690 300 725]"
         " /QuadPoints [72 725 300 725 72 690 300 690] /C [1 1 0] /F 4 >>"; // 16
    o << pdfStreamObject("", "BT /F1 24 Tf 72 700 Td (Page two form) Tj ET"); // 17
    o << pdfStreamObject("", "BT /F1 24 Tf 72 700 Td (Page three end) Tj ET"); // 18
    o << "<< /Title (Chapter One) /Parent 9 0 R /Next 20 0 R /Dest [3 0 R /XYZ 0 792 0] >>"; // 19
    o << "<< /Title (Chapter Two) /Parent 9 0 R /Prev 19 0 R /Dest [6 0 R /Fit] >>"; // 20
    o << pdfStreamObject("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 g 3 3 14 14 re f"); // 21
    o << pdfStreamObject("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 G 1 1 18 18 re S"); // 22
    return plat::testing::rawPdf(o);
}

// ---- what a reader sees in a written file

inline QString readerDumpNumber(double v)
{
    return QString::number(qRound(v * 10) / 10.0);
}

inline QString readerDumpRect(const QRectF& r)
{
    return QStringLiteral("[%1 %2 %3 %4]")
        .arg(readerDumpNumber(r.x()), readerDumpNumber(r.y()), readerDumpNumber(r.width()),
            readerDumpNumber(r.height()));
}

inline void readerDumpOutline(
    const plat::PDFOutline& item, plat::PDFDocument& pdf, int depth, QStringList& out)
{
    for (qint64 i = 0; i < item.numberOfChildren(); ++i) {
        const auto child = item.childAtIndex(i);
        if (!child)
            continue;
        const auto page = child->destination().page();
        QString line = QStringLiteral("%1outline \"%2\" -> page %3")
                           .arg(QString(depth * 2, QLatin1Char(' ')), child->label())
                           .arg(page ? pdf.indexForPage(page.get()) : -1);
        // An entry that leads to an address or another file: where.
        if (const auto url = std::dynamic_pointer_cast<plat::PDFActionURL>(child->action()); url && !page)
            line += QStringLiteral(" action \"%1\"").arg(url->url().toString());
        out << line;
        readerDumpOutline(*child, pdf, depth + 1, out);
    }
}

// Where a link leads: a page of the file, or its action (another file's
// page, an address).
inline QString readerDumpLinkTarget(const plat::PDFAnnotationLink& link, plat::PDFDocument& pdf)
{
    if (const plat::PDFDestination d = link.destination(); d.isValid())
        return QStringLiteral(" leads to page %1").arg(d.page() ? pdf.indexForPage(d.page().get()) : -1);
    const auto action = link.mouseUpAction();
    if (!action)
        return QStringLiteral(" leads nowhere");
    QString target = QStringLiteral(" action ") + action->type();
    if (const auto remote = std::dynamic_pointer_cast<plat::PDFActionRemoteGoTo>(action))
        target += QStringLiteral(" \"%1\" page %2").arg(remote->url().toString()).arg(remote->pageIndex());
    else if (const auto url = std::dynamic_pointer_cast<plat::PDFActionURL>(action))
        target += QStringLiteral(" \"%1\"").arg(url->url().toString());
    return target;
}

// The pages each rendered small in gray by poppler, as one digest per page.
inline QStringList readerDumpRenders(const QString& file)
{
    QTemporaryDir out;
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QStringLiteral("18"), QStringLiteral("-gray"), file, out.filePath("p") });
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return { QStringLiteral("pdftoppm failed: ") + QString::fromLocal8Bit(p.readAllStandardError()) };
    QStringList digests;
    const QDir dir(out.path());
    for (const QString& name : dir.entryList({ QStringLiteral("*.pgm") }, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        digests << QStringLiteral("render %1 %2")
                       .arg(name,
                           QString::fromLatin1(
                               QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex()));
    }
    return digests;
}

// Pages (order by their text, boxes, rotation, labels), annotations with
// their properties and whether they carry an appearance, form values, the
// outline, and a small render of each page.
inline QString readerDump(const QString& file)
{
    QString error;
    const auto pdf = plat::PDFDocument::fromFile(file, &error);
    if (!pdf)
        return QStringLiteral("unreadable: ") + error;
    QStringList out;
    out << QStringLiteral("pages %1").arg(pdf->pageCount());
    for (qint64 i = 0; i < pdf->pageCount(); ++i) {
        const auto page = pdf->pageAtIndex(i);
        out << QStringLiteral("page %1 label \"%2\" rotation %3 text \"%4\"")
                   .arg(i)
                   .arg(page->label())
                   .arg(page->rotation())
                   .arg(page->string().simplified());
        out << QStringLiteral("  media %1 crop %2 bleed %3 trim %4 art %5")
                   .arg(readerDumpRect(page->boundsForBox(plat::PDFDisplayBox::Media)),
                       readerDumpRect(page->boundsForBox(plat::PDFDisplayBox::Crop)),
                       readerDumpRect(page->boundsForBox(plat::PDFDisplayBox::Bleed)),
                       readerDumpRect(page->boundsForBox(plat::PDFDisplayBox::Trim)),
                       readerDumpRect(page->boundsForBox(plat::PDFDisplayBox::Art)));
        for (const auto& a : page->annotations()) {
            QString line
                = QStringLiteral("  %1 %2 \"%3\" colour %4 appearance %5 shown %6")
                      .arg(a->type(), readerDumpRect(a->bounds()), a->contents(),
                          a->color().isValid() ? a->color().name(QColor::HexArgb) : QStringLiteral("-"))
                      .arg(a->hasAppearanceStream())
                      .arg(a->shouldDisplay());
            if (const auto border = a->border())
                line += QStringLiteral(" border %1").arg(readerDumpNumber(border->lineWidth()));
            if (const auto w = std::dynamic_pointer_cast<plat::PDFAnnotationWidget>(a))
                line += QStringLiteral(" field \"%1\"").arg(w->fieldName());
            if (const auto t = std::dynamic_pointer_cast<plat::PDFAnnotationTextWidget>(a))
                line += QStringLiteral(" value \"%1\"").arg(t->stringValue());
            if (const auto b = std::dynamic_pointer_cast<plat::PDFAnnotationButtonWidget>(a))
                line += QStringLiteral(" state %1").arg(b->state());
            if (const auto c = std::dynamic_pointer_cast<plat::PDFAnnotationChoiceWidget>(a))
                line += QStringLiteral(" value \"%1\"").arg(c->stringValue());
            if (const auto link = std::dynamic_pointer_cast<plat::PDFAnnotationLink>(a))
                line += readerDumpLinkTarget(*link, *pdf);
            out << line;
        }
    }
    if (const auto root = pdf->outlineRoot())
        readerDumpOutline(*root, *pdf, 0, out);
    out << readerDumpRenders(file);
    return out.join(QLatin1Char('\n'));
}

// The lines of the one dump that the other lacks, each marked with its
// dump ("-" expected, "+" found), in the order of the dumps; empty when
// they are the same, including the order of their lines.
inline QString readerDumpDifference(const QString& expected, const QString& found)
{
    if (expected == found)
        return {};
    const QStringList e = expected.split(QLatin1Char('\n'));
    const QStringList f = found.split(QLatin1Char('\n'));
    QStringList out;
    for (const QString& line : e)
        if (!f.contains(line))
            out << QStringLiteral("- ") + line;
    for (const QString& line : f)
        if (!e.contains(line))
            out << QStringLiteral("+ ") + line;
    if (out.isEmpty()) {
        // The same lines in another order: both, to show the order.
        for (const QString& line : e)
            out << QStringLiteral("- ") + line;
        for (const QString& line : f)
            out << QStringLiteral("+ ") + line;
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace varnel::test
