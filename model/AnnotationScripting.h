// What the scripting layer reads and writes on annotations: bounds, border
// width, style and dash pattern, line ends, note icons, button types, text
// field fonts, and the mouse-up action seen through typed properties. Coded
// values travel as four-character codes (a 32-bit number whose bytes, most
// significant first, are the code's characters).
//
// The setters change the annotation as the window does: each registers its
// inverse with the document's Undo (a script's changes are one step), is
// stamped and announced, marks the document as changed and redraws.
// Failures of the action properties go to the running script command's
// error text (VRL_setScriptErrorHandler) and leave the annotation unchanged.
#pragma once

#include "platform/pdf/PDFAnnotationKinds.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace plat {
class PDFDocument;
}

// The code of four characters.
constexpr quint32 VRL_fourCharCode(const char (&c)[5])
{
    return (quint32(quint8(c[0])) << 24) | (quint32(quint8(c[1])) << 16) | (quint32(quint8(c[2])) << 8)
        | quint32(quint8(c[3]));
}
QString VRL_fourCharCodeString(quint32 code);

// Receives the error text of a failed scripting access (already localised);
// the scripting layer installs one that sets the current command's error
// string. Without one the text goes to the log.
void VRL_setScriptErrorHandler(std::function<void(const QString&)> handler);
void VRL_reportScriptError(const char* englishText);

// ---- code conversions (nullopt: no code) ------------------------------------------------------
std::optional<quint32> numberForBorderStyle(int style);
int borderStyleForNumber(quint32 code);
std::optional<quint32> numberForHorizontalAlignment(int alignment);
int horizontalAlignmentForNumber(quint32 code);
std::optional<quint32> numberForLineStyle(int style);
int lineStyleForNumber(quint32 code);
std::optional<quint32> numberForIconType(int iconType);
int iconTypeForNumber(quint32 code);
// "Unkn" for -1 and for any type outside the table.
quint32 numberForControlType(int controlType);
// "Unkn" gives -1, any other unknown code 0.
int controlTypeForNumber(quint32 code);
std::optional<quint32> numberForNamedAction(int name);
std::optional<int> namedActionForNumber(quint32 code);
std::optional<quint32> numberForActionType(const QString& actionType);
// The codes of each table, in the order of their values (control types with
// "Unkn", for -1, first).
QList<quint32> borderStyleNumbers();
QList<quint32> lineStyleNumbers();
QList<quint32> iconTypeNumbers();
QList<quint32> controlTypeNumbers();
QList<quint32> namedActionNumbers();

// ---- properties -------------------------------------------------------------------------------------
// Position of this very annotation in its page's list (the index of its
// specifier under the page's key "scriptingAnnotations"); none off the list.
std::optional<qint64> scriptingAnnotationIndex(const plat::PDFAnnotation& a);

QRectF scriptingBounds(const plat::PDFAnnotation& a);
// One undo step; then the document's canvas is laid out again.
void setScriptingBounds(plat::PDFAnnotation& a, const QRectF& bounds);
double scriptingLineWidth(const plat::PDFAnnotation& a);
void setScriptingLineWidth(plat::PDFAnnotation& a, double width);
quint32 scriptingBorderStyle(const plat::PDFAnnotation& a);
void setScriptingBorderStyle(plat::PDFAnnotation& a, quint32 code);
// None without a border.
std::optional<QList<double>> dashPattern(const plat::PDFAnnotation& a);
void setDashPattern(plat::PDFAnnotation& a, const QList<double>& pattern);

std::optional<quint32> scriptingStartLineShape(const plat::PDFAnnotationLine& a);
void setScriptingStartLineShape(plat::PDFAnnotationLine& a, quint32 code);
std::optional<quint32> scriptingEndLineShape(const plat::PDFAnnotationLine& a);
void setScriptingEndLineShape(plat::PDFAnnotationLine& a, quint32 code);
std::optional<quint32> scriptingIconType(const plat::PDFAnnotationText& a);
void setScriptingIconType(plat::PDFAnnotationText& a, quint32 code);
quint32 scriptingControlType(const plat::PDFAnnotationButtonWidget& a);
void setScriptingControlType(plat::PDFAnnotationButtonWidget& a, quint32 code);
// The installed font of that name at the field's size (12 pt without one);
// nothing changes when no font has the name.
void setFontName(plat::PDFAnnotationTextWidget& a, const QString& name);
void setFontSize(plat::PDFAnnotationTextWidget& a, double size);

// {"page": the page (std::shared_ptr<plat::PDFPage>), "targetPoint": QPointF}
// for go-to actions; a null variant otherwise.
QVariant scriptingDestination(const plat::PDFAnnotation& a);
// {"pageIndex": the page index plus 1, "targetPoint": QPointF} for remote
// go-to actions; a null variant otherwise.
QVariant scriptingRemoteDestination(const plat::PDFAnnotation& a);
// The action's URL as text; a null variant when it has none.
QVariant scriptingURL(const plat::PDFAnnotation& a);

// The action's kind ("GoTo", "RGTo", "URLT", "Namd", "RstF"); none without one.
std::optional<quint32> actionType(const plat::PDFAnnotation& a);
// Replaces the action by a new one of the kind; any other code removes it.
void setActionType(plat::PDFAnnotation& a, quint32 code);
std::shared_ptr<plat::PDFPage> actionPage(const plat::PDFAnnotation& a);
void setActionPage(plat::PDFAnnotation& a, const std::shared_ptr<plat::PDFPage>& page);
std::optional<QPointF> actionPoint(const plat::PDFAnnotation& a);
void setActionPoint(plat::PDFAnnotation& a, const QPointF& point);
std::optional<QString> actionUrl(const plat::PDFAnnotation& a);
void setActionUrl(plat::PDFAnnotation& a, const QString& text);
std::optional<quint32> actionName(const plat::PDFAnnotation& a);
void setActionName(plat::PDFAnnotation& a, quint32 code);
// Counting pages from 1; plat::PDFNotFound with an error for other actions.
qint64 actionPageIndex(const plat::PDFAnnotation& a);
// in: the document whose page a go-to action leads to (the annotation's
// own page's document when null: an annotation being made is on no page yet).
void setActionPageIndex(plat::PDFAnnotation& a, qint64 index, const plat::PDFDocument* in = nullptr);
