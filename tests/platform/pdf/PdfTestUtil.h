// The PDF layer tests draw their PDFs with the shared helpers.
#pragma once

#include "platform/testing/TestFiles.h"

#include <QByteArray>
#include <QList>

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

} // namespace pdftest
