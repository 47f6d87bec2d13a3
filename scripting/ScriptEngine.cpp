/*
 * Runs one script at a time in a JavaScript engine built for it and returns its value as JSON
 * text, or an error number and message. run() builds the engine with its prelude and app object,
 * opens undo groups, evaluates under limits of memory and time, words the outcome and drops the
 * engine. Meanwhile wrap() hands the program's objects to the script and raise() its errors. The
 * engine pointer changes hands under m_jsMutex, because interrupt() may come while it is being
 * made or dropped.
 */
#include "scripting/ScriptEngine.h"

#include "document/PDFVarnelDocument.h"
#include "model/AnnotationScripting.h"
#include "scripting/ScriptCommands.h"
#include "scripting/ScriptObjects.h"
#include "scripting/ScriptRunWatch.h"

#include "platform/ui/DocumentController.h"
#include "platform/undo/UndoManager.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

#include <malloc.h>
#include <new>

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
    // Qt's engine lets a throw out of a callback of Array.prototype.forEach
    // that holds a try/catch land in that catch at a later call, so the
    // script goes on as if nothing failed: iteration calls its callbacks
    // from a loop of its own.
    function each(list, f, self) {
        if (typeof f !== "function")
            throw new TypeError(f + " is not a function");
        var o = Object(list), n = Math.min(Math.max(Math.floor(Number(o.length)) || 0, 0), 9007199254740991);
        for (var i = 0; i < n; ++i)
            if (i in o)
                f.call(self, o[i], i, o);
    }
    Object.defineProperty(Array.prototype, "forEach", {
        value: function forEach(f, self) { each(this, f, self); },
        writable: true, configurable: true, enumerable: false
    });
    // The same fault in the comparator of Array.prototype.sort: a stable
    // merge sort of our own, undefined values last and holes removed.
    function sorted(list, f) {
        if (f !== undefined && typeof f !== "function")
            throw new TypeError("The comparison function must be either a function or undefined");
        var o = Object(list), n = Math.min(Math.max(Math.floor(Number(o.length)) || 0, 0), 4294967295);
        var values = [], undefinedCount = 0, i;
        for (i = 0; i < n; ++i)
            if (i in o) {
                if (o[i] === undefined) ++undefinedCount;
                else values.push(o[i]);
            }
        var before = f === undefined
            ? function (a, b) { return String(b) < String(a); }
            : function (a, b) { return Number(f(b, a)) < 0; };
        var from = values, to = new Array(values.length);
        for (var width = 1; width < from.length; width *= 2) {
            for (var lo = 0; lo < from.length; lo += 2 * width) {
                var mid = Math.min(lo + width, from.length), hi = Math.min(lo + 2 * width, from.length);
                var a = lo, b = mid, k = lo;
                while (a < mid && b < hi)
                    to[k++] = before(from[a], from[b]) ? from[b++] : from[a++];
                while (a < mid) to[k++] = from[a++];
                while (b < hi) to[k++] = from[b++];
            }
            var swap = from; from = to; to = swap;
        }
        for (i = 0; i < from.length; ++i) o[i] = from[i];
        for (; i < from.length + undefinedCount; ++i) o[i] = undefined;
        for (; i < n; ++i) delete o[i];
        return o;
    }
    Object.defineProperty(Array.prototype, "sort", {
        value: function sort(f) { return sorted(this, f); },
        writable: true, configurable: true, enumerable: false
    });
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
        forEach: function (f, self) { each(this.all(), f, self); },
        map: function (f, self) { return this.all().map(f, self); },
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
        get: function (property) {
            var all = this.all(), out = [];
            for (var i = 0; i < all.length; ++i)
                out.push(all[i][property]);
            return out;
        },
        set: function (property, value) {
            var all = this.all();
            for (var i = 0; i < all.length; ++i)
                all[i][property] = value;
        },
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
        // An error the program raises: told with the script's line (a
        // script's own errors are told as they are).
        mark: function (e) {
            Object.defineProperty(e, "raisedByTheProgram", { value: true });
            return e;
        },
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

// The names under which the engine's own code runs (the prelude, the
// commands' methods): frames of theirs are no place in the script.
const char* const kPreludeName = "varnel-prelude";

// The ending is compared and not the whole name, so a file name shown with something in front of
// it still matches.
bool isInternalFile(const QString& file)
{
    return file.endsWith(QLatin1String(kPreludeName))
        || file.endsWith(QLatin1String(VRL_ScriptCommands::kMethodsFileName));
}

