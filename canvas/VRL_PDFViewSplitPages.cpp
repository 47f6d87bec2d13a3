// Split-pages mode: placing the divider (or the tile grid) on the page to
// split, drawing them, and handing the split or tiles to the document's
// commands for the page, the selected pages or all pages.
#include "canvas/CanvasCommands.h"
#include "canvas/PageSurgeryState.h"
#include "canvas/TileSettingsPopover.h"
#include "canvas/VRL_PDFView.h"

#include "foundation/MetricsFormatter.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Popover.h"
#include "services/AppServices.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cfloat>
#include <cmath>

namespace {

// How far from the divider, in screen points, a press grabs it.
constexpr double kDividerGrab = 4;
// The divider's texts keep this distance (screen points) from it and from the page's edges.
constexpr double kTextGap = 16;

QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

// Measuring and drawing share this font; if they differed, the labels' backgrounds would no longer
// fit their texts.
QFont labelFont()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(12);
    return font;
}

// The huge layout rectangle keeps long lines from wrapping, while line breaks in the string still
// count. The help text is thus measured with its full number of lines.
QSizeF measure(const QString& s)
{
    return QFontMetricsF(labelFont()).boundingRect(QRectF(0, 0, 1e6, 1e6), 0, s).size();
}

// A length in the user's unit: up to 3 decimals, fixed.
QString formatLength(double points)
{
    // Points are the fallback when the services or their formatter are not there. Only the unit is
    // taken from the shared formatter; the decimals are set on a local one, so the shared one
    // keeps its own settings.
    TQUnitType unit = TQUnitPoints;
    if (VRL_AppServices* services = VRL_AppServices::shared())
        if (const TQMetricsFormatter* shared = services->metricsFormatter())
            unit = shared->defaultUnitType();
    const TQMetricsFormatter formatter(unit, 3, 1, QStringLiteral("--"), FLT_MIN, FLT_MAX);
    // Going through float drops the tail of double arithmetic: 306.00000000001 becomes 306 before
    // it is formatted.
    return formatter.stringForObjectValue(double(float(points)));
}

// The caller passes the rectangle of the text alone and the background is derived from it, so
// positions worked out by the callers refer to the text and not to the box around it.
void drawLabel(QPainter& painter, const QRectF& textRect, const QString& string)
{
    QPainterPath background;
    background.addRoundedRect(VRL_infoLabelBackground(textRect), 12, 8);
    painter.fillPath(background, QColor::fromRgbF(0, 0, 0, 0.7));
    painter.setFont(labelFont());
    painter.setPen(Qt::white);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, string);
}

