// The canvas's object commands as the menus and keys reach them: each is
// registered under its command name on the canvas (so the responder chain
// finds it while the canvas has the focus) with the canvas's check.
#include "canvas/TextModeState.h"
#include "canvas/VRL_PDFView.h"

#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QSet>

#include <functional>
#include <utility>

// Fills the responder chain with the canvas's commands, each as a name, an action and a check. The
// chain calls the check to decide whether a command may run, and validateMenuItem answers for all
// of them, with extra conditions added only for printing. Names are matched as plain strings in
// both methods, so a command renamed in a table here must be renamed in the checks as well; a name
// the checks don't know counts as enabled.
void VRL_PDFView::registerObjectCommands()
{
    // Files dragged from elsewhere are dropped onto pages.
    setAcceptDrops(true);
    // A scroll area gets its drag events through the viewport, the child widget that covers it, so
    // the viewport has to accept drops as well as the canvas itself.
    viewport()->setAcceptDrops(true);
    using Command = void (VRL_PDFView::*)(QObject*);
    // Several methods stand here under two names, so "alignLeft" and "alignLeftEdges" both run
    // alignLeftEdges. Mind the pairs that don't match word for word: "alignCenter" runs
    // alignVerticalCenters and "alignMiddle" runs alignHorizontalCenters.
    const std::pair<const char*, Command> commands[] = {
        { "selectAll", &VRL_PDFView::selectAll },
        { "copy", &VRL_PDFView::copy },
        { "cut", &VRL_PDFView::cut },
        { "paste", &VRL_PDFView::paste },
        { "delete", &VRL_PDFView::deleteSelection },
        { "duplicate", &VRL_PDFView::duplicate },
        { "deselectAll", &VRL_PDFView::deselectAll },
        { "centerSelectionInVisibleArea", &VRL_PDFView::centerSelectionInVisibleArea },
        // The Arrange menu's names, and the commands' own.
        { "alignLeft", &VRL_PDFView::alignLeftEdges },
        { "alignCenter", &VRL_PDFView::alignVerticalCenters },
        { "alignRight", &VRL_PDFView::alignRightEdges },
        { "alignTop", &VRL_PDFView::alignTopEdges },
        { "alignMiddle", &VRL_PDFView::alignHorizontalCenters },
        { "alignBottom", &VRL_PDFView::alignBottomEdges },
        { "alignCenterOnPage", &VRL_PDFView::centerAnnotationsOnPage },
        { "distributeHorizontalSpace", &VRL_PDFView::distributeHorizontalFreeSpace },
        { "distributeVerticalSpace", &VRL_PDFView::distributeVerticalFreeSpace },
        { "bringForward", &VRL_PDFView::doMoveObjectsForward },
        { "bringToFront", &VRL_PDFView::doMoveObjectsToFront },
        { "sendBackward", &VRL_PDFView::doMoveObjectsBackward },
        { "sendToBack", &VRL_PDFView::doMoveObjectsToBack },
        { "alignLeftEdges", &VRL_PDFView::alignLeftEdges },
        { "alignRightEdges", &VRL_PDFView::alignRightEdges },
        { "alignTopEdges", &VRL_PDFView::alignTopEdges },
        { "alignBottomEdges", &VRL_PDFView::alignBottomEdges },
        { "alignVerticalCenters", &VRL_PDFView::alignVerticalCenters },
        { "alignHorizontalCenters", &VRL_PDFView::alignHorizontalCenters },
        { "centerAnnotationsOnPage", &VRL_PDFView::centerAnnotationsOnPage },
        { "distributeHorizontalCenters", &VRL_PDFView::distributeHorizontalCenters },
        { "distributeVerticalCenters", &VRL_PDFView::distributeVerticalCenters },
        { "distributeHorizontalFreeSpace", &VRL_PDFView::distributeHorizontalFreeSpace },
        { "distributeVerticalFreeSpace", &VRL_PDFView::distributeVerticalFreeSpace },
        { "doMoveObjectsForward", &VRL_PDFView::doMoveObjectsForward },
        { "doMoveObjectsToFront", &VRL_PDFView::doMoveObjectsToFront },
        { "doMoveObjectsBackward", &VRL_PDFView::doMoveObjectsBackward },
        { "doMoveObjectsToBack", &VRL_PDFView::doMoveObjectsToBack },
    };
    // The pointer is copied into the lambda by name because C++17 doesn't let a lambda capture a
    // structured binding directly. The copy also outlives the table, which is gone when this
    // method returns.
    for (const auto& [name, command] : commands)
        plat::ResponderChain::registerHandler(
            this, QString::fromLatin1(name),
            [this, command = command](QObject* sender) { (this->*command)(sender); },
            [this](plat::UserInterfaceItem& item) { return validateMenuItem(item); });
    // The page tools of the context menu: they act on the page under its
    // click; Return in split mode splits through the same commands.
    const std::pair<const char*, std::function<void()>> pageTools[] = {
        { "splitPagesHorizontally", [this] { splitPagesHorizontally(contextualClickPoint()); } },
        { "splitPagesVertically", [this] { splitPagesVertically(contextualClickPoint()); } },
        { "tilePages", [this] { tilePages(contextualClickPoint()); } },
        { "doSplitPages", [this] { doSplitPages(); } },
        { "doSplitSelectedPages", [this] { doSplitSelectedPages(); } },
        { "doSplitAllPages", [this] { doSplitAllPages(); } },
    };
    // These actions take no sender, so the lambda drops it. The click point is read inside the
    // action, when the command runs, and not at registration.
    for (const auto& [name, run] : pageTools)
        plat::ResponderChain::registerHandler(
            this, QString::fromLatin1(name), [run = run](QObject*) { run(); },
            [this](plat::UserInterfaceItem& item) { return validateMenuItem(item); });
    // Print goes to the document, which asks for the password of a file that
    // forbids printing: the command stays enabled for such a file.
    plat::ResponderChain::registerHandler(
        this, QStringLiteral("printDocument"), [this](QObject*) { printDocument(); },
        [this](plat::UserInterfaceItem& item) {
            // Without an open, unlocked document of at least one page there is nothing to print.
            // The shared check comes last and still turns printing off while the document is
            // saving.
            const auto pdf = document();
            return pdf && !pdf->isLocked() && pdf->pageCount() > 0 && validateMenuItem(item);
        });
}

