// A PDF file the import commands open to take pages or annotations from.
#pragma once

#include <QString>

#include <memory>

class VRL_PDFDocument;

namespace VRL_DocumentImports {

// A PDF file opened to take from, or why it cannot be: a file that is not a
// readable PDF, or one that stays locked.
struct OpenedPDF
{
    std::shared_ptr<VRL_PDFDocument> document;
    QString failure;
};
OpenedPDF openPDF(const QString& path);

} // namespace VRL_DocumentImports
