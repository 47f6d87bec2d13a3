// Creators of the drawing objects: rectangles, ovals, polygons, lines, text
// boxes, freehand sketches and polylines. They become page content when the
// document is saved.
#include "commands/CreationNames.h"
#include "commands/Creators.h"

#include "canvas/CanvasCommands.h"
#include "canvas/CanvasTextEditing.h"
#include "canvas/VRL_PDFView.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/ModifierKeys.h"
#include "services/AppServices.h"
#include "shapes/Line.h"
#include "shapes/PolyLine.h"
#include "shapes/ShapeKinds.h"
#include "shapes/TextBox.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <limits>

namespace VRL_Creators {

namespace {

// The selection's bounds on the page when Command is held and text is selected.
std::optional<QRectF> commandSelectionBounds(const VRL_PDFView& canvas, const plat::PDFPage& page)
{
    // nullopt sends the callers back to the geometry of the drag or click, so without Command a
    // text selection never decides where a shape goes.
    if (!plat::ModifierKeys::isCommandKeyDown() || canvas.currentSelection().isEmpty())
        return std::nullopt;
    // A selection with no area on this page counts as none, which keeps callers from fitting a
    // shape to an empty rectangle.
    const QRectF bounds = canvas.currentSelection().boundsForPage(&page);
    if (bounds.isEmpty())
        return std::nullopt;
    return bounds;
}

// The remembered style goes on before the undoable add, so the shape enters the document already
// styled.
void addShape(PDFVarnelDocument& document, VRL_PDFView& canvas, const std::shared_ptr<VRL_Shape>& shape,
    const std::shared_ptr<VRL_PDFPage>& page)
{
    useCommonRecentValuesForShape(*shape);
    document.undoableAddShape(shape, page, false);
    canvas.setNeedsDisplay();
}

} // namespace

// Overwrites the shape's style with the last used one. A caller that wants another value must set
// it after this call, as addTextShape does with opacity, fill and stroke style. Without the
// services the shape keeps what its creation gave it.
void useCommonRecentValuesForShape(VRL_Shape& shape)
{
    VRL_AppServices* services = VRL_AppServices::shared();
    if (!services)
        return;
    const VRL_LastUsedStyles& last = services->lastUsedStyles();
    // The two colours are optional: one that was not remembered leaves the shape's own in place.
    // The values below are written in any case.
    if (last.strokeColor)
        shape.setStrokeColor(*last.strokeColor);
    if (last.fillColor)
        shape.setFillColor(*last.fillColor);
    shape.setHorizontalCornerRadius(last.horizontalCornerRadius);
    shape.setVerticalCornerRadius(last.verticalCornerRadius);
    shape.setDrawsFill(last.drawsFill);
    shape.setLineWidth(last.lineWidth);
    shape.setStrokeStyle(unsigned(last.strokeStyle));
    // The remembered pattern is a list of variants, while the shape takes whole numbers; an entry
    // that cannot be converted becomes 0.
    QList<qint64> dashes;
    for (const QVariant& v : last.dashPattern)
        dashes << v.toLongLong();
    shape.setDashPattern(dashes);
    shape.setOpacity(last.opacity);
    shape.setFillBlendMode(last.fillBlendMode);
    shape.setLineJoinStyle(last.lineJoinStyle);
    shape.setLineCapStyle(last.lineCapStyle);
    shape.setUsesEvenOddRule(last.usesEvenOddRule);
    shape.setLinkStrokePatternToLineWidth(last.linkStrokePatternToLineWidth);
    shape.setStrokePatternPhase(last.strokePatternPhase);
    shape.setHasCallout(last.hasCallout);
    shape.setHasCalloutKnee(last.hasCalloutKnee);
    // Runs after both callout flags are set, so that the callout is set up with the knee setting
    // already known.
    if (shape.hasCallout())
        shape.setupCallout();
}

// Takes its box from the Command selection first, then from the dragged rectangle, and for a plain
// click from a default size.
bool addBoxShape(PDFVarnelDocument& document, VRL_PDFView& canvas, int kind)
{
    const auto gesture = gestureOf(canvas);
    if (!gesture)
        return false;
    QRectF box = commandSelectionBounds(canvas, *gesture->page).value_or(gesture->feedback);
    // All four numbers must be 0 before the 24 by 24 default at the press point is used, so a flat
    // drag of 40 by 0 keeps its own box.
    if (box.x() == 0 && box.y() == 0 && box.width() == 0 && box.height() == 0)
        box = boxAround(gesture->press, 12, 12, 24, 24);
    std::shared_ptr<VRL_Shape> shape;
    switch (kind) {
    case VRLActionTypeRectangleShape:
        shape = VRL_Rectangle::create(gesture->page, box);
        break;
    case VRLActionTypeOvalShape:
        shape = VRL_Oval::create(gesture->page, box);
        break;
    case VRLActionTypePolygonShape: {
        VRL_AppServices* services = VRL_AppServices::shared();
        // A polygon needs three sides: a remembered 0, 1 or 2, or missing services, gives 3, while
        // 5 stays 5.
        const quint64 sides = services ? services->lastUsedStyles().numberOfPolygonSides : 0;
        shape = VRL_Polygon::create(gesture->page, box, sides >= 3 ? sides : 3);
        break;
    }
    // An unhandled kind leaves before addShape, so the document is unchanged and no null shape is
    // passed on.
    default:
        return false;
    }
    addShape(document, canvas, shape, gesture->page);
    return true;
}

bool addLineShape(PDFVarnelDocument& document, VRL_PDFView& canvas, bool arrowEnd)
{
    const auto gesture = gestureOf(canvas);
    if (!gesture)
        return false;
    QPointF start = gesture->press;
    QPointF end = gesture->release;
    if (const auto bounds = commandSelectionBounds(canvas, *gesture->page)) {
        // The line runs across the selection's bounds, from the corner with the smaller x and y to
        // the one with the larger.
        start = bounds->topLeft();
        end = bounds->bottomRight();
    } else if (start == end) {
        // A click would give a line without length, so a press at (100, 100) ends at (124, 124).
        end = start + QPointF(24, 24);
    }
    auto line = VRL_Line::create(gesture->page, start, end);
    if (arrowEnd)
        line->setEndShapeType(1); // the arrow head
    addShape(document, canvas, line, gesture->page);
    return true;
}

// Builds the box with a provisional rectangle first, because its text must be in it before
// requiredSize can measure it. Rotation, final bounds and style follow, then the undoable add, and
// last the editor is opened.
bool addTextShape(PDFVarnelDocument& document, VRL_PDFView& canvas)
{
    const auto gesture = gestureOf(canvas);
    if (!gesture)
        return false;
    const auto& page = gesture->page;
    const plat::PDFSelection selection = canvas.currentSelection();
    const auto fromSelection = commandSelectionBounds(canvas, *page);
    QTextDocument text;
    QRectF rect = gesture->feedback;
    if (fromSelection) {
        // The selected text over the page's own, sized to it.
        text.setPlainText(selection.string());
        rect = *fromSelection;
    } else {
        text.setDefaultFont(defaultTextFont());
        QTextCursor cursor(&text);
        QTextCharFormat format;
        format.setFont(defaultTextFont());
        if (VRL_AppServices* services = VRL_AppServices::shared();
            services && services->lastUsedStyles().textColor)
            format.setForeground(*services->lastUsedStyles().textColor);
        cursor.insertText(creationText("New Text Box"), format);
    }
    auto box = VRL_TextBox::create(page, rect, text);
    if (fromSelection) {
        // Measured with practically no limit, so the page's width does not wrap the copied text.
        // The top-left corner of the selection is kept and only the size changes; the box takes
        // this rectangle in one of the branches below.
        constexpr double unlimited = std::numeric_limits<float>::max();
        const QSizeF size = box->requiredSize(QSizeF(unlimited, unlimited));
        rect = QRectF(rect.topLeft(), QSizeF(size.width(), size.height() + 1));
    }
    const int pageRotation = page->rotation();
    const bool unrotate = pageRotation != 0
        && plat::UserDefaults::standard().boolFor(QStringLiteral("UnrotateObjectsWhenAdded"));
    // The two turns add up to a full circle, so the text reads upright on a turned page: a page at
    // 90 gets a box at 270.
    if (unrotate)
        box->setRotation(360 - pageRotation);
    // A click gives no size to respect, so the box is measured from its placeholder text and its
    // size is left unfixed.
    if (!fromSelection && gesture->isClick()) {
        const QSizeF size = box->requiredSize(QSizeF(1000000, 1000000));
        QPointF origin = gesture->press;
        const double w = size.width();
        const double h = size.height();
        // The shift puts a corner of the turned box on the press point, taking the turn about the
        // box's centre. For 100 by 20 on a page at 90, the origin moves by (-60, +40) and the
        // centre lies at (-10, +50) from the press; turned, the box covers -20 to 0 across and 0
        // to 100 along y.
        if (unrotate) {
            if (pageRotation == 90)
                origin -= QPointF((w + h) / 2, (h - w) / 2);
            else if (pageRotation == 180)
                origin -= QPointF(w, h);
            else if (pageRotation == 270)
                origin -= QPointF((w - h) / 2, (w + h) / 2);
        }
        box->setBounds(QRectF(origin, size));
        box->setFixedSize(false);
    } else if (unrotate && (pageRotation == 90 || pageRotation == 270)) {
        // Swaps the sides about the same centre, so that the turned box covers the wanted
        // rectangle. From (0, 0) with 100 by 20 the bounds become (40, -40) with 20 by 100, both
        // centred on (50, 10).
        const double w = rect.width();
        const double h = rect.height();
        box->setBounds(QRectF(rect.x() - (h - w) / 2, rect.y() + (h - w) / 2, h, w));
    } else {
        box->setBounds(rect);
    }
    useCommonRecentValuesForShape(*box);
    // These settings must follow useCommonRecentValuesForShape, which would overwrite them with
    // the last used opacity and fill.
    if (!selection.isEmpty()) {
        // Opaque, to hide the page text under it.
        box->setOpacity(1);
        box->setFillColor(Qt::white);
        box->setDrawsFill(true);
    }
    box->setStrokeStyle(
        unsigned(plat::UserDefaults::standard().integerFor(QStringLiteral("DefaultTextBoxStrokeStyle"))));
    // Added directly and not through addShape, which would put the remembered style back over the
    // settings above.
    document.undoableAddShape(box, page, false);
    canvas.setNeedsDisplay();
    // Open for typing: the keys typed next replace the placeholder text.
    box->startEditingWithEvent(nullptr, &canvas.textEditing());
    return true;
}

bool addFreehandShapeWithPath(PDFVarnelDocument& document, VRL_PDFView& canvas, const QPainterPath& path)
{
    const auto page = VRL_PDFPage::cast(canvas.mouseDownPage());
    // Both sides must be 0 to reject the stroke, so a straight horizontal one of 50 by 0 is still
    // drawn.
    const QRectF bounds = path.boundingRect();
    // A stroke without movement makes nothing and leaves the tool armed.
    if (!page || (bounds.width() == 0 && bounds.height() == 0))
        return false;
    addShape(document, canvas, VRL_FreehandSketch::create(page, bounds, path), page);
    // The tool is turned off only after a sketch was added.
    if (VRL_CanvasCommands* commands = VRL_CanvasCommands::forDocument(&document))
        commands->turnOffCurrentActionForSegment(0);
    return true;
}

bool addPolyLine(
    PDFVarnelDocument& document, VRL_PDFView& canvas, const std::shared_ptr<VRL_PolyLine>& polyLine)
{
    // The line's own page wins; the page of the mouse press is used only when the line has none.
    auto page = polyLine ? polyLine->page() : nullptr;
    if (!page)
        page = VRL_PDFPage::cast(canvas.mouseDownPage());
    if (!polyLine || !page)
        return false;
    addShape(document, canvas, polyLine, page);
    if (VRL_CanvasCommands* commands = VRL_CanvasCommands::forDocument(&document))
        commands->turnOffCurrentActionForSegment(0);
    return true;
}

} // namespace VRL_Creators
