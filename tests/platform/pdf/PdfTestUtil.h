// Small fixtures for the PDF layer tests: PDFs drawn with QPdfWriter.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <functional>

namespace pdftest {

// A PDF drawn by draw() in points from the top left (newPage() on the writer
// for more pages).
inline QByteArray drawPdf(
    const std::function<void(QPainter&, QPdfWriter&)>& draw, QSizeF pointSize = QSizeF(612, 792))
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    w.setResolution(72);
    w.setPageSize(QPageSize(pointSize, QPageSize::Point));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    draw(p, w);
    p.end();
    return bytes;
}

// One page per text, each text drawn at (72, 100) from the top in 12 pt.
inline QByteArray makePdf(const QStringList& pageTexts, QSizeF pointSize = QSizeF(612, 792))
{
    return drawPdf(
        [&](QPainter& p, QPdfWriter& w) {
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPointSizeF(12);
            p.setFont(f);
            for (int i = 0; i < pageTexts.size(); ++i) {
                if (i > 0)
                    w.newPage();
                p.fillRect(QRectF(300, 300, 100, 50), Qt::blue);
                p.drawText(QPointF(72, 100), pageTexts[i]);
            }
        },
        pointSize);
}

// A PDF written object by object: objects[i] is the body of object i + 1,
// one classic cross-reference section, /Root 1 0 R and the extra trailer
// entries.
inline QByteArray rawPdf(const QList<QByteArray>& objects, const QByteArray& trailerExtra = {})
{
    QByteArray out = "%PDF-1.7\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R" + trailerExtra
        + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace pdftest
