// Reading and writing the document's PDF file, and making its window.
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"

#include "model/VRL_PDFDocument.h"
#include "platform/l10n/Strings.h"
#include "platform/pdfview/PDFView.h"

#include <QFileInfo>
#include <QUrl>

namespace {

const QString kPdfType = QStringLiteral("com.adobe.pdf");
const QString kErrorDomain = QStringLiteral("PDF Varnel");

QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

void fill(plat::Error* error, const char* description, const QString& reason)
{
    if (error)
        *error = plat::Error(kErrorDomain, -1, text(description), reason);
}

// Sets the document's external-rendering switch for its lifetime and puts the
// previous value back, however the scope ends.
class ExternalRenderScope
{
public:
    explicit ExternalRenderScope(PDFVarnelDocument& document)
        : m_document(document)
        , m_previous(document.renderTargetIsExternal())
    {
        m_document.setRenderTargetIsExternal(true);
    }
    ~ExternalRenderScope() { m_document.setRenderTargetIsExternal(m_previous); }
    ExternalRenderScope(const ExternalRenderScope&) = delete;
    ExternalRenderScope& operator=(const ExternalRenderScope&) = delete;

private:
    PDFVarnelDocument& m_document;
    bool m_previous;
};

// Whether two paths name one file (the second exists).
bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    if (!fa.exists())
        return false;
    return fa.canonicalFilePath() == fb.canonicalFilePath();
}

} // namespace

QString PDFVarnelDocument::openWarning() const
{
    const std::shared_ptr<VRL_PDFDocument> pdf = sourcePDFDocument();
    const int lost = pdf ? pdf->pagesLostOnLoad() : 0;
    if (lost <= 0)
        return QString();
    return plat::tr(plat::kDefaultStringsTable,
        "%1 of the pages listed in this file could not be read; the document shows the other pages.")
        .arg(lost);
}

bool PDFVarnelDocument::readFromUrl(const QUrl& url, const QString& type, plat::Error* error)
{
    if (type != kPdfType) {
        fill(error, "Failed to open document.", text("Only PDF files can be opened."));
        return false;
    }
    if (!url.isLocalFile()) {
        fill(error, "Failed to open document.", text("The location is not a file."));
        return false;
    }
    const QString path = url.toLocalFile();
    if (!QFileInfo(path).isFile()) {
        fill(error, "Failed to open document.", text("The file does not exist."));
        return false;
    }
    QString reason;
    std::shared_ptr<VRL_PDFDocument> pdf;
    try {
        pdf = VRL_PDFDocument::fromFile(path, &reason);
    } catch (const std::exception& e) {
        pdf.reset();
        reason = QString::fromUtf8(e.what());
    }
    if (!pdf) {
        fill(error, "Failed to open document.",
            reason.isEmpty() ? text("The file is not a readable PDF document.") : reason);
        return false;
    }
    // A locked document opens as it is; the page view asks for its password.
    setSourcePDFDocument(std::move(pdf));
    m_mayDropUnreadablePages = false; // asked again for the file as read now
    // Reverting reads again: open windows show the new PDF.
    for (plat::WindowController* wc : windowControllers()) {
        auto* window = qobject_cast<DocumentWindowController*>(wc);
        if (window && window->isWindowLoaded() && window->pdfView())
            window->pdfView()->setDocument(sourcePDFDocument());
    }
    return true;
}

bool PDFVarnelDocument::writeToUrl(const QUrl& url, const QString& type, plat::Error* error)
{
    if (type != kPdfType) {
        fill(error, "Failed to save document.", text("Only PDF files can be written."));
        return false;
    }
    const std::shared_ptr<VRL_PDFDocument> pdf = sourcePDFDocument();
    if (!pdf) {
        fill(error, "Failed to save document.", text("The document has no PDF to write."));
        return false;
    }
    if (!url.isLocalFile()) {
        fill(error, "Failed to save document.", text("The location is not a file."));
        return false;
    }
    if (pdf->isLocked()) {
        fill(error, "Failed to save document.",
            text("The document is locked; unlock it with its password first."));
        return false;
    }
    if (pdf->pagesLostOnLoad() > 0 && !m_mayDropUnreadablePages && !pdf->path().isEmpty()
        && sameFile(url.toLocalFile(), pdf->path())) {
        fill(error, "Failed to save document.",
            text("Some pages of the file could not be read when it was opened; saving over it would remove "
                 "them. Save the document under another name."));
        return false;
    }
    QString reason;
    bool ok = false;
    {
        ExternalRenderScope external(*this);
        try {
            ok = pdf->writeToFile(url.toLocalFile(), plat::PDFWriteOptions {}, &reason);
        } catch (const std::exception& e) {
            ok = false;
            reason = QString::fromUtf8(e.what());
        }
    }
    if (!ok) {
        fill(error, "Failed to save document.", reason.isEmpty() ? text("Reason: unknown.") : reason);
        return false;
    }
    return true;
}

void PDFVarnelDocument::makeWindowControllers()
{
    // An untitled document (or one whose file could not be read) shows an
    // empty PDF.
    if (!sourcePDFDocument())
        setSourcePDFDocument(std::make_shared<VRL_PDFDocument>());
    auto* controller = new DocumentWindowController(this, this);
    addWindowController(controller);
}
