// Finding text in the pages or in annotation texts, and the results list's
// view of the hits on the canvas.
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"

#include "model/VRL_PDFDocument.h"
#include "platform/base/Beep.h"
#include "platform/base/Dispatch.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFTypes.h"
#include "platform/pdfview/PDFView.h"
#include "platform/ui/MenuItemState.h"

#include <QAction>
#include <QPointer>

#include <algorithm>

namespace {

// Seconds the second batch of hits of a find waits to be handed over to the
// main thread; each later batch waits twice as long as the one before, up to
// the longest.
constexpr double kFirstHandOverDelay = 0.025;
constexpr double kLongestHandOverDelay = 0.2;

} // namespace

plat::PDFView* PDFVarnelDocument::canvasView() const
{
    DocumentWindowController* window = documentWindow();
    return window && window->isWindowLoaded() ? window->pdfView() : nullptr;
}

void PDFVarnelDocument::appendSearchResult(const VRL_SearchHit& hit)
{
    m_searchResults.append(hit);
    emit searchResultAppended(m_searchResults.size() - 1);
}

void PDFVarnelDocument::appendPendingTextHits()
{
    std::vector<plat::PDFSelection> hits;
    {
        std::lock_guard lock(m_pendingHits->mutex);
        // Hits of a find that is no longer the current one go unlisted.
        if (m_pendingHits->generation == *m_findGeneration)
            hits.swap(m_pendingHits->hits);
        else
            m_pendingHits->hits.clear();
        m_pendingHits->handOverScheduled = false;
    }
    if (hits.empty())
        return;
    const qint64 first = m_searchResults.size();
    m_searchResults.reserve(first + qint64(hits.size()));
    for (plat::PDFSelection& selection : hits)
        m_searchResults.append({ std::move(selection), nullptr });
    emit searchResultAppended(first);
}

void PDFVarnelDocument::clearSearchResults()
{
    m_searchResults.clear();
    m_searchRow = -1;
    if (plat::PDFView* view = canvasView())
        view->setHighlightedSelections({});
    emit searchResultsCleared();
}

void PDFVarnelDocument::abortFind()
{
    const std::shared_ptr<VRL_PDFDocument> pdf = sourcePDFDocument();
    if (!pdf)
        return;
    if (m_searchCategory == 0) {
        pdf->cancelFindString();
        // The hits found before the cancel join the list now, not when their
        // batch would have been handed over.
        appendPendingTextHits();
    } else {
        pdf->cancelFindAnnotationString();
    }
    setSearching(false);
}

void PDFVarnelDocument::setSearching(bool searching)
{
    if (m_searching == searching)
        return;
    m_searching = searching;
    emit searchingChanged(searching);
}

void PDFVarnelDocument::findString(const QString& term)
{
    if (m_searchCategory == 0)
        doFindStringOnPages(term);
    else
        doFindStringInAnnotations(term);
}

void PDFVarnelDocument::doFindStringOnPages(const QString& term)
{
    const std::shared_ptr<VRL_PDFDocument> pdf = sourcePDFDocument();
    if (!pdf)
        return;
    pdf->cancelFindString();
    pdf->cancelFindAnnotationString();
    ++*m_findGeneration;
    m_searchString = term;
    clearSearchResults();
    if (term.isEmpty() || pdf->isLocked()) {
        setSearching(false);
        return;
    }
    if (!m_findObserved) {
        // The end of a page-text find: every hit highlighted on the canvas.
        m_findObserved = true;
        QPointer<PDFVarnelDocument> self(this);
        plat::NotificationCenter::defaultCenter().observeOnMain(
            this, plat::PDFNotification::DidEndFind, nullptr, [self](const plat::Notification& n) {
                const std::shared_ptr<VRL_PDFDocument> source = self ? self->sourcePDFDocument() : nullptr;
                if (!source || n.sender != static_cast<const plat::PDFDocument*>(source.get()))
                    return;
                // The end of a find cancelled by the one that runs now.
                if (source->isFinding())
                    return;
                self->appendPendingTextHits();
                self->highlightSearchResults();
                if (self->m_searchCategory == 0)
                    self->setSearching(false);
                emit self->findEnded();
            });
    }
    setSearching(true);
    emit findStarted();
    emit searchFieldFocusRequested();
    pdf->beginFindString(term, plat::PDFFindCaseInsensitive);
}

void PDFVarnelDocument::doFindStringInAnnotations(const QString& term)
{
    const std::shared_ptr<VRL_PDFDocument> pdf = sourcePDFDocument();
    if (!pdf)
        return;
    pdf->cancelFindString();
    pdf->cancelFindAnnotationString();
    pdf->waitForFindInAnnotations();
    ++*m_findGeneration;
    m_searchString = term;
    clearSearchResults();
    clearAnnotationSearchResults();
    if (term.isEmpty() || pdf->isLocked()) {
        setSearching(false);
        return;
    }
    if (!m_annotationFindObserved) {
        // The end of a note-text find.
        m_annotationFindObserved = true;
        QPointer<PDFVarnelDocument> self(this);
        plat::NotificationCenter::defaultCenter().observeOnMain(
            this, VRL_FindInAnnotationsNotification::DidEnd, nullptr, [self](const plat::Notification& n) {
                const std::shared_ptr<VRL_PDFDocument> source = self ? self->sourcePDFDocument() : nullptr;
                if (!source || n.sender != static_cast<const plat::PDFDocument*>(source.get()))
                    return;
                if (!source->isFindingInAnnotations() && self->m_searchCategory != 0)
                    self->setSearching(false);
            });
    }
    setSearching(true);
    emit findStarted();
    emit searchFieldFocusRequested();
    pdf->beginFindAnnotationString(term, plat::PDFFindCaseInsensitive);
}

