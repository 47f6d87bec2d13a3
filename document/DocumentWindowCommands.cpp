// The document window's window and page commands: toolbar, full screen, zoom,
// page navigation, the display box, printing and Cancel, and the toolbar's page
// controls.
#include "document/DocumentWindow.h"

#include "document/DocumentProgress.h"
#include "document/DocumentStrings.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "platform/pdfview/PDFView.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/MenuItemState.h"

using namespace VRL_PaneRules;

namespace {

using VRL_DocumentStrings::text;

} // namespace

// ---------------------------------------------------------------------------
// Window and page commands

void DocumentWindowController::toggleToolbarShown()
{
    if (m_toolbar)
        m_toolbar->setVisible(m_toolbar->isHidden());
}

void DocumentWindowController::toggleFullScreen()
{
    QWidget* w = window();
    if (!w || !m_splitView)
        return;
    if (w->isFullScreen()) {
        m_state.isExitingFullscreen = true;
        w->showNormal();
    } else {
        m_cachedLeftSideListsWidth = m_splitView->positionOfDivider(0);
        m_cachedRightSideListsWidth = m_splitView->positionOfDivider(1);
        m_state.isEnteringFullscreen = true;
        if (m_toolbar
            && plat::UserDefaults::standard().boolFor(QStringLiteral("AutoHideToolbarInFullscreenMode")))
            m_toolbar->hide();
        w->showFullScreen();
    }
}

void DocumentWindowController::performMiniaturize()
{
    if (QWidget* w = window())
        w->showMinimized();
}

void DocumentWindowController::performZoom()
{
    QWidget* w = window();
    if (!w)
        return;
    m_state.windowIsZooming = true;
    w->isMaximized() ? w->showNormal() : w->showMaximized();
}

void DocumentWindowController::arrangeInFront()
{
    for (plat::Document* d : plat::DocumentController::shared()->documents())
        for (plat::WindowController* wc : d->windowControllers())
            if (wc->isWindowLoaded())
                wc->window()->raise();
    if (QWidget* w = window()) {
        w->raise();
        w->activateWindow();
    }
}

void DocumentWindowController::zoomIn()
{
    if (m_pdfView)
        m_pdfView->zoomIn();
}

void DocumentWindowController::zoomOut()
{
    if (m_pdfView)
        m_pdfView->zoomOut();
}

void DocumentWindowController::zoomToActualSize()
{
    if (m_pdfView)
        m_pdfView->zoomToActualSize();
}

void DocumentWindowController::goToFirstPage()
{
    if (m_pdfView)
        m_pdfView->goToFirstPage();
}

void DocumentWindowController::goToPreviousPage()
{
    if (m_pdfView)
        m_pdfView->goToPreviousPage();
}

void DocumentWindowController::goToNextPage()
{
    if (m_pdfView)
        m_pdfView->goToNextPage();
}

void DocumentWindowController::goToLastPage()
{
    if (m_pdfView)
        m_pdfView->goToLastPage();
}

void DocumentWindowController::goBack()
{
    if (m_pdfView)
        m_pdfView->goBack();
}

void DocumentWindowController::goForward()
{
    if (m_pdfView)
        m_pdfView->goForward();
}

void DocumentWindowController::setDisplayBox(QObject* sender)
{
    // The menu items carry the box as their tag.
    const auto* action = qobject_cast<QAction*>(sender);
    const int box = action ? plat::MenuItemState::tag(action) : -1;
    if (!m_pdfView || box < 0 || box > 4)
        return;
    m_pdfView->setDisplayBox(plat::PDFDisplayBox(box));
    if (m_displayBox)
        m_displayBox->setCurrentIndex(box);
}

void DocumentWindowController::printDocument()
{
    if (m_varnelDocument)
        m_varnelDocument->printDocument();
}

void DocumentWindowController::cancelOperation()
{
    if (m_varnelDocument && m_varnelDocument->isBusy()) {
        // A job that cannot stop runs on to its end.
        if (m_varnelDocument->progress()->isCancellable())
            m_varnelDocument->progress()->setUserCancelRequested(true);
    } else if (m_pdfView) {
        // Nothing runs: Escape ends what the canvas has under way (an armed
        // tool, a mode), wherever the keyboard is in the window. The canvas
        // is called, not sent the key: a synthetic key press goes through the
        // window's shortcuts again, and Escape is this item's own.
        m_pdfView->escapeCurrentOperation();
    }
}

void DocumentWindowController::updatePageControls()
{
    if (!m_pdfView)
        return;
    const auto document = m_pdfView->document();
    const auto page = m_pdfView->currentPage();
    // The canvas may still show a page the document no longer has (the
    // document tells of the change before the canvas lays its pages out
    // again): no number then.
    const qint64 found = document && page ? document->indexForPage(page.get()) : plat::PDFNotFound;
    const qint64 index = found == plat::PDFNotFound ? -1 : found;
    const int count = document && !document->isLocked() ? document->pageCount() : 0;
    if (m_pageNumber && !m_pageNumber->hasFocus())
        m_pageNumber->setText(index >= 0 ? QString::number(index + 1) : QString());
    if (m_pageNavigation) {
        m_pageNavigation->setEnabled(m_pdfView->canGoToFirstPage(), 0);
        m_pageNavigation->setEnabled(m_pdfView->canGoToPreviousPage(), 1);
        m_pageNavigation->setEnabled(m_pdfView->canGoToNextPage(), 2);
        m_pageNavigation->setEnabled(m_pdfView->canGoToLastPage(), 3);
    }
    if (m_history) {
        m_history->setEnabled(m_pdfView->canGoBack(), 0);
        m_history->setEnabled(m_pdfView->canGoForward(), 1);
    }
    if (m_statusRight)
        m_statusRight->setText(m_statusPageText ? m_statusPageText()
                : index >= 0                    ? text("Page %1 of %2").arg(index + 1).arg(count)
                                                : QString());
}

void DocumentWindowController::setStatusPageText(std::function<QString()> text)
{
    m_statusPageText = std::move(text);
    updatePageControls();
}
