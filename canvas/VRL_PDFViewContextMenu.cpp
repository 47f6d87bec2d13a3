// The canvas's context menu and the framing commands it offers.
#include "canvas/ObjectCommandsState.h"
#include "canvas/VRL_PDFView.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"
#include "platform/undo/UndoManager.h"
#include "shapes/Line.h"
#include "shapes/PolyLine.h"
#include "shapes/Shape.h"

#include <QMenu>

namespace {

QString text(const char* english)
{
    return plat::tr(plat::kDefaultStringsTable, english);
}

} // namespace

// Takes the base view's menu and puts the canvas's items in front of it. Without a base menu there
// is none at all. The items depend on the text selection, the view mode and the selected objects
// at the time of the click.
QMenu* VRL_PDFView::menuForEvent(const QPointF& viewPoint)
{
    QMenu* menu = plat::PDFView::menuForEvent(viewPoint);
    if (!menu)
        return menu;
    if (recognizedTextPage(pageForPoint(viewPoint, true))) {
        fillRecognizedTextMenu(menu, viewPoint);
        return menu;
    }
    // Kept because commands run after this method has returned and can then ask
    // contextualClickPoint() for the place.
    m_objectCommands->contextualClickPoint = viewPoint;
    // Each insertion goes before this same action, so items appear in the order of the calls
    // below. If the base menu is empty this is null, and Qt then appends instead.
    QAction* first = menu->actions().value(0);
    const auto separator = [&] { menu->insertSeparator(first); };
    // An item that runs a command of the canvas, or of whoever answers it
    // from here (the document, the page tools), enabled by that one's check.
    const auto command
        = [&](QMenu* into, const QString& title, const QString& name, std::function<void()> run = {}) {
              auto* action = new QAction(title, into);
              plat::MenuItemState::setCommand(action, name);
              action->setObjectName(name);
              plat::UserInterfaceItem item(action);
              // The check needs the command and object name set above. An item with its own
              // function is checked by this view; one without is checked by the responder chain,
              // starting here. The state is taken once, as the menu is built.
              action->setEnabled(run ? validateMenuItem(item) : plat::ResponderChain::validate(item, this));
              QPointer<VRL_PDFView> self(this);
              // Name and function are captured by value because the click comes after these locals
              // are gone. The functions passed in hold a bare pointer to the view, so the check of
              // self has to come before run().
              connect(action, &QAction::triggered, this, [self, name, run] {
                  if (!self)
                      return;
                  if (run)
                      run();
                  else
                      plat::ResponderChain::send(name, self, self);
              });
              // Items for a submenu are appended there, since the anchor action belongs to the
              // main menu.
              if (into == menu)
                  menu->insertAction(first, action);
              else
                  into->addAction(action);
              return action;
          };
    const bool annotating = m_viewMode == VRLViewModeAnnotation;
    if (!currentSelection().selectionsByLine().empty()) {
        command(menu, text("Add selection as keyword"), QStringLiteral("addTextSelectionAsKeyword"),
            [this] { addTextSelectionAsKeyword(this); });
        separator();
    }
    if (annotating) {
        command(
            menu, text("Reverse Annotation Sequence"), QStringLiteral("reverseAnnotationLayering"), [this] {
                // Acts on the current page, which need not be the one under the click, and
                // announces the change afterwards.
                if (const auto page = VRL_PDFPage::cast(currentPage())) {
                    page->reverseAnnotationLayering();
                    annotationsChangedOnPage(page);
                }
            });
        if (!m_selectedObjects.isEmpty()) {
            // Owned by the main menu, so it goes away together with it.
            auto* frame = new QMenu(text("Frame selected annotations"), menu);
            command(frame, text("Underline"), QStringLiteral("underlineSelectedAnnotations"),
                [this] { underlineSelectedAnnotations(this); });
            command(frame, text("Hook"), QStringLiteral("frameSelectedAnnotationsBottomRight"),
                [this] { frameSelectedAnnotationsBottomRight(this); });
            command(frame, text("Box"), QStringLiteral("frameSelectedAnnotationsBox"),
                [this] { frameSelectedAnnotationsBox(this); });
            menu->insertMenu(first, frame);
        }
        separator();
    }
    // No function is given here, so a click sends the command's name along the responder chain.
    command(menu, text("Mark with Check Mark"), QStringLiteral("checkWithCheck"));
    command(menu, text("Mark with Cross"), QStringLiteral("checkWithCrossMark"));
    separator();
    command(menu, text("Rotate Page Contents…"), QStringLiteral("freeRotatePages"),
        [this, viewPoint] { freeRotatePages(viewPoint); });
    separator();
    command(menu, text("Split Pages Horizontally…"), QStringLiteral("splitPagesHorizontally"));
    command(menu, text("Split Pages Vertically…"), QStringLiteral("splitPagesVertically"));
    if (m_pageSplitType != VRLPageSplitTiles)
        command(menu, text("Tile Pages…"), QStringLiteral("tilePages"));
    // The split commands need split mode and a page to split, and are not offered for tiles.
    if (m_viewMode == VRLViewModeSplitPages && m_pageSplitType != VRLPageSplitTiles && m_pageToSplit) {
        command(menu, text("Split This Page"), QStringLiteral("doSplitPages"));
        command(menu, text("Split Selected Pages"), QStringLiteral("doSplitSelectedPages"));
        command(menu, text("Split All Pages"), QStringLiteral("doSplitAllPages"));
    }
    separator();
    return menu;
}

