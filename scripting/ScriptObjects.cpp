// The base of every scriptable object (its element lists and the checks of
// the numbers a script hands it), the application, and the table of the
// scriptable classes. Each other object lives in a file of its own.
#include "scripting/ScriptObjects.h"

#include "scripting/ScriptEngine.h"
#include "scripting/ScriptObjectSupport.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <cfloat>
#include <cmath>

using namespace VRL_ScriptObjectSupport;

// ---- base --------------------------------------------------------------------------------------

VRL_ScriptObject::VRL_ScriptObject(VRL_ScriptEngine* engine)
    : m_engine(engine)
{
}

// The base owns no lists, so each key counts 0; a class with elements overrides this together with
// elementAt, and elementRange relies on the two agreeing.
int VRL_ScriptObject::elementCount(const QString&) const
{
    return 0;
}

// The fallback for a key or an index that an override doesn't handle. Both texts go in through one
// arg call, so a "%2" inside the key would stay as it is.
QJSValue VRL_ScriptObject::elementAt(const QString& key, int)
{
    raise(VRL_ScriptEngine::kNoSuchObject, QStringLiteral("Can't get %1 of %2.").arg(key, className()));
    return {};
}

// Works for a list whose order is its index order, using only elementCount and elementAt. An empty
// list gives an empty array before the ends are looked at; an end that isn't in the list gives
// null.
QJSValue VRL_ScriptObject::elementRange(const QString& key, const QJSValue& start, const QJSValue& end)
{
    // Numbered ends of a plain list.
    const int n = elementCount(key);
    QJSValue out = m_engine->jsEngine().newArray();
    if (n == 0)
        return out;
    // Turns an end into its index by comparing specifiers, not script objects, since elementAt may
    // make a new view on each call. The search is linear and the first match wins; -1 says there
    // is none.
    auto position = [&](const QJSValue& v, int fallback) -> int {
        if (v.isNull() || v.isUndefined())
            return fallback;
        const QString specifier = v.property(QStringLiteral("objectSpecifier")).toString();
        for (int i = 0; i < n; ++i)
            if (elementAt(key, i).property(QStringLiteral("objectSpecifier")).toString() == specifier)
                return i;
        return -1;
    };
    // A missing start stands for index 0 and a missing end for n - 1, so leaving out both gives
    // the whole list.
    const int a = position(start, 0), b = position(end, n - 1);
    if (a < 0 || b < 0)
        return QJSValue(QJSValue::NullValue);
    // The ends may come in either order: start at 4 and end at 2 still gives elements 2, 3, 4,
    // stored as 0, 1, 2 of the array.
    quint32 k = 0;
    for (int i = std::min(a, b); i <= std::max(a, b); ++i)
        out.setProperty(k++, elementAt(key, i));
    return out;
}

// Having no neighbour is an answer, not an error: null comes back and the script goes on.
QJSValue VRL_ScriptObject::elementNextTo(const QString&, const QJSValue&, bool)
{
    return QJSValue(QJSValue::NullValue);
}

QJSValue VRL_ScriptObject::makeElement(const QString& key, const QVariantMap&, int)
{
    raise(VRL_ScriptEngine::kInvalidArgument, QStringLiteral("Can't make %1 in %2.").arg(key, className()));
    return {};
}

void VRL_ScriptObject::removeElement(const QString& key, int)
{
    raise(VRL_ScriptEngine::kInvalidArgument, QStringLiteral("Can't delete %1 of %2.").arg(key, className()));
}

namespace {

// The properties whose numbers are geometry, at any depth of a record.
bool isGeometryKey(const QString& key)
{
    // Names are matched whole and with case. checkProperties holds a number under a name that is
    // not listed here only to the range of a float, so a new geometry property needs an entry.
    static const QStringList keys { QStringLiteral("scriptingBounds"), QStringLiteral("mediaBoxForScripting"),
        QStringLiteral("cropBoxForScripting"), QStringLiteral("bleedBoxForScripting"),
        QStringLiteral("trimBoxForScripting"), QStringLiteral("artBoxForScripting"),
        QStringLiteral("scriptingStartPoint"), QStringLiteral("scriptingEndPoint"),
        QStringLiteral("actionPoint"), QStringLiteral("targetPoint"), QStringLiteral("scriptingPoint"),
        QStringLiteral("scriptingDestinationPoint"), QStringLiteral("scriptingFixedSize"),
        QStringLiteral("sheetSizeForScripting"), QStringLiteral("evenSheetMarginsForScripting"),
        QStringLiteral("oddSheetMarginsForScripting"), QStringLiteral("scriptingLineWidth"),
        QStringLiteral("lineWidth"), QStringLiteral("fontSize"), QStringLiteral("dashPattern"),
        QStringLiteral("leftGutter"), QStringLiteral("topGutter"), QStringLiteral("rightGutter"),
        QStringLiteral("bottomGutter") };
    return keys.contains(key);
}

// Whether every number of the value is finite and at most `largest` in
// size; the numbers of a record's geometry properties at most the largest
// geometry number. Text that is no number passes.
bool allFinite(const QVariant& value, double largest)
{
    // A script's array or object as the engine hands it over.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return allFinite(value.value<QJSValue>().toVariant(), largest);
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::QString: {
        bool ok = false;
        // Going through text lets numbers and numeric strings share one test: 12.5 and " 12.5 "
        // both read as 12.5.
        const double d = value.toString().trimmed().toDouble(&ok);
        // Text that is no number reads as 0; "nan" and "inf" are numbers.
        return !ok || (std::isfinite(d) && std::abs(d) <= largest);
    }
    case QMetaType::QVariantList:
        // Items keep the limit of the list they are in; an empty list passes.
        for (const QVariant& item : value.toList())
            if (!allFinite(item, largest))
                return false;
        return true;
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        // A geometry key tightens the limit for all below it, and other keys inherit the current
        // one. With FLT_MAX outside, 2e7 passes under "opacity" but fails inside
        // "scriptingBounds".
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (!allFinite(it.value(), isGeometryKey(it.key()) ? kLargestGeometryNumber : largest))
                return false;
        return true;
    }
    // Other types, such as booleans and null, pass unchecked.
    default:
        return true;
    }
}

