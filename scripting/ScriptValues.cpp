/*
 * Turns values that scripts hand over into Qt geometry, number lists and numeric codes, and turns
 * model values back into script form. Most readers are lenient: input they can't use becomes zero,
 * a null item or a fallback code instead of an error. The geometry and list readers first pass
 * through asList and then treat each item by itself. The code tables serve paired functions, one
 * for each direction, and the reference functions at the end work on object identities and answer
 * with indexes. No state is kept apart from the constant tables.
 */
#include "scripting/ScriptValues.h"

#include <algorithm>
#include <cmath>

namespace VRL_ScriptValues {

namespace {

// An item as its text, parsed as a single-precision number (0 when it is
// none), widened to double.
double itemAsFloat(const QVariantList& list, int index)
{
    if (index >= list.size())
        return 0;
    const QVariant& item = list.at(index);
    QString text;
    // Seventeen significant digits carry a double through text unchanged, so only the float parse
    // below rounds: 0.1 becomes "0.10000000000000001" and comes back as about 0.1000000015.
    if (item.typeId() == QMetaType::Double || item.typeId() == QMetaType::Float)
        text = QString::number(item.toDouble(), 'g', 17);
    else
        text = item.toString().trimmed();
    bool ok = false;
    // Parsing also fails when the number is too large for a float, so 1e300 reads as 0.
    const float value = text.toFloat(&ok);
    return ok ? double(value) : 0.0;
}

QVariantList asList(const QVariant& value)
{
    // Text is turned away even where Qt could convert it to a list, so a string counts as having
    // no items instead of being split up.
    return value.canConvert<QVariantList>() && value.typeId() != QMetaType::QString ? value.toList()
                                                                                    : QVariantList();
}

} // namespace

// A value that is no list gives the zero rectangle, since each index then counts as missing; [10,
// 20, "30"] gives x 10, y 20, width 30 and height 0.
QRectF rectangleFromScript(const QVariant& value)
{
    const QVariantList l = asList(value);
    return QRectF(itemAsFloat(l, 0), itemAsFloat(l, 1), itemAsFloat(l, 2), itemAsFloat(l, 3));
}

QPointF pointFromScript(const QVariant& value)
{
    const QVariantList l = asList(value);
    return QPointF(itemAsFloat(l, 0), itemAsFloat(l, 1));
}

QSizeF sizeFromScript(const QVariant& value)
{
    const QVariantList l = asList(value);
    return QSizeF(itemAsFloat(l, 0), itemAsFloat(l, 1));
}

QVariantList scriptRectangle(const QRectF& r)
{
    return { r.x(), r.y(), r.width(), r.height() };
}

QVariantList scriptPoint(const QPointF& p)
{
    return { p.x(), p.y() };
}

QVariantList scriptSize(const QSizeF& s)
{
    return { s.width(), s.height() };
}

quint32 codeFromScript(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        // Latin-1 gives one byte per UTF-16 unit, so the size test counts characters.
        const QByteArray c = value.toString().toLatin1();
        if (c.size() != 4)
            return 0;
        // The first character lands in the highest byte: "evPg" gives 0x65765067. The quint8 casts
        // stop a character above 127 from being sign-extended over the other bytes.
        return quint32(quint8(c[0])) << 24 | quint32(quint8(c[1])) << 16 | quint32(quint8(c[2])) << 8
            | quint32(quint8(c[3]));
    }
    // Only the low 32 bits of a number are kept, and a value that can't be converted gives 0.
    return quint32(value.toULongLong());
}

// Gives exactly one output item per input item, so positions match the script's array; a value
// that is no list gives an empty list.
QVariantList numberListFromScript(const QVariant& value)
{
    QVariantList out;
    for (const QVariant& item : asList(value)) {
        switch (item.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = item.toDouble();
            // Below 9.0e15, just under 2^53, a double holds whole numbers exactly, so the cast
            // loses nothing: 3.0 becomes the integer 3. Fractions, NaN, infinities and larger
            // values such as 1e16 stay doubles.
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
                out << QVariant::fromValue(qint64(d));
            else
                out << d;
            break;
        }
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            out << QVariant::fromValue(item.toLongLong());
            break;
        case QMetaType::QVariantList:
            // The QVariant wrapper keeps the nesting. Streaming a bare QVariantList would append
            // its items one by one and turn [[1, 2], 3] into [1, 2, 3].
            out << QVariant(numberListFromScript(item));
            break;
        default:
            out << QVariant();
            break;
        }
    }
    return out;
}

