// Page tools that change many pages at once: resizing to a paper or to the
// crop box (followed by the reset), free rotation and deskew of the pages'
// contents (one undo group).
#include "document/DocumentProgress.h"
#include "document/DocumentStrings.h"
#include "document/PDFVarnelDocument.h"

#include "foundation/PaperSizes.h"
#include "foundation/Utilities.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Dispatch.h"
#include "platform/base/SerialQueue.h"
#include "platform/l10n/Strings.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/UserInterfaceItem.h"
#include "platform/undo/UndoManager.h"
#include "shapes/Shape.h"

#include <QAction>
#include <QGuiApplication>
#include <QPointer>

#include <mutex>
#include <utility>
#include <vector>

namespace {

using VRL_DocumentStrings::text;

// More pages than this show the progress ribbon while they turn.
constexpr int kProgressThreshold = 10;

} // namespace

// The job counter goes up before the work is queued and comes down on the main thread when the
// result is delivered, so it covers the whole reset. If the document has gone by then, the
// caller's function is not called.
void PDFVarnelDocument::resetWithProgress(
    const QString& failureText, std::function<void(const plat::Error&)> done)
{
    ++m_backgroundJobs;
    QPointer<PDFVarnelDocument> self(this);
    plat::Dispatch::longJob([self, this, failureText, done = std::move(done)] {
        const plat::Error error = resetSourceDocumentBySavingAndReadingBackIn(
            text("Resizing Pages"), text("Finished Resizing Pages"), failureText);
        plat::Dispatch::mainAsync([self, error, done] {
            if (!self)
                return;
            --self->m_backgroundJobs;
            if (done)
                done(error);
        });
    });
}

// The returned error covers only the refusals made before a page is touched; the caller's function
// is not called for those. A null return means that the boxes are changed and the reset is queued,
// with its outcome to come through that function.
plat::Error PDFVarnelDocument::resizePagesToSheetSize(
    int paperCode, bool scale, std::function<void(const plat::Error&)> done)
{
    // Scripting can pass any number: an unknown paper would give every page
    // a zero-size box.
    if (!VRL_PaperSizes::isKnownPaperCode(paperCode))
        return plat::Error(QStringLiteral("PDF Varnel"), -1, text("Failed to resize pages."),
            text("There is no paper with the code %1.").arg(paperCode));
    const auto pdf = sourcePDFDocument();
    if (!pdf)
        return plat::Error(QStringLiteral("PDF Varnel"), -1, text("Failed to resize pages."),
            text("The document has no PDF."));
    const QSizeF paper = VRL_PaperSizes::sizeForPaperCode(paperCode);
    // Carries the orientation of one resized page to the next. The first page is fitted as given,
    // and a square result goes back to that, so the page after it starts without a preference.
    Utilities::Orientation preferred = Utilities::AsGiven;
    for (const std::shared_ptr<VRL_PDFPage>& page : *pdf) {
        if (!page)
            continue;
        const QRectF m = page->boundsForBox(plat::PDFDisplayBox::Media);
        const QSizeF s = Utilities::congruentSizeForOriginalSize(m.size(), paper, preferred);
        // The new sheet shares its centre with the old media box. A 600 x 800 box at the origin
        // put on an 800 x 1000 sheet gives (-100, -100, 800, 1000): half of the extra 200 goes to
        // each side. On a smaller sheet the origin moves inwards instead.
        const QRectF r(m.x() - (s.width() - m.width()) / 2, m.y() - (s.height() - m.height()) / 2, s.width(),
            s.height());
        for (plat::PDFDisplayBox box : { plat::PDFDisplayBox::Media, plat::PDFDisplayBox::Crop,
                 plat::PDFDisplayBox::Bleed, plat::PDFDisplayBox::Art })
            page->setBoundsForBox(r, box);
        // The trim box depends on the mode, so the loop above leaves it out. Scaling gives it the
        // whole sheet. Otherwise it is the part of the old media box that the sheet still covers:
        // a 600 x 800 box on a 500 x 1000 sheet yields r = (50, -100, 500, 1000) and a trim box of
        // (50, 0, 500, 800).
        if (scale) {
            page->setBoundsForBox(r, plat::PDFDisplayBox::Trim);
            page->setScalesToCurrentMediaBox(true);
            page->setScalesProportionately(true);
            page->setProportionateScalingAlignment(1);
        } else {
            // The former page area: the content stays where it was.
            page->setBoundsForBox(m.intersected(r), plat::PDFDisplayBox::Trim);
            page->setScalesToCurrentMediaBox(false);
            page->setScalesProportionately(false);
        }
        preferred = s.width() > s.height() ? Utilities::Landscape
            : s.height() > s.width()       ? Utilities::Portrait
                                           : Utilities::AsGiven;
    }
    layoutDocumentView();
    resetWithProgress(text("Failed to resize pages."), std::move(done));
    return {};
}