// The line of the script a failure came from: the innermost frame of the
// script itself in the error's stack ("function@file:line" per line), or
// in the engine's trace of an uncaught throw ("function:line:column:file",
// innermost first); 0 when neither has one.
int scriptLine(const QJSValue& value, const QStringList& trace)
{
    if (value.isError()) {
        const QStringList frames
            = value.property(QStringLiteral("stack")).toString().split(QLatin1Char('\n'));
        for (const QString& frame : frames) {
            const qsizetype at = frame.indexOf(QLatin1Char('@'));
            const qsizetype colon = frame.lastIndexOf(QLatin1Char(':'));
            if (at < 0 || colon <= at)
                continue;
            const int line = frame.mid(colon + 1).toInt();
            // toInt() gives 0 for text that is no number, so such a frame is passed over. A frame
            // of the prelude is passed over as well, and the search goes on to the script line
            // that called it.
            if (line > 0 && !isInternalFile(frame.mid(at + 1, colon - at - 1)))
                return line;
        }
    }
    // A thrown string or plain object carries no stack, so its place can come from the trace
    // alone.
    for (const QString& frame : trace) {
        const QStringList parts = frame.split(QLatin1Char(':'));
        if (parts.size() < 4)
            continue;
        const int line = parts.at(1).toInt();
        if (line > 0 && !isInternalFile(parts.mid(3).join(QLatin1Char(':'))))
            return line;
    }
    return 0;
}

} // namespace

VRL_ScriptEngine::VRL_ScriptEngine(QObject* parent)
    : QObject(parent)
{
}

// Going through dropEngine() releases the script values and the command objects before the engine
// they belong to.
VRL_ScriptEngine::~VRL_ScriptEngine()
{
    dropEngine();
}

// The bound in bytes, from a variable in megabytes. Unset, not a number, zero or negative means
// 2048 MB. The product is 2147483648 then, one more than a 32-bit int holds, so the arithmetic has
// to stay in qint64.
qint64 VRL_ScriptEngine::memoryBound()
{
    bool ok = false;
    const qint64 mb = qEnvironmentVariableIntValue("VARNEL_SCRIPT_MEMORY_MB", &ok);
    return (ok && mb > 0 ? mb : 2048) * 1024 * 1024;
}

// The engine stays local until its prelude has run and its functions are kept; only then does it
// become m_js. Until that moment interrupt() finds no engine and does nothing.
void VRL_ScriptEngine::makeEngine()
{
    auto js = std::make_unique<QJSEngine>();
    js->installExtensions(QJSEngine::ConsoleExtension);
    const QJSValue prelude = js->evaluate(QString::fromUtf8(kPrelude), QLatin1String(kPreludeName));
    Q_ASSERT(!prelude.isError());
    m_elements = prelude.property(QStringLiteral("elements"));
    m_toJson = prelude.property(QStringLiteral("toJson"));
    m_mark = prelude.property(QStringLiteral("mark"));
    {
        const std::lock_guard lock(m_jsMutex);
        m_js = std::move(js);
    }
    // This has to follow the move above: wrap() asks jsEngine() for the engine, which would start
    // makeEngine() again while m_js is still null.
    m_js->globalObject().setProperty(QStringLiteral("app"), wrap(new VRL_ScriptApplication(this)));
}

// Does nothing without an engine, so it may be called twice, as at the start of a run and in the
// destructor. The script values are cleared first, while the engine they refer to still exists.
void VRL_ScriptEngine::dropEngine()
{
    if (!m_js)
        return;
    m_elements = QJSValue();
    m_toJson = QJSValue();
    m_mark = QJSValue();
    m_wrappers.clear();
    m_pruneAt = 1024;
    std::unique_ptr<QJSEngine> js;
    {
        // The pointer is taken out under the lock and the engine is deleted after it. interrupt()
        // thus meets either a whole engine or none, and does not wait for the deletion.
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

// Makes the engine on first use, so objects can be wrapped and errors raised outside a run too.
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

// A source that was set replaces the whole list, its order included; the sorting below applies to
// the controller's documents alone.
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
        // A document without a place, or with one below 1, sorts last. With places 2, none and 1
        // the order becomes 1, 2, none; the stable sort keeps documents without a place in the
        // controller's order.
        bool ok = false;
        const int n = d->property(kVRL_ScriptFilePlaceProperty).toInt(&ok);
        return ok && n > 0 ? n : std::numeric_limits<int>::max();
    };
    std::stable_sort(out.begin(), out.end(),
        [&](const PDFVarnelDocument* a, const PDFVarnelDocument* b) { return place(a) < place(b); });
    return out;
}