void VRL_PDFView::underlineSelectedAnnotations(QObject*)
{
    frameSelectedAnnotations(0);
}

void VRL_PDFView::frameSelectedAnnotationsBottomRight(QObject*)
{
    frameSelectedAnnotations(1);
}

void VRL_PDFView::frameSelectedAnnotationsBox(QObject*)
{
    frameSelectedAnnotations(2);
}

// Draws a frame for each selected link or text field as a separate shape, all in one undo step: 0
// gives a line below, 1 a hook along the bottom and right side, any other value a box. The frames
// are not tied to the annotations.
void VRL_PDFView::frameSelectedAnnotations(int how)
{
    if (!m_varnelDocument)
        return;
    const QList<Selectable> selection = m_selectedObjects;
    const bool multiple = selection.size() > 1;
    plat::UndoManager* um = m_varnelDocument->undoManager();
    if (um)
        um->beginUndoGrouping();
    for (const Selectable& s : selection) {
        // A selected shape has a null annotation, so both casts give null and it is skipped, as
        // are other kinds of annotation.
        const bool link = dynamic_cast<plat::PDFAnnotationLink*>(s.annotation.get()) != nullptr;
        if (!link && !dynamic_cast<plat::PDFAnnotationTextWidget*>(s.annotation.get()))
            continue;
        const auto page = VRL_PDFPage::cast(s.annotation->page());
        if (!page)
            continue;
        // Worked example for the cases below, in page coordinates with y pointing up: bounds at
        // (100, 200) with size 80 by 20.
        const QRectF b = s.annotation->bounds();
        const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
        std::shared_ptr<VRL_Shape> shape;
        if (how == 0) {
            // In the example, a line from (100, 199) to (180, 199), just under the annotation.
            shape = VRL_Line::create(page, QPointF(x, y - 1), QPointF(x + w, y - 1));
        } else if (how == 1) {
            // In the example, from (100, 199) to (182, 199) and up to (182, 218), which stops 2
            // short of the top edge.
            auto hook = VRL_PolyLine::create(page, QPointF(x, y - 1));
            hook->addPoint(QPointF(x + w + 2, y - 1));
            hook->addPoint(QPointF(x + w + 2, y + h - 2));
            shape = hook;
        } else {
            // In the example, a rectangle at (98, 198) of 84 by 24, leaving 2 on each side.
            shape = VRL_Rectangle::create(page, QRectF(x - 2, y - 2, w + 4, h + 4));
        }
        // Frames of text fields keep the stroke color the shape was created with.
        if (link)
            shape->setStrokeColor(Qt::blue);
        m_varnelDocument->undoableAddShape(shape, page, multiple);
    }
    if (um)
        um->endUndoGrouping();
    setNeedsDisplay(true);
}
