// What the import commands share: one long run on a document (busy, the
// window dimmed, the progress ribbon with its Cancel, one undo group named at
// the end), the main-thread hop every model change takes, and opening a PDF
// file to take pages or annotations from.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class PDFVarnelDocument;
class VRL_PDFDocument;

namespace VRL_DocumentImports {

// Runs fn on the main thread, waiting for it (at once on the main thread).
void onMain(const std::function<void()>& fn);

// Made and destroyed on the worker; every step it takes runs on the main
// thread. A run with a maximum shows a counted bar (0 to maximum) under the
// text, one without an open-ended one.
class ImportRun
{
public:
    ImportRun(PDFVarnelDocument& document, const QString& text, const QString& endMessage,
        std::optional<double> maximum = std::nullopt);
    ~ImportRun();
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;

    bool cancelled() const;
    // The name of the undo step (set on the main thread when the run ends).
    void setActionName(const QString& name) { m_actionName = name; }

private:
    PDFVarnelDocument& m_document;
    QString m_actionName;
};

// A PDF file opened to take from, or why it cannot be: a file that is not a
// readable PDF, or one that stays locked.
struct OpenedPDF
{
    std::shared_ptr<VRL_PDFDocument> document;
    QString failure;
};
OpenedPDF openPDF(const QString& path);

} // namespace VRL_DocumentImports
