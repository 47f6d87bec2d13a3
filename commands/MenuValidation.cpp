/*
 * Decides whether a menu item is enabled and sets its check mark or title on the way.
 * validateDocumentItem first asks generalRule, which can settle the matter from the document's
 * busy state alone, and then matches the command name against the canvas and document.
 * validateLineStyleItem works apart from that: it reduces each selected object to a LineStyle, so
 * annotations and shapes compare alike, and derives one state for the whole selection. A mixed
 * selection shows as partially checked.
 */
#include "commands/MenuValidation.h"

#include "canvas/VRL_PDFView.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFBorder.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/UserInterfaceItem.h"
#include "shapes/Line.h"
#include "shapes/Shape.h"

#include <QAction>
#include <QMenu>

namespace VRL_MenuValidation {

namespace {

QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

Qt::CheckState checked(bool on)
{
    return on ? Qt::Checked : Qt::Unchecked;
}

} // namespace

DocumentState stateOf(const PDFVarnelDocument& document)
{
    DocumentState state;
    state.saving = document.isSaving();
    QWidget* window = document.windowForSheet();
    // Without a window there can be no sheet, so the state stays false and the sheet rule does not
    // apply.
    state.sheetAttached = window && plat::Sheet::attachedSheet(window);
    state.longOperation = document.longWindedOperationInProgress();
    return state;
}

// The first matching rule wins, so the order matters. Saving disables everything, Cancel included;
// a sheet disables everything outside the pop-up menu; a long operation then leaves just Cancel
// enabled, and without one Cancel is disabled. An empty result means no rule applied and the
// command's own test decides.
std::optional<bool> generalRule(const DocumentState& state, const QString& command, const QString& menuTitle)
{
    if (state.saving)
        return false;
    if (state.sheetAttached && menuTitle != kPopUpMenuTitle)
        return false;
    if (state.longOperation)
        return command == kCancelCommand;
    if (command == kCancelCommand)
        return false;
    return std::nullopt;
}

QString menuTitleOf(const plat::UserInterfaceItem& item)
{
    const QAction* action = item.action();
    if (!action)
        return {};
    // An action can sit in several places, such as a toolbar and a menu; the first menu in the
    // list gives the title. An action in no menu gives an empty title, which the sheet rule then
    // compares like any other.
    for (QObject* o : action->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o))
            return menu->title();
    return {};
}