void PDFVarnelDocument::didMatchString(const plat::PDFSelection& selection)
{
    // On the find's thread: the hit waits with those that came since the
    // main thread last took them, and joins the list there with them, unless
    // another find started since. The first hit of a find is handed over at
    // once, so it shows at once; later ones go in batches at growing
    // intervals, so the main thread draws the list and the canvas a few
    // times a second rather than once per hit.
    const quint64 generation = *m_findGeneration;
    double delay = 0;
    {
        std::lock_guard lock(m_pendingHits->mutex);
        if (m_pendingHits->generation != generation) {
            m_pendingHits->hits.clear();
            m_pendingHits->generation = generation;
            m_pendingHits->handOverScheduled = false;
            m_pendingHits->handOvers = 0;
        }
        m_pendingHits->hits.push_back(selection);
        if (m_pendingHits->handOverScheduled)
            return;
        m_pendingHits->handOverScheduled = true;
        const int n = m_pendingHits->handOvers++;
        delay = n == 0
            ? 0.0
            : std::min(kLongestHandOverDelay, kFirstHandOverDelay * double(1 << std::min(n - 1, 8)));
    }
    QPointer<PDFVarnelDocument> self(this);
    const auto handOver = [self] {
        if (self)
            self->appendPendingTextHits();
    };
    if (delay <= 0)
        plat::Dispatch::mainAsync(handOver);
    else
        plat::Dispatch::after(delay, this, handOver);
}

void PDFVarnelDocument::highlightSearchResults()
{
    std::vector<plat::PDFSelection> highlighted;
    for (qint64 i = 0; i < m_searchResults.size(); ++i) {
        VRL_SearchHit& hit = m_searchResults[i];
        if (!hit.selection)
            continue;
        hit.selection->setColor(i == m_searchRow ? VRL_SearchResultsDelegate::chosenColor()
                                                 : VRL_SearchResultsDelegate::highlightColor());
        highlighted.push_back(*hit.selection);
    }
    if (plat::PDFView* view = canvasView())
        view->setHighlightedSelections(highlighted);
}

void PDFVarnelDocument::setSearchResultColor(qint64 row, const QColor& color)
{
    if (row < 0 || row >= m_searchResults.size() || !m_searchResults[row].selection)
        return;
    m_searchResults[row].selection->setColor(color);
    if (color == VRL_SearchResultsDelegate::chosenColor())
        m_searchRow = row;
    else if (m_searchRow == row)
        m_searchRow = -1;
    highlightSearchResults();
}

void PDFVarnelDocument::showTextSearchResult(qint64 row)
{
    if (row < 0 || row >= m_searchResults.size() || !m_searchResults[row].selection)
        return;
    m_searchRow = row;
    plat::PDFView* view = canvasView();
    if (!view)
        return;
    const plat::PDFSelection& selection = *m_searchResults[row].selection;
    view->setCurrentSelection(selection);
    view->scrollSelectionToVisible();
    view->setCurrentSelection(selection, true);
}

void PDFVarnelDocument::showAnnotationSearchResult(const std::shared_ptr<plat::PDFAnnotation>& annotation)
{
    if (!annotation)
        return;
    const std::shared_ptr<plat::PDFPage> page = annotation->page();
    plat::PDFView* view = canvasView();
    if (!page || !view)
        return;
    view->goToRect(annotation->bounds(), page);
    if (m_canvas.flashRect)
        m_canvas.flashRect(annotation->bounds(), page);
}

void PDFVarnelDocument::performFindPanelAction(QObject* sender)
{
    auto* action = qobject_cast<QAction*>(sender);
    performFindPanelActionWithTag(action ? plat::MenuItemState::tag(action) : 1);
}

void PDFVarnelDocument::performFindPanelActionWithTag(int tag)
{
    switch (tag) {
    case 0:
    case 1:
        emit searchFieldFocusRequested();
        break;
    case 2:
    case 3: {
        if (m_searchResults.isEmpty()) {
            plat::Beep::play();
            break;
        }
        // The ends of the list stop: Find Next at the last hit and Find
        // Previous at the first leave the chosen hit where it is.
        const qint64 count = m_searchResults.size();
        const qint64 from = m_searchRow < 0 ? (tag == 2 ? -1 : count) : m_searchRow;
        const qint64 row = tag == 2 ? from + 1 : from - 1;
        if (row >= 0 && row < count)
            emit searchResultRowRequested(row);
        break;
    }
    case 7: {
        const plat::PDFView* view = canvasView();
        const QString text = view ? view->currentSelection().string().trimmed() : QString();
        if (text.isEmpty()) {
            plat::Beep::play();
            break;
        }
        m_searchCategory = 0;
        doFindStringOnPages(text);
        break;
    }
    default:
        break;
    }
}
