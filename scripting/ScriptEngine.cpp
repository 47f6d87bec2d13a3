#include "scripting/ScriptEngine.h"

#include "document/PDFVarnelDocument.h"
#include "model/AnnotationScripting.h"
#include "scripting/ScriptCommands.h"
#include "scripting/ScriptObjects.h"

#include "platform/ui/DocumentController.h"
#include "platform/undo/UndoManager.h"

#include <QFile>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <thread>

#include <malloc.h>
#include <new>
#include <unistd.h>

namespace {

// Element lists: a script counts from 1 (negative numbers from the end),
// names a range by two ends (numbers or elements), or the element before or
// after another; get() reads one property of every element.
const char* const kPrelude = R"JS(
(function () {
    var stringify = JSON.stringify;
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
            this.owner.checkProperties(properties || {});
            return this.owner.makeElement(this.key, properties || {}, index);
        },
        remove: function (i) { this.owner.removeElement(this.key, this.zeroBased(i)); },
        toJSON: function () { return this.all(); }
    };
    return {
        elements: function (owner, key) { return new ElementList(owner, key); },
        toJson: function (value) {
            if (value === undefined) return "null";
            return stringify(value, function (k, v) {
                if (v !== null && typeof v === "object" && typeof v.objectSpecifier === "string"
                    && typeof v.className === "string")
                    return v.objectSpecifier;
                return v === undefined ? null : v;
            });
        }
    };
})()
)JS";

// The program's resident memory, in bytes (0 when it cannot be read).
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readLine().split(' ');
    static const qint64 pageSize = ::sysconf(_SC_PAGESIZE);
    return fields.size() > 1 ? fields.at(1).toLongLong() * pageSize : 0;
}

// Watches, while a script runs, how much the program has grown since it
// started: past the bound it stops the script (the main thread is busy
// with it, so the watch reads from a thread of its own).
class MemoryWatch
{
public:
    explicit MemoryWatch(std::function<void()> stop)
        : m_stop(std::move(stop))
        , m_limit(residentBytes() + VRL_ScriptEngine::memoryBound())
        , m_thread([this] { watch(); })
    {
    }
    ~MemoryWatch()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    MemoryWatch(const MemoryWatch&) = delete;
    MemoryWatch& operator=(const MemoryWatch&) = delete;

    bool exceeded() const { return m_exceeded.load(); }

private:
    void watch()
    {
        using namespace std::chrono_literals;
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, 5ms, [this] { return m_done; }))
            if (residentBytes() > m_limit) {
                m_exceeded.store(true);
                m_stop();
                return;
            }
    }

    std::function<void()> m_stop;
    const qint64 m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_exceeded { false };
    std::thread m_thread;
};

// The line of the script an uncaught throw came from, read from the
// engine's trace ("function:line:column:file", innermost first); 0 when it
// has none.
int lineOfTrace(const QStringList& trace)
{
    for (const QString& frame : trace) {
        const QStringList parts = frame.split(QLatin1Char(':'));
        if (parts.size() > 1 && parts.at(1).toInt() > 0)
            return parts.at(1).toInt();
    }
    return 0;
}

} // namespace

VRL_ScriptEngine::VRL_ScriptEngine(QObject* parent)
    : QObject(parent)
{
}

VRL_ScriptEngine::~VRL_ScriptEngine()
{
    dropEngine();
}

qint64 VRL_ScriptEngine::memoryBound()
{
    bool ok = false;
    const qint64 mb = qEnvironmentVariableIntValue("VARNEL_SCRIPT_MEMORY_MB", &ok);
    return (ok && mb > 0 ? mb : 2048) * 1024 * 1024;
}

void VRL_ScriptEngine::makeEngine()
{
    auto js = std::make_unique<QJSEngine>();
    js->installExtensions(QJSEngine::ConsoleExtension);
    const QJSValue prelude = js->evaluate(QString::fromUtf8(kPrelude), QStringLiteral("prelude"));
    Q_ASSERT(!prelude.isError());
    m_elements = prelude.property(QStringLiteral("elements"));
    m_toJson = prelude.property(QStringLiteral("toJson"));
    {
        const std::lock_guard lock(m_jsMutex);
        m_js = std::move(js);
    }
    m_js->globalObject().setProperty(QStringLiteral("app"), wrap(new VRL_ScriptApplication(this)));
}

void VRL_ScriptEngine::dropEngine()
{
    if (!m_js)
        return;
    m_elements = QJSValue();
    m_toJson = QJSValue();
    std::unique_ptr<QJSEngine> js;
    {
        const std::lock_guard lock(m_jsMutex);
        js = std::move(m_js);
    }
    // The objects that serve its commands first, then the engine with every
    // object the script made.
    qDeleteAll(js->findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly));
    js.reset();
    // What the script allocated goes back to the system.
    ::malloc_trim(0);
}

