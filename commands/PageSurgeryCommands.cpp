#include "commands/PageSurgeryCommands.h"

#include "canvas/VRL_PDFView.h"
#include "commands/DocumentTargets.h"
#include "commands/PageSurgery.h"
#include "document/DocumentProgress.h"
#include "document/DocumentWindow.h"
#include "document/LinkPagesScope.h"
#include "model/OutlineExtensions.h"
#include "model/PageDrawing.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Beep.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PageUpright.h"
#include "platform/pdfview/PDFView.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/Sheet.h"
#include "platform/undo/UndoManager.h"
#include "shapes/PDFPageShape.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

namespace {

QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

// A page to cut, with what its drawing reads, taken on the main thread.
struct Source
{
    std::shared_ptr<VRL_PDFPage> page;
    std::shared_ptr<const plat::PDFPageDrawingState> state;
    QString label;
};

// What the page draws of its own (content, drawing objects, detached and
// scaled contents). The new pages stay in this document, which goes on
// drawing its watermarks, labels, printer's marks, frames and mirroring over
// every page: baked into the copies as well, they would show twice.
std::shared_ptr<const plat::PDFPageDrawingState> contentState(const VRL_PDFPage& page)
{
    auto state = page.captureDrawingState(true);
    const auto* input = dynamic_cast<const VRL_PageDrawingInput*>(state.get());
    if (!input)
        return state;
    auto own = std::make_shared<VRL_PageDrawingInput>(*input);
    own->watermarks.clear();
    own->pageLabel.mode = 0;
    own->marks = VRL_PrinterMarkSettings();
    own->framesPages = false;
    own->drawPagesMirrored = false;
    return own;
}

QList<Source> sourcesOf(const QList<std::shared_ptr<VRL_PDFPage>>& pages)
{
    QList<Source> sources;
    for (const auto& page : pages)
        if (page)
            sources.append({ page, contentState(*page), page->label() });
    return sources;
}

// The page's media box as its upright copy has it.
QRectF uprightMediaBox(const plat::PDFPage& page)
{
    return plat::uprightTransformOfPage(page).mapRect(page.boundsForBox(plat::PDFDisplayBox::Media));
}

// The last steps of a new page before it enters the document: set up, then
// named and labelled (the page is in no document: nothing is registered).
void finishNewPage(VRL_PDFPage& page, const QString& sourceName, const QString& label, const QString& suffix)
{
    page.finishSetup();
    page.setPrivSourceName(sourceName);
    page.setPrivateLabel(label.isNull() ? QString() : label + suffix);
}

// The end of a run on the main thread: the document whose pages it
// changes, its page list and undo manager, with an undo group opened when
// there is a manager. Nothing when the commands or their document went
// while the worker ran.
struct RunEnd
{
    PDFVarnelDocument& document;
    std::shared_ptr<VRL_PDFDocument> pdf;
    plat::UndoManager* um;
};

std::optional<RunEnd> openRunEnd(const QPointer<VRL_PageSurgeryCommands>& self)
{
    if (!self || !self->document())
        return std::nullopt;
    PDFVarnelDocument& document = *self->document();
    plat::UndoManager* um = document.undoManager();
    if (um)
        um->beginUndoGrouping();
    return RunEnd { document, document.sourcePDFDocument(), um };
}

struct SplitPage
{
    std::shared_ptr<VRL_PDFPage> page;
    std::shared_ptr<VRL_PDFPage> first;
    std::shared_ptr<VRL_PDFPage> second;
};

// The two halves of a page, or none when the cut misses it. Throws when
// the page cannot be copied.
std::optional<SplitPage> splitPage(const Source& source, const QPointF& point)
{
    const std::optional<VRL_PageSurgery::SplitBoxes> boxes
        = VRL_PageSurgery::splitBoxes(uprightMediaBox(*source.page), point);
    if (!boxes)
        return std::nullopt;
    SplitPage split { source.page, nullptr, nullptr };
    // The two halves share the page's content.
    const auto halves = plat::uprightCopiesOfPageAsShown(*source.page, source.state.get(), 2);
    split.first = VRL_PDFPage::cast(halves.at(0));
    split.second = VRL_PDFPage::cast(halves.at(1));
    if (!split.first || !split.second)
        throw std::runtime_error("the copies of the page are not pages of the program");
    split.first->setBoundsForBox(boxes->first, plat::PDFDisplayBox::Media);
    split.second->setBoundsForBox(boxes->second, plat::PDFDisplayBox::Media);
    const QString name = text("Split Page");
    finishNewPage(*split.first, name, source.label, QStringLiteral(" (1)"));
    finishNewPage(*split.second, name, source.label, QStringLiteral(" (2)"));
    // What may lead to a page of the document does not come along.
    VRL_PageSurgery::removeInternalLinksFromPage(*split.first);
    VRL_PageSurgery::removeInternalLinksFromPage(*split.second);
    return split;
}

// The tiles of a page in document order. Throws when the page cannot be
// copied.
std::vector<std::shared_ptr<VRL_PDFPage>> tilesOf(
    const Source& source, const QSizeF& overlap, quint64 across, quint64 down)
{
    std::vector<std::shared_ptr<VRL_PDFPage>> tiles;
    // The tiles share the page's content.
    const std::vector<std::shared_ptr<plat::PDFPage>> copies
        = plat::uprightCopiesOfPageAsShown(*source.page, source.state.get(), int(across * down));
    const std::vector<VRL_PageSurgery::TileBoxes> boxes = VRL_PageSurgery::tileBoxes(
        copies.front()->boundsForBox(plat::PDFDisplayBox::Media), overlap, across, down);
    const QString name = text("Tiled Page");
    int number = 0;
    for (size_t i = 0; i < boxes.size() && i < copies.size(); ++i) {
        const VRL_PageSurgery::TileBoxes& box = boxes[i];
        std::shared_ptr<VRL_PDFPage> tile = VRL_PDFPage::cast(copies[i]);
        if (!tile)
            throw std::runtime_error("the copies of the page are not pages of the program");
        tile->setBoundsForBox(box.outer, plat::PDFDisplayBox::Media);
        tile->setBoundsForBox(box.outer, plat::PDFDisplayBox::Crop);
        tile->setBoundsForBox(box.inner, plat::PDFDisplayBox::Trim);
        finishNewPage(*tile, name, source.label, QStringLiteral(" (%1)").arg(++number));
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

// Tells the user which pages a run left as they were because they could
// not be copied or put in (numbered as they now stand); nothing when none.
void tellPagesNotDone(PDFVarnelDocument& document, const std::shared_ptr<VRL_PDFDocument>& pdf,
    const QList<std::shared_ptr<VRL_PDFPage>>& pages, const QString& description)
{
    QList<qint64> numbers;
    for (const auto& page : pages)
        if (const qint64 index = pdf ? pdf->indexForPage(page.get()) : plat::PDFNotFound;
            index != plat::PDFNotFound)
            numbers << index + 1;
    if (numbers.isEmpty())
        return;
    std::sort(numbers.begin(), numbers.end());
    QStringList listed;
    for (qint64 n : numbers)
        listed << QString::number(n);
    document.presentError(plat::Error(QStringLiteral("PDF Varnel"), -1, description,
        (numbers.size() == 1 ? text("Page %1 could not be copied and is left as it was.")
                             : text("Pages %1 could not be copied and are left as they were."))
            .arg(listed.join(QStringLiteral(", ")))));
}

// Where a destination that led to one of the pages merged into a new page
// leads on that page: the same kind of view, its coordinates carried to the
// place the page took (toMerged maps the page's space there, `rect` is that
// place). An unspecified coordinate leads to the page's left or top edge; a
// quarter turn of the page turns a width into a height and back.
plat::PDFDestination mergedDestination(
    const plat::PDFDestination& old, const QTransform& toMerged, int rotation, const QRectF& rect)
{
    using D = plat::PDFDestination;
    using K = D::Kind;
    const auto orZero = [](double v) { return D::isUnspecified(v) ? 0.0 : v; };
    const double leftEdge = rect.x();
    const double topEdge = rect.y() + rect.height();
    switch (old.kind()) {
    case K::Fit:
    case K::FitB:
        return D::fitting(nullptr, old.kind());
    case K::FitH:
    case K::FitBH:
    case K::FitV:
    case K::FitBV: {
        const bool horizontal
            = (old.kind() == K::FitH || old.kind() == K::FitBH) != (rotation == 90 || rotation == 270);
        const bool box = old.kind() == K::FitBH || old.kind() == K::FitBV;
        const double given = old.kind() == K::FitH || old.kind() == K::FitBH ? old.top() : old.left();
        const QPointF p = toMerged.map(QPointF(orZero(old.left()), orZero(old.top())));
        if (horizontal)
            return D::fitting(nullptr, box ? K::FitBH : K::FitH, plat::PDFUnspecified,
                D::isUnspecified(given) ? topEdge : p.y());
        return D::fitting(nullptr, box ? K::FitBV : K::FitV, D::isUnspecified(given) ? leftEdge : p.x());
    }
    case K::FitR: {
        if (D::isUnspecified(old.left()) || D::isUnspecified(old.bottom()) || D::isUnspecified(old.right())
            || D::isUnspecified(old.top()))
            return D::fitting(nullptr, K::FitR, rect.left(), topEdge, rect.right(), rect.y());
        const QRectF r
            = toMerged.mapRect(QRectF(QPointF(old.left(), old.bottom()), QPointF(old.right(), old.top())))
                  .normalized();
        return D::fitting(nullptr, K::FitR, r.left(), r.bottom(), r.right(), r.top());
    }
    case K::XYZ:
        break;
    }
    const QPointF given = old.point();
    const QPointF p = toMerged.map(QPointF(orZero(given.x()), orZero(given.y())));
    return D(nullptr,
        QPointF(
            D::isUnspecified(given.x()) ? leftEdge : p.x(), D::isUnspecified(given.y()) ? topEdge : p.y()),
        old.zoom());
}

} // namespace

struct VRL_PageSurgeryCommands::Run
{
    bool longRun = false;
    std::shared_ptr<VRL_PDFDocument> pdf;
    QList<QPointer<plat::PDFView>> detachedViews;
};

QStringList VRL_PageSurgeryCommands::commandNames()
{
    return { QStringLiteral("mergeSelectedPagesVertically"),
        QStringLiteral("mergeSelectedPagesHorizontally") };
}

VRL_PageSurgeryCommands::VRL_PageSurgeryCommands(PDFVarnelDocument* document)
    : QObject(document)
    , m_document(document)
{
    setObjectName(QStringLiteral("VRL_PageSurgeryCommands"));
    const auto validate = [this](plat::UserInterfaceItem&) {
        return m_document && m_document->sourcePDFDocument() && !m_running
            && !m_document->longWindedOperationInProgress()
            && m_document->indexSetWithSelectedPages().size() > 1;
    };
    plat::ResponderChain::registerHandler(
        document, QStringLiteral("mergeSelectedPagesVertically"),
        [this](QObject*) { mergeSelectedPagesVertically(); }, validate);
    plat::ResponderChain::registerHandler(
        document, QStringLiteral("mergeSelectedPagesHorizontally"),
        [this](QObject*) { mergeSelectedPagesHorizontally(); }, validate);
}

VRL_PageSurgeryCommands* VRL_PageSurgeryCommands::install(PDFVarnelDocument* document)
{
    if (!document)
        return nullptr;
    if (auto* existing = document->findChild<VRL_PageSurgeryCommands*>(
            QStringLiteral("VRL_PageSurgeryCommands"), Qt::FindDirectChildrenOnly))
        return existing;
    return new VRL_PageSurgeryCommands(document);
}

void VRL_PageSurgeryCommands::installForEveryDocument()
{
    VRL_DocumentTargets::installIntoEveryDocument([](PDFVarnelDocument* d) { install(d); });
}

// ---- runs ------------------------------------------------------------------------------------

std::shared_ptr<VRL_PageSurgeryCommands::Run> VRL_PageSurgeryCommands::beginRun(
    qsizetype pageCount, const QString& progressText)
{
    auto run = std::make_shared<Run>();
    run->pdf = m_document->sourcePDFDocument();
    m_running = true;
    if (m_document->canvasViewMode() == 3)
        m_document->setCanvasViewMode(0);
    // Busy for the whole run, ribbon or not: the window does not close and
    // no other long operation starts while the worker reads the pages.
    DocumentProgress* progress = m_document->progress();
    progress->beginLongWindedOperation();
    run->longRun = pageCount > kRibbonThreshold;
    if (!run->longRun)
        return run;
    progress->setProgressText(progressText);
    progress->showProgressRibbonWithMinValue(0, double(pageCount), true);
    // The canvas neither draws nor lays out while the pages change.
    for (plat::WindowController* wc : m_document->windowControllers())
        if (auto* window = qobject_cast<DocumentWindowController*>(wc); window && window->isWindowLoaded())
            if (plat::PDFView* view = window->pdfView()) {
                view->setDocument(nullptr);
                run->detachedViews.append(view);
            }
    return run;
}

void VRL_PageSurgeryCommands::endRun(Run& run)
{
    if (const auto& reload = m_document->editingHooks().reloadPageLists)
        reload();
    for (const QPointer<plat::PDFView>& view : run.detachedViews)
        if (view)
            view->setDocument(m_document->sourcePDFDocument());
    if (run.longRun)
        m_document->progress()->endLongWindedOperation(true);
    else
        m_document->progress()->endLongWindedOperationWithoutRibbon();
    // The canvas let the page-count changes of the run pass: one layout now.
    m_document->layoutDocumentView();
    m_running = false;
    if (onFinished)
        onFinished();
}

// ---- splitting -----------------------------------------------------------------------------

bool VRL_PageSurgeryCommands::splitPages(
    const QList<std::shared_ptr<VRL_PDFPage>>& pages, const QPointF& point, const QString& actionName)
{
    if (!m_document || !m_document->sourcePDFDocument() || m_running
        || m_document->longWindedOperationInProgress())
        return false;
    const QList<Source> sources = sourcesOf(pages);
    if (sources.isEmpty())
        return false;
    const std::shared_ptr<Run> run = beginRun(sources.size(), text("Splitting %1 Pages").arg(sources.size()));
    QPointer<VRL_PageSurgeryCommands> self(this);
    DocumentProgress* progress = m_document->progress();
    plat::Dispatch::longJob([self, run, sources, point, actionName, progress] {
        // The halves share what they take from the document (fonts, images);
        // made in the document when they can, they come in without a copy.
        const plat::SharedUprightCopies sharedCopies(plat::SharedUprightCopies::Placement::InSourceDocument);
        std::vector<SplitPage> splits;
        // The pages that could not be split, told at the end.
        QList<std::shared_ptr<VRL_PDFPage>> notDone;
        // From the last page to the first; each page is copied and cut here.
        for (qsizetype i = sources.size(); i-- > 0;) {
            std::optional<SplitPage> split;
            try {
                progress->incrementProgressBy(1);
                split = splitPage(sources[i], point);
            } catch (const std::exception& e) {
                qWarning("A page could not be copied to be split: %s", e.what());
                notDone << sources[i].page;
            }
            if (split)
                splits.push_back(std::move(*split));
            if (progress->userCancelRequested()) {
                progress->setProgressText(text("Splitting Pages Aborted"));
                break;
            }
        }
        // The pages change in one turn of the main thread: one undo group.
        plat::Dispatch::mainSync([&] {
            const std::optional<RunEnd> end = openRunEnd(self);
            if (!end)
                return;
            const auto& [document, pdf, um] = *end;
            bool changed = false;
            for (const SplitPage& split : splits) {
                const qint64 index = pdf ? pdf->indexForPage(split.page.get()) : plat::PDFNotFound;
                if (index == plat::PDFNotFound)
                    continue;
                document.removeObjectFromPagesAtIndex(index);
                document.reallyInsertObjectInPagesAtIndex(split.first, index);
                document.reallyInsertObjectInPagesAtIndex(split.second, index + 1);
                if (pdf->indexForPage(split.first.get()) == plat::PDFNotFound
                    || pdf->indexForPage(split.second.get()) == plat::PDFNotFound) {
                    // A half that cannot come in: the page stays whole.
                    for (const auto& half : { split.second, split.first })
                        if (const qint64 at = pdf->indexForPage(half.get()); at != plat::PDFNotFound)
                            document.removeObjectFromPagesAtIndex(at);
                    document.reallyInsertObjectInPagesAtIndex(split.page, index);
                    notDone << split.page;
                    continue;
                }
                changed = true;
            }
            if (um) {
                if (changed)
                    um->setActionName(actionName);
                um->endUndoGrouping();
            }
            self->endRun(*run);
            tellPagesNotDone(document, pdf, notDone, text("Some pages could not be split."));
        });
    });
    return true;
}

// ---- tiling --------------------------------------------------------------------------------

plat::Error VRL_PageSurgeryCommands::tilePages(
    const QList<std::shared_ptr<VRL_PDFPage>>& pages, const QSizeF& overlap, quint64 across, quint64 down)
{
    const QString problem = VRL_PageSurgery::tileGridProblem(across, down, overlap);
    if (!problem.isEmpty())
        return plat::Error(QStringLiteral("PDF Varnel"), -1, text("The pages cannot be tiled."), problem);
    if (!m_document || !m_document->sourcePDFDocument() || m_running
        || m_document->longWindedOperationInProgress())
        return plat::Error(QStringLiteral("PDF Varnel"), -1, text("The pages cannot be tiled."),
            text("Another operation is under way."));
    const QList<Source> sources = sourcesOf(pages);
    if (sources.isEmpty())
        return {};
    const std::shared_ptr<Run> run
        = beginRun(sources.size(), text("Tiling page: %1 of %2").arg(1).arg(sources.size()));
    QPointer<VRL_PageSurgeryCommands> self(this);
    DocumentProgress* progress = m_document->progress();
    plat::Dispatch::longJob([self, run, sources, overlap, across, down, progress] {
        // Read before each page; the flag is reset at once.
        bool canceled = false;
        const auto cancelRequested = [&] {
            if (canceled || !progress->userCancelRequested())
                return canceled;
            canceled = true;
            progress->setProgressText(text("Tiling Canceled"));
            plat::Dispatch::mainSync([progress] { progress->setUserCancelRequested(false); });
            return true;
        };
        // The tiles of every page share what they take from the document
        // (fonts, images), there and in the document: the file holds one
        // copy of each, not one per page. The document takes the copies of
        // one holding in one go, so every page is copied before the first
        // tiles come in. Tiles of a plain page (its own content only, no
        // annotations) are made in the document itself and come in without
        // another copy; each draws the page's content once, as a form.
        const plat::SharedUprightCopies sharedCopies(plat::SharedUprightCopies::Placement::InSourceDocument);
        const qsizetype n = sources.size();
        std::vector<std::vector<std::shared_ptr<VRL_PDFPage>>> tilesOfPages;
        tilesOfPages.reserve(size_t(n));
        // The pages that could not be tiled, told at the end.
        QList<std::shared_ptr<VRL_PDFPage>> notDone;
        for (qsizetype i = 0; i < n && !cancelRequested(); ++i) {
            std::vector<std::shared_ptr<VRL_PDFPage>> tiles;
            try {
                progress->setProgressText(text("Tiling page: %1 of %2").arg(i + 1).arg(n));
                progress->incrementProgressBy(1);
                tiles = tilesOf(sources[i], overlap, across, down);
            } catch (const std::exception& e) {
                qWarning("A page could not be copied to be tiled: %s", e.what());
                notDone << sources[i].page;
            }
            tilesOfPages.push_back(std::move(tiles));
        }
        // A cancel while copying keeps what was copied. The pages and their
        // tiles change places in one turn of the main thread: for one page
        // that is its undo group; several pages leave no history, so nothing
        // is recorded for them.
        cancelRequested();
        plat::Dispatch::mainSync([&] {
            const std::optional<RunEnd> end = openRunEnd(self);
            if (!end)
                return;
            const auto& [document, pdf, um] = *end;
            if (um && n > 1)
                um->disableUndoRegistration();
            // Links to a removed page go with it: only the pages that hold
            // links are looked at, found once (tiles hold their page's links).
            VRL_LinkPagesScope linkPages(document);
            bool changed = false;
            for (size_t i = 0; pdf && i < tilesOfPages.size(); ++i) {
                const std::vector<std::shared_ptr<VRL_PDFPage>>& tiles = tilesOfPages[i];
                if (tiles.empty())
                    continue;
                const Source& source = sources[qsizetype(i)];
                const qint64 index = pdf->indexForPage(source.page.get());
                if (index == plat::PDFNotFound)
                    continue;
                document.removeObjectFromPagesAtIndex(index);
                qint64 at = index;
                for (const auto& tile : tiles) {
                    document.reallyInsertObjectInPagesAtIndex(tile, at);
                    if (pdf->indexForPage(tile.get()) != plat::PDFNotFound)
                        ++at;
                }
                if (at == index) {
                    document.reallyInsertObjectInPagesAtIndex(source.page, index);
                    notDone << source.page;
                } else {
                    linkPages.pageReplaced(source.page.get(), tiles);
                    changed = true;
                }
            }
            if (um) {
                if (n > 1)
                    um->enableUndoRegistration();
                else
                    um->setActionName(text("Tile Page"));
                um->endUndoGrouping();
                // Tiling several pages cannot be undone (the user agreed);
                // a run cancelled before its first page changed nothing and
                // keeps the history and the change mark as they were.
                if (n > 1 && changed)
                    um->removeAllActions();
            }
            if (n > 1 && changed)
                document.updateChangeCount(plat::ChangeCounter::Change::Done);
            self->endRun(*run);
            tellPagesNotDone(document, pdf, notDone, text("Some pages could not be tiled."));
        });
    });
    return {};
}

void VRL_PageSurgeryCommands::tilePagesAfterConfirmation(
    const QList<std::shared_ptr<VRL_PDFPage>>& pages, const QSizeF& overlap, quint64 across, quint64 down)
{
    if (!m_document)
        return;
    QPointer<VRL_PageSurgeryCommands> self(this);
    const auto start = [self, pages, overlap, across, down] {
        if (!self || !self->m_document)
            return;
        const plat::Error error = self->tilePages(pages, overlap, across, down);
        if (!error.isNull())
            plat::presentError(self->m_document->windowForSheet(), error);
    };
    if (pages.size() < 2) {
        start();
        return;
    }
    VRL_PDFView::confirmTilingSeveralPages(m_document->windowForSheet(), this, start);
}

// ---- merging -------------------------------------------------------------------------------

void VRL_PageSurgeryCommands::mergeSelectedPagesVertically()
{
    if (m_document)
        mergePagesVerticallyAtIndexes(m_document->indexSetWithSelectedPages());
}

void VRL_PageSurgeryCommands::mergeSelectedPagesHorizontally()
{
    if (m_document)
        mergePagesHorizontallyAtIndexes(m_document->indexSetWithSelectedPages());
}

void VRL_PageSurgeryCommands::mergePagesVerticallyAtIndexes(const QList<qint64>& indexes)
{
    mergePages(indexes, true);
}

void VRL_PageSurgeryCommands::mergePagesHorizontallyAtIndexes(const QList<qint64>& indexes)
{
    mergePages(indexes, false);
}

void VRL_PageSurgeryCommands::mergePages(const QList<qint64>& indexList, bool vertical)
{
    if (!m_document || m_running || m_document->longWindedOperationInProgress())
        return;
    const std::shared_ptr<VRL_PDFDocument> pdf = m_document->sourcePDFDocument();
    QList<qint64> indexes = indexList;
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    QList<std::shared_ptr<VRL_PDFPage>> pages;
    for (qint64 index : indexes)
        if (auto page = m_document->objectInPagesAtIndex(index))
            pages.append(page);
    if (!pdf || pages.size() < 2) {
        plat::Beep::play();
        return;
    }
    if (m_document->canvasViewMode() == 3)
        m_document->setCanvasViewMode(0);
    // Each page is embedded as it looks (its drawing objects and detached
    // contents drawn into an upright copy); the boxes are the copies'.
    QList<std::shared_ptr<plat::PDFPage>> looks;
    QList<QRectF> boxes;
    try {
        for (const auto& page : pages) {
            const Source source = sourcesOf({ page }).constFirst();
            looks.append(plat::uprightCopyOfPageAsShown(*page, source.state.get()));
            boxes.append(looks.back()->boundsForBox(page->effectiveDisplayBox()));
        }
    } catch (const std::exception& e) {
        qWarning("A page could not be copied to be merged: %s", e.what());
        plat::Beep::play();
        return;
    }
    QList<QSizeF> sizes;
    for (const QRectF& box : boxes)
        sizes.append(box.size());
    const VRL_PageSurgery::MergeLayout layout = VRL_PageSurgery::mergeLayout(sizes, vertical);

    const std::shared_ptr<VRL_PDFPage> merged = VRL_PDFPage::create();
    merged->setBoundsForBox(QRectF(QPointF(0, 0), layout.size), plat::PDFDisplayBox::Media);
    merged->finishSetup();
    merged->setPrivSourceName(text("Merged Pages"));
    for (qsizetype k = 0; k < pages.size(); ++k) {
        auto shape = VRL_PDFPageShape::create(merged, layout.rects[k], *looks[k]);
        shape->setDisplayBox(qint64(pages[k]->effectiveDisplayBox()));
        merged->addShape(shape);
    }

    plat::UndoManager* um = m_document->undoManager();
    if (um)
        um->beginUndoGrouping();
    // Outlines that led to a merged page lead to the same place of the
    // merged page; with no action meanwhile, the removal leaves them.
    struct Redirect
    {
        VRL_OutlinePtr outline;
        plat::PDFDestination destination; // its page set once the merged page is in
    };
    std::vector<Redirect> redirects;
    if (const auto root = pdf->outlineRoot())
        for (qsizetype k = 0; k < pages.size(); ++k) {
            std::vector<VRL_OutlinePtr> outlines;
            collectOutlinesDestinedToPage(*root, pages[k].get(), outlines);
            const QRectF rect = layout.rects[k];
            const QRectF box = boxes[k];
            // Destinations are in the page's space; the box is its copy's.
            const QTransform toMerged = plat::uprightTransformOfPage(*pages[k])
                * QTransform::fromTranslate(rect.x() - box.x(), rect.y() - box.y());
            const int rotation = ((pages[k]->rotation() % 360) + 360) % 360;
            for (const VRL_OutlinePtr& outline : outlines) {
                redirects.push_back(
                    { outline, mergedDestination(outline->destination(), toMerged, rotation, rect) });
                undoableSetAction(*outline, nullptr);
            }
        }
    qint64 first = plat::PDFNotFound;
    QList<qint64> positions;
    for (const auto& page : pages)
        positions.append(pdf->indexForPage(page.get()));
    std::sort(positions.begin(), positions.end(), std::greater<qint64>());
    for (qint64 position : positions) {
        m_document->removeObjectFromPagesAtIndex(position);
        first = position;
    }
    m_document->reallyInsertObjectInPagesAtIndex(merged, first);
    for (const Redirect& r : redirects)
        undoableSetAction(*r.outline, std::make_shared<plat::PDFActionGoTo>(r.destination.onPage(merged)));
    if (um) {
        um->setActionName(vertical ? text("Merge pages (stacking)") : text("Merge pages (side by side)"));
        um->endUndoGrouping();
    }
}