bool validateDocumentItem(
    const PDFVarnelDocument* document, const VRL_PDFView* canvas, plat::UserInterfaceItem& item)
{
    if (!document)
        return false;
    const QString& c = item.command();
    // The condition asks whether a rule applied, not what it answered: an optional holding false
    // still enters the branch and disables the item.
    if (const std::optional<bool> general = generalRule(stateOf(*document), c, menuTitleOf(item)))
        return *general;

    const bool shown = canvas && canvas->document() && !canvas->document()->isLocked();
    // With no canvas the mode is -1, which matches none of the modes 0 to 3, so the layout items
    // below end up unchecked.
    const int mode = canvas ? int(canvas->displayMode()) : -1;
    const VRL_DocumentWorkingSettings& working = document->workingSettings();
    // The view and layout items act on the canvas.
    if (c == QLatin1String("zoomToActualSize") || c == QLatin1String("goToPage"))
        return shown;
    if (c == QLatin1String("toggleAutoZoomState")) {
        item.setState(checked(canvas && canvas->autoScales()));
        return shown;
    }
    if (c == QLatin1String("toggleSheetBreaks")) {
        item.setState(checked(canvas && canvas->displaysPageBreaks()));
        return shown;
    }
    if (c == QLatin1String("setSingleSheets")) {
        // The mode number carries two choices: 0 and 1 are single sheets, 2 and 3 facing ones, and
        // the odd numbers are continuous. Mode 3 therefore checks both the facing and the
        // continuous item.
        item.setState(checked(mode == 0 || mode == 1));
        return shown;
    }
    if (c == QLatin1String("setFacingSheets")) {
        item.setState(checked(mode == 2 || mode == 3));
        return shown;
    }
    if (c == QLatin1String("toggleContinuous")) {
        item.setState(checked(mode == 1 || mode == 3));
        return shown;
    }
    if (c == QLatin1String("toggleBookMode")) {
        item.setState(checked(canvas && canvas->displaysAsBook()));
        return shown;
    }
    if (c == QLatin1String("setDisplayBox")) {
        item.setState(checked(canvas && item.tag() == int(canvas->displayBox())));
        // shown comes first because it implies a canvas; the popover calls after it rely on that.
        // An open popover blocks a change of display box.
        return shown && !(canvas->popover() && canvas->popover()->isShown());
    }
    // The display switches.
    if (c == QLatin1String("toggleDeactivateLinks")) {
        // The title names what choosing the item will do, so it is the opposite of the current
        // state. Without a canvas it reads "Deactivate Links" and is disabled.
        item.setTitle(
            canvas && canvas->ignoreLinkAnnotations() ? text("Activate Links") : text("Deactivate Links"));
        return canvas != nullptr;
    }
    if (c == QLatin1String("toggleShowGrid")) {
        item.setTitle(document->showGrid() ? text("Hide Grid") : text("Show Grid"));
        return true;
    }
    if (c == QLatin1String("toggleSnapToGrid")) {
        item.setState(checked(document->snapToGrid()));
        return true;
    }
    if (c == QLatin1String("toggleMirrorPageContent")) {
        item.setState(checked(document->drawPagesMirrored()));
        return true;
    }
    if (c == QLatin1String("toggleAnnotationOrder")) {
        item.setState(checked(working.showAnnotationOrder));
        return true;
    }
    if (c == QLatin1String("toggleTrimMarks")) {
        item.setState(checked(document->drawsTrimMarks()));
        return true;
    }
    if (c == QLatin1String("toggleBleedMarks")) {
        item.setState(checked(document->drawsBleedMarks()));
        return true;
    }
    if (c == QLatin1String("toggleRegistrationMarks")) {
        item.setState(checked(document->drawsRegistrationMarks()));
        return true;
    }
    if (c == QLatin1String("toggleColorBar")) {
        item.setState(checked(document->drawsColorsBar()));
        return true;
    }
    if (c == QLatin1String("toggleGrayBar")) {
        item.setState(checked(document->drawsGraysBar()));
        return true;
    }
    // A bookmark names the document's file: none without one.
    if (c == QLatin1String("addBookmark"))
        return !document->fileUrl().isEmpty() && document->sourcePDFDocument() != nullptr;
    // A command not named above is enabled once the general rules let it through, so a new command
    // that needs a condition must get its own test.
    return true;
}

// ---- line styles

bool isAnnotationArrow(int lineEndCode)
{
    return lineEndCode == plat::PDFLineStyleOpenArrow || lineEndCode == plat::PDFLineStyleClosedArrow;
}

bool isShapeArrow(quint64 shapeCode)
{
    // Shapes number their line ends separately from annotations, so the two codes must not be
    // passed to each other's test.
    return shapeCode == 1;
}

// The annotation wins when the object has one; otherwise a shape is tried. An annotation without a
// border counts as width 0, and an object that is neither keeps the style's initial values.
LineStyle lineStyleOf(const PDFVarnelDocument::Selectable& object)
{
    LineStyle style;
    if (const auto& annotation = object.annotation) {
        const std::optional<plat::PDFBorder> border = annotation->border();
        style.width = border ? border->lineWidth() : 0;
        if (border)
            style.dashPattern = border->dashPattern();
        if (const auto* line = dynamic_cast<const plat::PDFAnnotationLine*>(annotation.get())) {
            style.startArrow = isAnnotationArrow(line->startLineStyle());
            style.endArrow = isAnnotationArrow(line->endLineStyle());
        }
    } else if (const auto* shape = dynamic_cast<const VRL_Shape*>(object.object.get())) {
        style.width = shape->lineWidth();
        // Shapes keep whole-number dashes; they become doubles so that both kinds go through the
        // same pattern test.
        for (qint64 v : shape->dashPattern())
            style.dashPattern.append(double(v));
        if (const auto* line = dynamic_cast<const VRL_Line*>(shape)) {
            style.startArrow = isShapeArrow(line->startShapeType());
            style.endArrow = isShapeArrow(line->endShapeType());
        }
    }
    return style;
}