// Answers from the view mode, the selection and the document's state. The tests run from top to
// bottom and the first name that matches decides, so their order matters where a name occurs
// twice, as "delete" does.
bool VRL_PDFView::validateMenuItem(plat::UserInterfaceItem& item)
{
    // Comes before any name is looked at, so during a save or a long operation even commands such
    // as "deselectAll" are off.
    if (m_varnelDocument
        && (m_varnelDocument->isSaving() || m_varnelDocument->longWindedOperationInProgress()))
        return false;
    const QString& c = item.command();
    const bool annotating = m_viewMode == VRLViewModeAnnotation;
    const bool hasSelection = !m_selectedObjects.isEmpty();
    const bool hasText = !currentSelection().isEmpty();
    // Asks for the active object, while cut and delete ask for a non-empty selection. In
    // annotation mode without an active object the second half is false too, since the mode isn't
    // text.
    if (c == QLatin1String("copy"))
        return annotating && !m_activePageObject.isNull() ? true : m_viewMode == VRLViewModeText && hasText;
    if (c == QLatin1String("duplicate"))
        return annotating ? !m_activePageObject.isNull() : m_viewMode == VRLViewModeText && hasText;
    // Must stay above the general test for "delete" below, which would otherwise answer false in
    // text mode. The page of the last mouse press counts first, then the current page.
    if (c == QLatin1String("delete") && recognizedTextPage(mouseDownPage() ? mouseDownPage() : currentPage()))
        return !m_textMode->selectedOCRElements.isEmpty();
    if (c == QLatin1String("cut") || c == QLatin1String("delete"))
        return annotating && hasSelection;
    static const QSet<QString> recognizedText { QStringLiteral("joinSelectedWords"),
        QStringLiteral("makeBold"), QStringLiteral("makeNonBold"), QStringLiteral("makeItalic"),
        QStringLiteral("makeNonItalic"), QStringLiteral("setOCRFontSize") };
    // These names depend on the recognized words selected, so the decision is handed on.
    if (recognizedText.contains(c))
        return recognizedTextCommandEnabled(c);
    // The view mode plays no part here: a current page and usable pasteboard contents are enough.
    if (c == QLatin1String("paste"))
        return currentPage() && pasteboardPasteable();
    if (c == QLatin1String("centerSelectionInVisibleArea"))
        return m_viewMode == VRLViewModeText ? hasText : annotating && !m_activePageObject.isNull();
    // Built once, on the first call, and kept. An arranging command left out of this list would
    // reach the final return and be enabled in every mode, even with nothing selected.
    static const QSet<QString> arranging = [] {
        QSet<QString> names;
        for (const char* n :
            { "alignLeft", "alignCenter", "alignRight", "alignTop", "alignMiddle", "alignBottom",
                "alignCenterOnPage", "distributeHorizontalSpace", "distributeVerticalSpace", "bringForward",
                "bringToFront", "sendBackward", "sendToBack", "alignLeftEdges", "alignRightEdges",
                "alignTopEdges", "alignBottomEdges", "alignVerticalCenters", "alignHorizontalCenters",
                "centerAnnotationsOnPage", "distributeHorizontalCenters", "distributeVerticalCenters",
                "distributeHorizontalFreeSpace", "distributeVerticalFreeSpace", "doMoveObjectsForward",
                "doMoveObjectsToFront", "doMoveObjectsBackward", "doMoveObjectsToBack" })
            names.insert(QString::fromLatin1(n));
        return names;
    }();
    // One selected object is enough, also for the distribute commands.
    if (arranging.contains(c))
        return annotating && hasSelection;
    if (c == QLatin1String("selectAll"))
        return m_viewMode == VRLViewModeText || annotating;
    // Tiles are excluded: with a page to split and a horizontal or vertical split the commands are
    // on, with VRLPageSplitTiles they are off.
    if (c == QLatin1String("doSplitPages") || c == QLatin1String("doSplitSelectedPages")
        || c == QLatin1String("doSplitAllPages"))
        return m_viewMode == VRLViewModeSplitPages && m_pageSplitType != VRLPageSplitTiles && m_pageToSplit;
    // Reached by "deselectAll", "tilePages" and "printDocument", among others, which need no more
    // than the busy test at the top.
    return true;
}
