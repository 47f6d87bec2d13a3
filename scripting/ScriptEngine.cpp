#include "scripting/ScriptEngine.h"

#include "document/PDFVarnelDocument.h"
#include "model/AnnotationScripting.h"
#include "scripting/ScriptCommands.h"
#include "scripting/ScriptObjects.h"

#include "platform/ui/DocumentController.h"
#include "platform/undo/UndoManager.h"

#include <QPointer>

namespace {

// Element lists: a script counts from 1 (negative numbers from the end),
// names a range by two ends (numbers or elements), or the element before or
// after another; get() reads one property of every element.
const char* const kPrelude = R"JS(
(function () {
    function noSuch(what) {
        var e = new Error("Can't get " + what + ". Invalid index.");
        e.number = -1728;
        return e;
    }
    function ElementList(owner, key) { this.owner = owner; this.key = key; }
    ElementList.prototype = {
        get length() { return this.owner.elementCount(this.key); },
        count: function () { return this.length; },
        zeroBased: function (i) {
            var n = this.length;
            if (typeof i !== "number" || i !== Math.floor(i) || i === 0 || Math.abs(i) > n)
                throw noSuch(this.key + " " + i);
            return i > 0 ? i - 1 : n + i;
        },
        item: function (i) { return this.owner.elementAt(this.key, this.zeroBased(i)); },
        first: function () { return this.item(1); },
        last: function () { return this.item(-1); },
        all: function () {
            var out = [];
            for (var i = 0, n = this.length; i < n; ++i)
                out.push(this.owner.elementAt(this.key, i));
            return out;
        },
        forEach: function (f) { this.all().forEach(f); },
        map: function (f) { return this.all().map(f); },
        end: function (v) {
            if (v === undefined || v === null) return null;
            return typeof v === "number" ? this.item(v) : v;
        },
        range: function (from, to) {
            var r = this.owner.elementRange(this.key, this.end(from), this.end(to));
            if (r === null || r === undefined) throw noSuch("range of " + this.key);
            return r;
        },
        before: function (base) {
            var r = this.owner.elementNextTo(this.key, base, false);
            if (r === null || r === undefined) throw noSuch(this.key + " before the object");
            if (r.length === 0) throw noSuch(this.key + " before the first");
            return r[0];
        },
        after: function (base) {
            var r = this.owner.elementNextTo(this.key, base, true);
            if (r === null || r === undefined) throw noSuch(this.key + " after the object");
            if (r.length === 0) throw noSuch(this.key + " after the last");
            return r[0];
        },
        get: function (property) { return this.all().map(function (o) { return o[property]; }); },
        set: function (property, value) { this.all().forEach(function (o) { o[property] = value; }); },
        make: function (properties, at) {
            var index = (at === undefined || at === null) ? -1 : (at === this.length + 1 ? this.length : this.zeroBased(at));
            return this.owner.makeElement(this.key, properties || {}, index);
        },
        remove: function (i) { this.owner.removeElement(this.key, this.zeroBased(i)); },
        toJSON: function () { return this.all(); }
    };
    return {
        elements: function (owner, key) { return new ElementList(owner, key); },
        toJson: function (value) {
            if (value === undefined) return "null";
            return JSON.stringify(value, function (k, v) {
                if (v !== null && typeof v === "object" && typeof v.objectSpecifier === "string"
                    && typeof v.className === "string")
                    return v.objectSpecifier;
                return v === undefined ? null : v;
            });
        }
    };
})()
)JS";

constexpr int kGenericScriptError = -2700;

} // namespace

VRL_ScriptEngine::VRL_ScriptEngine(QObject* parent)
    : QObject(parent)
{
    m_engine.installExtensions(QJSEngine::ConsoleExtension);
    const QJSValue prelude = m_engine.evaluate(QString::fromUtf8(kPrelude), QStringLiteral("prelude"));
    Q_ASSERT(!prelude.isError());
    m_elements = prelude.property(QStringLiteral("elements"));
    m_toJson = prelude.property(QStringLiteral("toJson"));
    m_engine.globalObject().setProperty(QStringLiteral("app"), wrap(new VRL_ScriptApplication(this)));
}

VRL_ScriptEngine::~VRL_ScriptEngine() = default;

void VRL_ScriptEngine::setDocumentSource(DocumentSource source)
{
    m_documentSource = std::move(source);
}

QList<PDFVarnelDocument*> VRL_ScriptEngine::documents() const
{
    if (m_documentSource)
        return m_documentSource();
    QList<PDFVarnelDocument*> out;
    for (plat::Document* d : plat::DocumentController::shared()->documents())
        if (auto* v = qobject_cast<PDFVarnelDocument*>(d))
            out << v;
    return out;
}

VRL_ScriptEngine::Result VRL_ScriptEngine::run(const QString& source, const QString& fileName)
{
    m_lastError.clear();
    VRL_setScriptErrorHandler([this](const QString& text) { m_lastError = text; });
    // A script's changes of a document are one step of its Undo, as one
    // command of the window is.
    QList<QPointer<plat::UndoManager>> groups;
    for (PDFVarnelDocument* d : documents())
        if (plat::UndoManager* um = d ? d->undoManager() : nullptr) {
            um->beginUndoGrouping();
            groups << um;
        }
    const QJSValue value = m_engine.evaluate(source, fileName);
    const bool stopped = m_engine.isInterrupted();
    m_engine.setInterrupted(false);
    for (const auto& um : groups)
        if (um)
            um->endUndoGrouping();
    VRL_setScriptErrorHandler({});
    Result result;
    if (stopped) {
        if (m_engine.hasError())
            m_engine.catchError();
        result.errorNumber = kStopped;
        result.errorMessage = QStringLiteral("The script was stopped before its end.");
        return result;
    }
    if (value.isError() || m_engine.hasError()) {
        const QJSValue error = value.isError() ? value : m_engine.catchError();
        const QJSValue number = error.property(QStringLiteral("number"));
        result.errorNumber = number.isNumber() ? number.toInt() : kGenericScriptError;
        result.errorMessage = error.property(QStringLiteral("message")).toString();
        if (result.errorMessage.isEmpty())
            result.errorMessage = error.toString();
        const QJSValue line = error.property(QStringLiteral("lineNumber"));
        if (number.isUndefined() && line.isNumber())
            result.errorMessage += QStringLiteral(" (line %1)").arg(line.toInt());
        return result;
    }
    const QJSValue json = m_toJson.call({ value });
    if (json.isError()) {
        result.errorNumber = kGenericScriptError;
        result.errorMessage = json.property(QStringLiteral("message")).toString();
        return result;
    }
    result.ok = true;
    result.json = json.toString();
    return result;
}

void VRL_ScriptEngine::interrupt()
{
    m_engine.setInterrupted(true);
}

void VRL_ScriptEngine::raise(int number, const QString& message)
{
    QJSValue error = m_engine.newErrorObject(QJSValue::GenericError, message);
    error.setProperty(QStringLiteral("number"), number);
    m_engine.throwError(error);
}

QJSValue VRL_ScriptEngine::elementList(const QJSValue& owner, const QString& key)
{
    return m_elements.call({ owner, key });
}

QJSValue VRL_ScriptEngine::wrap(QObject* object)
{
    if (!object)
        return QJSValue(QJSValue::NullValue);
    QJSEngine::setObjectOwnership(object, QJSEngine::JavaScriptOwnership);
    QJSValue value = m_engine.newQObject(object);
    VRL_ScriptCommands::attachCommands(*this, object, value);
    return value;
}
