/*
 * Opens a PDF to import from and turns each way it can fail, an exception, no document or a locked
 * one, into a null document with a message.
 */
#include "commands/ImportedPDF.h"

#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "platform/l10n/Strings.h"

#include <QFileInfo>

namespace VRL_DocumentImports {

OpenedPDF openPDF(const QString& path)
{
    OpenedPDF opened;
    QString reason;
    try {
        opened.document = VRL_PDFDocument::fromFile(path, &reason);
    } catch (const std::exception& e) {
        // An exception leaves the document null, so the next test handles it like a plain failure.
        reason = QString::fromUtf8(e.what());
    }
    if (!opened.document) {
        opened.failure = PDFVarnelDocument::openFailureReason(path, reason);
    } else if (opened.document->isLocked()) {
        opened.document.reset();
        opened.failure = plat::tr(plat::kDefaultStringsTable, "Locked PDF documents cannot be imported.")
            + QLatin1Char(' ') + QStringLiteral("(%1)").arg(QFileInfo(path).fileName());
    }
    return opened;
}

} // namespace VRL_DocumentImports