// The limit is capped before it becomes an integer: 1e9 seconds make 1e12 ms, which fits, while a
// far larger number of seconds would not fit a qint64. Fractions count: 0.5 s gives 500 ms.
std::chrono::milliseconds VRL_ScriptEngine::timeLimit()
{
    return std::chrono::milliseconds(qint64(std::min(VRL_scriptTimeLimitSeconds(), 1e9) * 1000));
}

VRL_ScriptEngine::Result VRL_ScriptEngine::run(const QString& source, const QString& fileName)
{
    Result result;
    // A command that waits runs the event loop: a script sent meanwhile
    // would run inside this one.
    if (m_running) {
        result.errorNumber = kGenericScriptError;
        result.errorMessage = QString::fromLatin1(kVRL_ScriptBusyMessage);
        return result;
    }
    m_running = true;
    // The number tells a stop queued by interrupt() for this run from one meant for a later run.
    ++m_runNumber;
    // Every run starts from a clean engine.
    dropEngine();
    makeEngine();
    m_lastError.clear();
    VRL_setScriptErrorHandler([this](const QString& text) { m_lastError = text; });
    // A script's changes of a document are one step of its Undo, as one
    // command of the window is.
    QList<QPointer<plat::UndoManager>> groups;
    // The groups are held by weak pointers because a script may close a document before the groups
    // are ended. A save closes its document's group and opens a new one around the write, so the
    // end below still finds one open.
    for (PDFVarnelDocument* d : documents())
        if (plat::UndoManager* um = d ? d->undoManager() : nullptr) {
            um->beginUndoGrouping();
            groups << um;
        }
    QJSValue value;
    QStringList trace;
    VRL_ScriptRunWatch::Passed passed = VRL_ScriptRunWatch::Passed::Nothing;
    // An allocation the system refused, thrown through the engine: the
    // engine may be left inconsistent, so it is abandoned, not deleted.
    bool abandoned = false;
    {
        // The watch lives for the evaluation alone. What it saw has to be read before the block
        // ends and destroys it.
        const VRL_ScriptRunWatch watch([this] { interrupt(); }, memoryBound(), timeLimit());
        try {
            value = m_js->evaluate(source, fileName, 1, &trace);
        } catch (const std::bad_alloc&) {
            abandoned = true;
        }
        passed = abandoned ? VRL_ScriptRunWatch::Passed::Memory : watch.passed();
    }
    // The flag is read before it is cleared, and cleared before toJson() runs below, which would
    // otherwise be stopped at once.
    const bool stopped = m_js->isInterrupted();
    m_js->setInterrupted(false);
    for (const auto& um : groups)
        if (um)
            um->endUndoGrouping();
    VRL_setScriptErrorHandler({});
    const int line = abandoned ? 0 : scriptLine(value, trace);
    const QString where = line > 0 ? QStringLiteral(" (line %1)").arg(line) : QString();
    // The limits are tested first. A script stopped by a limit is also marked as interrupted and
    // may have left an error, and the message should give the limit as the reason.
    if (passed == VRL_ScriptRunWatch::Passed::Memory) {
        result.errorNumber = kOutOfMemory;
        result.errorMessage
            = QStringLiteral("The script used more memory than scripts may (%1 MB) and was stopped%2.")
                  .arg(memoryBound() / (1024 * 1024))
                  .arg(where);
    } else if (passed == VRL_ScriptRunWatch::Passed::Time) {
        result.errorNumber = kTimedOut;
        result.errorMessage = QStringLiteral("The script ran longer than scripts may (%1 s; the environment "
                                             "variable VARNEL_SCRIPT_TIME_LIMIT sets the limit) and was "
                                             "stopped%2.")
                                  .arg(VRL_scriptTimeLimitSeconds())
                                  .arg(where);
    } else if (stopped) {
        result.errorNumber = kStopped;
        result.errorMessage = QStringLiteral("The script was stopped before its end%1.").arg(where);
    } else if (!trace.isEmpty() || value.isError()) {
        describeFailure(value, trace, result);
    } else {
        // Making the JSON runs script code again and may fail on its own, for instance on an
        // object that refers to itself; this is reported as a failure of the script. A script
        // without a value gives "null".
        const QJSValue json = m_toJson.call({ value });
        if (json.isError()) {
            describeFailure(json, {}, result);
        } else {
            result.ok = true;
            result.json = json.toString();
        }
    }
    // What the script made goes now, not at the next script.
    if (abandoned) {
        // The values and the list of wrappers are let go, but release() gives up the engine
        // without running its destructor. The lock is needed here as in dropEngine(), since
        // interrupt() may be reading the pointer.
        m_elements = QJSValue();
        m_toJson = QJSValue();
        m_mark = QJSValue();
        m_wrappers.clear();
        const std::lock_guard lock(m_jsMutex);
        (void)m_js.release();
    } else {
        dropEngine();
    }
    // Reset only after the clean-up, so a script that arrives during it is still refused as busy.
    m_running = false;
    return result;
}

