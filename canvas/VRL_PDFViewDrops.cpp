// Files dropped onto a page of the canvas become drawing objects on it, and
// the page view's print and find requests go to the document.
#include "canvas/VRL_PDFView.h"
#include "foundation/FileContent.h"
#include "foundation/FileManager.h"
#include "foundation/WordProcessorFiles.h"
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

#include <cmath>

namespace {

// How far a dropped folder is searched, and how many files it may give.
constexpr TQPathExpansionLimits kDropLimits { 8, 200 };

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

void VRL_PDFView::dropEvent(QDropEvent* event)
{
    const auto page = pageForPoint(event->position(), false);
    const QStringList paths = droppedPaths(event->mimeData());
    if (!page || paths.isEmpty()) {
        event->ignore();
        return;
    }
    if (addFiles(paths, page, convertPointToPage(event->position(), *page))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

bool VRL_PDFView::addFiles(
    const QStringList& paths, const std::shared_ptr<plat::PDFPage>& target, const QPointF& at)
{
    const auto page = VRL_PDFPage::cast(target);
    if (!page || !m_varnelDocument)
        return false;
    const QStringList files = TQ_pathsToFilePaths(paths, kDropLimits);
    const bool multiple = files.size() > 1;
    drainSelectedObjects();
    const auto centredAt
        = [&](const QSizeF& size) { return QRectF(at - QPointF(size.width(), size.height()) / 2, size); };
    const bool unrotate = page->rotation() != 0
        && plat::UserDefaults::standard().boolFor(QStringLiteral("UnrotateObjectsWhenAdded"));
    plat::UndoManager* um = m_varnelDocument->undoManager();
    if (um)
        um->beginUndoGrouping();
    bool added = false;
    // What a word-processor document could not give, told as the import
    // commands tell it.
    QStringList untaken;
    for (const QString& path : files) {
        const TQFileContent content = contentObjectForFileURL(QUrl::fromLocalFile(path));
        if (!content.failure.isEmpty())
            untaken << content.failure;
        if (const QString report = leftOutReport(QFileInfo(path).fileName(), content.leftOut);
            !report.isEmpty())
            untaken << report;
        std::shared_ptr<VRL_Shape> shape;
        switch (content.kind) {
        case TQFileContent::Kind::PDFDocument: {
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
    if (um)
        um->endUndoGrouping();
    if (!untaken.isEmpty()) {
        plat::Beep::play();
        m_varnelDocument->presentError(plat::Error(QStringLiteral("PDF Varnel Error Domain"), -2,
            plat::tr(plat::kDefaultStringsTable, "Import Error"), untaken.join(QLatin1Char('\n'))));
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
