/*
 * Checks the values scripts pass in before they reach the model. Lists of permitted codes are
 * built from the script tables and the model's own numbers, and three rule tables map property
 * names to a code list, a number range, a colour or page ranges. Single setters call the OrFail
 * methods directly, while recordOrFail looks up the rule for each entry of a record and calls
 * those same methods. A failed check raises an invalid-argument error naming the property and
 * returns an empty result, so callers simply stop.
 */
#include "scripting/ScriptChecks.h"

#include "platform/pdf/PDFDocument.h"

#include "model/AnnotationScripting.h"
#include "model/VRL_PDFPage.h"
#include "model/Watermark.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptObjectSupport.h"
#include "scripting/ScriptObjects.h"
#include "scripting/ScriptValues.h"
#include "shapes/ShapeKinds.h"

#include <QColor>
#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace SV = VRL_ScriptValues;

namespace VRL_ScriptChecks {

namespace {

// Takes the codes in the table's order, which is also the order in which an error message lists
// them.
QStringList codesOf(const SV::CodeTable& table)
{
    QStringList out;
    for (const auto& [code, value] : table.entries)
        out << code;
    return out;
}

// A model's codes, as scripts write them.
QStringList codeStrings(const QList<quint32>& codes)
{
    QStringList out;
    for (const quint32 c : codes)
        out << VRL_fourCharCodeString(c);
    return out;
}

Rule codes(const QStringList& list)
{
    return { Rule::Codes, list };
}

// Both ends belong to the range, as numberInOrFail compares with >= and <=.
Rule range(double low, double high)
{
    return { Rule::Range, {}, low, high };
}

Rule colour()
{
    return { Rule::Colour, {} };
}

using Rules = QHash<QString, Rule>;

// The table is built on the first call and kept for the rest of the program, so pointers to its
// rules stay valid as long as nothing changes it.
const Rules& shapeRules()
{
    static const Rules rules = [] {
        Rules r;
        r.insert(QStringLiteral("scriptingStrokeStyle"), codes(strokeStyles()));
        r.insert(QStringLiteral("scriptingFillBlendMode"), codes(blendModes()));
        // Some properties go by two names, a plain one and one prefixed with scripting; each needs
        // its own entry, since the lookup is by exact name and a name without a rule goes
        // unchecked.
        for (const char* k : { "opacity", "scriptingOpacity" })
            r.insert(QLatin1String(k), range(0, 1));
        for (const char* k : { "lineWidth", "scriptingLineWidth", "horizontalCornerRadius",
                 "verticalCornerRadius", "scriptingHorizontalCornerRadius", "scriptingVerticalCornerRadius" })
            r.insert(QLatin1String(k), range(0, VRL_ScriptObjectSupport::kLargestGeometryNumber));
        // Rotation is limited in size but not to one turn, so 450 or -90 passes this check.
        for (const char* k : { "rotation", "scriptingRotation" })
            r.insert(QLatin1String(k),
                range(-VRL_ScriptObjectSupport::kLargestGeometryNumber,
                    VRL_ScriptObjectSupport::kLargestGeometryNumber));
        // The limits come from VRL_Polygon, so a change there moves this check along with it.
        r.insert(QStringLiteral("numberOfSides"),
            range(VRL_Polygon::kMinimumSettableNumberOfSides, VRL_Polygon::kMaximumNumberOfSides));
        for (const char* k : { "fillColor", "strokeColor", "scriptingFillColor", "scriptingStrokeColor" })
            r.insert(QLatin1String(k), colour());
        return r;
    }();
    return rules;
}

const Rules& annotationRules()
{
    static const Rules rules = [] {
        Rules r;
        // These lists are the ones the annotation's own setters use, so a border style is accepted
        // or refused alike whether it is set alone or within a record.
        r.insert(QStringLiteral("scriptingBorderStyle"), codes(borderStyles()));
        r.insert(QStringLiteral("iconType"), codes(iconTypes()));
        r.insert(QStringLiteral("scriptingStartLineShape"), codes(lineEnds()));
        r.insert(QStringLiteral("scriptingEndLineShape"), codes(lineEnds()));
        r.insert(QStringLiteral("scriptingControlType"), codes(controlTypes()));
        r.insert(QStringLiteral("actionType"), codes(actionTypes()));
        r.insert(QStringLiteral("actionName"), codes(namedActions()));
        for (const char* k : { "color", "interiorColor", "fontColor", "backgroundColor" })
            r.insert(QLatin1String(k), colour());
        r.insert(
            QStringLiteral("scriptingLineWidth"), range(0, VRL_ScriptObjectSupport::kLargestGeometryNumber));
        r.insert(QStringLiteral("fontSize"), range(0, VRL_ScriptObjectSupport::kLargestGeometryNumber));
        // The top is the largest int, so a number that passes can be stored in one without
        // overflowing.
        r.insert(QStringLiteral("maximumLength"), range(0, std::numeric_limits<int>::max()));
        r.insert(QStringLiteral("state"), range(0, 1));
        return r;
    }();
    return rules;
}

const Rules& watermarkRules()
{
    static const Rules rules = [] {
        Rules r;
        r.insert(QStringLiteral("rotation"),
            range(-VRL_ScriptObjectSupport::kLargestGeometryNumber,
                VRL_ScriptObjectSupport::kLargestGeometryNumber));
        r.insert(QStringLiteral("opacity"), range(0, 1));
        // Layers start at 1 here, so 0 is refused.
        r.insert(QStringLiteral("layer"), range(1, std::numeric_limits<int>::max()));
        r.insert(QStringLiteral("pageRanges"), { Rule::Ranges, {} });
        r.insert(QStringLiteral("scriptingPageDistribution"),
            codes(codeStrings(VRL_Watermark::scriptingPageDistributionCodes())));
        r.insert(QStringLiteral("scriptingPageExclusion"),
            codes(codeStrings(VRL_Watermark::scriptingPageExclusionCodes())));
        r.insert(QStringLiteral("scriptingWatermarkAlignment"),
            codes(codeStrings(VRL_Watermark::scriptingWatermarkAlignmentCodes())));
        r.insert(QStringLiteral("scriptingWatermarkSizeMode"),
            codes(codeStrings(VRL_Watermark::scriptingWatermarkSizeModeCodes())));
        return r;
    }();
    return rules;
}

} // namespace

// "StNo" is put in front of the table's codes, making it acceptable even though it is added by
// hand.
QStringList strokeStyles()
{
    return QStringList { QStringLiteral("StNo") } + codesOf(SV::strokeStyleCodes());
}

QStringList blendModes()
{
    return codesOf(SV::blendModeCodes());
}

QStringList labelJustifications()
{
    return codesOf(SV::labelJustificationCodes());
}

QStringList labelModes()
{
    return codesOf(SV::labelModeCodes());
}

// The same box codes as the canvas's display box, with "none" as a further choice.
QStringList forcedBoxes()
{
    return codesOf(SV::boxCodes()) + QStringList { QStringLiteral("none") };
}

QStringList scalingAlignments()
{
    return codesOf(SV::scalingAlignmentCodes());
}

QStringList borderStyles()
{
    return codeStrings(borderStyleNumbers());
}

QStringList iconTypes()
{
    return codeStrings(iconTypeNumbers());
}

QStringList lineEnds()
{
    return codeStrings(lineStyleNumbers());
}

QStringList controlTypes()
{
    return codeStrings(controlTypeNumbers());
}

QStringList namedActions()
{
    return codeStrings(namedActionNumbers());
}

// "none" is added to the table's codes, so setActionType accepts it and passes it on to the model.
QStringList actionTypes()
{
    return codesOf(SV::actionTypeCodes()) + QStringList { QStringLiteral("none") };
}

// Any kind other than "shape" or "annotation" gets the watermark rules, so a new kind needs its
// own branch here. Null means that the property has no rule, which recordOrFail treats as nothing
// to check. The pointer refers to a static table, and the caller must not delete it.
const Rule* ruleFor(const QString& kind, const QString& property)
{
    const Rules& rules = kind == QLatin1String("shape") ? shapeRules()
        : kind == QLatin1String("annotation")           ? annotationRules()
                                                        : watermarkRules();
    const auto it = rules.constFind(property);
    return it == rules.constEnd() ? nullptr : &*it;
}

} // namespace VRL_ScriptChecks

