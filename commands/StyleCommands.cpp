/*
 * Applies line, dash, colour, fill, font and line-end changes to what is selected on the canvas,
 * and connects them to the ribbon menus and to the font and colour panels. A selected item may
 * carry an annotation or a drawing shape, and its dynamic type decides which setter is used.
 * Width, dash, colour and fill changes first remove the annotations' appearance streams, and menu
 * commands that do so ask the user beforehand. Edits are undoable, and the step is named after
 * they are made. While a text box is being edited, stroke colour and font changes go to its text
 * instead of the selection.
 */
#include "commands/StyleCommands.h"

#include "commands/CreationNames.h"
#include "commands/MenuValidation.h"

#include "canvas/CanvasTextEditing.h"
#include "canvas/DocumentCanvas.h"
#include "canvas/VRL_PDFView.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/AnnotationExtensions.h"
#include "model/AnnotationKinds.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFAnnotationKinds.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ColorPanel.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/FontManager.h"
#include "platform/ui/MainWindowTracker.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/UserInterfaceItem.h"
#include "platform/undo/UndoManager.h"
#include "shapes/Line.h"
#include "shapes/ShapeKinds.h"
#include "shapes/TextBox.h"
#include "shapes/editors/TextBoxEditor.h"
#include "shapes/editors/TextFormatCommands.h"

#include <QAction>
#include <QMenu>
#include <QTextCursor>
#include <QTextDocument>

