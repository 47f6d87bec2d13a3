// Creators of notes, free text, squares, circles, lines, stamps and form fields.
#include "commands/CreationNames.h"
#include "commands/Creators.h"

#include "canvas/CanvasInspectors.h"
#include "canvas/VRL_PDFView.h"
#include "document/PDFVarnelDocument.h"
#include "model/AnnotationButtonWidget.h"
#include "model/AnnotationClasses.h"
#include "model/AnnotationKinds.h"
#include "model/AnnotationLine.h"
#include "model/AnnotationStamp.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/SystemInfo.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/FontManager.h"
#include "platform/ui/FontPanel.h"
#include "services/AppServices.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QLocale>

namespace VRL_Creators {

namespace {

// Passed to setViewMode by the choice, button, stamp, form field, shape and line creators once a
// gesture is found; the note and free text creators leave the view mode as it is.
constexpr int kAnnotationMode = 1;

// Callers add the annotation to the document first, because its page is how this function tells
// whether the add took hold. Without a shared inspectors object nothing opens and the new
// annotation simply stays on the page.
void openInspector(VRL_PDFView& canvas, const std::shared_ptr<plat::PDFAnnotation>& annotation)
{
    // A page that refused the annotation (a damaged one) has said so: there
    // is nothing to edit.
    if (!annotation->page())
        return;
    if (VRL_CanvasInspectors* inspectors = VRL_CanvasInspectors::shared())
        inspectors->showInspectorForObject(canvas, { annotation, nullptr }, nullptr);
}

// The annotation's own address goes out with the notification, so an observer can tell which
// object changed. The shape and line creators call this after the add.
void postChanged(plat::PDFAnnotation& annotation)
{
    plat::NotificationCenter::defaultCenter().post(
        QString(VRL_PDFAnnotationChangedNotification), &annotation);
}

// Finishes and adds the annotation to the gesture's page, one undo step.
void finishAndAdd(PDFVarnelDocument& document, const std::shared_ptr<plat::PDFAnnotation>& annotation,
    const Gesture& gesture)
{
    // Setup comes before the add, so the annotation is complete when it reaches the page. Creators
    // that set further properties after the setup make the two calls themselves.
    finishAnnotationSetup(document, *annotation, *gesture.page);
    document.undoableAddAnnotation(annotation, gesture.page, false);
}

} // namespace

// Tries three sources in turn: the selection of a visible font panel, the stored defaults, then
// Helvetica 12. An open panel without a shared FontManager falls through to the defaults.
QFont defaultTextFont()
{
    // A font picked in the open font panel comes first.
    if (plat::FontPanel* panel = plat::FontPanel::shared(); panel && panel->isVisible())
        if (plat::FontManager* manager = plat::FontManager::shared())
            return manager->selectedFont();
    const plat::UserDefaults& defaults = plat::UserDefaults::standard();
    const QString name = defaults.stringFor(QStringLiteral("DefaultTextBoxFontName"));
    const double size = defaults.doubleFor(QStringLiteral("DefaultTextBoxFontSize"));
    const QString helvetica = QStringLiteral("Helvetica");
    // One bad value rejects both: a stored size of 18 with a family that is not installed gives
    // Helvetica 12, not Helvetica 18. Helvetica itself skips the installed check, so a stored
    // Helvetica 18 is kept even where the font database does not list it, and Qt picks a
    // substitute.
    if (name.isEmpty() || size <= 0 || (name != helvetica && !QFontDatabase::hasFamily(name)))
        return QFont(helvetica, 12);
    QFont font(name);
    // Set separately because the QFont constructor takes a whole number of points, while a stored
    // size may be fractional, such as 10.5.
    font.setPointSizeF(size);
    return font;
}

// Returns false and changes nothing when the canvas has no gesture. True means the note was handed
// to the document, not that the page took it; openInspector checks that for itself.
bool addTextAnnotationOfType(PDFVarnelDocument& document, VRL_PDFView& canvas, int iconType)
{
    const auto gesture = gestureOf(canvas);
    if (!gesture)
        return false;
    QRectF box = boxAround(gesture->press, 8, 8, 16, 16);
    // Beside a text selection: left of it, at its vertical middle.
    const plat::PDFSelection& selection = canvas.currentSelection();
    // The click position stands unless the current page holds part of the selection: boundsForPage
    // may be empty when the selected text lies on another page.
    if (const auto shown = canvas.currentPage(); !selection.isEmpty() && shown) {
        const QRectF bounds = selection.boundsForPage(shown.get());
        // A selection whose left edge is 100 and vertical middle 300 gives a box from x 76 to 92
        // and y 292 to 308, which leaves a gap of 8 before the text.
        if (!bounds.isEmpty())
            box = QRectF(bounds.left() - 24, bounds.center().y() - 8, 16, 16);
    }
    auto note = std::make_shared<VRL_PDFAnnotationText>(box);
    finishAnnotationSetup(document, *note, *gesture->page);
    // These values follow the shared setup, so they hold whatever colour or state the setup gave
    // the note.
    note->setIconType(iconType);
    note->setColor(QColor(Qt::yellow));
    note->setModificationDate(QDateTime::currentDateTime());
    note->setIsOpen(true);
    document.undoableAddAnnotation(note, gesture->page, false);
    openInspector(canvas, note);
    return true;
}

bool addFreeTextAnnotation(PDFVarnelDocument& document, VRL_PDFView& canvas)
{
    const auto gesture = gestureOf(canvas);
    if (!gesture)
        return false;
    // A plain click has no useful rectangle, so it gets a 140 by 96 box around the press; a drag
    // uses its feedback rectangle as it is.
    const QRectF box = gesture->isClick() ? boxAround(gesture->press, 12, 12, 140, 96) : gesture->feedback;
    auto freeText = std::make_shared<VRL_PDFAnnotationFreeText>(box);
    freeText->setFont(defaultTextFont());
    finishAnnotationSetup(document, *freeText, *gesture->page);
    // Applied after the setup so that a remembered text colour wins. Without one, the colour the
    // annotation already has stays.
    if (VRL_AppServices* services = VRL_AppServices::shared();
        services && services->lastUsedStyles().textColor)
        freeText->setFontColor(*services->lastUsedStyles().textColor);
    // The two-argument arg() fills both places in one pass, so a user name that happens to contain
    // "%2" is not expanded with the date.
    freeText->setContents(QStringLiteral("%1 - %2").arg(plat::SystemInfo::fullUserName(),
        QLocale::system().toString(QDateTime::currentDateTime(), QLocale::LongFormat)));
    // The add must precede the editing call: editing starts only if this annotation has by then
    // become the canvas's active object.
    document.undoableAddAnnotation(freeText, gesture->page, false);
    canvas.setNeedsDisplay();
    // Open for typing: the keys typed next replace the placeholder text.
    if (canvas.activePageObject().annotation == freeText)
        canvas.editFreetextAnnotationWithEvent(nullptr);
    return true;
}

bool addChoiceAnnotation(PDFVarnelDocument& document, VRL_PDFView& canvas)
{
    const auto gesture = gestureOf(canvas);
    if (!gesture)
        return false;
    canvas.setViewMode(kAnnotationMode);
    auto choice
        = std::make_shared<VRL_PDFAnnotationChoiceWidget>(boxAround(gesture->press, 8, 8, 100, 64), false);
    finishAnnotationSetup(document, *choice, *gesture->page);
    const QString first = creationText("Choice 1");
    // The list starts with one entry. The string value set next is a prompt and not one of the
    // choices.
    choice->setChoices({ first });
    choice->setStringValue(creationText("Select from list"));
    choice->setIsListChoice(false);
    document.undoableAddAnnotation(choice, gesture->page, false);
    return true;
}

bool addButtonAnnotation(PDFVarnelDocument& document, VRL_PDFView& canvas)
{
    const auto gesture = gestureOf(canvas);
    if (!gesture)
        return false;
    canvas.setViewMode(kAnnotationMode);
    // The kind in the document's working settings decides the width, the control type and whether
    // there is a caption. A push button is 80 wide and captioned; other kinds are 24 by 24 with no
    // caption.
    const int kind = int(document.workingSettings().currentButtonAnnotationType);
    const double width = kind == plat::PDFWidgetPushButtonControl ? 80 : 24;
    auto button
        = std::make_shared<VRL_PDFAnnotationButtonWidget>(boxAround(gesture->press, 8, 8, width, 24), kind);
    finishAnnotationSetup(document, *button, *gesture->page);
    button->setControlType(kind);
    if (kind == plat::PDFWidgetPushButtonControl)
        button->setCaption(creationText("Button"));
    document.undoableAddAnnotation(button, gesture->page, false);
    openInspector(canvas, button);
    return true;
}

bool addStampAnnotation(PDFVarnelDocument& document, VRL_PDFView& canvas)
{
    const auto gesture = gestureOf(canvas);
    if (!gesture)
        return false;
    canvas.setViewMode(kAnnotationMode);
    // A click places a stamp of its original size centred on the click.
    const QRectF box = gesture->isClick() ? boxAround(gesture->press, 50, 50, 100, 100) : gesture->feedback;
    auto stamp = std::make_shared<VRL_AnnotationStamp>(box);
    // The original size stays 100 by 100 even for a dragged stamp, whose box may have other
    // proportions.
    stamp->setOriginalSize(QSizeF(100, 100));
    finishAndAdd(document, stamp, *gesture);
    return true;
}

bool addFormField(PDFVarnelDocument& document, VRL_PDFView& canvas, bool multiline)
{
    const auto gesture = gestureOf(canvas);
    if (!gesture)
        return false;
    canvas.setViewMode(kAnnotationMode);
    // The offsets 43 and 10 are half of 86 and 20, so a click lands in the middle of the new
    // field.
    const QRectF box = gesture->isClick() ? boxAround(gesture->press, 43, 10, 86, 20) : gesture->feedback;
    auto field = std::make_shared<VRL_PDFAnnotationTextWidget>(box);
    field->setMultiline(multiline);
    if (VRL_AppServices* services = VRL_AppServices::shared();
        services && services->lastUsedStyles().formFieldFont)
        field->setFont(*services->lastUsedStyles().formFieldFont);
    finishAnnotationSetup(document, *field, *gesture->page);
    field->setStringValue(creationText("<Form Field>"));
    document.undoableAddAnnotation(field, gesture->page, false);
    canvas.setNeedsDisplay();
    openInspector(canvas, field);
    return true;
}

bool addShapeAnnotation(PDFVarnelDocument& document, VRL_PDFView& canvas, bool square)
{
    const auto gesture = gestureOf(canvas);
    if (!gesture)
        return false;
    canvas.setViewMode(kAnnotationMode);
    const QRectF dragged = gesture->isClick() ? boxAround(gesture->press, 12, 12, 24, 24) : gesture->feedback;
    // The box grows by 2 on each side, for clicks and drags alike: the 24 by 24 box of a click
    // becomes 28 by 28.
    const QRectF box = dragged.adjusted(-2, -2, 2, 2);
    std::shared_ptr<plat::PDFAnnotation> shape;
    if (square)
        shape = std::make_shared<VRL_PDFAnnotationSquare>(box);
    else
        shape = std::make_shared<VRL_PDFAnnotationCircle>(box);
    finishAndAdd(document, shape, *gesture);
    canvas.setNeedsDisplay();
    postChanged(*shape);
    return true;
}

bool addLineAnnotation(PDFVarnelDocument& document, VRL_PDFView& canvas, int startStyle, int endStyle)
{
    const auto gesture = gestureOf(canvas);
    if (!gesture)
        return false;
    canvas.setViewMode(kAnnotationMode);
    const QPointF start = gesture->press;
    QPointF end = gesture->release;
    // A drag to the left or towards smaller y would give a negative size, so the box is normalized
    // while start and end keep their order, which the end styles depend on. From (100, 100) to
    // (40, 160) the box starts at (40, 100) and is 60 by 60.
    QRectF box = QRectF(start, end).normalized();
    // Both sides must be zero, since a level or upright line has one zero side and is valid. A
    // press and release at (200, 300) gives a line ending at (212, 312).
    if (box.width() == 0 && box.height() == 0) {
        box = boxAround(start, 12, 12, 24, 24);
        end = start + QPointF(12, 12);
    }
    auto line = std::make_shared<VRL_PDFAnnotationLine>(box);
    line->setPointsAndBounds(start, end, box);
    line->setStartLineStyle(startStyle);
    line->setEndLineStyle(endStyle);
    finishAndAdd(document, line, *gesture);
    canvas.setNeedsDisplay();
    postChanged(*line);
    return true;
}

// Empties text fields and sets buttons to state 0 through the undoable setters. Annotations of
// neither type are left alone, and a document without a source PDF is left untouched.
void clearAllFormFields(PDFVarnelDocument& document)
{
    const auto pdf = document.sourcePDFDocument();
    if (!pdf)
        return;
    plat::UndoManager* um = document.undoManager();
    for (int i = 0; i < pdf->pageCount(); ++i) {
        const auto page = pdf->pageAtIndex(i);
        if (!page)
            continue;
        bool changed = false;
        for (const auto& a : page->annotations()) {
            if (auto* text = dynamic_cast<plat::PDFAnnotationTextWidget*>(a.get())) {
                undoableSetStringValue(*text, QString());
                changed = true;
            } else if (auto* button = dynamic_cast<plat::PDFAnnotationButtonWidget*>(a.get())) {
                undoableSetButtonWidgetState(*button, 0);
                changed = true;
            }
        }
        // The hook runs once per page after its last field, not once per field. The flag records
        // that a text field or button was met, even if it was already clear.
        if (changed && document.editingHooks().annotationsChangedOnPage)
            document.editingHooks().annotationsChangedOnPage(*page);
        nameUndoStep(um, creationText("Clear All Form Fields"));
    }
    document.setCanvasNeedsDisplay();
}

} // namespace VRL_Creators