void VRL_ScriptEngine::describeFailure(const QJSValue& value, const QStringList& trace, Result& result)
{
    // Whatever it threw (an error, a string, an object, undefined) fails
    // the script: an error's own number and message when it has them.
    const QJSValue number = value.property(QStringLiteral("number"));
    // An error raised with number -1728 keeps it; a thrown string has no such property and gets
    // the generic number.
    result.errorNumber = number.isNumber() ? number.toInt() : kGenericScriptError;
    const QJSValue message = value.property(QStringLiteral("message"));
    if (value.isError() || (value.isObject() && message.isString()))
        result.errorMessage = message.toString();
    // Reached by a thrown value with no usable message: throw "no" gives "Uncaught exception: no",
    // and a plain object is shown as its JSON.
    if (result.errorMessage.isEmpty())
        result.errorMessage
            = QStringLiteral("Uncaught exception: %1")
                  .arg(value.isObject() ? m_toJson.call({ value }).toString() : value.toString());
    result.errorMessage = namingObjects(result.errorMessage);
    // An error of the script's own with its number is told as it is.
    const bool ownRecord
        = number.isNumber() && !value.property(QStringLiteral("raisedByTheProgram")).toBool();
    // Three cases: a script's own object with a number gets no line, an error from raise() has a
    // number but also the mark and gets one, and an ordinary TypeError has no number and gets one.
    if (const int line = scriptLine(value, trace); line > 0 && !ownRecord)
        result.errorMessage += QStringLiteral(" (line %1)").arg(line);
}

// Qt writes an object into its messages as class and address, such as
// "VRL_ScriptDocument(0x55a0)". Each one of a known class is replaced by what a script would write
// for it, for instance "app.documents.item(1)".
QString VRL_ScriptEngine::namingObjects(const QString& message) const
{
    static const QRegularExpression shown(
        QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)\\(0x([0-9a-fA-F]+)(?:, \"[^\"]*\")?\\)"));
    const auto& classes = VRL_scriptClasses();
    QString out;
    qsizetype done = 0;
    for (auto it = shown.globalMatch(message); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto c = std::find_if(classes.begin(), classes.end(), [&](const VRL_ScriptClass& k) {
            return QLatin1String(k.metaObject->className()) == m.captured(1);
        });
        // Skipped without moving "done", so the text of an unknown class is copied unchanged with
        // the next piece or with the rest at the end.
        if (c == classes.end())
            continue;
        // The object's specifier while it is still there, else its class.
        QString name = c->name;
        // The address from the text is compared as a number and is not used as a pointer. Only
        // objects still alive in m_wrappers can match, so one already deleted keeps its class
        // name.
        const quintptr address = quintptr(m.captured(2).toULongLong(nullptr, 16));
        for (const QPointer<QObject>& o : m_wrappers)
            if (o && quintptr(o.data()) == address)
                if (auto* so = qobject_cast<VRL_ScriptObject*>(o.data());
                    so && !so->objectSpecifier().isEmpty())
                    name = so->objectSpecifier();
        out += message.mid(done, m.capturedStart() - done) + name;
        done = m.capturedEnd();
    }
    return out + message.mid(done);
}