namespace VRL_StyleCommands {

namespace {

using Selectable = PDFVarnelDocument::Selectable;
using VRL_Creators::creationText;

// One key for the test in runAfterAppearanceWarning and for the button there that turns the
// question off.
const QString kAskAboutStreams = QStringLiteral("VRL_AskUserAboutAppearanceStreamRemoval");

QList<Selectable> selection(const PDFVarnelDocument& document)
{
    return document.canvasSelectedObjects();
}

// Called after the edits of a command, so that the step holding them gets the name.
void name(PDFVarnelDocument& document, const QString& text)
{
    VRL_Creators::nameUndoStep(document.undoManager(), text);
}

// ---- undoable changes the model has no setter for

void undoableSetLineEnds(const std::shared_ptr<plat::PDFAnnotation>& annotation, int start, int end)
{
    // Annotations that are not lines, and lines that already have both styles, return before an
    // undo step is registered.
    auto* line = dynamic_cast<plat::PDFAnnotationLine*>(annotation.get());
    if (!line || (line->startLineStyle() == start && line->endLineStyle() == end))
        return;
    const int oldStart = line->startLineStyle();
    const int oldEnd = line->endLineStyle();
    // Undo calls this same function with the old styles, which registers the opposite change and
    // so gives redo. The captured shared pointer keeps the annotation alive as long as the step
    // exists.
    VRL_registerAnnotationUndo(*line, [annotation, oldStart, oldEnd](plat::PDFAnnotation&) {
        undoableSetLineEnds(annotation, oldStart, oldEnd);
    });
    line->setStartLineStyle(start);
    line->setEndLineStyle(end);
    VRL_finishAnnotationEdit(*line);
}

void undoableSetLineInteriorColor(const std::shared_ptr<plat::PDFAnnotation>& annotation, const QColor& color)
{
    auto* line = dynamic_cast<plat::PDFAnnotationLine*>(annotation.get());
    if (!line || line->interiorColor() == color)
        return;
    // The old colour has to be read before the setter below replaces it; undo and redo then work
    // as in undoableSetLineEnds.
    const QColor old = line->interiorColor();
    VRL_registerAnnotationUndo(
        *line, [annotation, old](plat::PDFAnnotation&) { undoableSetLineInteriorColor(annotation, old); });
    line->setInteriorColor(color);
    VRL_finishAnnotationEdit(*line);
}

// Declared ahead because removing and restoring register each other as their undo.
void undoableRestoreAppearance(const std::shared_ptr<plat::PDFAnnotation>& annotation,
    const std::shared_ptr<plat::PDFAnnotation::AppearanceSnapshot>& snapshot);

void undoableRemoveAppearance(const std::shared_ptr<plat::PDFAnnotation>& annotation)
{
    // The snapshot must be taken before the streams are removed, as it is all that undo has to
    // restore them from. Without one there is nothing to remove and no step is registered.
    const auto snapshot = annotation->appearanceSnapshot();
    if (!snapshot)
        return;
    // Without an undo manager the streams are removed all the same, just not undoably.
    if (plat::UndoManager* um = annotationUndoManager(*annotation))
        um->registerUndo(
            annotation.get(), [annotation, snapshot] { undoableRestoreAppearance(annotation, snapshot); });
    annotation->removeAllAppearanceStreams();
    propagateChangesWithRect(*annotation);
}

void undoableRestoreAppearance(const std::shared_ptr<plat::PDFAnnotation>& annotation,
    const std::shared_ptr<plat::PDFAnnotation::AppearanceSnapshot>& snapshot)
{
    // Redo needs no snapshot here, since undoableRemoveAppearance takes a fresh one when it runs.
    if (plat::UndoManager* um = annotationUndoManager(*annotation))
        um->registerUndo(annotation.get(), [annotation] { undoableRemoveAppearance(annotation); });
    annotation->restoreAppearance(snapshot);
    propagateChangesWithRect(*annotation);
}

// The lines of the selection: line annotations and drawing lines.
struct LineState
{
    // True only for the closed arrow of an annotation or end shape 1 of a drawing line. A line
    // annotation with some other end style counts as having no arrow.
    bool hasStart;
    bool hasEnd;
};
// Brings both kinds of line to the same two flags; nullopt lets changeLineEndStyle leave other
// objects out of its count.
std::optional<LineState> lineStateOf(const Selectable& s)
{
    if (auto* line = dynamic_cast<plat::PDFAnnotationLine*>(s.annotation.get()))
        return LineState { line->startLineStyle() == plat::PDFLineStyleClosedArrow,
            line->endLineStyle() == plat::PDFLineStyleClosedArrow };
    if (auto* line = dynamic_cast<VRL_Line*>(s.object.get()))
        return LineState { line->startShapeType() == 1, line->endShapeType() == 1 };
    return std::nullopt;
}

// Shapes keep whole numbers and borders keep doubles, so both are returned as doubles to be
// compared with one pattern. An empty list stands for a solid line and for a missing border alike.
QList<double> dashOf(const Selectable& s)
{
    if (auto* shape = dynamic_cast<VRL_Shape*>(s.object.get())) {
        QList<double> pattern;
        for (qint64 v : shape->dashPattern())
            pattern << double(v);
        return pattern;
    }
    if (s.annotation) {
        const auto border = s.annotation->border();
        return border ? border->dashPattern() : QList<double>();
    }
    return {};
}

// Gives the border setters something to change. The solid border of width 1 is added through an
// undoable setter, so undo takes it away again.
void ensureBorder(plat::PDFAnnotation& annotation)
{
    if (!annotation.border())
        undoableSetBorder(annotation, plat::PDFBorder(plat::PDFBorder::Solid, 1));
}

// The font of the first character stands for the whole box, even when fonts are mixed. Without
// text the document's default font is used, and without a document a default QFont.
QFont fontOfTextBox(const VRL_TextBox& box)
{
    if (!box.text() || box.text()->isEmpty())
        return box.text() ? box.text()->defaultFont() : QFont();
    // The format is that of the character before the cursor, so the cursor steps past the first
    // one.
    QTextCursor cursor(box.text());
    cursor.movePosition(QTextCursor::NextCharacter);
    return cursor.charFormat().font();
}

} // namespace

// Walks from the document's window over its canvas and text box to the open editor, and gives null
// as soon as one link is missing. Callers use that null as the test for whether text is being
// edited.
VRL_TextBoxEditor* textBeingEdited(const PDFVarnelDocument& document)
{
    DocumentWindowController* window = VRL_loadedDocumentWindow(&document);
    auto* canvas = window ? dynamic_cast<VRL_PDFView*>(window->pdfView()) : nullptr;
    VRL_TextBox* box = canvas ? canvas->textEditing().textBoxBeingEdited() : nullptr;
    VRL_InPlaceTextEditor* editor = box && box->isEditing() ? box->editor() : nullptr;
    return editor ? qobject_cast<VRL_TextBoxEditor*>(editor->editorObject()) : nullptr;
}

// nullopt means no colour: the ribbon passes 8 on purpose to clear the stroke, one past the last
// entry of the palette.
std::optional<QColor> strokeColorForTag(int tag)
{
    static const QColor colors[] = { QColor(255, 0, 0), QColor(255, 128, 0), QColor(255, 255, 0),
        QColor(0, 255, 0), QColor(0, 0, 255), QColor(128, 0, 128), QColor(128, 128, 128), QColor(0, 0, 0) };
    // The bounds must follow the size of the table above, which has eight entries.
    if (tag < 0 || tag > 7)
        return std::nullopt;
    return colors[tag];
}

void changeLineWidth(PDFVarnelDocument& document, int width)
{
    // The streams are removed before the loop, so the new width is set on annotations that no
    // longer carry them.
    removeAppearanceStreamsOfSelection(document);
    for (const Selectable& s : selection(document)) {
        if (auto* shape = dynamic_cast<VRL_Shape*>(s.object.get())) {
            // Width and stroke style move together: 0 also switches the stroke off, and a positive
            // width switches it back on. A shape with style 0 given width 3 ends with style 1,
            // while one with style 2 keeps it.
            if (width <= 0) {
                if (shape->strokeStyle() != 0)
                    shape->undoableSetStrokeStyle(0);
                shape->undoableSetLineWidth(width);
            } else {
                shape->undoableSetLineWidth(width);
                if (shape->strokeStyle() == 0)
                    shape->undoableSetStrokeStyle(1);
            }
        } else if (s.annotation) {
            plat::PDFAnnotation& a = *s.annotation;
            if (dynamic_cast<plat::PDFAnnotationLine*>(&a)) {
                // A line's width is its own: 0 keeps the line, without width.
                ensureBorder(a);
                undoableSetBorderLineWidth(a, std::max(0, width));
            } else if (width >= 1) {
                // Other annotations have a border only while it has width: 1 and above makes one
                // if needed, and 0 removes it.
                ensureBorder(a);
                undoableSetBorderLineWidth(a, width);
            } else if (a.border()) {
                undoableSetBorder(a, std::nullopt);
            }
        }
    }
    name(document, creationText("Set Line Width"));
    document.setCanvasNeedsDisplay();
}

// Works as a toggle: if every selected object already has this dash the lines become solid,
// otherwise all of them get it.
void changeDashPattern(PDFVarnelDocument& document, int length)
{
    removeAppearanceStreamsOfSelection(document);
    const QList<Selectable> objects = selection(document);
    const QList<double> dashed { double(length), double(length) };
    // Starts false for an empty selection. With length 4, one object at {4, 4} and one solid give
    // false, so both become {4, 4}; calling again finds them equal and clears both.
    bool all = !objects.isEmpty();
    for (const Selectable& s : objects)
        all = all && dashOf(s) == dashed;
    const QList<double> pattern = all ? QList<double>() : dashed;
    for (const Selectable& s : objects) {
        if (auto* shape = dynamic_cast<VRL_Shape*>(s.object.get())) {
            QList<qint64> values;
            for (double v : pattern)
                values << qint64(v);
            shape->undoableSetDashPattern(values);
        } else if (s.annotation) {
            // An annotation without a border gets one first, so that pattern and style have
            // something to apply to.
            ensureBorder(*s.annotation);
            undoableSetBorderDashPattern(*s.annotation, pattern);
            // The style must change together with the pattern: Dashed with dash lengths, Solid
            // with an empty pattern.
            undoableSetBorderStyle(
                *s.annotation, pattern.isEmpty() ? plat::PDFBorder::Solid : plat::PDFBorder::Dashed);
        }
    }
    name(document, creationText("Set Dash Pattern"));
    document.setCanvasNeedsDisplay();
}

// Without a colour, text boxes and text being edited become transparent, while the other kinds are
// given an invalid QColor.
void changeStrokeColor(PDFVarnelDocument& document, const std::optional<QColor>& color)
{
    // While text is edited the colour is the text's: its selection's, or
    // what is typed next.
    if (VRL_TextBoxEditor* editor = textBeingEdited(document)) {
        VRL_TextFormatCommands::colorSelection(*editor, color.value_or(QColor(Qt::transparent)));
        return;
    }
    removeAppearanceStreamsOfSelection(document);
    const QColor c = color.value_or(QColor());
    QString last;
    for (const Selectable& s : selection(document)) {
        // A text box is a shape too, so it has to be tested before VRL_Shape; otherwise its stroke
        // would be coloured in place of its text.
        if (auto* box = dynamic_cast<VRL_TextBox*>(s.object.get())) {
            box->undoableSetTextColor(color ? *color : QColor(Qt::transparent));
            last = creationText("Set Text Color");
        } else if (auto* shape = dynamic_cast<VRL_Shape*>(s.object.get())) {
            shape->undoableSetStrokeColor(c);
            last = creationText("Set Stroke Color");
        } else if (auto* freeText = dynamic_cast<plat::PDFAnnotationFreeText*>(s.annotation.get())) {
            undoableSetFontColor(*freeText, c);
            last = creationText("Set Font Color");
        } else if (s.annotation) {
            undoableSetColor(*s.annotation, c);
            last = creationText("Set Color");
        }
    }
    // With several kinds selected the step is named after the last one coloured: a rectangle
    // followed by a text box gives "Set Text Color".
    name(document, last);
    document.setCanvasNeedsDisplay();
}

void changeFillColor(PDFVarnelDocument& document, const QColor& color)
{
    removeAppearanceStreamsOfSelection(document);
    for (const Selectable& s : selection(document)) {
        // Null for a drawing object. The casts on it then give null as well, and the chain goes on
        // to the shape branch.
        plat::PDFAnnotation* a = s.annotation.get();
        if (auto* shape = dynamic_cast<plat::PDFAnnotationShape*>(a))
            undoableSetInteriorColor(*shape, color);
        else if (dynamic_cast<plat::PDFAnnotationLine*>(a))
            undoableSetLineInteriorColor(s.annotation, color);
        else if (auto* field = dynamic_cast<plat::PDFAnnotationTextWidget*>(a))
            undoableSetBackgroundColor(*field, color);
        else if (auto* button = dynamic_cast<plat::PDFAnnotationButtonWidget*>(a))
            undoableSetButtonWidgetBackgroundColor(*button, color);
        else if (auto* object = dynamic_cast<VRL_Shape*>(s.object.get())) {
            // A shape also has a switch for drawing its fill, which must be on for the new colour
            // to show.
            object->undoableSetFillColor(color);
            object->undoableSetDrawsFill(true);
        } else if (dynamic_cast<plat::PDFAnnotationFreeText*>(a) || dynamic_cast<plat::PDFAnnotationText*>(a))
            undoableSetColor(*a, color);
    }
    name(document, creationText("Set Fill Color"));
    document.setCanvasNeedsDisplay();
}

// Mirrors changeFillColor for annotations with an interior, lines, shapes, free text and notes.
// Text fields and buttons match no branch here.
void clearFillColor(PDFVarnelDocument& document)
{
    removeAppearanceStreamsOfSelection(document);
    for (const Selectable& s : selection(document)) {
        plat::PDFAnnotation* a = s.annotation.get();
        if (auto* shape = dynamic_cast<plat::PDFAnnotationShape*>(a))
            undoableSetInteriorColor(*shape, QColor());
        else if (dynamic_cast<plat::PDFAnnotationLine*>(a))
            undoableSetLineInteriorColor(s.annotation, QColor());
        else if (auto* object = dynamic_cast<VRL_Shape*>(s.object.get())) {
            // Colour and switch are cleared together, so undoing the step brings both back.
            object->undoableSetFillColor(QColor());
            object->undoableSetDrawsFill(false);
        } else if (dynamic_cast<plat::PDFAnnotationFreeText*>(a) || dynamic_cast<plat::PDFAnnotationText*>(a))
            undoableSetColor(*a, QColor(Qt::transparent));
    }
    name(document, creationText("Clear Fill Color"));
    document.setCanvasNeedsDisplay();
}

// Tag 0 stands for an arrow at the end only, tag 1 for arrows at both ends; other tags do nothing.
// Choosing a style that every selected line shows takes its arrows away.
void changeLineEndStyle(PDFVarnelDocument& document, int tag)
{
    if (tag != 0 && tag != 1)
        return;
    const QList<Selectable> objects = selection(document);
    // On when every selected line shows the style, off when none, mixed else.
    int showing = 0;
    // Only lines are counted, so a rectangle selected with them does not stop the style from being
    // switched off.
    int lines = 0;
    for (const Selectable& s : objects) {
        const auto state = lineStateOf(s);
        if (!state)
            continue;
        ++lines;
        // Tag 0 also requires that the start is bare, so a line with two arrows does not count as
        // showing it and loses its start arrow when tag 0 is applied.
        const bool shows
            = tag == 0 ? (!state->hasStart && state->hasEnd) : (state->hasStart && state->hasEnd);
        showing += shows ? 1 : 0;
    }
    // With two of three lines showing the style this is false and all three get it; the next call
    // finds three of three and removes it. The line count guards against 0 equal to 0.
    const bool on = lines > 0 && showing == lines;
    bool changed = false;
    for (const Selectable& s : objects) {
        const int arrow = on ? plat::PDFLineStyleNone : plat::PDFLineStyleClosedArrow;
        // The start follows the end for tag 1 and is always bare for tag 0.
        const int start = tag == 1 ? arrow : plat::PDFLineStyleNone;
        if (dynamic_cast<plat::PDFAnnotationLine*>(s.annotation.get())) {
            undoableSetLineEnds(s.annotation, start, arrow);
            changed = true;
        } else if (auto* line = dynamic_cast<VRL_Line*>(s.object.get())) {
            // Drawing lines know the arrow as shape 1 and a bare end as 0, so the annotation's
            // style constants are translated.
            line->undoableSetStartShapeType(start == plat::PDFLineStyleNone ? 0 : 1);
            line->undoableSetEndShapeType(arrow == plat::PDFLineStyleNone ? 0 : 1);
            changed = true;
        }
    }
    // Without a line in the selection nothing was edited, and no step is named.
    if (changed)
        name(document, creationText("Change line end style"));
}

void changeFont(PDFVarnelDocument& document, const std::function<QFont(const QFont&)>& convert)
{
    // While text is edited the font is the text's.
    if (VRL_TextBoxEditor* editor = textBeingEdited(document)) {
        // The converter is not used in this case: the editor gets the same command and answers it
        // for its own text.
        plat::ResponderChain::perform(editor, QStringLiteral("changeFont"));
        return;
    }
    std::optional<QFont> last;
    // The converter gets each object's own font, so it can change one property and keep the rest,
    // and objects with different fonts need not end up alike.
    for (const Selectable& s : selection(document)) {
        if (auto* freeText = dynamic_cast<plat::PDFAnnotationFreeText*>(s.annotation.get())) {
            const QFont font = convert(freeText->font());
            undoableSetFont(*freeText, font);
            last = font;
            // Both the page and the hook may be missing, and an empty hook must not be called.
            if (const auto page = freeText->page(); page && document.editingHooks().annotationsChangedOnPage)
                document.editingHooks().annotationsChangedOnPage(*page);
        } else if (auto* box = dynamic_cast<VRL_TextBox*>(s.object.get())) {
            // A box with mixed fonts is converted from the font of its first character.
            const QFont font = convert(fontOfTextBox(*box));
            box->undoableSetFont(font);
            last = font;
        }
    }
    // Nothing selected carries a font, so neither the step name nor the remembered default is
    // touched.
    if (!last)
        return;
    document.setCanvasNeedsDisplay();
    name(document, creationText("Change font to \"%1\"").arg(last->family()));
    // The family of the last converted object is stored as the default; its size and style are
    // not.
    plat::UserDefaults::standard().setString(QStringLiteral("DefaultTextBoxFontName"), last->family());
}

// The first object with a font, in selection order, speaks for the selection, even when later ones
// differ.
std::optional<QFont> selectionFont(const PDFVarnelDocument& document)
{
    for (const Selectable& s : document.canvasSelectedObjects()) {
        if (auto* freeText = dynamic_cast<plat::PDFAnnotationFreeText*>(s.annotation.get()))
            return freeText->font();
        if (auto* box = dynamic_cast<VRL_TextBox*>(s.object.get()))
            return fontOfTextBox(*box);
    }
    return std::nullopt;
}

void registerPanelCommands(PDFVarnelDocument& document)
{
    // The handlers hold a guarded pointer and test it when they run, so a command that arrives
    // after the document is gone does not reach it.
    QPointer<PDFVarnelDocument> doc(&document);
    // Show Fonts: the panel shows the font of the selected text.
    plat::ResponderChain::registerHandler(&document, QStringLiteral("orderFrontFontPanel"), [doc](QObject*) {
        // The font is handed over before the panel comes to the front. With no text selected the
        // manager keeps the font it had.
        plat::FontManager* manager = plat::FontManager::shared();
        if (doc)
            if (const std::optional<QFont> font = selectionFont(*doc))
                manager->setSelectedFont(*font);
        manager->orderFrontFontPanel();
    });
    // A pick in the font panel: the fonts of the selected text boxes and
    // free-text annotations (the text being edited answers it first).
    plat::ResponderChain::registerHandler(&document, QStringLiteral("changeFont"), [doc](QObject*) {
        if (!doc)
            return;
        plat::FontManager* manager = plat::FontManager::shared();
        // The manager turns each font it is given into the one picked, and changeFont decides
        // which objects are asked for theirs.
        changeFont(*doc, [manager](const QFont& f) { return manager->convertFont(f); });
    });
    // The font panel's text colour: the selection's text colour.
    plat::ResponderChain::registerHandler(&document, QStringLiteral("changeAttributes"), [doc](QObject*) {
        // Starts from an empty set of attributes, so a missing foreground colour gives an invalid
        // value and the handler does nothing.
        const QVariant color
            = plat::FontManager::shared()->convertAttributes({}).value(QStringLiteral("foregroundColor"));
        if (doc && color.canConvert<QColor>() && color.value<QColor>().isValid())
            runAfterAppearanceWarning(*doc, [doc, c = color.value<QColor>()] {
                // Tested again because the command may run only when the user answers the alert.
                if (doc)
                    changeStrokeColor(*doc, c);
            });
    });
    // Show Colors: the panel's picks colour the selection's strokes and text
    // (the properties ribbon's colour menu follows the panel).
    plat::ResponderChain::registerHandler(&document, QStringLiteral("orderFrontColorPanel"), [doc](QObject*) {
        // 0 directs the panel's picks to strokes and text; the colour handler in
        // connectRibbonMenus fills only when this is 1.
        if (doc)
            doc->workingSettings().settingFillColor = 0;
        plat::ColorPanel::shared()->orderFront();
    });
}

// Looks at annotations alone, so a selection of drawing shapes never leads to the warning.
bool selectionHasAppearanceStreams(const PDFVarnelDocument& document)
{
    for (const Selectable& s : selection(document))
        if (s.annotation && s.annotation->hasAppearanceStream())
            return true;
    return false;
}

// Returns true whether or not something was removed. Streams are removed undoably, and two kinds
// of text annotation then get colours they can be read with.
bool removeAppearanceStreamsOfSelection(PDFVarnelDocument& document)
{
    for (const Selectable& s : selection(document)) {
        if (!s.annotation || !s.annotation->hasAppearanceStream())
            continue;
        undoableRemoveAppearance(s.annotation);
        // The colours the annotation is drawn with from now on.
        if (auto* freeText = dynamic_cast<plat::PDFAnnotationFreeText*>(s.annotation.get())) {
            // The background becomes white first, and the text is compared with it afterwards:
            // white text would vanish and turns black, while red text stays red.
            undoableSetColor(*freeText, QColor(Qt::white));
            if (freeText->fontColor() == freeText->color())
                undoableSetFontColor(*freeText, QColor(Qt::black));
        } else if (auto* field = dynamic_cast<plat::PDFAnnotationTextWidget*>(s.annotation.get())) {
            // The same rule for text fields, whose background is a separate colour.
            undoableSetBackgroundColor(*field, QColor(Qt::white));
            if (field->fontColor() == field->backgroundColor())
                undoableSetFontColor(*field, QColor(Qt::black));
        }
    }
    return true;
}

// Returns false when the command has already run and true when an alert was shown and the command
// waits for its answer, so a caller cannot take the change as made once this returns.
bool runAfterAppearanceWarning(PDFVarnelDocument& document, std::function<void()> command)
{
    // The command runs at once when the user has turned the question off or no selected annotation
    // has a stream.
    if (!plat::UserDefaults::standard().boolFor(kAskAboutStreams)
        || !selectionHasAppearanceStreams(document)) {
        command();
        return false;
    }
    auto* alert = new plat::Alert;
    alert->setMessageText(creationText("At least one of the selected annotations has an appearance stream."));
    const int edit = alert->addButton(creationText("Edit"));
    const int dontShow = alert->addButton(creationText("Don't show again"));
    alert->addButton(plat::Alert::localizedCancel());
    QPointer<PDFVarnelDocument> guard(&document);
    // The sheet is answered after this function has returned, so the command is copied into the
    // handler and the document is guarded.
    alert->beginSheet(document.windowForSheet(), [guard, edit, dontShow, command](int code) {
        if (!guard)
            return;
        // Only Edit runs the command. The second button just turns the question off for later, and
        // Cancel changes nothing.
        if (code == edit)
            command();
        else if (code == dontShow)
            plat::UserDefaults::standard().setBool(kAskAboutStreams, false);
    });
    return true;
}

// Commands are bound to menu positions, not titles, so a change in the order of the ribbon's menu
// items must be repeated in the index tests here. The connections last as long as context.
void connectRibbonMenus(PDFVarnelDocument& document, plat::SegmentedControl* properties, QObject* context)
{
    if (!properties)
        return;
    QPointer<PDFVarnelDocument> doc(&document);
    // Wraps a command for a menu item: the warning comes first, and the document is tested both
    // before it and again when the command runs.
    const auto warned = [doc](std::function<void(PDFVarnelDocument&)> command) {
        return [doc, command] {
            if (doc)
                runAfterAppearanceWarning(*doc, [doc, command] {
                    if (doc)
                        command(*doc);
                });
        };
    };
    const auto showColorPanel = [doc](int fill) {
        return [doc, fill] {
            plat::ColorPanel* panel = plat::ColorPanel::shared();
            if (!doc || !panel)
                return;
            // Remembered for the colour handler at the end of this function: with 1 a pick fills,
            // otherwise it colours strokes and text.
            doc->workingSettings().settingFillColor = fill;
            panel->show();
            panel->raise();
        };
    };
    if (QMenu* colors = properties->menu(0)) {
        const QList<QAction*> items = colors->actions();
        // Places 0 to 7 are the palette and 8 clears the stroke; 9 opens the panel for strokes, 11
        // clears the fill and 12 opens the panel for fills. Other places, such as 10, are left
        // unconnected.
        for (int i = 0; i < items.size(); ++i) {
            std::function<void()> run;
            if (i <= 8)
                run = warned([i](PDFVarnelDocument& d) { changeStrokeColor(d, strokeColorForTag(i)); });
            else if (i == 9)
                run = showColorPanel(0);
            else if (i == 11)
                run = warned([](PDFVarnelDocument& d) { clearFillColor(d); });
            else if (i == 12)
                run = showColorPanel(1);
            if (run)
                QObject::connect(items.at(i), &QAction::triggered, context, run);
        }
    }
    if (QMenu* widths = properties->menu(1)) {
        // Indexed by menu place, so the item at 6 sets width 10 and the one at 7 sets 15. The
        // limit of 8 below must match the number of entries.
        static const int points[] = { 0, 1, 2, 3, 4, 5, 10, 15 };
        const QList<QAction*> items = widths->actions();
        for (int i = 0; i < items.size(); ++i) {
            std::function<void()> run;
            QAction* item = items.at(i);
            // Each item carries its command and tag, so that the menu is
            // validated as the menu bar's line items are.
            const auto name = [item](const char* command, int tag) {
                // The validation on opening the menu skips items without a command, so both values
                // must be set for an item to be enabled and checked.
                plat::MenuItemState::setCommand(item, QString::fromLatin1(command));
                plat::MenuItemState::setTag(item, tag);
            };
            // After the widths, places 9 and 10 give dashes of length 1 and 4, and places 12 and
            // 13 give line-end tags 0 and 1. Places 8 and 11 get no command.
            if (i < 8) {
                name("changeLineWidthToTagValue", points[i]);
                run = warned([w = points[i]](PDFVarnelDocument& d) { changeLineWidth(d, w); });
            } else if (i == 9 || i == 10) {
                name("changeDashPatternWithTagValue", i == 9 ? 1 : 4);
                run = warned([n = i == 9 ? 1 : 4](PDFVarnelDocument& d) { changeDashPattern(d, n); });
            } else if (i == 12 || i == 13) {
                name("changeAnnotationLineEdgeStyle", i - 12);
                // Runs without the warning, as changeLineEndStyle does not call for the appearance
                // streams to be removed.
                run = [doc, tag = i - 12] {
                    if (doc)
                        changeLineEndStyle(*doc, tag);
                };
            }
            if (run)
                QObject::connect(item, &QAction::triggered, context, run);
        }
        // Enabled with a selection; checked where every selected object
        // has the style, mixed where some have it.
        QObject::connect(widths, &QMenu::aboutToShow, context, [doc, widths] {
            // Read once each time the menu opens, so all items are judged against the same
            // selection; it is empty when the document is gone.
            const auto selection
                = doc ? doc->canvasSelectedObjects() : QList<PDFVarnelDocument::Selectable>();
            for (QAction* item : widths->actions()) {
                if (item->isSeparator() || plat::MenuItemState::command(item).isEmpty())
                    continue;
                plat::UserInterfaceItem validated(item);
                item->setEnabled(VRL_MenuValidation::validateLineStyleItem(selection, validated));
            }
        });
    }
    // The panel is made when the user first asks for it; the window follows
    // its picks from then on.
    const QPointer<plat::SegmentedControl> ribbon(properties);
    plat::ColorPanel::whenShared(context, [context, doc, ribbon](plat::ColorPanel* panel) {
        QObject::connect(
            panel, &plat::ColorPanel::colorChanged, context, [doc, properties = ribbon](const QColor& color) {
                // Only the document whose window is the main window follows
                // the panel: the panel itself is active while the user picks.
                if (!doc || !properties || plat::MainWindowTracker::mainWindow() != properties->window())
                    return;
                // The text being edited takes the panel's colour itself.
                if (textBeingEdited(*doc))
                    return;
                // The target is read at each pick, so one connection serves both strokes and
                // fills.
                if (doc->workingSettings().settingFillColor == 1)
                    changeFillColor(*doc, color);
                else
                    changeStrokeColor(*doc, color);
            });
    });
}

// Kind 0 is a check mark drawn as one outline, kind 1 a cross of two bars, and other kinds give an
// empty path. The offsets are added to p: a check mark at (100, 100) spans x from 97 to 104.6 and
// y from 97 to 107, a cross 97 to 103 both ways.
QPainterPath formMarkPath(int kind, const QPointF& p)
{
    const auto polygon = [&p](std::initializer_list<QPointF> offsets) {
        QPolygonF points;
        for (const QPointF& o : offsets)
            points << p + o;
        // addPolygon does not close an outline by itself, so the first point is repeated at the
        // end.
        points << points.first();
        return points;
    };
    QPainterPath path;
    if (kind == 0) {
        path.addPolygon(
            polygon({ { -0.5, -3 }, { -3, 2 }, { -3, 3.5 }, { -0.5, -0.25 }, { 4, 7 }, { 4.6, 7 } }));
        path.closeSubpath();
    } else if (kind == 1) {
        path.addPolygon(polygon({ { -3, -2 }, { 2, 3 }, { 3, 2 }, { -2, -3 } }));
        path.closeSubpath();
        path.addPolygon(polygon({ { 2, -3 }, { -3, 2 }, { -2, 3 }, { 3, -2 } }));
        path.closeSubpath();
    }
    return path;
}

bool addFormMark(PDFVarnelDocument& document, VRL_PDFView& canvas, int kind, const QPointF& viewPoint)
{
    // Rejected before the path is built, since formMarkPath would return an empty one and add an
    // invisible sketch.
    if (kind != 0 && kind != 1)
        return false;
    // A click beside the pages finds none and adds nothing.
    const auto page = VRL_PDFPage::cast(canvas.pageForPoint(viewPoint, false));
    if (!page)
        return false;
    // The point is converted before the offsets are added, so the mark has a fixed size on the
    // page, whatever the zoom.
    const QPainterPath path = formMarkPath(kind, canvas.pageSpace(*page).toPage(viewPoint));
    auto sketch = VRL_FreehandSketch::create(page, path.boundingRect(), path);
    // The mark is a filled outline with no stroke. The look is set here and not with
    // useCommonRecentValuesForShape, so marks come out alike whatever style was last used.
    sketch->setClosesPath(true);
    sketch->setLineWidth(0);
    sketch->setStrokeStyle(0);
    sketch->setDrawsFill(true);
    sketch->setFillColor(Qt::black);
    sketch->setOpacity(1);
    document.undoableAddShape(sketch, page, false);
    // The mark is not left selected.
    canvas.selectObject({}, false, true);
    canvas.setNeedsDisplay();
    return true;
}

} // namespace VRL_StyleCommands
