// Reading and writing the document's PDF file, reverting, closing and
// making its window.
#include "document/DocumentProgress.h"
#include "document/DocumentStrings.h"
#include "document/DocumentWindow.h"
#include "document/FilterPopUp.h"
#include "document/PDFVarnelDocument.h"
#include "document/PasswordSheet.h"

#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFPageLabels.h"
#include "platform/pdf/PDFTypes.h"
#include "platform/pdfview/PDFView.h"
#include "platform/ui/SavePanel.h"
#include "platform/undo/UndoManager.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const QString kPdfType = QStringLiteral("com.adobe.pdf");
const QString kPackageType = QStringLiteral("com.ostrelle.vrldoc");

// Labels stay with their pages: the written file labels each page as the
// page list shows it, also after pages were moved, inserted, removed or
// relabelled. A file without labels stays without while every label is a
// plain page number, or none (a page put in without a label of its own)
// where the pages do not show their labels.
void writePageLabels(VRL_PDFDocument& pdf, bool labelsShown)
{
    QStringList labels;
    bool plainNumbers = true;
    const qint64 count = pdf.pageCount();
    for (qint64 i = 0; i < count; ++i) {
        const auto page = pdf.varnelPageAtIndex(i);
        const QString label = page ? page->listedLabel() : QString::number(i + 1);
        plainNumbers = plainNumbers
            && ((label.isEmpty() && !labelsShown)
                || (!label.isEmpty() && !label.startsWith(QLatin1Char('0'))
                    && std::all_of(label.cbegin(), label.cend(),
                        [](QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); })));
        labels << label;
    }
    if (plainNumbers && !plat::hasPageLabels(pdf))
        return;
    plat::setPageLabels(pdf, labels);
}
const QString kErrorDomain = QStringLiteral("PDF Varnel");

using VRL_DocumentStrings::text;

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

QString quoted(const QString& path)
{
    return QStringLiteral("“%1”").arg(QFileInfo(path).fileName());
}

// Whether the bytes start like a PDF file (the header may follow some junk,
// as readers allow within the first kilobyte).
bool looksLikePDF(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(1024).contains("%PDF-");
}

// Whether two paths name one file (the second exists).
bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    if (!fa.exists())
        return false;
    return fa.canonicalFilePath() == fb.canonicalFilePath();
}

} // namespace

bool PDFVarnelDocument::wouldDropUnreadablePages(const QUrl& url) const
{
    const std::shared_ptr<VRL_PDFDocument> pdf = sourcePDFDocument();
    if (!pdf || std::max(pdf->pagesLostOnLoad(), m_pagesLostOnLoadOfFile) <= 0)
        return false;
    const QString readPath = pdf->path().isEmpty() ? fileUrl().toLocalFile() : pdf->path();
    return !readPath.isEmpty() && sameFile(url.toLocalFile(), readPath);
}

QString PDFVarnelDocument::writeFailureReason(const QString& systemReason, const QString& folder)
{
    const auto is = [&](int code) { return systemReason == QString::fromLocal8Bit(std::strerror(code)); };
    // The whole folder: its name alone may stand for many places.
    const QString where = QStringLiteral("“%1”").arg(QDir::toNativeSeparators(folder));
    if (is(ENOSPC) || is(EDQUOT))
        return text("There is not enough space left on the disk of the folder %1 for the file (%2); nothing "
                    "was replaced. Free some space there, or save the document into another folder with "
                    "Save As….")
            .arg(where, systemReason);
    if (is(EFBIG))
        return text("The file is larger than the largest file this program may write (%1); nothing was "
                    "replaced.")
            .arg(systemReason);
    return text("The file could not be written into the folder %1 (%2); nothing was replaced.")
        .arg(where, systemReason);
}

