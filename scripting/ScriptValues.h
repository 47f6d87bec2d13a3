// The values that cross the scripting boundary, in their script form:
// rectangles, points and sizes travel as arrays of numbers, number lists as
// arrays of numbers, nested arrays and integer ranges ("{5, 9}"), and coded
// settings as four-character strings ("Embx"). Also the page-box margins a
// script reads and writes, and the index, range and relative references over
// a page's drawing objects. Nothing here knows the engine.
#pragma once

#include "imposition/IntegerPoint.h"

#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

Q_DECLARE_METATYPE(TQIntegerPoint)

namespace VRL_ScriptValues {

// ---- geometry. Each item is read through its text as a single-precision
// number, then widened; a missing item or one that is no number reads as 0,
// items past the needed ones are ignored.
QRectF rectangleFromScript(const QVariant& value);
QPointF pointFromScript(const QVariant& value);
QSizeF sizeFromScript(const QVariant& value);
QVariantList scriptRectangle(const QRectF& r);
QVariantList scriptPoint(const QPointF& p);
QVariantList scriptSize(const QSizeF& s);

// ---- number lists. Reading: a whole number as a 64-bit integer, any other
// number as a double, a nested array by the same rule, anything else as a
// null placeholder. Writing: numbers as their decimal text, integer ranges
// as "{x, y}"; any other element is left out.
QVariantList numberListFromScript(const QVariant& value);
QVariantList scriptNumberList(const QVariantList& list);

// A four-character code given as its text ("evPg") or as its number; 0 for
// a text of another length.
quint32 codeFromScript(const QVariant& value);

// ---- four-character code tables (the code, the model's number)
struct CodeTable
{
    QList<std::pair<QString, qint64>> entries;
    std::optional<qint64> valueFor(const QString& code) const;
    std::optional<QString> codeFor(qint64 value) const;
};
const CodeTable& boxCodes(); // "Embx" 0 ... "Eabx" 4
const CodeTable& scalingAlignmentCodes(); // "DAlb" 0, "Cent" 1, "DAlt" 2, "manu" 3
const CodeTable& strokeStyleCodes(); // "BdSl" 1 ... "StCt" 8
const CodeTable& blendModeCodes(); // "nmBd" 0, "mpBd" 1, "dkBd" 4, "ltBd" 5, "clBd" 14
const CodeTable& labelJustificationCodes(); // "Left" 0, "Rigt" 1, "Cent" 2
const CodeTable& labelModeCodes(); // "none" 0, "Top " 1, "Botm" 2
const CodeTable& actionTypeCodes(); // "GoTo", "RGTo", "URLT", "Namd", "RstF" by position
const CodeTable& namedActionCodes(); // "none" 0 ... "ZmOt" 11

// The forced display box: 0-4 read as box codes, anything else "none";
// written, the five box codes give 0-4 and every other code -1.
QString forcedBoxCode(qint64 box);
qint64 forcedBoxForCode(const QString& code);
// Scaling alignment: unlisted values read "Cent"; unlisted codes write 1.
QString scalingAlignmentCode(qint64 alignment);
qint64 scalingAlignmentForCode(const QString& code);
// Stroke style: 1-8 read as their codes, anything else "StNo"; an unlisted
// code writes 0. The dash preset that goes with a style (none for 0, 1, 8).
QString strokeStyleCode(quint64 style);
quint64 strokeStyleForCode(const QString& code);
std::optional<int> dashPresetForStrokeStyle(quint64 style);
// Blend mode: unlisted values read "nmBd"; unlisted codes write 0.
QString blendModeCode(qint64 mode);
qint64 blendModeForCode(const QString& code);

// ---- page boxes as scripts see them. Media box: the rectangle itself.
// The crop box reads the zero rectangle when it equals the media box; the
// bleed, trim and art boxes when they equal the crop box; otherwise the
// margins {left, bottom, right, top} measured from the media box's edges.
QRectF scriptBoxFromBounds(int box, const QRectF& bounds, const QRectF& media, const QRectF& crop);
// Writing: the media box is taken as it is; for another box a non-zero
// value is margins turned into a rectangle, the zero rectangle passes.
QRectF boundsFromScriptBox(int box, const QRectF& value, const QRectF& media);

// ---- references over a page's drawing objects. `whole` is the page's
// list (identities), `inKind` says whether an object belongs to the list
// the script names (always true for the whole list). Results are indexes
// in that named list; nullopt when the reference cannot be placed.
using Identity = const void*;
struct KindedList
{
    QList<Identity> whole;
    std::function<bool(Identity)> inKind; // empty: the whole list
    QList<Identity> kindList() const;
    qint64 kindIndexOf(Identity object) const;
};
// start/end: the objects named as the range's ends (null: from the first or
// to the last of the whole list).
std::optional<QList<qint64>> rangeIndexes(const KindedList& list, Identity start, Identity end);
// The object before or after the base, as an index in the named list; an
// empty list when the step runs off either end.
std::optional<QList<qint64>> relativeIndexes(const KindedList& list, Identity base, bool after);

} // namespace VRL_ScriptValues
