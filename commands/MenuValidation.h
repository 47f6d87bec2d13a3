// How the document's menu items are enabled, checked and titled: the rules
// every document command passes first (saving, a sheet over the window, a
// long operation), the states and titles of the view and display items, and
// the on, off or mixed states of the line-width, line-end and dash items
// from the objects selected on the canvas (also read by the style commands
// that toggle a line style). Main thread; nothing here changes the model.
#pragma once

#include "document/PDFVarnelDocument.h"

#include <QList>
#include <QString>
#include <Qt>

#include <optional>

class VRL_PDFView;

namespace plat {
class UserInterfaceItem;
}

namespace VRL_MenuValidation {

// What the general rules read of the document.
struct DocumentState
{
    bool saving = false;
    bool sheetAttached = false;
    bool longOperation = false;
};
DocumentState stateOf(const PDFVarnelDocument& document);

// The menu command that cancels a long operation (the one item enabled
// while it runs).
inline const QString kCancelCommand = QStringLiteral("cancelOperation");
// Pop-up buttons' menus: judged by the other rules while a sheet is shown.
inline const QString kPopUpMenuTitle = QStringLiteral("OtherViews");

// The general rules: false when the item is disabled by them; none when the
// item's own rule decides.
std::optional<bool> generalRule(const DocumentState& state, const QString& command, const QString& menuTitle);
// The title of the menu the item sits in (empty when none).
QString menuTitleOf(const plat::UserInterfaceItem& item);

// Validates an item of a document command: the general rules, then the
// item's own enabling, state and title (the view, layout, display and
// printer's-mark items). Commands without a rule here are enabled.
bool validateDocumentItem(
    const PDFVarnelDocument* document, const VRL_PDFView* canvas, plat::UserInterfaceItem& item);

// ---- line styles of the selected objects

// What the line-style items read of one selected object.
struct LineStyle
{
    // The border's or drawing object's line width; 0 for an annotation
    // without border; -1 for an object without a line.
    double width = -1;
    // An arrow head at the start, at the end (lines only): for a line
    // annotation an open or closed arrow end, for a drawing line its arrow
    // head. Other decorations (square, circle, diamond) are no arrows.
    bool startArrow = false;
    bool endArrow = false;
    // The border's or drawing object's dash pattern.
    QList<double> dashPattern;
};
LineStyle lineStyleOf(const PDFVarnelDocument::Selectable& object);

// The annotation line-end codes (0 none, 1 square, 2 circle, 3 diamond, 4
// open arrow, 5 closed arrow) that are arrows.
bool isAnnotationArrow(int lineEndCode);
// The drawing line's end shape codes that are arrows (1, the arrow head).
bool isShapeArrow(quint64 shapeCode);
// A two-entry pattern of equal entries (single precision) equal to amount.
bool regularDashPatternMatches(const QList<double>& pattern, double amount);

// States: Checked on, Unchecked off, PartiallyChecked mixed; off when the
// list is empty.
Qt::CheckState stateForLineWidth(const QList<LineStyle>& objects, double width);
Qt::CheckState stateForEndArrow(const QList<LineStyle>& objects);
Qt::CheckState stateForDoubleHeadedArrow(const QList<LineStyle>& objects);
Qt::CheckState stateForDashPattern(const QList<LineStyle>& objects, double amount);

// The line items ("changeLineWidthToTagValue", "changeAnnotationLineEdgeStyle"
// tag 0 end arrow, else double-headed, "changeDashPatternWithTagValue"):
// enabled with a selection, their state from it.
bool validateLineStyleItem(
    const QList<PDFVarnelDocument::Selectable>& selection, plat::UserInterfaceItem& item);

} // namespace VRL_MenuValidation
