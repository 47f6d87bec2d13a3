// Normalising rotated pages: every page with a rotation is replaced by an
// upright copy that shows the same, then the document is reset.
#include "document/DocumentProgress.h"
#include "document/DocumentStrings.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"

#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/FirstPageRead.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PageUpright.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QThread>

#include <chrono>

namespace {

using VRL_DocumentStrings::text;

// More rotated pages than this make a long operation with a progress bar.
constexpr quint64 kProgressThreshold = 20;
// A file this large is scanned for rotated pages only once its first page has
// been drawn (or after kFirstPageWait): reading every page object
// would compete with it.
constexpr qint64 kLargeFilePages = 1000;
constexpr std::chrono::milliseconds kFirstPageWait(250);

// The destination's point on the upright copy: the same place of the
// content. An unspecified coordinate stays unspecified (a quarter turn swaps
// which one it is).
QPointF uprightPoint(const QPointF& point, const QTransform& transform, int rotation)
{
    const bool xSet = !plat::PDFDestination::isUnspecified(point.x());
    const bool ySet = !plat::PDFDestination::isUnspecified(point.y());
    const QPointF mapped = transform.map(QPointF(xSet ? point.x() : 0, ySet ? point.y() : 0));
    const bool quarter = rotation == 90 || rotation == 270;
    const bool newXSet = quarter ? ySet : xSet;
    const bool newYSet = quarter ? xSet : ySet;
    return QPointF(newXSet ? mapped.x() : plat::PDFUnspecified, newYSet ? mapped.y() : plat::PDFUnspecified);
}

plat::PDFDestination uprightDestination(const plat::PDFDestination& old,
    const std::shared_ptr<plat::PDFPage>& page, const QTransform& transform, int rotation)
{
    using K = plat::PDFDestination::Kind;
    const bool quarter = rotation == 90 || rotation == 270;
    const auto coordinate = [](double v) { return plat::PDFDestination::isUnspecified(v) ? 0.0 : v; };
    switch (old.kind()) {
    case K::XYZ:
        break;
    case K::Fit:
    case K::FitB:
        return old.onPage(page);
    case K::FitH:
    case K::FitBH:
    case K::FitV:
    case K::FitBV: {
        // A top edge turns into a left edge on a quarter turn and back.
        const bool horizontal = old.kind() == K::FitH || old.kind() == K::FitBH;
        const bool box = old.kind() == K::FitBH || old.kind() == K::FitBV;
        const QPointF p = uprightPoint(old.point(), transform, rotation);
        if (horizontal != quarter)
            return plat::PDFDestination::fitting(page, box ? K::FitBH : K::FitH, plat::PDFUnspecified, p.y());
        return plat::PDFDestination::fitting(page, box ? K::FitBV : K::FitV, p.x());
    }
    case K::FitR: {
        const QRectF r = transform
                             .mapRect(QRectF(QPointF(coordinate(old.left()), coordinate(old.bottom())),
                                 QPointF(coordinate(old.right()), coordinate(old.top()))))
                             .normalized();
        return plat::PDFDestination::fitting(page, K::FitR, r.left(), r.bottom(), r.right(), r.top());
    }
    }
    return plat::PDFDestination(page, uprightPoint(old.point(), transform, rotation), old.zoom());
}

// Runs on each loaded window of the document.
template <class Run> void forEachLoadedWindow(const PDFVarnelDocument& document, Run run)
{
    for (plat::WindowController* wc : document.windowControllers())
        if (auto* window = qobject_cast<DocumentWindowController*>(wc); window && window->isWindowLoaded())
            run(*window);
}

} // namespace