// The limit is written out in the text, so it must be changed along with kLargestGeometryNumber.
QString notFiniteMessage(const QString& property, bool geometry)
{
    return geometry ? QStringLiteral("Invalid value for %1: every number must be finite and no larger than "
                                     "10000000 in size.")
                          .arg(property)
                    : QStringLiteral("Invalid value for %1: every number must be finite.").arg(property);
}

} // namespace

bool VRL_ScriptObject::finiteOrFail(const QVariant& value, const QString& property) const
{
    if (allFinite(value, kLargestGeometryNumber))
        return true;
    raise(VRL_ScriptEngine::kInvalidArgument, notFiniteMessage(property, true));
    return false;
}

// The limit is inclusive: 1e7 and -1e7 pass, 10000001 fails. On false the error is already raised,
// so the caller only has to return without writing the value.
bool VRL_ScriptObject::numberOrFail(double value, const QString& property) const
{
    if (std::isfinite(value) && std::abs(value) <= kLargestGeometryNumber)
        return true;
    raise(VRL_ScriptEngine::kInvalidArgument, notFiniteMessage(property, true));
    return false;
}

// Stops at the first bad property, so one call raises at most one error; it names the outermost
// key even when the number lies deeper in the record.
void VRL_ScriptObject::checkProperties(const QVariantMap& properties) const
{
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const bool geometry = isGeometryKey(it.key());
        // Numbers that aren't geometry must still fit single precision: 1e39 is finite as a double
        // but beyond FLT_MAX, about 3.4e38.
        if (!allFinite(it.value(), geometry ? kLargestGeometryNumber : double(FLT_MAX))) {
            raise(VRL_ScriptEngine::kInvalidArgument, notFiniteMessage(it.key(), geometry));
            return;
        }
    }
}

// The list object is given this object as its owner. The cast is needed because elementAt,
// makeElement and removeElement are not const, while the property getters that call this are.
QJSValue VRL_ScriptObject::elements(const QString& key) const
{
    return m_engine->elementList(
        m_engine->jsEngine().toScriptValue(const_cast<VRL_ScriptObject*>(this)), key);
}

QJSValue VRL_ScriptObject::wrap(VRL_ScriptObject* object) const
{
    return m_engine->wrap(object);
}

// Control comes back to the C++ caller afterwards, so each caller must itself return at once with
// an empty or false result.
void VRL_ScriptObject::raise(int number, const QString& message) const
{
    m_engine->raise(number, message);
}

// ---- application ------------------------------------------------------------------------------

QString VRL_ScriptApplication::lastError() const
{
    return scriptEngine()->lastError();
}

QString VRL_ScriptApplication::version() const
{
    return QCoreApplication::applicationVersion();
}

int VRL_ScriptApplication::elementCount(const QString& key) const
{
    return key == QLatin1String("documents") ? int(scriptEngine()->documents().size()) : 0;
}

QJSValue VRL_ScriptApplication::elementAt(const QString& key, int index)
{
    // One copy of the list serves both the range check and the access, so they can't disagree.
    const auto documents = scriptEngine()->documents();
    // With two documents open, indexes 0 and 1 pass; 2, -1 or another key goes to the base, which
    // raises "Can't get documents of application." with the key filled in.
    if (key != QLatin1String("documents") || index < 0 || index >= documents.size())
        return VRL_ScriptObject::elementAt(key, index);
    return wrap(new VRL_ScriptDocument(scriptEngine(), documents.at(index)));
}

// The table is built on the first call and lasts until the program ends, so callers may keep the
// reference. A new scriptable class needs a row here whose name equals its className().
const QList<VRL_ScriptClass>& VRL_scriptClasses()
{
    static const QList<VRL_ScriptClass> table {
        { QStringLiteral("application"), &VRL_ScriptApplication::staticMetaObject },
        { QStringLiteral("document"), &VRL_ScriptDocument::staticMetaObject },
        { QStringLiteral("page"), &VRL_ScriptPage::staticMetaObject },
        { QStringLiteral("shape"), &VRL_ScriptShape::staticMetaObject },
        { QStringLiteral("annotation"), &VRL_ScriptAnnotation::staticMetaObject },
        { QStringLiteral("canvas"), &VRL_ScriptCanvas::staticMetaObject },
        { QStringLiteral("outline"), &VRL_ScriptOutline::staticMetaObject },
        { QStringLiteral("action"), &VRL_ScriptAction::staticMetaObject },
        { QStringLiteral("destination"), &VRL_ScriptDestination::staticMetaObject },
        { QStringLiteral("watermark"), &VRL_ScriptWatermark::staticMetaObject },
        { QStringLiteral("selection"), &VRL_ScriptSelection::staticMetaObject },
    };
    return table;
}