namespace {

QString invalid(const QString& property, const QString& why)
{
    return QStringLiteral("Invalid value for %1: %2.").arg(property, why);
}

// Twelve significant digits keep large limits readable: 2147483647 appears in full instead of
// being shortened to an exponent.
QString number(double v)
{
    return QString::number(v, 'g', 12);
}

} // namespace

std::optional<QString> VRL_ScriptObject::codeOrFail(
    const QVariant& value, const QStringList& codes, const QString& property) const
{
    // A code is written as its four characters or as its number.
    QString code;
    if (value.typeId() == QMetaType::QString)
        code = value.toString();
    else if (value.canConvert<double>() && value.isValid() && !value.isNull()) {
        // Only whole numbers that fit in 32 bits are turned into a code. With -1, 1.5 or
        // 4294967296 the code stays empty and is looked up that way.
        const double n = value.toDouble();
        if (n >= 0 && n <= 0xFFFFFFFFu && n == std::floor(n))
            code = VRL_fourCharCodeString(quint32(n));
    }
    // The match is exact, including upper and lower case.
    if (codes.contains(code))
        return code;
    raise(VRL_ScriptEngine::kInvalidArgument,
        invalid(property,
            QStringLiteral("one of %1, not %2").arg(codes.join(QStringLiteral(", ")), value.toString())));
    return std::nullopt;
}