void PDFVarnelDocument::beginNormalizingRotatedPages(std::function<void()> done)
{
    ++m_backgroundJobs;
    QPointer<PDFVarnelDocument> self(this);
    // A large file being opened is scanned once the page its window opens on
    // has been drawn (at once when a page was drawn before).
    std::shared_ptr<VRL_PDFDocument> waitFor;
    if (const auto pdf = sourcePDFDocument(); pdf && pdf->pageCount() >= kLargeFilePages)
        waitFor = pdf;
    plat::Dispatch::longJob([self, this, done = std::move(done), waitFor] {
        if (waitFor)
            plat::waitForFirstPageRead(*waitFor, kFirstPageWait);
        // The document cannot close while it is busy; it may be gone before
        // the job starts.
        bool alive = false;
        plat::Dispatch::mainSync([&] { alive = !self.isNull() && !m_progress->isClosing(); });
        if (alive)
            normalizeRotatedPages();
        plat::Dispatch::mainAsync([self, done] {
            if (!self)
                return;
            --self->m_backgroundJobs;
            if (done)
                done();
        });
    });
}

bool PDFVarnelDocument::waitForBackgroundWork(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (m_backgroundJobs.load() > 0) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

void PDFVarnelDocument::normalizeRotatedPages()
{
    const std::shared_ptr<VRL_PDFDocument> pdf = sourcePDFDocument();
    if (!pdf || pdf->isLocked())
        return;
    const quint64 n = pdf->numberOfRotatedPages();
    if (n == 0)
        return;
    const bool longRun = n > kProgressThreshold;

    // Where outlines and links lead, gathered once (main thread: the lists
    // are the views' too).
    QHash<const plat::PDFPage*, std::vector<std::shared_ptr<plat::PDFOutline>>> outlines;
    QHash<const plat::PDFPage*, QList<std::shared_ptr<plat::PDFAnnotationLink>>> links;
    bool began = false;
    plat::Dispatch::mainSync([&] {
        m_rotatingPages = true;
        // Where the windows are, before the pages they show are replaced.
        forEachLoadedWindow(*this, [](DocumentWindowController& w) { w.keepPageViewPlace(); });
        if (m_editing.reloadPageLists)
            m_editing.reloadPageLists();
        if (longRun && !m_progress->longWindedOperationInProgress()) {
            m_progress->beginLongWindedOperation();
            began = true;
        }
        if (longRun) {
            detachCanvas();
            m_progress->setProgressText(text("Normalizing %1 rotated Pages").arg(n));
            m_progress->showProgressRibbonWithMinValue(0, double(n), true);
        }
        std::function<void(const plat::PDFOutline&)> gather = [&](const plat::PDFOutline& o) {
            if (const auto page = o.destination().page())
                if (auto self = std::const_pointer_cast<plat::PDFOutline>(o.shared_from_this()))
                    outlines[page.get()].push_back(self);
            for (qint64 i = 0; i < o.numberOfChildren(); ++i)
                if (const auto child = o.childAtIndex(i))
                    gather(*child);
        };
        if (const auto root = pdf->outlineRoot())
            for (qint64 i = 0; i < root->numberOfChildren(); ++i)
                if (const auto child = root->childAtIndex(i))
                    gather(*child);
        for (const auto& p : *pdf) {
            if (!p)
                continue;
            for (const auto& annotation : p->annotations())
                if (const auto link = std::dynamic_pointer_cast<plat::PDFAnnotationLink>(annotation))
                    if (const auto target = link->destination().page())
                        if (target->rotation() != 0)
                            links[target.get()].append(link);
        }
    });

    const qint64 count = pdf->pageCount();
    // The copies first, made here (a worker when run in the background):
    // they read the pages, which nothing changes while the document is busy.
    // Made together they share what they take from the document (fonts,
    // images), which the document gets back once, not once per page.
    struct Replacement
    {
        std::shared_ptr<VRL_PDFPage> page;
        std::shared_ptr<VRL_PDFPage> replacement;
        QTransform transform;
        int rotation;
    };
    std::vector<Replacement> replacements;
    // Whether a cancel left rotated pages as they were.
    bool stopped = false;
    {
        const plat::SharedUprightCopies sharedCopies;
        for (qint64 i = 0; i < count; ++i) {
            if (m_progress->userCancelRequested()) {
                for (qint64 k = i; k < count && !stopped; ++k)
                    if (const auto rest = pdf->varnelPageAtIndex(k); rest && rest->rotation() != 0)
                        stopped = true;
                break;
            }
            const std::shared_ptr<VRL_PDFPage> page = pdf->varnelPageAtIndex(i);
            if (!page || page->rotation() == 0)
                continue;
            std::shared_ptr<VRL_PDFPage> replacement;
            try {
                replacement = VRL_PDFPage::cast(plat::uprightCopyOfPage(*page));
            } catch (const std::exception& e) {
                qWarning("Page %lld could not be turned upright: %s", i + 1, e.what());
            }
            // Half a step for the copy, half for the swap below.
            if (longRun)
                m_progress->incrementProgressBy(0.5);
            if (replacement)
                replacements.push_back(
                    { page, replacement, plat::uprightTransformOfPage(*page), page->rotation() });
        }
    }
    // The swaps, each on the main thread: the canvas never draws a page
    // while it is replaced. A cancel stops before the next page; the pages
    // already replaced stay so, the others keep their rotation.
    qsizetype swapped = 0;
    for (const Replacement& r : replacements) {
        if (m_progress->userCancelRequested()) {
            stopped = true;
            break;
        }
        const std::shared_ptr<VRL_PDFPage>& page = r.page;
        const std::shared_ptr<VRL_PDFPage>& replacement = r.replacement;
        plat::Dispatch::mainSync([&] {
            const qint64 index = pdf->indexForPage(page.get());
            if (index == plat::PDFNotFound)
                return;
            // Read while the page is still in place (its label's variables
            // read its position).
            const QString name = page->sourceName();
            const QString label = page->label();
            // Where each outline and link that leads to the page will lead on
            // its copy, read while the page is in place.
            std::vector<std::pair<std::shared_ptr<plat::PDFOutline>, plat::PDFDestination>> outlineMoves;
            for (const auto& outline : outlines.value(page.get()))
                outlineMoves.emplace_back(outline,
                    uprightDestination(outline->destination(), replacement, r.transform, r.rotation));
            std::vector<std::pair<std::shared_ptr<plat::PDFAnnotationLink>, plat::PDFDestination>> linkMoves;
            for (const auto& link : links.value(page.get()))
                linkMoves.emplace_back(
                    link, uprightDestination(link->destination(), replacement, r.transform, r.rotation));
            pdf->removePageAtIndex(index);
            if (!pdf->insertPage(replacement, index)) {
                // The page stays as it was (and rotated), and so do the
                // outlines and links that lead to it.
                (void)pdf->insertPage(page, index);
                return;
            }
            // Every outline and link that led to the page follows it to its
            // copy, also once the user has cancelled: the page is gone.
            for (const auto& [outline, destination] : outlineMoves)
                outline->setDestination(destination);
            for (const auto& [link, destination] : linkMoves)
                link->setDestination(destination);
            replacement->finishSetup();
            replacement->setPrivSourceName(name);
            // The label as it read, frozen (its variables expanded).
            replacement->setPrivateLabel(label);
            pagesDidChange(false);
            ++swapped;
        });
        if (longRun)
            m_progress->incrementProgressBy(0.5);
    }

    // A cancelled run still reads the document back (the pages already
    // replaced stay so), but does not say it finished.
    const QString completion = stopped
        ? text("Normalizing Cancelled (%1 of %2 rotated Pages upright)").arg(swapped).arg(n)
        : text("Finished Resetting Document");
    resetSourceDocumentBySavingAndReadingBackIn(
        text("Resetting Document"), completion, text("Failed to normalize rotated pages."));

    plat::Dispatch::mainSync([&] {
        m_rotatingPages = false;
        // The outline lists left their tree alone while the pages were
        // replaced: they read the upright pages' outlines now.
        emit outlinesChanged();
        if (longRun)
            showPDFInWindows();
        forEachLoadedWindow(*this, [](DocumentWindowController& w) { w.returnToKeptPageViewPlace(); });
        if (began)
            m_progress->endLongWindedOperation(true);
        else if (longRun)
            m_progress->wrapUpProgressRibbon();
        if (m_editing.reloadPageLists)
            m_editing.reloadPageLists();
    });
}