plat::Document::ReplaceQuestion PDFVarnelDocument::replaceQuestion(const QUrl& url) const
{
    if (m_mayDropUnreadablePages || !wouldDropUnreadablePages(url))
        return {};
    const std::shared_ptr<VRL_PDFDocument> pdf = sourcePDFDocument();
    const int lost = std::max(pdf->pagesLostOnLoad(), m_pagesLostOnLoadOfFile);
    return { text("Save “%1” without the pages that could not be read?").arg(url.fileName()),
        text("%1 of the pages listed in the file could not be read when it was opened. Saving over the "
             "file removes them from it for good; Save As… keeps the file as it is.")
            .arg(lost),
        text("Save Without Them") };
}

void PDFVarnelDocument::agreeToReplace(const QUrl& url)
{
    if (wouldDropUnreadablePages(url))
        m_mayDropUnreadablePages = true;
}

QString PDFVarnelDocument::openWarning() const
{
    const std::shared_ptr<VRL_PDFDocument> pdf = sourcePDFDocument();
    const int lost = std::max(pdf ? pdf->pagesLostOnLoad() : 0, m_pagesLostOnLoadOfFile);
    if (lost <= 0)
        return QString();
    return plat::tr(plat::kDefaultStringsTable,
        "%1 of the pages listed in this file could not be read; the document shows the other pages.")
        .arg(lost);
}

QString PDFVarnelDocument::openFailureReason(const QString& path, const QString& layerReason)
{
    const QString name = quoted(path);
    const QFileInfo info(path);
    if (!info.exists())
        return text("The file %1 doesn't exist.").arg(name);
    if (info.isDir())
        return text("%1 is a folder, not a PDF file.").arg(name);
    if (!info.isReadable())
        return text("You don't have permission to read the file %1.").arg(name);
    if (info.size() == 0)
        return text("The file %1 is empty.").arg(name);
    if (!looksLikePDF(path))
        return text("The file %1 is not a PDF document.").arg(name);
    if (layerReason == QLatin1String("no pages"))
        return text("The file %1 holds no page that could be read: it is damaged.").arg(name);
    // The library's own words stay in the log; the user learns what it means.
    return text("The file %1 is damaged and could not be repaired.").arg(name);
}

