// The PDF layer tests draw their PDFs with the shared helpers.
#pragma once

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/TestFiles.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace pdftest {

using plat::testing::drawPdf;
using plat::testing::makePdf;
using plat::testing::rawPdf;

// A flat page tree of n pages (object 4 + i is page i) in which page `bad`,
// when not -1, is replaced by what `badPage` says; a further kid, when
// given, ends the list (and counts).
inline QByteArray flatTree(int n, int bad, const QByteArray& badPage, const QByteArray& extraKid = {})
{
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>", {},
        "<< /Length 8 >>\nstream\n0 0 m S\n\nendstream" };
    QByteArray kids;
    for (int i = 0; i < n; ++i) {
        kids += QByteArray::number(4 + i) + " 0 R ";
        objects += i == bad
            ? badPage
            : QByteArray("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 3 0 R >>");
    }
    // Two pages a node in the tree may hold.
    objects += "<< /Type /Page /MediaBox [0 0 300 300] /Contents 3 0 R >>";
    objects += "<< /Type /Page /MediaBox [0 0 300 300] /Contents 3 0 R >>";
    const int count = extraKid.isEmpty() ? n : n + 1;
    objects[1]
        = "<< /Type /Pages /Count " + QByteArray::number(count) + " /Kids [" + kids + extraKid + "] >>";
    return rawPdf(objects);
}

// What a tool prints (standard output, then its errors).
inline QString runTool(const QString& tool, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("timed out");
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Page 1 of the file at path at dpi as the program, poppler and MuPDF
// draw it (the readers' images written into dir); a null image for a reader
// that drew nothing.
inline std::vector<std::pair<const char*, QImage>> drawnByEveryReader(
    const QString& path, const QTemporaryDir& dir, int dpi = 72)
{
    const QString r = QString::number(dpi);
    runTool(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), r, QStringLiteral("-png"), QStringLiteral("-singlefile"), path,
            dir.filePath(QStringLiteral("pop")) });
    runTool(QStringLiteral("mutool"),
        { QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), r, QStringLiteral("-o"),
            dir.filePath(QStringLiteral("mu.png")), path, QStringLiteral("1") });
    plat::PDFRenderOptions options;
    options.transparent = false;
    options.scale = dpi / 72.0;
    const auto own = plat::PDFDocument::fromFile(path)->pageAtIndex(0)->render(options);
    return { { "the program", own.ok() ? own.value() : QImage() },
        { "pdftoppm", QImage(dir.filePath(QStringLiteral("pop.png"))) },
        { "mutool", QImage(dir.filePath(QStringLiteral("mu.png"))) } };
}

} // namespace pdftest