// Unlike the reading side, this can return fewer items than it got: [3, null, 5] gives "3" and
// "5", so indexes in the result need not match those in the input.
QVariantList scriptNumberList(const QVariantList& list)
{
    QVariantList out;
    for (const QVariant& item : list) {
        // The range type gets its id at run time, so it can't be a case label and has to be tested
        // before the switch.
        if (item.canConvert<TQIntegerPoint>() && item.typeId() == qMetaTypeId<TQIntegerPoint>()) {
            const auto p = item.value<TQIntegerPoint>();
            out << QStringLiteral("{%1, %2}").arg(p.x).arg(p.y);
            continue;
        }
        switch (item.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            out << QString::number(item.toDouble(), 'g', 17);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            out << item.toString();
            break;
        default:
            break; // neither a number nor a range: left out
        }
    }
    return out;
}

// Compares exactly, including case and spaces, so "Top " needs its trailing blank.
std::optional<qint64> CodeTable::valueFor(const QString& code) const
{
    for (const auto& [c, v] : entries)
        if (c == code)
            return v;
    return std::nullopt;
}

std::optional<QString> CodeTable::codeFor(qint64 value) const
{
    for (const auto& [c, v] : entries)
        if (v == value)
            return c;
    return std::nullopt;
}

// Each table is built at the first call of its function and lives until the program ends, so the
// returned reference stays valid. The list is variadic because the commas between entries would
// otherwise split it into separate macro arguments.
#define VRL_CODE_TABLE(name, ...)                                                                            \
    const CodeTable& name()                                                                                  \
    {                                                                                                        \
        static const CodeTable table { { __VA_ARGS__ } };                                                    \
        return table;                                                                                        \
    }

// Codes and numbers are unique within a table but not across tables: "Cent" is 1 for scaling
// alignment and 2 for label justification. Numbers may have gaps, as in the blend modes, so an
// entry's position can't stand in for its number.
VRL_CODE_TABLE(boxCodes, { QStringLiteral("Embx"), 0 }, { QStringLiteral("Ecbx"), 1 },
    { QStringLiteral("Ebbx"), 2 }, { QStringLiteral("Etbx"), 3 }, { QStringLiteral("Eabx"), 4 })
VRL_CODE_TABLE(scalingAlignmentCodes, { QStringLiteral("DAlb"), 0 }, { QStringLiteral("Cent"), 1 },
    { QStringLiteral("DAlt"), 2 }, { QStringLiteral("manu"), 3 })
VRL_CODE_TABLE(strokeStyleCodes, { QStringLiteral("BdSl"), 1 }, { QStringLiteral("StCp"), 2 },
    { QStringLiteral("StSt"), 3 }, { QStringLiteral("StLs"), 4 }, { QStringLiteral("StTh"), 5 },
    { QStringLiteral("StTn"), 6 }, { QStringLiteral("StLD"), 7 }, { QStringLiteral("StCt"), 8 })
VRL_CODE_TABLE(blendModeCodes, { QStringLiteral("nmBd"), 0 }, { QStringLiteral("mpBd"), 1 },
    { QStringLiteral("dkBd"), 4 }, { QStringLiteral("ltBd"), 5 }, { QStringLiteral("clBd"), 14 })
VRL_CODE_TABLE(labelJustificationCodes, { QStringLiteral("Left"), 0 }, { QStringLiteral("Rigt"), 1 },
    { QStringLiteral("Cent"), 2 })
VRL_CODE_TABLE(labelModeCodes, { QStringLiteral("none"), 0 }, { QStringLiteral("Top "), 1 },
    { QStringLiteral("Botm"), 2 })
VRL_CODE_TABLE(actionTypeCodes, { QStringLiteral("GoTo"), 0 }, { QStringLiteral("RGTo"), 1 },
    { QStringLiteral("URLT"), 2 }, { QStringLiteral("Namd"), 3 }, { QStringLiteral("RstF"), 4 })
VRL_CODE_TABLE(namedActionCodes, { QStringLiteral("none"), 0 }, { QStringLiteral("nxtP"), 1 },
    { QStringLiteral("prvP"), 2 }, { QStringLiteral("fstP"), 3 }, { QStringLiteral("lstP"), 4 },
    { QStringLiteral("goBk"), 5 }, { QStringLiteral("goFw"), 6 }, { QStringLiteral("goTP"), 7 },
    { QStringLiteral("FndA"), 8 }, { QStringLiteral("PrtA"), 9 }, { QStringLiteral("ZmIn"), 10 },
    { QStringLiteral("ZmOt"), 11 })

#undef VRL_CODE_TABLE

QString forcedBoxCode(qint64 box)
{
    // "none" is not in the table, so forcedBoxForCode turns it back into -1.
    return boxCodes().codeFor(box).value_or(QStringLiteral("none"));
}

qint64 forcedBoxForCode(const QString& code)
{
    return boxCodes().valueFor(code).value_or(-1);
}

QString scalingAlignmentCode(qint64 alignment)
{
    return scalingAlignmentCodes().codeFor(alignment).value_or(QStringLiteral("Cent"));
}

qint64 scalingAlignmentForCode(const QString& code)
{
    return scalingAlignmentCodes().valueFor(code).value_or(1);
}

