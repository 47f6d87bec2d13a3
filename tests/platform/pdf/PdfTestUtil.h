// The PDF layer tests draw their PDFs with the shared helpers.
#pragma once

#include "platform/testing/TestFiles.h"

namespace pdftest {

using plat::testing::drawPdf;
using plat::testing::makePdf;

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