QJSEngine& VRL_ScriptEngine::jsEngine()
{
    if (!m_js)
        makeEngine();
    return *m_js;
}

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
    // The files the script was sent with first, in the order given.
    const auto place = [](const PDFVarnelDocument* d) {
        bool ok = false;
        const int n = d->property(kVRL_ScriptFilePlaceProperty).toInt(&ok);
        return ok && n > 0 ? n : std::numeric_limits<int>::max();
    };
    std::stable_sort(out.begin(), out.end(),
        [&](const PDFVarnelDocument* a, const PDFVarnelDocument* b) { return place(a) < place(b); });
    return out;
}

VRL_ScriptEngine::Result VRL_ScriptEngine::run(const QString& source, const QString& fileName)
{
    Result result;
    // A command that waits runs the event loop: a script sent meanwhile
    // would run inside this one.
    if (m_running) {
        result.errorNumber = kGenericScriptError;
        result.errorMessage = QStringLiteral("Another script is running: send this one when it has ended.");
        return result;
    }
    m_running = true;
    // Every run starts from a clean engine.
    dropEngine();
    makeEngine();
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
    QJSValue value;
    QStringList trace;
    bool outOfMemory = false;
    // An allocation the system refused, thrown through the engine: the
    // engine may be left inconsistent, so it is abandoned, not deleted.
    bool abandoned = false;
    {
        const MemoryWatch watch([this] { interrupt(); });
        try {
            value = m_js->evaluate(source, fileName, 1, &trace);
        } catch (const std::bad_alloc&) {
            abandoned = true;
        }
        outOfMemory = abandoned || watch.exceeded();
    }
    const bool stopped = m_js->isInterrupted();
    m_js->setInterrupted(false);
    for (const auto& um : groups)
        if (um)
            um->endUndoGrouping();
    VRL_setScriptErrorHandler({});
    if (outOfMemory) {
        result.errorNumber = kOutOfMemory;
        result.errorMessage
            = QStringLiteral("The script used more memory than scripts may (%1 MB) and was stopped.")
                  .arg(memoryBound() / (1024 * 1024));
    } else if (stopped) {
        result.errorNumber = kStopped;
        result.errorMessage = QStringLiteral("The script was stopped before its end.");
    } else if (!trace.isEmpty() || value.isError()) {
        // Whatever it threw (an error, a string, an object, undefined) fails
        // the script: an error's own number and message when it has them.
        const QJSValue number = value.property(QStringLiteral("number"));
        result.errorNumber = number.isNumber() ? number.toInt() : kGenericScriptError;
        const QJSValue message = value.property(QStringLiteral("message"));
        if (value.isError() || (value.isObject() && message.isString()))
            result.errorMessage = message.toString();
        if (result.errorMessage.isEmpty())
            result.errorMessage
                = QStringLiteral("Uncaught exception: %1")
                      .arg(value.isObject() ? m_toJson.call({ value }).toString() : value.toString());
        const QJSValue lineNumber = value.property(QStringLiteral("lineNumber"));
        const int line = lineNumber.isNumber() ? lineNumber.toInt() : lineOfTrace(trace);
        if (number.isUndefined() && line > 0)
            result.errorMessage += QStringLiteral(" (line %1)").arg(line);
    } else {
        const QJSValue json = m_toJson.call({ value });
        if (json.isError()) {
            result.errorNumber = kGenericScriptError;
            result.errorMessage = json.property(QStringLiteral("message")).toString();
        } else {
            result.ok = true;
            result.json = json.toString();
        }
    }
    // What the script made goes now, not at the next script.
    if (abandoned) {
        m_elements = QJSValue();
        m_toJson = QJSValue();
        const std::lock_guard lock(m_jsMutex);
        (void)m_js.release();
    } else {
        dropEngine();
    }
    m_running = false;
    return result;
}

void VRL_ScriptEngine::interrupt()
{
    const std::lock_guard lock(m_jsMutex);
    if (m_js)
        m_js->setInterrupted(true);
}

void VRL_ScriptEngine::raise(int number, const QString& message)
{
    QJSValue error = jsEngine().newErrorObject(QJSValue::GenericError, message);
    error.setProperty(QStringLiteral("number"), number);
    m_js->throwError(error);
}

QJSValue VRL_ScriptEngine::elementList(const QJSValue& owner, const QString& key)
{
    return m_elements.call({ owner, key });
}

QJSValue VRL_ScriptEngine::wrap(QObject* object)
{
    if (!object)
        return QJSValue(QJSValue::NullValue);
    // Every class a script meets is in the class table (its reference is
    // written and checked from it).
    const auto& classes = VRL_scriptClasses();
    if (qobject_cast<VRL_ScriptObject*>(object)
        && std::none_of(classes.begin(), classes.end(),
            [&](const VRL_ScriptClass& c) { return c.metaObject == object->metaObject(); }))
        qWarning("The script class %s is missing from the class table.", object->metaObject()->className());
    QJSEngine::setObjectOwnership(object, QJSEngine::JavaScriptOwnership);
    QJSValue value = jsEngine().newQObject(object);
    VRL_ScriptCommands::attachCommands(*this, object, value);
    return value;
}