void PDFVarnelDocument::resizeAllPagesToCropBox(std::function<void(const plat::Error&)> done)
{
    const auto pdf = sourcePDFDocument();
    if (!pdf) {
        if (done)
            done(plat::Error(QStringLiteral("PDF Varnel"), -1, text("Failed to resize pages."),
                text("The document has no PDF.")));
        return;
    }
    for (const std::shared_ptr<VRL_PDFPage>& page : *pdf) {
        if (!page)
            continue;
        const QRectF m = page->boundsForBox(plat::PDFDisplayBox::Media);
        const QRectF c = page->boundsForBox(plat::PDFDisplayBox::Crop);
        // A crop box that does not overlap the media box would leave an empty page, so such a page
        // keeps all its boxes. One that sticks out is clipped: a crop box (50, 50, 700, 500) in a
        // 600 x 800 media box gives (50, 50, 550, 500).
        if (c.intersected(m).isEmpty())
            continue;
        // The crop box is in the page's user space as the media box is: it
        // becomes the media box where it lies (not moved by the media box's
        // origin a second time).
        page->setBoundsForBox(c.intersected(m), plat::PDFDisplayBox::Media);
        for (plat::PDFDisplayBox box :
            { plat::PDFDisplayBox::Crop, plat::PDFDisplayBox::Bleed, plat::PDFDisplayBox::Art })
            page->setBoundsForBox(QRectF(), box);
        page->setScalesToCurrentMediaBox(false);
        page->setScalesProportionately(false);
    }
    layoutDocumentView();
    resetWithProgress(text("Failed to resize pages."), std::move(done));
}

// Works in three steps: a main-thread block prepares the progress display, the calling thread
// collects the angles, and a second main-thread block changes the pages. The angle function
// therefore runs on the calling thread, once for each entry that is not null.
void PDFVarnelDocument::turnPages(const QList<std::shared_ptr<VRL_PDFPage>>& pages, bool undoable,
    const std::function<double(VRL_PDFPage&)>& angleOf, const QString& actionName,
    const QString& progressText, const QString& endText)
{
    const bool showProgress = pages.size() > kProgressThreshold;
    // The canvas is read on the main thread, as every change below is made.
    plat::PDFDisplayBox box = plat::PDFDisplayBox::Media;
    // Remembers whether this call opened the long operation. One that was already running belongs
    // to someone else and must not be ended here.
    bool began = false;
    plat::Dispatch::mainSync([&] {
        box = canvasDisplayBox();
        if (!m_progress->longWindedOperationInProgress()) {
            m_progress->beginLongWindedOperation();
            began = true;
            // The pages turn in one step at the end: nothing to stop.
            m_progress->setCancellable(false);
        }
        if (showProgress) {
            m_progress->setProgressLabelEndMessage(endText);
            m_progress->setupAndShowProgressRibbonWithInitialText(progressText);
        }
    });
    // The slow part (measuring a skew) runs on the calling thread. The pages
    // then change in one call on the main thread: their undo group opens and
    // closes there, so nothing the user does meanwhile joins it, and the
    // canvas never draws the pages half turned.
    std::vector<std::pair<std::shared_ptr<VRL_PDFPage>, double>> turns;
    for (const std::shared_ptr<VRL_PDFPage>& page : pages)
        if (page)
            turns.emplace_back(page, angleOf(*page));
    plat::Dispatch::mainSync([&] {
        // The manager is null for a turn that is not undoable; then no group is opened and no
        // action named. The choice of setter below goes by the flag, not by this pointer.
        plat::UndoManager* um = undoable ? undoManager() : nullptr;
        if (um)
            um->beginUndoGrouping();
        for (const auto& [page, angle] : turns) {
            // No angle on a page never turned: nothing to change.
            if (angle == 0.0 && !page->detachedContents())
                continue;
            // Detaching comes first because the rotation is set on the detached contents, not on
            // the page. Contents that are missing or of another type leave the page out.
            page->detachFromBaseForBox(box);
            auto* contents = dynamic_cast<VRL_Shape*>(page->detachedContents().get());
            if (!contents)
                continue;
            if (undoable)
                contents->undoableSetRotation(angle);
            else
                contents->setRotation(angle);
        }
        if (um) {
            nameAction(actionName);
            um->endUndoGrouping();
        }
        setCanvasNeedsDisplay();
        if (showProgress) {
            m_progress->setProgressText(endText);
            showPDFInWindows();
        }
        // An operation opened here ends with or without its ribbon; inside another's operation
        // only the ribbon shown here is wrapped up. With ten pages and an operation already
        // running, there is nothing to end.
        if (began && showProgress)
            m_progress->endLongWindedOperation(true);
        else if (began)
            m_progress->endLongWindedOperationWithoutRibbon();
        else if (showProgress)
            m_progress->wrapUpProgressRibbon();
    });
}

void PDFVarnelDocument::rotatePagesToAngle(
    double degrees, const QList<std::shared_ptr<VRL_PDFPage>>& pages, bool undoable)
{
    turnPages(
        pages, undoable, [degrees](VRL_PDFPage&) { return degrees; }, text("Free rotate"),
        text("Rotating pages"), text("Finished rotating pages"));
}