// Stops the script and any wait of its commands. The lock is held while the flag is set, so the
// engine cannot be taken away between the test and the call.
void VRL_ScriptEngine::interrupt()
{
    {
        const std::lock_guard lock(m_jsMutex);
        if (!m_js)
            return;
        m_js->setInterrupted(true);
    }
    // A command waiting for its work stops waiting (on the main thread,
    // where it waits), unless its run has ended meanwhile.
    const quint64 run = m_runNumber.load();
    // The call is queued and may arrive late. A stop meant for run 3 that arrives during run 4
    // finds another number and leaves the wait of run 4 alone.
    QMetaObject::invokeMethod(
        this,
        [this, run] {
            if (m_running && m_runNumber.load() == run)
                VRL_ScriptCommands::stopWaiting();
        },
        Qt::QueuedConnection);
}

// The error takes effect when the C++ code returns to the script, so a caller has to return right
// after this and not go on with its work. The number set here is what describeFailure() reads
// back.
void VRL_ScriptEngine::raise(int number, const QString& message)
{
    QJSValue error = jsEngine().newErrorObject(QJSValue::GenericError, message);
    error.setProperty(QStringLiteral("number"), number);
    // The mark makes describeFailure() add the script's line although the error has a number.
    if (m_mark.isCallable())
        error = m_mark.call({ error });
    m_js->throwError(error);
}

// The list object holds just the owner and the key and asks the owner at each use, so it follows
// the elements as they change.
QJSValue VRL_ScriptEngine::elementList(const QJSValue& owner, const QString& key)
{
    return m_elements.call({ owner, key });
}

// Takes over the object in every case: it is deleted here or handed to the JavaScript engine. A
// caller passes a new object and must not use it afterwards.
QJSValue VRL_ScriptEngine::wrap(QObject* object)
{
    if (!object)
        return QJSValue(QJSValue::NullValue);
    QJSEngine& js = jsEngine();
    // A script stopped while the program works for it (in a loop of the
    // engine's own, such as JSON.stringify walking objects) stops here.
    if (js.isInterrupted()) {
        delete object;
        raise(kStopped, QStringLiteral("The script was stopped before its end."));
        return {};
    }
    // An object without an identity is not looked up or remembered, so each call gives a new
    // wrapper for it.
    auto* scriptObject = qobject_cast<VRL_ScriptObject*>(object);
    const void* identity = scriptObject ? scriptObject->identity() : nullptr;
    // The class is part of the key, so wrappers of different classes may stand for the same thing
    // side by side.
    const std::pair<const QMetaObject*, const void*> key { object->metaObject(), identity };
    if (identity) {
        // The engine gives no value for an object it has collected (and
        // deletes later): a new one stands for the thing then. So does one
        // whose thing has gone (a document closed meanwhile, whose address
        // a new one may take).
        const auto it = m_wrappers.constFind(key);
        auto* known = it != m_wrappers.constEnd() ? qobject_cast<VRL_ScriptObject*>(it->data()) : nullptr;
        if (known && known->identity() == identity)
            if (QJSValue value = js.newQObject(known); !value.isNull()) {
                // The earlier wrapper serves again, with the commands attached when it was made;
                // the one just passed in is not needed.
                delete object;
                return value;
            }
    }
    // Every class a script meets is in the class table (its reference is
    // written and checked from it).
    const auto& classes = VRL_scriptClasses();
    if (scriptObject && std::none_of(classes.begin(), classes.end(), [&](const VRL_ScriptClass& c) {
            return c.metaObject == object->metaObject();
        }))
        qWarning("The script class %s is missing from the class table.", object->metaObject()->className());
    // From here the engine's garbage collection may delete the object. m_wrappers keeps weak
    // pointers for that reason, and an entry turns null when its object goes.
    QJSEngine::setObjectOwnership(object, QJSEngine::JavaScriptOwnership);
    QJSValue value = js.newQObject(object);
    VRL_ScriptCommands::attachCommands(*this, object, value);
    if (identity) {
        // Dead entries are cleared only when the map reaches the bound, not at each insertion. The
        // next bound is twice what is left and at least 1024: 1500 left gives 3000, 100 left gives
        // 1024.
        if (m_wrappers.size() >= m_pruneAt) {
            m_wrappers.removeIf([](const auto& entry) { return entry.value().isNull(); });
            m_pruneAt = std::max<qsizetype>(1024, 2 * m_wrappers.size());
        }
        // An entry under the same key whose object could not be used again is replaced here.
        m_wrappers.insert(key, object);
    }
    return value;
}
