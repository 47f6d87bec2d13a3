/*
 * Makes small PDFs in memory and examines PDFs on disk with command-line tools. Text pages go
 * through drawPdf, which prepares a writer and lets a callback paint, while rawPdf joins given
 * object bodies and computes the cross-reference table itself. The functions share no state
 * between calls. The two tool runners look their program up first, wait at most two minutes for
 * it, and report its absence in their result.
 */
#include "platform/testing/TestFiles.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>

namespace plat::testing {

QByteArray drawPdf(const std::function<void(QPainter&, QPdfWriter&)>& draw, QSizeF pointSize)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    // At 72 dpi one painter unit is one point, and zero margins put the origin at the page's
    // corner. Both are set before the painter begins, because that starts the first page.
    w.setResolution(72);
    w.setPageSize(QPageSize(pointSize, QPageSize::Point));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    draw(p, w);
    // Ending the painter completes the PDF; until then the bytes lack its closing sections.
    p.end();
    return bytes;
}

QByteArray rawPdf(const QList<QByteArray>& objects, const QByteArray& trailerExtra)
{
    QByteArray out = "%PDF-1.7\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Offsets count from the start of the output, so the first object is at 9, the length of
        // the header line.
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // The count includes the free entry 0. Each entry must be exactly 20 bytes, hence the padding
    // and the space before the newline.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R" + trailerExtra
        + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray largeTreeWithAnUnreadableLastPage(int n)
{
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>", {},
        "<< /Length 26 >>\nstream\n0 0 1 rg 20 20 80 80 re f\n\nendstream" };
    QByteArray kids;
    for (int i = 0; i < n; ++i) {
        // Objects 1 to 3 are the catalog, the tree and the shared content, so pages start at 4: n
        // = 3 gives the kids 4, 5 and 6, and object 6 is the bare number.
        kids += QByteArray::number(4 + i) + " 0 R ";
        objects += i == n - 1
            ? QByteArray("42")
            : QByteArray("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 3 0 R >>");
    }
    objects[1] = "<< /Type /Pages /Count " + QByteArray::number(n) + " /Kids [" + kids + "] >>";
    return rawPdf(objects);
}

QByteArray makePdf(const QStringList& pageTexts, QSizeF pointSize)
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

QByteArray linesPdf(const QList<QStringList>& pages, QSizeF pointSize, double skewDegrees)
{
    return drawPdf(
        [&](QPainter& p, QPdfWriter& w) {
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPointSizeF(12);
            p.setFont(f);
            for (int i = 0; i < pages.size(); ++i) {
                if (i > 0)
                    w.newPage();
                p.save();
                if (skewDegrees != 0.0) {
                    // Moves the centre to the origin, turns, and moves back. The save and restore
                    // around it keep one page's turn from adding to the next.
                    p.translate(pointSize.width() / 2, pointSize.height() / 2);
                    p.rotate(skewDegrees);
                    p.translate(-pointSize.width() / 2, -pointSize.height() / 2);
                }
                double y = 100;
                for (const QString& line : pages[i]) {
                    p.drawText(QPointF(72, y), line);
                    y += 18;
                }
                p.restore();
            }
        },
        pointSize);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as failure. Opening for writing empties a file that already exists.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QpdfCheck qpdfCheck(const QString& path, const QString& password)
{
    QpdfCheck result;
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty()) {
        result.report = QStringLiteral("qpdf is not installed");
        return result;
    }
    QStringList args { QStringLiteral("--check") };
    if (!password.isEmpty())
        args << QStringLiteral("--password=") + password;
    args << path;
    QProcess p;
    p.start(qpdf, args);
    if (!p.waitForFinished(120000)) {
        // The second wait lets the killed process end before its QProcess is destroyed; ran stays
        // false.
        p.kill();
        p.waitForFinished(5000);
        result.report = QStringLiteral("qpdf timed out");
        return result;
    }
    result.ran = true;
    // A crash has no usable exit code and becomes -1, with ran still true.
    result.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    result.report = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return result;
}

std::optional<QString> pdftotextText(const QString& path, const QString& password)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return std::nullopt;
    QStringList args;
    if (!password.isEmpty())
        args << QStringLiteral("-upw") << password;
    // A dash as the output name sends the text to standard output, where it is read below.
    args << path << QStringLiteral("-");
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace plat::testing