QString strokeStyleCode(quint64 style)
{
    // A style too large for qint64 turns negative in the cast and matches no entry.
    return strokeStyleCodes().codeFor(qint64(style)).value_or(QStringLiteral("StNo"));
}

quint64 strokeStyleForCode(const QString& code)
{
    return quint64(strokeStyleCodes().valueFor(code).value_or(0));
}

// The result counts from zero: style 2 gives preset 0 and style 7 gives preset 5.
std::optional<int> dashPresetForStrokeStyle(quint64 style)
{
    // Styles 2 to 7 are the dashed ones, one preset each, in order.
    if (style >= 2 && style <= 7)
        return int(style) - 2;
    return std::nullopt;
}

QString blendModeCode(qint64 mode)
{
    // An unlisted number doesn't survive a round trip: 2 reads as "nmBd", which writes back as 0.
    return blendModeCodes().codeFor(mode).value_or(QStringLiteral("nmBd"));
}

qint64 blendModeForCode(const QString& code)
{
    return blendModeCodes().valueFor(code).value_or(0);
}

// The returned rectangle holds margins, not a position and size: x is left, y bottom, width right
// and height top. With media and crop both (0, 0, 600, 800), a trim box of (10, 20, 560, 740)
// gives (10, 20, 30, 40).
QRectF scriptBoxFromBounds(int box, const QRectF& bounds, const QRectF& media, const QRectF& crop)
{
    if (box == 0)
        return bounds;
    // The reference box only decides whether the zero rectangle is returned; the margins are
    // measured from the media box even for boxes compared with the crop box.
    const QRectF& reference = box == 1 ? media : crop;
    if (bounds == reference)
        return QRectF();
    // Margins from the media box's own edges: a media box need not start at
    // the origin.
    return QRectF(bounds.x() - media.x(), bounds.y() - media.y(),
        (media.x() + media.width()) - (bounds.x() + bounds.width()),
        (media.y() + media.height()) - (bounds.y() + bounds.height()));
}

QRectF boundsFromScriptBox(int box, const QRectF& value, const QRectF& media)
{
    if (box == 0 || value == QRectF())
        return value;
    // Undoes scriptBoxFromBounds: margins (10, 20, 30, 40) in a 600 by 800 media box give width
    // 600 - 40 = 560 and height 800 - 60 = 740.
    const double left = value.x(), bottom = value.y(), right = value.width(), top = value.height();
    return QRectF(media.x() + left, media.y() + bottom, media.width() - (left + right),
        media.height() - (bottom + top));
}

// Keeps the order of the whole list, so indexes in the two lists rise together.
QList<Identity> KindedList::kindList() const
{
    if (!inKind)
        return whole;
    QList<Identity> out;
    for (Identity o : whole)
        if (inKind(o))
            out << o;
    return out;
}

// Compares pointers, not contents, and gives -1 for an object outside the named list.
qint64 KindedList::kindIndexOf(Identity object) const
{
    return kindList().indexOf(object);
}

// The ends may be of another kind than the named list. With A, B, C, D on the page and only B and
// D in the list, A to C gives {0}, and D to A gives {0, 1}, ascending whichever end comes first.
std::optional<QList<qint64>> rangeIndexes(const KindedList& list, Identity start, Identity end)
{
    // Tested first so that an empty page gives an empty result; otherwise the default last index
    // would be -1 and read as an end that can't be placed.
    if (list.whole.isEmpty())
        return QList<qint64>();
    const qint64 from = start ? list.whole.indexOf(start) : 0;
    const qint64 to = end ? list.whole.indexOf(end) : list.whole.size() - 1;
    if (from < 0 || to < 0)
        return std::nullopt;
    const QList<Identity> kind = list.kindList();
    QList<qint64> out;
    for (qint64 i = std::min(from, to); i <= std::max(from, to); ++i) {
        if (!list.inKind) {
            out << i;
            continue;
        }
        const qint64 k = kind.indexOf(list.whole.at(i));
        if (k >= 0)
            out << k;
    }
    return out;
}

// Steps from the base through the whole list until it meets an object of the named list. With A,
// B, C, D on the page and only B and D in the list, the one after B is D, index 1, while nothing
// comes before B.
std::optional<QList<qint64>> relativeIndexes(const KindedList& list, Identity base, bool after)
{
    if (list.whole.isEmpty())
        return QList<qint64>();
    if (!base)
        return std::nullopt;
    const qint64 at = list.whole.indexOf(base);
    if (at < 0)
        return std::nullopt;
    const QList<Identity> kind = list.kindList();
    for (qint64 i = at + (after ? 1 : -1); i >= 0 && i < list.whole.size(); i += after ? 1 : -1) {
        if (!list.inKind)
            return QList<qint64> { i };
        const qint64 k = kind.indexOf(list.whole.at(i));
        if (k >= 0)
            return QList<qint64> { k };
    }
    return QList<qint64>();
}

} // namespace VRL_ScriptValues