// A cosmetic pen keeps its width whatever transform the painter carries, so the divider does not
// grow with the zoom.
QPen dividerPen()
{
    QPen pen(QColor::fromRgbF(1, 0, 0, 0.8));
    pen.setWidthF(1);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

// ---- the divider with the mouse ----------------------------------------------------------------

bool VRL_PDFView::splitDividerIsVertical() const
{
    // Horizontal splits and tiles both answer false here.
    return m_pageSplitType == VRLPageSplitVertical;
}

// A press on another page makes that the page to split and puts the divider at the centre of its
// media box. The grab test below runs only for a press on the page already held, and its result
// decides whether the following drag moves the divider.
void VRL_PDFView::splitPagesModeMouseDown(QMouseEvent* event)
{
    const auto page = mouseDownPage();
    if (!page)
        return;
    if (page != m_pageToSplit) {
        m_pageToSplit = page;
        m_pageSplitPoint = page->boundsForBox(plat::PDFDisplayBox::Media).center();
        setNeedsDisplay(true);
        return;
    }
    // The divider is drawn upright on screen, so the press is compared there:
    // this also covers pages shown turned by a quarter turn.
    const QPointF divider = pageSpace(*page).toView(m_pageSplitPoint);
    // Only the distance across the divider counts, so it can be grabbed anywhere along its length.
    // With a vertical divider at view x 300, a press at 304 grabs it and one at 305 does not, at
    // any zoom.
    const QPointF press = event->position();
    const double distance
        = splitDividerIsVertical() ? std::abs(press.x() - divider.x()) : std::abs(press.y() - divider.y());
    m_pageSurgery->pageSplitPointHit = distance <= kDividerGrab;
}

// Moves the divider only when the press grabbed it and lies on the page being split.
void VRL_PDFView::splitPagesModeMouseDragged(QMouseEvent* event)
{
    const auto page = mouseDownPage();
    if (!page || page != m_pageToSplit || !m_pageSurgery->pageSplitPointHit)
        return;
    // The mouse position is in the view, but the split point is kept in page space. The divider
    // therefore stays at its place on the page when the view scrolls or zooms.
    m_pageSplitPoint = constrainPointToCurrentDisplayBox(event->position(), *page, QSizeF(1, 1), false);
    // The first movement of the divider shows that the help is no longer needed, so the text goes
    // away until the tool is entered again or the flag is set from outside.
    m_pageSurgery->showPageSplitHelpText = false;
    if (m_viewMode == VRLViewModeSplitPages)
        viewport()->setCursor(
            canvasCursor(m_pageSplitType == VRLPageSplitVertical ? VRLCanvasCursor::ResizeHorizontally
                                                                 : VRLCanvasCursor::ResizeVertically));
    setNeedsDisplay(true);
}

// Nothing is left to store on release: each step of the drag has already written the split point.
void VRL_PDFView::splitPagesModeMouseUp(QMouseEvent*) { }

bool VRL_PDFView::pageSplitPointHit() const
{
    return m_pageSurgery->pageSplitPointHit;
}

bool VRL_PDFView::showPageSplitHelpText() const
{
    return m_pageSurgery->showPageSplitHelpText;
}

void VRL_PDFView::setShowPageSplitHelpText(bool on)
{
    m_pageSurgery->showPageSplitHelpText = on;
    setNeedsDisplay(true);
}

// ---- entering the tools ---------------------------------------------------------------------------

bool VRL_PDFView::splitPagesHorizontally(const QPointF& viewPoint)
{
    return enterSplitTool(VRLPageSplitHorizontal, viewPoint);
}

bool VRL_PDFView::splitPagesVertically(const QPointF& viewPoint)
{
    return enterSplitTool(VRLPageSplitVertical, viewPoint);
}

// Both split tools come through here. The type and the page are stored even when the point hits no
// page; the method then returns false without changing the view mode. Otherwise the divider's
// place and the help flag are set before the mode switch, so a redraw caused by the switch finds
// them ready.
bool VRL_PDFView::enterSplitTool(int type, const QPointF& viewPoint)
{
    if (!currentSelection().isEmpty())
        clearSelection();
    m_pageSplitType = type;
    const auto page = pageForPoint(viewPoint, false);
    m_pageToSplit = page;
    if (!page) {
        setNeedsDisplay(true);
        return false;
    }
    setFocus(Qt::OtherFocusReason);
    // The divider starts at the box's centre, or halfway up the part of the
    // page in view when the centre is scrolled away.
    const VRL_PageSpace space = pageSpace(*page);
    // The divider starts from the box on display, whereas cutting and measuring work on the media
    // box.
    const QRectF box = page->boundsForBox(displayBox());
    const QRectF visible
        = space.rectToPage(QRectF(QPointF(0, 0), QSizeF(viewport()->size()))).intersected(box);
    QPointF point = box.center();
    // The visible part loses 20 page units (16 + 4) at the top and at the bottom. Example: a box
    // 800 high has its centre at 400; if 390 to 800 is in view, the inner range is 410 to 780, the
    // centre falls outside it, and the divider goes to 595.
    const QRectF inner = visible.adjusted(0, kTextGap + 4, 0, -(kTextGap + 4));
    // When no part of the page is in view, the box's centre is kept. The x of the centre is kept
    // in either case; only y follows the visible part.
    if (!visible.isEmpty() && !inner.contains(point))
        point = QPointF(box.center().x(), visible.center().y());
    m_pageSplitPoint = point;
    m_pageSurgery->showPageSplitHelpText = true;
    setViewMode(VRLViewModeSplitPages);
    return true;
}

// ---- applying the split ----------------------------------------------------------------------------

QList<std::shared_ptr<VRL_PDFPage>> VRL_PDFView::pagesForScope(
    const std::shared_ptr<plat::PDFPage>& page, int scope) const
{
    // The given page matters only for the single-page scope. Pages that are not of the canvas's
    // own page class are skipped, and an unknown scope or a missing document gives an empty list,
    // which splitPage takes as nothing to do.
    QList<std::shared_ptr<VRL_PDFPage>> pages;
    switch (scope) {
    case VRLApplicationScopePage:
        if (auto vrl = VRL_PDFPage::cast(page))
            pages << vrl;
        break;
    case VRLApplicationScopeSelectedPages:
        if (m_varnelDocument)
            pages = m_varnelDocument->selectedPages();
        break;
    case VRLApplicationScopeAllPages:
        if (const auto pdf = document())
            for (qint64 i = 0; i < pdf->pageCount(); ++i)
                if (auto vrl = VRL_PDFPage::cast(pdf->pageAtIndex(i)))
                    pages << vrl;
        break;
    default:
        break;
    }
    return pages;
}

// Turns the divider's point into a cut, using the media box and the rotation of the page that
// shows the divider, and hands this one cut to the commands for all pages in the scope. False
// means that no split was made.
bool VRL_PDFView::splitPage(
    const std::shared_ptr<plat::PDFPage>& pageToSplit, const QPointF& point, int scope)
{
    // Held here: the caller may pass the canvas's own page to split, which goes below.
    const std::shared_ptr<plat::PDFPage> page = pageToSplit;
    // A null point counts as "no divider placed". QPointF calls (0, 0) null, so a divider exactly
    // at the origin is refused as well.
    if (!page || point.isNull())
        return false;
    const QList<std::shared_ptr<VRL_PDFPage>> pages = pagesForScope(page, scope);
    // The page is let go before the remaining checks, so after a failure from here on the user has
    // to choose a page again.
    setPageToSplit(nullptr);
    if (pages.isEmpty())
        return false;
    const auto cut = VRL_splitCutForPoint(
        m_pageSplitType, point, page->boundsForBox(plat::PDFDisplayBox::Media), page->rotation());
    if (!cut)
        return false;
    // Two or more pages give the command its plural name.
    const bool several = pages.size() >= 2;
    QString name;
    if (m_pageSplitType == VRLPageSplitHorizontal)
        name = several ? text("Split Pages Horizontally") : text("Split Page Horizontally");
    else
        name = several ? text("Split Pages Vertically") : text("Split Page Vertically");
    VRL_CanvasCommands* commands = VRL_CanvasCommands::forDocument(m_varnelDocument);
    return commands && commands->splitPages(*this, pages, *cut, name);
}

bool VRL_PDFView::doSplitPages()
{
    return splitPage(m_pageToSplit, m_pageSplitPoint, VRLApplicationScopePage);
}

bool VRL_PDFView::doSplitSelectedPages()
{
    return splitPage(m_pageToSplit, m_pageSplitPoint, VRLApplicationScopeSelectedPages);
}

bool VRL_PDFView::doSplitAllPages()
{
    return splitPage(m_pageToSplit, m_pageSplitPoint, VRLApplicationScopeAllPages);
}

// ---- tiles ------------------------------------------------------------------------------------------

QSizeF VRL_PDFView::tileOverlap() const
{
    return m_pageSurgery->tiles.overlap;
}

// The requested values are bounded first, and the bounded counts are then copied to the canvas's
// own members. Both places must hold the same numbers, because drawing reads the tile state while
// tilePagesWithOverlap starts from the members.
void VRL_PDFView::setTileSettings(qint64 across, qint64 down, const QSizeF& overlap)
{
    m_pageSurgery->tiles = VRL_boundedTileSettings(across, down, overlap.width(), overlap.height());
    m_horizontalTiles = m_pageSurgery->tiles.across;
    m_verticalTiles = m_pageSurgery->tiles.down;
    setNeedsDisplay(true);
}

// The counts come from the canvas and only the overlap is new. The settings are stored even when
// the list of pages is empty, so the grid on screen follows the new overlap without any page being
// tiled.
void VRL_PDFView::tilePagesWithOverlap(
    const QSizeF& overlap, const QList<std::shared_ptr<VRL_PDFPage>>& pages)
{
    setTileSettings(qint64(m_horizontalTiles), qint64(m_verticalTiles), overlap);
    if (pages.isEmpty())
        return;
    // The user may answer the sheet long after this method has returned, and the canvas may be
    // gone by then; the guarded pointer turns the late answer into nothing.
    QPointer<VRL_PDFView> self(this);
    // The pages are copied now, but the tile settings are read when this runs, so a change made
    // while the sheet is open takes effect.
    const auto start = [self, pages] {
        if (!self)
            return;
        if (VRL_CanvasCommands* commands = VRL_CanvasCommands::forDocument(self->m_varnelDocument))
            commands->tilePages(*self, pages, self->m_pageSurgery->tiles);
    };
    // A single page needs no confirmation, and without a document there is no window to hang the
    // sheet on.
    if (pages.size() < 2 || !m_varnelDocument) {
        start();
        return;
    }
    confirmTilingSeveralPages(m_varnelDocument->windowForSheet(), this, start);
}

void VRL_PDFView::confirmTilingSeveralPages(QWidget* window, QObject* owner, std::function<void()> proceed)
{
    // Tiling several pages cannot be undone: the user agrees first.
    auto* alert = new plat::Alert(owner);
    alert->setMessageText(text("This action cannot be undone."));
    alert->setInformativeText(text("If you proceed the undo history will be cleared."));
    // The button's code is kept for comparison, so any other way of ending the sheet, cancelling
    // included, leaves the pages as they are.
    const int proceedButton = alert->addButton(text("Proceed"));
    alert->addButton(plat::Alert::localizedCancel());
    alert->beginSheet(window, [proceed = std::move(proceed), proceedButton](int code) {
        if (code == proceedButton)
            proceed();
    });
}

// ---- drawing --------------------------------------------------------------------------------------

void VRL_PDFView::drawVerticalSplitForPage(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter)
{
    drawSplitForPage(page, painter, true);
}

void VRL_PDFView::drawHorizontalSplitForPage(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter)
{
    drawSplitForPage(page, painter, false);
}

// Works in view coordinates throughout: the media box and the split point are converted once, and
// the line and both labels are placed from the results. The two directions share everything except
// the axis.
void VRL_PDFView::drawSplitForPage(
    const std::shared_ptr<plat::PDFPage>& page, QPainter& painter, bool vertical)
{
    const VRL_PageSpace space = pageSpace(*page);
    const QRectF media = page->boundsForBox(plat::PDFDisplayBox::Media);
    const QRectF r = space.rectToView(media);
    const QPointF at = space.toView(m_pageSplitPoint);
    // The lengths either side of the divider, as on the page shown upright.
    const QPointF upright = VRL_uprightPointInBox(m_pageSplitPoint, media, page->rotation());
    const QSizeF size = VRL_uprightSizeOfBox(media, page->rotation());

    painter.save();
    // The coordinates are already those of the view; with the painter's own transform left in
    // place they would be converted twice.
    painter.resetTransform();
    // Without antialiasing the one-pixel line stays sharp. It is switched on again below for the
    // labels' rounded corners and text.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(dividerPen());
    if (vertical)
        painter.drawLine(QPointF(at.x(), r.top()), QPointF(at.x(), r.bottom()));
    else
        painter.drawLine(QPointF(r.left(), at.y()), QPointF(r.right(), at.y()));
    painter.setRenderHint(QPainter::Antialiasing, true);

    QString measureText;
    // Upright y is counted from the bottom of the page. On a page of 612 by 792 points with the
    // divider's point at (200, 500), a vertical split shows 200 and 412, and a horizontal one
    // shows 292 above and 500 below.
    if (vertical)
        measureText = QStringLiteral("← ") + formatLength(upright.x()) + QStringLiteral("   ")
            + formatLength(size.width() - upright.x()) + QStringLiteral(" →");
    else
        measureText = QStringLiteral("↑ ") + formatLength(size.height() - upright.y())
            + QStringLiteral("   ↓ ") + formatLength(upright.y());
    const QSizeF measureSize = measure(measureText);
    // Above the divider's point (view y grows downwards), kept inside the page.
    QRectF measureRect(QPointF(), measureSize);
    if (vertical) {
        // Centred on the divider, then pushed inside the page. On a page from 0 to 600 in the view
        // with a label 120 wide, a divider at 40 would give -20 and gets 16; a divider at 590
        // would give 530, which ends at 650, and gets 464.
        double x = at.x() - measureSize.width() / 2;
        if (x < r.left() + kTextGap)
            x = r.left() + kTextGap;
        else if (x + measureSize.width() > r.right() - kTextGap)
            x = r.right() - kTextGap - measureSize.width();
        measureRect.moveTopLeft(QPointF(x, at.y() - kTextGap - measureSize.height()));
    } else {
        // The label stands above the line, so it can leave the page only at the top, and that is
        // the one edge checked.
        double y = at.y() - kTextGap - measureSize.height();
        if (y < r.top() + kTextGap)
            y = r.top() + kTextGap;
        measureRect.moveTopLeft(QPointF(r.center().x() - measureSize.width() / 2, y));
    }
    drawLabel(painter, measureRect, measureText);

    // The help hangs below the divider's point, opposite the lengths, so the two labels stay
    // apart. Unlike the lengths, it is not pushed back inside the page.
    if (m_pageSurgery->showPageSplitHelpText) {
        const QString help = vertical
            ? text("• Drag divider or use left/right arrow keys to set split point.\n• Hit return to split "
                   "page.\n• Hit Alt-Return to split selected pages.\n• Hit Shift-Alt-Return to split all "
                   "pages.")
            : text("• Drag divider or use up/down arrow keys to set split point.\n• Hit return to split "
                   "page.\n• Hit Alt-Return to split selected pages.\n• Hit Shift-Alt-Return to split all "
                   "pages.");
        const QSizeF helpSize = measure(help);
        const double centreX = vertical ? at.x() : r.center().x();
        drawLabel(
            painter, QRectF(QPointF(centreX - helpSize.width() / 2, at.y() + kTextGap), helpSize), help);
    }
    painter.restore();
}

// The bands are computed from the page's rectangle in the view together with the scale factor, so
// here too the painter's transform must be reset before they are filled.
void VRL_PDFView::drawTileForPage(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter)
{
    const QRectF r = pageSpace(*page).rectToView(page->boundsForBox(plat::PDFDisplayBox::Media));
    painter.save();
    painter.resetTransform();
    for (const QRectF& band : VRL_tileBands(r, scaleFactor(), m_pageSurgery->tiles))
        painter.fillRect(band, QColor::fromRgbF(1, 0, 0, 0.5));
    painter.restore();
}

// Enters split mode with the tile grid and opens the settings beside the page. Missing every page
// is allowed: the page to split is then null and the popover appears in the middle of the view.
void VRL_PDFView::tilePages(const QPointF& viewPoint)
{
    m_pageSplitType = VRLPageSplitTiles;
    setViewMode(VRLViewModeSplitPages);
    if (m_popover && m_popover->isShown()) {
        // An earlier popover is closed without animation, so that it does not linger while the new
        // one opens.
        m_popover->setAnimates(false);
        m_popover->close();
    }
    const auto page = pageForPoint(viewPoint, false);
    m_pageToSplit = page;
    auto* controller = new VRL_TileSettingsViewController(*this);
    plat::Popover* popover = setupPopoverWithController(controller);
    // The canvas's own popoverClosed is connected to the same signal earlier and so runs first. It
    // only schedules the popover's deletion, so the popover still exists when the controller is
    // told.
    connect(popover, &plat::Popover::closed, controller, &VRL_TileSettingsViewController::popoverDidClose);
    // Just below the middle of the page, or the middle of the view.
    const QRectF visible(QPointF(0, 0), QSizeF(viewport()->size()));
    QPointF anchor = visible.center();
    if (page) {
        const QPointF below
            = pageSpace(*page).toView(page->boundsForBox(plat::PDFDisplayBox::Media).center());
        // The point eight units below the page's centre is used only if it is in view itself;
        // otherwise the popover would point outside the window.
        if (visible.contains(below + QPointF(0, 8)))
            anchor = below + QPointF(0, 8);
    }
    popover->show(QRect(anchor.toPoint(), QSize(1, 1)), viewport(), plat::Popover::Edge::MaxY);
    setNeedsDisplay(true);
}