bool regularDashPatternMatches(const QList<double>& pattern, double amount)
{
    // Regular means one dash and one gap of equal length: for amount 3, [3, 3] matches, but [3, 2]
    // and [3] do not. Rounding to float hides tiny differences between stored values, while small
    // whole amounts stay exact.
    return pattern.size() == 2 && float(pattern[0]) == float(pattern[1])
        && double(float(pattern[0])) == amount;
}

Qt::CheckState stateForLineWidth(const QList<LineStyle>& objects, double width)
{
    bool some = false;
    bool allSame = true;
    for (const LineStyle& o : objects) {
        some = some || o.width == width;
        // first() is reached only inside the loop, so an empty list is no problem and ends as
        // unchecked. Widths 1, 2, 2 give partial for width 2 and unchecked for width 3.
        allSame = allSame && o.width == objects.first().width;
    }
    if (!some)
        return Qt::Unchecked;
    return allSame ? Qt::Checked : Qt::PartiallyChecked;
}

Qt::CheckState stateForEndArrow(const QList<LineStyle>& objects)
{
    int count = 0;
    for (const LineStyle& o : objects)
        count += o.endArrow && !o.startArrow ? 1 : 0;
    if (count == 0)
        return Qt::Unchecked;
    return count == objects.size() ? Qt::Checked : Qt::PartiallyChecked;
}

Qt::CheckState stateForDoubleHeadedArrow(const QList<LineStyle>& objects)
{
    bool anyStart = false;
    bool anyEnd = false;
    bool samePairs = true;
    for (const LineStyle& o : objects) {
        anyStart = anyStart || o.startArrow;
        anyEnd = anyEnd || o.endArrow;
        samePairs = samePairs && o.startArrow == objects.first().startArrow
            && o.endArrow == objects.first().endArrow;
    }
    if (!anyStart || !anyEnd)
        return Qt::Unchecked;
    // If all pairs are equal and each end has an arrow somewhere, then every object has both, so a
    // full check needs no further test. A double-headed line next to a plain one gives partial.
    return samePairs ? Qt::Checked : Qt::PartiallyChecked;
}

Qt::CheckState stateForDashPattern(const QList<LineStyle>& objects, double amount)
{
    if (objects.isEmpty())
        return Qt::Unchecked;
    // The first object's answer is the yardstick, and one different answer makes the state
    // partial. For amount 3, [3, 3] with [2, 2] is partial, while [2, 2] with [4, 4] is unchecked,
    // since neither matches.
    const bool reference = regularDashPatternMatches(objects.first().dashPattern, amount);
    for (const LineStyle& o : objects)
        if (regularDashPatternMatches(o.dashPattern, amount) != reference)
            return Qt::PartiallyChecked;
    return checked(reference);
}

bool validateLineStyleItem(
    const QList<PDFVarnelDocument::Selectable>& selection, plat::UserInterfaceItem& item)
{
    QList<LineStyle> styles;
    for (const PDFVarnelDocument::Selectable& s : selection)
        styles.append(lineStyleOf(s));
    const QString& c = item.command();
    if (c == QLatin1String("changeLineWidthToTagValue"))
        item.setState(stateForLineWidth(styles, item.tag()));
    else if (c == QLatin1String("changeAnnotationLineEdgeStyle"))
        item.setState(item.tag() == 0 ? stateForEndArrow(styles) : stateForDoubleHeadedArrow(styles));
    else if (c == QLatin1String("changeDashPatternWithTagValue"))
        item.setState(stateForDashPattern(styles, item.tag()));
    // Other commands keep their state, and enabling depends on the selection alone; the general
    // rules are not consulted here.
    return !selection.isEmpty();
}

} // namespace VRL_MenuValidation