// Returns the number itself, so a caller testing the result must treat it as an optional: a valid
// 0 is present and counts as success. Text that reads as a number is accepted, while NaN and
// infinity are refused whatever the limits. With limits 0 and 1, "0.5" passes and 1.5 does not.
std::optional<double> VRL_ScriptObject::numberInOrFail(
    const QVariant& value, double low, double high, const QString& property) const
{
    bool ok = false;
    const double n = value.toDouble(&ok);
    if (ok && std::isfinite(n) && n >= low && n <= high)
        return n;
    raise(VRL_ScriptEngine::kInvalidArgument,
        invalid(property,
            QStringLiteral("a number from %1 to %2, not %3")
                .arg(number(low), number(high), value.toString())));
    return std::nullopt;
}

std::optional<QColor> VRL_ScriptObject::colorOrFail(const QVariant& value, const QString& property) const
{
    const QColor c(value.toString());
    // The value must be a string as well as a valid colour, so a number is refused even if its
    // text could be read as one.
    if (value.typeId() == QMetaType::QString && c.isValid())
        return c;
    raise(VRL_ScriptEngine::kInvalidArgument,
        invalid(property,
            QStringLiteral("a colour (\"#rrggbb\", \"#aarrggbb\" or a colour name), not %1")
                .arg(value.toString())));
    return std::nullopt;
}

std::optional<QPointF> VRL_ScriptObject::pointOrFail(const QVariant& value, const QString& property) const
{
    // A value that arrives still wrapped as a JavaScript value is unwrapped first; otherwise an
    // array would not be recognised as a list.
    const QVariant list
        = value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
    if (list.typeId() == QMetaType::QVariantList && list.toList().size() >= 2) {
        bool numbers = true;
        for (const QVariant& v : list.toList().mid(0, 2)) {
            bool ok = false;
            v.toDouble(&ok);
            // Strings are refused although "10" would convert to a number. Only the first two
            // entries are examined here, so a longer list is not turned away for its length.
            numbers = numbers && ok && v.typeId() != QMetaType::QString;
        }
        if (numbers && finiteOrFail(list, property))
            return SV::pointFromScript(list);
        // The entries were numbers, so finiteOrFail made the refusal; returning here keeps the
        // general message below from replacing its error.
        if (numbers)
            return std::nullopt;
    }
    raise(VRL_ScriptEngine::kInvalidArgument, invalid(property, QStringLiteral("a point [x, y]")));
    return std::nullopt;
}

// Accepts a script page only if its page still belongs to a document and that script page was made
// for the given one. A page removed from its document, or one of another document, gets the
// message "a page of this document"; a value that is no page at all gets the other message.
std::shared_ptr<VRL_PDFPage> VRL_ScriptObject::pageOrFail(
    const QJSValue& value, const PDFVarnelDocument* document, const QString& argument) const
{
    auto* page = qobject_cast<VRL_ScriptPage*>(value.toQObject());
    if (page && page->page() && page->page()->document() && page->document() == document)
        return page->page();
    raise(VRL_ScriptEngine::kInvalidArgument,
        invalid(argument,
            page ? QStringLiteral("a page of this document")
                 : QStringLiteral("a page, not %1").arg(value.toString())));
    return nullptr;
}

// Checks a whole record without applying any of it, so a caller can refuse the record before
// changing anything. The map is walked in key order and the first bad value ends the check, so
// with both opacity and rotation wrong the error names opacity.
bool VRL_ScriptObject::recordOrFail(const QString& kind, const QVariantMap& properties) const
{
    using Rule = VRL_ScriptChecks::Rule;
    // A range names its pages by their numbers: one without a number covers none.
    static const QRegularExpression pageRange(QStringLiteral("[0-9]"));
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const Rule* rule = VRL_ScriptChecks::ruleFor(kind, it.key());
        if (!rule)
            continue;
        switch (rule->kind) {
        case Rule::Codes:
            if (!codeOrFail(it.value(), rule->codes, it.key()))
                return false;
            break;
        case Rule::Range:
            if (!numberInOrFail(it.value(), rule->low, rule->high, it.key()))
                return false;
            break;
        case Rule::Colour:
            if (!colorOrFail(it.value(), it.key()))
                return false;
            break;
        case Rule::Ranges:
            // A single string is treated as a list of one, and an empty list passes. One digit
            // anywhere is enough: "3-7" passes and "all" is refused. Whether the pages exist is
            // not checked here.
            for (const QString& r : it.value().toStringList())
                if (!pageRange.match(r).hasMatch()) {
                    raise(VRL_ScriptEngine::kInvalidArgument,
                        invalid(it.key(),
                            QStringLiteral("page numbers \"n\" or ranges \"a-b\", not \"%1\"").arg(r)));
                    return false;
                }
            break;
        }
    }
    return true;
}
