// Files dropped onto a page of the canvas become drawing objects on it, and
// the page view's print and find requests go to the document.
#include "canvas/VRL_PDFView.h"
#include "document/DocumentProgress.h"
#include "foundation/FileContent.h"
#include "foundation/FileManager.h"
#include "foundation/WordProcessorFiles.h"
#include "model/AnnotationStamp.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Beep.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/store/UserDefaults.h"
#include "platform/undo/UndoManager.h"
#include "shapes/ImageShape.h"
#include "shapes/PDFPageShape.h"
#include "shapes/TextBox.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// How far a dropped folder is searched, and how many files it may give.
constexpr TQPathExpansionLimits kDropLimits { 8, 200 };

// Keeps the local files and folders of a drag in their given order and skips other URLs: two files
// dragged with a web link give two paths. Missing data or data without URLs gives an empty list,
// which the drag handlers below take as a refusal.
QStringList droppedPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

} // namespace

void VRL_PDFView::dragEnterEvent(QDragEnterEvent* event)
{
    // The position is not tested here, since a drag may enter between two pages and reach a page
    // later; dragMoveEvent tests it at each move.
    if (event->possibleActions() == Qt::IgnoreAction || droppedPaths(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void VRL_PDFView::dragMoveEvent(QDragMoveEvent* event)
{
    if (pageForPoint(event->position(), false) && !droppedPaths(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// Tries two uses of the drop in turn: a single image file over an unlocked stamp, then new objects
// through addFiles. The event is accepted only if one of them took the files. For a word-processor
// document that means the reading has started, not that an object was added.
void VRL_PDFView::dropEvent(QDropEvent* event)
{
    const auto page = pageForPoint(event->position(), false);
    const QStringList paths = droppedPaths(event->mimeData());
    if (!page || paths.isEmpty()) {
        event->ignore();
        return;
    }
    const QPointF at = convertPointToPage(event->position(), *page);
    // An image dropped on a stamp becomes the stamp's picture.
    if (paths.size() == 1 && setStampImage(paths.first(), *page, at)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (addFiles(paths, page, at)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// Returns false with nothing changed when the path is no picture for a stamp, and dropEvent then
// goes on to addFiles. The file is read last, so a drop away from any stamp costs no reading here.
bool VRL_PDFView::setStampImage(const QString& path, const plat::PDFPage& page, const QPointF& at)
{
    std::shared_ptr<VRL_AnnotationStamp> stamp;
    const auto annotations = page.annotations();
    // Searches from the end of the list, so of two overlapping stamps the later one is taken. The
    // lock is tested after the choice: a locked stamp is not passed over for an unlocked one
    // earlier in the list.
    for (auto it = annotations.rbegin(); it != annotations.rend() && !stamp; ++it)
        if (auto s = std::dynamic_pointer_cast<VRL_AnnotationStamp>(*it); s && s->bounds().contains(at))
            stamp = s;
    if (!stamp || stamp->isLocked() || !m_varnelDocument || !QFileInfo(path).isFile())
        return false;
    const TQFileContent content = contentObjectForFileURL(QUrl::fromLocalFile(path));
    if (content.image.isNull())
        return false;
    stamp->undoableSetStampImage(content.image);
    if (plat::UndoManager* um = m_varnelDocument->undoManager())
        um->setActionName(plat::tr(plat::kDefaultStringsTable, "Edit annotation"));
    return true;
}

// Folders are expanded before the files are tested, so one word-processor document inside a
// dropped folder sends the whole drop to the worker. The quick files then wait with it, and all
// are added together in their order.
bool VRL_PDFView::addFiles(
    const QStringList& paths, const std::shared_ptr<plat::PDFPage>& target, const QPointF& at)
{
    const auto page = VRL_PDFPage::cast(target);
    if (!page || !m_varnelDocument)
        return false;
    const QStringList files = TQ_pathsToFilePaths(paths, kDropLimits);
    // A word-processor document may go through a converter that takes up to
    // a minute: such a drop is read on a worker while the window shows the
    // progress ribbon with its Cancel, and its objects are added when the
    // reading ends.
    if (std::any_of(files.begin(), files.end(), [](const QString& f) { return isWordProcessorFile(f); }))
        return readFilesThenAdd(files, page, at);
    std::vector<TQFileContent> contents;
    for (const QString& path : files)
        contents.push_back(contentObjectForFileURL(QUrl::fromLocalFile(path)));
    return addContents(files, contents, page, at);
}

// Sets up the progress here, reads on a worker, and finishes in a block on the main thread that
// calls addContents. The result only tells that the reading started; later trouble shows as an
// error or a beep. The caller must have checked m_varnelDocument and pass at least one file.
bool VRL_PDFView::readFilesThenAdd(
    const QStringList& files, const std::shared_ptr<VRL_PDFPage>& page, const QPointF& at)
{
    PDFVarnelDocument* document = m_varnelDocument;
    if (document->longWindedOperationInProgress()) {
        plat::Beep::play();
        return false;
    }
    DocumentProgress* progress = document->progress();
    progress->beginLongWindedOperation();
    progress->setupAndShowProgressRibbonWithInitialText(files.size() == 1
            ? plat::tr(plat::kDefaultStringsTable, "Reading “%1”").arg(QFileInfo(files.first()).fileName())
            : plat::tr(plat::kDefaultStringsTable, "Reading %1 files").arg(files.size()));
    // The document waits for the reading before it goes; the reading stops
    // at a Cancel, and when the window closes.
    document->beginBackgroundWork();
    const auto stop = [progress] { return progress->userCancelRequested() || progress->isClosing(); };
    // View, document and page can each go while the worker reads. None is kept alive by these
    // pointers, and they are looked at only back on the main thread.
    QPointer<VRL_PDFView> self(this);
    QPointer<PDFVarnelDocument> guarded(document);
    const std::weak_ptr<VRL_PDFPage> weakPage = page;
    QThread* mainThread = thread();
    plat::Dispatch::longJob([self, guarded, weakPage, files, at, stop, mainThread] {
        auto contents = std::make_shared<std::vector<TQFileContent>>();
        QString error;
        plat::Dispatch::guard(
            "Reading dropped files",
            [&] {
                for (const QString& path : files) {
                    if (stop())
                        break;
                    // Passing stop lets a Cancel be seen inside one long file too, not just
                    // between files. Contents are pushed in the order of files, because
                    // addContents pairs the two lists by index.
                    TQFileContent content = contentObjectForFileURL(QUrl::fromLocalFile(path), stop);
                    // The text is handed to the window's thread.
                    if (content.text)
                        content.text->moveToThread(mainThread);
                    contents->push_back(std::move(content));
                }
            },
            &error);
        plat::Dispatch::mainAsync([self, guarded, weakPage, files, at, contents, error] {
            PDFVarnelDocument* document = guarded.data();
            if (!document)
                return;
            document->endBackgroundWork();
            DocumentProgress* progress = document->progress();
            // Read before the operation is ended, which needs the outcome. A Cancel drops
            // everything read so far: stopping after three of five files adds none of the three.
            const bool cancelled = progress->userCancelRequested() || progress->isClosing();
            if (cancelled)
                progress->setProgressText(plat::tr(plat::kDefaultStringsTable, "Cancelled"));
            progress->endLongWindedOperation(cancelled);
            if (cancelled || !self || !error.isEmpty()) {
                if (!error.isEmpty() && !progress->isClosing())
                    document->presentError(plat::Error(QStringLiteral("PDF Varnel Error Domain"), -2,
                        plat::tr(plat::kDefaultStringsTable, "Import Error"), error));
                return;
            }
            // The page may have left the document meanwhile.
            const auto page = weakPage.lock();
            const auto pdf = document->sourcePDFDocument();
            if (!page || !pdf || pdf->indexForPage(page.get()) == plat::PDFNotFound) {
                plat::Beep::play();
                return;
            }
            self->addContents(files, *contents, page, at);
        });
    });
    return true;
}

// Makes at most one shape from each content and adds the shapes inside one undo group. A content
// that gives no shape is skipped without stopping the others, and the reports are gathered into
// one message at the end. True means that at least one object was added.
bool VRL_PDFView::addContents(const QStringList& files, const std::vector<TQFileContent>& contents,
    const std::shared_ptr<VRL_PDFPage>& page, const QPointF& at)
{
    const bool multiple = files.size() > 1;
    drainSelectedObjects();
    // Centres the object on the drop point: an image of 200 by 100 dropped at (300, 400) gets its
    // rectangle's origin at (200, 350).
    const auto centredAt
        = [&](const QSizeF& size) { return QRectF(at - QPointF(size.width(), size.height()) / 2, size); };
    // The page's rotation is later taken off the shape's own: on a page turned by 90, a shape at 0
    // is set to -90.
    const bool unrotate = page->rotation() != 0
        && plat::UserDefaults::standard().boolFor(QStringLiteral("UnrotateObjectsWhenAdded"));
    plat::UndoManager* um = m_varnelDocument->undoManager();
    if (um)
        um->beginUndoGrouping();
    bool added = false;
    // What a word-processor document could not give, told as the import
    // commands tell it.
    QStringList untaken;
    bool failed = false;
    for (std::size_t i = 0; i < contents.size() && i < std::size_t(files.size()); ++i) {
        const TQFileContent& content = contents[i];
        const QString& path = files[qsizetype(i)];
        // Neither report ends this pass of the loop, so a document with parts left out can still
        // give its text box.
        if (!content.failure.isEmpty()) {
            untaken << content.failure;
            failed = true;
        }
        if (const QString report = leftOutReport(QFileInfo(path).fileName(), content.leftOut);
            !report.isEmpty())
            untaken << report;
        std::shared_ptr<VRL_Shape> shape;
        switch (content.kind) {
        case TQFileContent::Kind::PDFDocument: {
            // The pointer form of any_cast gives null rather than throwing on another type. A PDF
            // without pages also leaves first null; otherwise only its first page is used.
            const auto* pdf = std::any_cast<std::shared_ptr<plat::PDFDocument>>(&content.pdfDocument);
            const auto first = pdf && *pdf && (*pdf)->pageCount() > 0 ? (*pdf)->pageAtIndex(0) : nullptr;
            if (first) // as its file shows it
                shape = VRL_PDFPageShape::createAsShown(page, at, *first);
            break;
        }
        case TQFileContent::Kind::Image: {
            const VRL_Image image = VRL_Image::fromImage(content.image);
            if (!image.isEmpty())
                shape = VRL_ImageShape::create(page, centredAt(image.size), image);
            break;
        }
        case TQFileContent::Kind::AttributedString: {
            // The page less margins of 30 at the sides and 40 at top and bottom.
            const QRectF media = page->boundsForBox(plat::PDFDisplayBox::Media);
            // A media box of 612 by 792 leaves 552 by 712. Intersecting with the displayed box
            // keeps the text within a cropped page; if nothing is left, no text box is made.
            const QRectF bounds = page->boundsForBox(page->effectiveDisplayBox())
                                      .intersected(media.adjusted(30, 40, -30, -40));
            if (content.text && !content.text->isEmpty() && !bounds.isEmpty())
                shape = VRL_TextBox::create(page, bounds, *content.text);
            break;
        }
        default:
            break;
        }
        if (!shape)
            continue;
        if (unrotate)
            shape->setRotation(shape->rotation() - std::trunc(double(page->rotation())));
        m_varnelDocument->undoableAddShape(shape, page, multiple);
        added = true;
    }
    // The group is closed before an error is presented, so no message appears while it is still
    // open.
    if (um)
        um->endUndoGrouping();
    if (!untaken.isEmpty()) {
        // A file that gave nothing is an error; parts left out of files
        // that came are told without one.
        if (failed)
            plat::Beep::play();
        m_varnelDocument->presentError(plat::Error(QStringLiteral("PDF Varnel Error Domain"), -2,
            plat::tr(plat::kDefaultStringsTable,
                failed ? "Import Error" : "Some parts of the files were not imported"),
            untaken.join(QLatin1Char('\n'))));
    }
    return added;
}

bool VRL_PDFView::performPrint(plat::PDFView&)
{
    if (!m_varnelDocument)
        return false;
    m_varnelDocument->printDocument();
    return true;
}

bool VRL_PDFView::performFind(plat::PDFView&)
{
    if (!m_varnelDocument)
        return false;
    m_varnelDocument->performFindPanelAction(nullptr);
    return true;
}