QString PDFVarnelDocument::sourceNameForPDF(const VRL_PDFDocument& pdf, const QString& path)
{
    const QVariantMap attributes = pdf.documentAttributes();
    const auto title = attributes.constFind(plat::PDFDocumentAttribute::Title);
    // A missing or blank title falls back to the file name.
    const QString given = title != attributes.constEnd() ? title->toString() : QString();
    const QString name = !given.trimmed().isEmpty() ? given : QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

std::shared_ptr<VRL_PDFDocument> PDFVarnelDocument::readPDF(
    const QUrl& url, const QString& type, plat::Error* error) const
{
    if (type != kPdfType && type != kPackageType) {
        fill(error, "Failed to open document.",
            text("Only PDF files and PDF Varnel documents can be opened."));
        return nullptr;
    }
    if (!url.isLocalFile()) {
        fill(error, "Failed to open document.", text("The location is not a file."));
        return nullptr;
    }
    if (type == kPackageType && !QFileInfo(url.toLocalFile()).isDir()) {
        fill(error, "Failed to open document.",
            text("The document %1 is not a PDF Varnel document folder.").arg(quoted(url.toLocalFile())));
        return nullptr;
    }
    // A package's PDF is its "master.pdf".
    const QString path = type == kPackageType ? packagePDFPath(url.toLocalFile()) : url.toLocalFile();
    if (!QFileInfo(path).isFile()) {
        fill(error, "Failed to open document.", openFailureReason(path, {}));
        return nullptr;
    }
    QString reason;
    std::shared_ptr<VRL_PDFDocument> pdf;
    try {
        pdf = VRL_PDFDocument::fromFile(path, &reason);
    } catch (const std::exception& e) {
        pdf.reset();
        reason = QString::fromUtf8(e.what());
    }
    // A locked document opens as it is (its pages come with the password);
    // any other document needs a page that can be read.
    if (pdf && !pdf->isLocked() && (pdf->pageCount() == 0 || !pdf->pageAtIndex(0))) {
        pdf.reset();
        reason = QStringLiteral("no pages");
    }
    if (!pdf) {
        fill(error, "Failed to open document.", openFailureReason(path, reason));
        return nullptr;
    }
    return pdf;
}

bool PDFVarnelDocument::readFromUrl(const QUrl& url, const QString& type, plat::Error* error)
{
    std::shared_ptr<VRL_PDFDocument> pdf = readPDF(url, type, error);
    if (!pdf) {
        // Nothing of the file stays with the document: a later save cannot
        // overwrite it with an empty document.
        setFileUrl(QUrl());
        return false;
    }
    setSourcePDFDocument(std::move(pdf));
    m_mayDropUnreadablePages = false; // asked again for the file as read now
    m_pagesLostOnLoadOfFile = 0;
    m_sourceWasEncrypted = false;
    setupPages();
    if (type == kPackageType) {
        // Pages are named after the package; its state archive follows.
        const QString name = sourceNameForPDF(*sourcePDFDocument(), url.toLocalFile());
        for (const std::shared_ptr<VRL_PDFPage>& page : *sourcePDFDocument())
            if (page)
                page->setPrivSourceName(name);
        unarchiveDocumentStateFromUrl(url);
    }
    showPDFInWindows();
    return true;
}

void PDFVarnelDocument::setupPages()
{
    const std::shared_ptr<VRL_PDFDocument> pdf = sourcePDFDocument();
    if (!pdf)
        return;
    // Every page gets the source name and its set-up before anyone sees it:
    // those made so far now, the others as they are made (a large file's
    // pages are made when first asked for, so its first page shows before
    // the rest are read). Each page reports what setting them all up at
    // once would have given it: pages are made before any change of the
    // page tree, and labels read from the file never change.
    const QString name = sourceNameForPDF(*pdf, pdf->path());
    pdf->setPageSetup([name](plat::PDFPage& made) {
        if (auto* page = dynamic_cast<VRL_PDFPage*>(&made)) {
            page->setPrivSourceName(name);
            page->finishSetup();
        }
    });
    if (undoManager())
        undoManager()->removeAllActions();
}

void PDFVarnelDocument::showPDFInWindows()
{
    for (plat::WindowController* wc : windowControllers()) {
        auto* window = qobject_cast<DocumentWindowController*>(wc);
        if (window && window->isWindowLoaded() && window->pdfView()) {
            window->pdfView()->setDocument(sourcePDFDocument());
            // After a reset the canvas returns to the page, scale and
            // position it showed.
            window->returnToKeptPageViewPlace();
        }
    }
}

void PDFVarnelDocument::pagesReadAgain()
{
    if (m_editing.reloadPageLists)
        m_editing.reloadPageLists();
    emit pagesChanged();
    for (plat::WindowController* wc : windowControllers())
        if (auto* window = qobject_cast<DocumentWindowController*>(wc); window && window->isWindowLoaded())
            window->showOpenWarning();
}

bool PDFVarnelDocument::revertToContentsOfUrl(const QUrl& url, const QString& type, plat::Error* error)
{
    // Read first: a file that cannot be read leaves the document as it was.
    std::shared_ptr<VRL_PDFDocument> pdf = readPDF(url, type, error);
    if (!pdf)
        return false;
    if (const auto old = sourcePDFDocument()) {
        old->cancelFindString();
        old->cancelFindAnnotationString();
        old->waitForFind();
        old->waitForFindInAnnotations();
    }
    if (m_editing.clearActiveObject)
        m_editing.clearActiveObject();
    m_activeObject = {};
    m_selection.clear();
    clearAnnotationSearchResults();
    if (undoManager())
        undoManager()->removeAllActions();
    setSourcePDFDocument(std::move(pdf));
    m_mayDropUnreadablePages = false;
    m_pagesLostOnLoadOfFile = 0;
    m_sourceWasEncrypted = false;
    setupPages();
    if (type == kPackageType)
        unarchiveDocumentStateFromUrl(url);
    showPDFInWindows();
    if (m_editing.reloadPageLists)
        m_editing.reloadPageLists();
    emit pagesChanged();
    updateChangeCount(plat::ChangeCounter::Change::Cleared);
    if (type == kPdfType && !windowControllers().isEmpty() && sourcePDFDocument()->numberOfRotatedPages() > 0)
        beginNormalizingRotatedPages();
    return true;
}

VRL_SaveOptions PDFVarnelDocument::saveOptions() const
{
    std::lock_guard lock(m_mutex);
    return m_saveOptions;
}

void PDFVarnelDocument::setSaveOptions(const VRL_SaveOptions& options)
{
    std::lock_guard lock(m_mutex);
    m_saveOptions = options;
}

bool PDFVarnelDocument::writePDFDocument(
    VRL_PDFDocument& pdf, const QString& path, QString* reason, const std::optional<QString>& filterPath)
{
    const VRL_SaveOptions chosen = saveOptions();
    plat::PDFWriteOptions options = VRL_writerOptions(chosen);
    if (filterPath)
        options.filter = VRL_filterForPath(*filterPath);
    // Until Save As sets other options, a file read encrypted keeps its own
    // passwords and permissions.
    options.keepsEncryption = !chosen.chosen;
    // The program's name as the file's creator.
    QVariantMap attributes = pdf.documentAttributes();
    const QString creator = QApplication::applicationDisplayName().isEmpty()
        ? QStringLiteral("PDF Varnel")
        : QApplication::applicationDisplayName();
    attributes.insert(plat::PDFDocumentAttribute::Creator, creator);
    // The file is changed now: its modification date is the time of the write.
    attributes.insert(plat::PDFDocumentAttribute::ModificationDate, QDateTime::currentDateTimeUtc());
    pdf.setDocumentAttributes(attributes);
    QString layerReason;
    bool ok = false;
    {
        ExternalRenderScope external(*this);
        try {
            writePageLabels(pdf, pageLabelMode() != 0);
            ok = pdf.writeToFile(path, options, &layerReason);
        } catch (const std::exception& e) {
            ok = false;
            layerReason = QString::fromUtf8(e.what());
        }
    }
    if (!ok && reason) {
        const QFileInfo target(path);
        if (!QFileInfo(target.absolutePath()).isDir())
            *reason = text("The folder of %1 doesn't exist.").arg(quoted(path));
        else if (!QFileInfo(target.absolutePath()).isWritable())
            *reason = text("You don't have permission to write into the folder of %1.").arg(quoted(path));
        else if (layerReason.contains(QLatin1String("changed by another program")))
            *reason
                = text("Another program changed the file %1 after it was opened here, so the parts of the "
                       "document still to be read from it are gone: nothing was written. Open the file "
                       "again to see what it holds now.")
                      .arg(quoted(pdf.path()));
        else if (const qsizetype at = layerReason.indexOf(QLatin1String("the file cannot be written: "));
                 at >= 0)
            *reason = writeFailureReason(layerReason.mid(at + 28).trimmed(), target.absolutePath());
        else if (layerReason.contains(QLatin1String("Passwords are limited")))
            *reason = text("A password is too long: passwords are limited to 127 bytes.");
        else if (layerReason.contains(QLatin1String("no catalog")))
            *reason
                = text("The file is damaged: it has no catalog with a page tree, so it cannot be written.");
        else if (layerReason.contains(QLatin1String("encryption could not be")))
            *reason = text("The file's protection could not be written again. Choose Save As… to set its "
                           "passwords and permissions.");
        else if (!layerReason.trimmed().isEmpty())
            // The library's own words, and the way that still writes the
            // pages (copies of them in a new file).
            *reason = text("The document could not be written as a whole (%1). Its pages can still be "
                           "written into a new file: select every page in the page list and choose "
                           "File ▸ Export ▸ Selected Pages….")
                          .arg(layerReason.trimmed());
        else
            *reason = text("Reason: unknown.");
    }
    return ok;
}

bool PDFVarnelDocument::writeToUrl(const QUrl& url, const QString& type, plat::Error* error)
{
    if (m_canvas.endEditingTextBox && m_canvas.textBoxBeingEdited) {
        if (VRL_PageObject* box = m_canvas.textBoxBeingEdited())
            m_canvas.endEditingTextBox(*box);
    }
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
    // A PDF file without pages opens nowhere (this program's own reading
    // refuses it too): the file stays as it is, and Undo can still bring
    // the removed pages back.
    if (pdf->pageCount() == 0) {
        fill(error, "Failed to save document.",
            text("The document has no pages, and a PDF file needs at least one: the file was left as it "
                 "was. Undo the removal of the pages, or add a page, and save again."));
        return false;
    }
    // A reset's copy has no lost pages and no path of its own: what the
    // file read had counts.
    // The file a safe save replaces is its target, not the temporary file
    // it is handed.
    const QUrl target = savingTargetUrl().isEmpty() ? url : savingTargetUrl();
    if (!m_mayDropUnreadablePages && wouldDropUnreadablePages(target)) {
        fill(error, "Failed to save document.",
            text("Some pages of the file could not be read when it was opened; saving over it would remove "
                 "them. Save the document under another name."));
        return false;
    }
    if (m_sourceWasEncrypted && !pdf->isEncrypted() && !saveOptions().chosen) {
        // The file was protected but the document's PDF no longer carries its
        // encryption (it was rebuilt): written as it is, the file would lose
        // its passwords and permissions.
        fill(error, "Failed to save document.",
            text("The document is protected by a password. To save it, choose Save As… and set its "
                 "passwords and permissions: saving it as it is would remove its protection."));
        return false;
    }
    // The progress ribbon follows the write page by page (the save runs off
    // the main thread; the ribbon is driven on it).
    const QPointer<DocumentProgress> progress(m_progress);
    const qint64 pageCount = pdf->pageCount();
    // What another job under way said of itself, for the save's end.
    auto wasCancellable = std::make_shared<bool>(true);
    plat::Dispatch::mainAsync([progress, pageCount, wasCancellable] {
        if (!progress)
            return;
        *wasCancellable = progress->isCancellable();
        progress->setProgressLabelStartMessage(text("Saving Document"));
        progress->setProgressLabelEndMessage(text("Finished Saving Document"));
        progress->setProgressText(progress->progressLabelStartMessage());
        // A save runs to its end (a file half written is worth nothing).
        progress->setCancellable(false);
        progress->showProgressRibbonWithMinValue(0, double(pageCount), true);
    });
    auto& center = plat::NotificationCenter::defaultCenter();
    DocumentProgress* pageProgress = m_progress;
    const auto token
        = center.addObserver(static_cast<const void*>(nullptr), plat::PDFNotification::DidBeginPageWrite,
            static_cast<const plat::PDFDocument*>(pdf.get()), [pageProgress](const plat::Notification& n) {
                pageProgress->setProgressValue(
                    double(n.userInfo.value(plat::PDFNotification::PageIndexKey).toLongLong() + 1));
            });
    QString reason;
    const bool written = writePDFDocument(*pdf, url.toLocalFile(), &reason);
    center.removeObserver(token);
    plat::Dispatch::mainAsync([progress, written, wasCancellable] {
        if (!progress)
            return;
        progress->setProgressValue(progress->progressMaximum());
        progress->setProgressText(written ? progress->progressLabelEndMessage() : QString());
        progress->setCancellable(*wasCancellable);
        progress->wrapUpProgressRibbon();
    });
    if (!written) {
        fill(error, "Failed to save document.", reason);
        return false;
    }
    // Parts of a damaged file that could not be read were left out: the
    // file is saved, and the user learns what is missing (on the main
    // thread, once the write that may run in the background is done).
    const QStringList lost = pdf->lastWriteWarnings();
    if (!lost.isEmpty()) {
        plat::Error warning(kErrorDomain, -2,
            text("The document was saved, but parts of the original file could not be read and were left "
                 "out."),
            lost.join(QLatin1Char('\n')));
        QMetaObject::invokeMethod(
            this, [this, warning] { presentError(warning); }, Qt::QueuedConnection);
    }
    return true;
}

bool PDFVarnelDocument::prepareSavePanel(plat::SavePanel* panel)
{
    const std::shared_ptr<VRL_PDFDocument> pdf = sourcePDFDocument();
    // A file that withholds nothing from its users (owner password unknown,
    // every permission granted) is saved as its user chooses; any other needs
    // the owner's rights first, and the command starts again once they are
    // given.
    if (pdf && !pdf->grantsEveryPermission()) {
        QPointer<PDFVarnelDocument> self(this);
        VRL_EnterPasswordSheet::begin(windowForSheet(),
            text("Without the proper password you do not have permission to save this document."),
            [self, pdf](const QString& password) {
                if (!self)
                    return;
                pdf->unlockWithPassword(password);
                if (pdf->grantsEveryPermission())
                    plat::Dispatch::mainAsync([self] {
                        if (self)
                            self->saveDocumentAs();
                    });
                else
                    VRL_EnterPasswordSheet::beep();
            });
        return false;
    }
    return prepareSaveOptionsAccessory(panel);
}

void PDFVarnelDocument::close()
{
    if (const auto pdf = sourcePDFDocument()) {
        pdf->cancelFindString();
        pdf->cancelFindAnnotationString();
        pdf->waitForFind();
        pdf->waitForFindInAnnotations();
    }
    plat::Document::close();
}

void PDFVarnelDocument::didMatchAnnotationString(const std::shared_ptr<plat::PDFAnnotation>& annotation)
{
    // On the find's thread.
    {
        std::lock_guard lock(m_mutex);
        m_annotationSearchResults.append(annotation);
    }
    QPointer<PDFVarnelDocument> self(this);
    const quint64 generation = *m_findGeneration;
    std::shared_ptr<std::atomic<quint64>> current = m_findGeneration;
    plat::Dispatch::mainAsync([self, annotation, generation, current] {
        if (!self)
            return;
        emit self->annotationSearchResultsChanged();
        // Listed too, unless another find started since.
        if (*current == generation)
            self->appendSearchResult({ std::nullopt, annotation });
    });
}

QList<std::shared_ptr<plat::PDFAnnotation>> PDFVarnelDocument::annotationSearchResults() const
{
    std::lock_guard lock(m_mutex);
    return m_annotationSearchResults;
}

void PDFVarnelDocument::clearAnnotationSearchResults()
{
    std::lock_guard lock(m_mutex);
    m_annotationSearchResults.clear();
}

void PDFVarnelDocument::makeWindowControllers()
{
    // An untitled document shows an empty PDF.
    if (!sourcePDFDocument())
        setSourcePDFDocument(std::make_shared<VRL_PDFDocument>());
    auto* controller = new DocumentWindowController(this, this);
    addWindowController(controller);
    pagesBecameReadable();
}

void PDFVarnelDocument::pagesBecameReadable()
{
    // A PDF file shows its rotated pages upright (a package never changes).
    // The job looks for them itself: counting reads every page, which would
    // hold up the window of a large file. A locked file has none to read
    // yet: the job runs again once it is unlocked.
    const auto pdf = sourcePDFDocument();
    if (fileType() == kPdfType && !fileUrl().isEmpty() && !windowControllers().isEmpty() && pdf
        && !pdf->isLocked())
        beginNormalizingRotatedPages();
}