// The box given here is only the one the skew is measured in; turnPages detaches the contents for
// the canvas's display box.
void PDFVarnelDocument::autoDeskewPages(
    const QList<std::shared_ptr<VRL_PDFPage>>& pages, plat::PDFDisplayBox box, bool undoable)
{
    turnPages(
        pages, undoable, [box](VRL_PDFPage& page) { return page.autoDeskewAngleForBox(box); },
        text("Deskew pages"), text("Deskewing pages"), text("Finished deskewing pages"));
}

// The caller's function runs after the turn while the document exists, even when the turn was
// skipped because the document is closing, so it is no proof that pages changed.
void PDFVarnelDocument::queuePageTurn(std::function<void()> turn, std::function<void()> done)
{
    ++m_backgroundJobs;
    QPointer<PDFVarnelDocument> self(this);
    m_pageTurns->async([self, this, turn = std::move(turn), done = std::move(done)] {
        // A document that is closing turns nothing more; it waits for the
        // turns under way before it goes.
        bool alive = false;
        // The null test comes first, so that no member is read once the document has gone. The
        // answer is needed before the queue goes on, hence the blocking call.
        plat::Dispatch::mainSync(
            [&] { alive = !self.isNull() && !isBeingDestroyed() && !m_progress->isClosing(); });
        if (alive)
            turn();
        plat::Dispatch::mainAsync([self, done] {
            if (!self)
                return;
            --self->m_backgroundJobs;
            if (done)
                done();
        });
    });
}

void PDFVarnelDocument::queueRotatePagesToAngle(double degrees,
    const QList<std::shared_ptr<VRL_PDFPage>>& pages, bool undoable, std::function<void()> done)
{
    queuePageTurn(
        [this, degrees, pages, undoable] { rotatePagesToAngle(degrees, pages, undoable); }, std::move(done));
}

void PDFVarnelDocument::queueAutoDeskewPages(const QList<std::shared_ptr<VRL_PDFPage>>& pages,
    plat::PDFDisplayBox box, bool undoable, std::function<void()> done)
{
    queuePageTurn([this, pages, box, undoable] { autoDeskewPages(pages, box, undoable); }, std::move(done));
}

// Selection and display box are read now, not when the queue reaches the turn, so a selection
// changed meanwhile does not alter which pages are deskewed.
void PDFVarnelDocument::deskewPages(std::function<void()> done)
{
    queueAutoDeskewPages(selectedPages(), canvasDisplayBox(), true, std::move(done));
}

// ---- menu commands --------------------------------------------------------------------------

namespace {

std::mutex& presenterMutex()
{
    static std::mutex m;
    return m;
}

PDFVarnelDocument::ResizeDialogPresenter& presenter()
{
    static PDFVarnelDocument::ResizeDialogPresenter p;
    return p;
}

int tagOf(QObject* sender)
{
    if (auto* action = qobject_cast<QAction*>(sender))
        return plat::UserInterfaceItem(action).tag();
    return sender ? sender->property("tag").toInt() : 0;
}

} // namespace

void PDFVarnelDocument::setResizeDialogPresenter(ResizeDialogPresenter p)
{
    std::lock_guard lock(presenterMutex());
    presenter() = std::move(p);
}

void PDFVarnelDocument::resizePages(QObject* sender)
{
    const int code = tagOf(sender);
    auto* action = qobject_cast<QAction*>(sender);
    const bool scale = (QGuiApplication::keyboardModifiers() & Qt::AltModifier)
        || (action && action->text().endsWith(QLatin1String(" (Scaling)")));
    // Copied under the lock and called after it is released: a presenter that sets another
    // presenter would otherwise block on the same mutex.
    ResizeDialogPresenter show;
    {
        std::lock_guard lock(presenterMutex());
        show = presenter();
    }
    if (show
        && plat::UserDefaults::standard().boolFor(QStringLiteral("VRL_ShowStandardPageResizingAlertSheet"))) {
        show(*this, code, scale);
        return;
    }
    if (m_canvas.setDisplayBox)
        m_canvas.setDisplayBox(plat::PDFDisplayBox::Media);
    const plat::Error refused = resizePagesToSheetSize(code, scale);
    if (!refused.isNull())
        presentError(refused);
}

void PDFVarnelDocument::resizePagesToCropBox(QObject*)
{
    resizeAllPagesToCropBox();
}

void PDFVarnelDocument::deskew(QObject*)
{
    deskewPages();
}

void PDFVarnelDocument::rotateLeft(QObject*)
{
    rotateLeft();
}

void PDFVarnelDocument::rotateRight(QObject*)
{
    rotateRight();
}

void PDFVarnelDocument::toggleDisplayBoxBounds(QObject* sender)
{
    // Tags 1 to 4 become the single bits 1, 2, 4 and 8. The range test also drops the 0 that tagOf
    // gives for a missing tag, which would make the shift negative.
    const int box = tagOf(sender);
    if (box >= 1 && box <= 4)
        showDisplayBoxOnScreen(quint64(1) << (box - 1));
}

void PDFVarnelDocument::showAllDisplayBoxBounds(QObject*)
{
    showAllDisplayBoxesOnScreen();
}

void PDFVarnelDocument::hideAllDisplayBoxBounds(QObject*)
{
    showNoDisplayBoxesOnScreen();
}
