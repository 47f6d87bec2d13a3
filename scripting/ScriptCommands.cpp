/*
 * Joins the table of script commands to the script objects that offer them, and holds the helpers
 * their handlers share. An object's value gets a prototype built for its class; each method on it
 * calls back into one invoker per JavaScript engine, which checks the receiver, turns the
 * arguments into a map and runs the matching handler. Handlers that start asynchronous work wait
 * in nested event loops, kept in one shared list so that all can be ended together. Selections are
 * read from and written to the document's canvas, or an object attached to the document when it
 * has none. The text functions turn word, line and character numbers into offsets.
 */
#include "scripting/ScriptCommands.h"

#include "canvas/VRL_PDFView.h"
#include "document/PDFVarnelDocument.h"
#include "platform/pdf/PDFSelection.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptObjects.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QUrl>

namespace VRL_ScriptCommands {

namespace {

// Calls the handlers for the engine's command methods, and keeps the
// engine's object that gives a class its commands (one for each run's
// JavaScript engine, its child).
class Invoker : public QObject
{
    Q_OBJECT
public:
    // Being a child of the JavaScript engine lets attachCommands find the invoker again, and ends
    // it together with the engine its cached values belong to.
    explicit Invoker(VRL_ScriptEngine* engine)
        : QObject(&engine->jsEngine())
        , m_engine(engine)
    {
    }

    Q_INVOKABLE QJSValue invoke(
        const QString& className, const QString& name, const QJSValue& receiver, const QJSValue& arguments)
    {
        // The receiver is whatever `this` was in the script. A method can be taken from one object
        // and called on another, so the class is checked on each call, before a handler relies on
        // it.
        auto* object = qobject_cast<VRL_ScriptObject*>(receiver.toQObject());
        if (!object || object->className() != className) {
            m_engine->raise(VRL_ScriptEngine::kNoSuchObject,
                QStringLiteral("The %1 command needs a %2.").arg(name, className));
            return {};
        }
        // The call holds references to the engine and the receiver, so a handler must not keep it
        // for work that outlives the call. Without an argument object the map stays empty.
        Call call { *m_engine, *object, {} };
        if (arguments.isObject())
            call.arguments = arguments.toVariant().toMap();
        for (const Command& command : commands())
            if (command.className == className && command.name == name)
                return command.handler(call);
        return {};
    }

    QJSValue prototypeFor(const QString& className)
    {
        if (const auto it = m_prototypes.constFind(className); it != m_prototypes.constEnd())
            return *it;
        QStringList names;
        for (const Command& command : commands())
            if (command.className == className)
                names << command.name;
        QJSEngine& js = m_engine->jsEngine();
        // The inner function gives each method its own `name`. With `var`, closures made directly
        // in the loop would share one variable and all would invoke the last command.
        const QJSValue make = js.evaluate(QStringLiteral(R"JS(
(function (invoker, className, names) {
    var prototype = {
        toJSON: function () { return this.objectSpecifier; }
    };
    for (var i = 0; i < names.length; ++i) (function (name) {
        prototype[name] = function (args) {
            return invoker.invoke(className, name, this, args === undefined ? null : args);
        };
    })(names[i]);
    return prototype;
}))JS"),
            QLatin1String(kMethodsFileName));
        const QJSValue prototype = make.call({ js.newQObject(this), className, js.toScriptValue(names) });
        m_prototypes.insert(className, prototype);
        return prototype;
    }

private:
    VRL_ScriptEngine* m_engine;
    // One prototype for each class name, shared by all objects of that class. The values are bound
    // to one JavaScript engine, so they are kept here and not in a static table.
    QHash<QString, QJSValue> m_prototypes;
};

// The selection of a document shown in no window (found by its name: a
// class without its own meta-object cannot be told apart by findChild).
class SelectionHolder : public QObject
{
public:
    explicit SelectionHolder(QObject* parent)
        : QObject(parent)
    {
        setObjectName(name());
    }
    static QString name() { return QStringLiteral("VRL_ScriptSelectionHolder"); }
    static SelectionHolder* of(const QObject* document)
    {
        // The name alone does not prove the type, so the cast yields null for another child that
        // happens to bear it.
        return document ? dynamic_cast<SelectionHolder*>(
                   document->findChild<QObject*>(name(), Qt::FindDirectChildrenOnly))
                        : nullptr;
    }
    plat::PDFSelection selection;
};

} // namespace

const QList<Command>& commands()
{
    // Built at the first call and kept from then on, so references to the list and its entries
    // stay valid. Where two entries share class and name, the earlier one runs.
    static const QList<Command> all = [] {
        QList<Command> list;
        list += textCommands();
        list += documentCommands();
        list += exportCommands();
        return list;
    }();
    return all;
}

void attachCommands(VRL_ScriptEngine& engine, QObject* object, QJSValue& value)
{
    auto* scriptObject = qobject_cast<VRL_ScriptObject*>(object);
    if (!scriptObject)
        return;
    auto* invoker = engine.jsEngine().findChild<Invoker*>(QString(), Qt::FindDirectChildrenOnly);
    if (!invoker) {
        invoker = new Invoker(&engine);
        // The script engine holds a wrapper of the invoker; with this ownership its garbage
        // collector never deletes the object behind it.
        QJSEngine::setObjectOwnership(invoker, QJSEngine::CppOwnership);
    }
    const QJSValue prototype = invoker->prototypeFor(scriptObject->className());
    if (prototype.isObject())
        value.setPrototype(prototype);
}

std::optional<QString> codeArgument(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString code = value.toString();
        // Text is taken as it stands if it has exactly four characters; digits in a string are not
        // read as a number.
        return code.size() == 4 ? std::optional<QString>(code) : std::nullopt;
    }
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok || number < 0 || number > 0xFFFFFFFFLL || !value.canConvert<qint64>())
        return std::nullopt;
    QString code;
    // The highest byte comes first: 0x73617665 gives 0x73, 0x61, 0x76, 0x65, which is "save".
    for (int shift = 24; shift >= 0; shift -= 8)
        code += QChar(char16_t((number >> shift) & 0xFF));
    return code;
}

std::optional<QString> fileArgument(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QUrl)
        return std::nullopt;
    QString path = value.toString();
    if (value.typeId() == QMetaType::QUrl || path.startsWith(QLatin1String("file:"))) {
        const QUrl url(path);
        if (!url.isLocalFile())
            return std::nullopt;
        path = url.toLocalFile();
    }
    // A relative path would depend on the program's working folder.
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    // A folder is no file (written to, it would become a file beside it,
    // named after it).
    if (path.endsWith(QLatin1Char('/')) || QFileInfo(path).isDir())
        return std::nullopt;
    // Cleaning comes last because it drops a trailing slash: "/tmp/new/" would turn into
    // "/tmp/new" and pass the folder test above. The file need not exist.
    return QDir::cleanPath(path);
}

namespace {
// The loops of the commands that wait, innermost last.
QList<QPointer<QEventLoop>>& waits()
{
    static QList<QPointer<QEventLoop>> loops;
    return loops;
}
} // namespace

void runWaitLoop(QEventLoop& loop)
{
    // The loop is listed only while it runs. Waits can nest, when an event handled in one loop
    // starts another; an outer loop returns only after the inner ones have.
    waits().append(&loop);
    loop.exec();
    waits().removeAll(&loop);
}

void stopWaiting()
{
    for (const QPointer<QEventLoop>& loop : waits())
        if (loop)
            loop->quit();
}

void waitUntilDone(const std::function<void(std::function<void()> done)>& start)
{
    // Shared with the callback, not a plain local: after stopWaiting this function returns while
    // the work goes on, and a late call of `done` must still find the flag. The guarded pointer is
    // null by then, so the vanished loop is not touched.
    auto finished = std::make_shared<bool>(false);
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    start([finished, waiting] {
        *finished = true;
        if (waiting)
            waiting->quit();
    });
    // An operation may call `done` before `start` returns. Quitting a loop that does not run yet
    // has no effect, so entering it then would wait for a signal already given.
    if (!*finished)
        runWaitLoop(loop);
}

VRL_PDFView* canvasOf(PDFVarnelDocument* document)
{
    if (!document)
        return nullptr;
    // Searches the widgets anew on each call, so a window opened or closed in between is noticed.
    // With several views of one document the first found counts.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (VRL_PDFView* view : top->findChildren<VRL_PDFView*>())
            if (view->varnelDocument() == document)
                return view;
    return nullptr;
}

plat::PDFSelection currentSelection(PDFVarnelDocument* document)
{
    if (VRL_PDFView* canvas = canvasOf(document))
        return canvas->currentSelection();
    if (auto* holder = SelectionHolder::of(document))
        return holder->selection;
    return {};
}

void setCurrentSelection(PDFVarnelDocument* document, const plat::PDFSelection& selection)
{
    if (VRL_PDFView* canvas = canvasOf(document)) {
        if (selection.isEmpty())
            canvas->clearSelection();
        else
            canvas->setCurrentSelection(selection);
        return;
    }
    if (!document)
        return;
    auto* holder = SelectionHolder::of(document);
    // Created at the first write only, as a child of the document, which deletes it. Reading the
    // selection never creates one.
    if (!holder)
        holder = new SelectionHolder(document);
    holder->selection = selection;
}

// ---- text positions ---------------------------------------------------------------------------

namespace {

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

} // namespace

QList<qint64> occurrenceOffsets(const QString& text, const QString& needle)
{
    QList<qint64> offsets;
    // An empty needle is found at every position and would not move the search on, so the loop
    // below would never end.
    if (needle.isEmpty())
        return offsets;
    // The search resumes behind the whole match: "aa" in "aaaa" gives 0 and 2, not 1.
    for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive))
        offsets << at;
    return offsets;
}

std::optional<std::pair<qint64, qint64>> nthWord(const QString& text, qint64 n)
{
    const qsizetype length = text.size();
    qsizetype i = 0;
    // For "ab, cd" and n = 2 the first pass covers [0, 2), the second skips the comma and space
    // and returns [4, 6). An apostrophe also parts words, so "don't" counts as two. With n below 1
    // the loop does not run and nothing is found.
    for (qint64 count = 1; n > 0; ++count) {
        while (i < length && !text.at(i).isLetterOrNumber())
            ++i;
        if (i >= length)
            return std::nullopt;
        const qsizetype start = i;
        while (i < length && text.at(i).isLetterOrNumber())
            ++i;
        if (count == n)
            return std::make_pair(qint64(start), qint64(i));
    }
    return std::nullopt;
}

std::optional<std::pair<qint64, qint64>> nthLine(const QString& text, qint64 n)
{
    const qsizetype length = text.size();
    qsizetype i = 0;
    for (qint64 count = 1; n > 0; ++count) {
        while (i < length && (text.at(i).isSpace() || isLineEnd(text.at(i))))
            ++i;
        if (i >= length)
            return std::nullopt;
        const qsizetype start = i;
        while (i < length && !isLineEnd(text.at(i)))
            ++i;
        if (count == n)
            return std::make_pair(qint64(start), qint64(i));
    }
    return std::nullopt;
}

std::optional<std::pair<qint64, qint64>> pageTextRange(const QString& text, const QVariantMap& arguments)
{
    const qint64 length = text.size();
    const auto number = [&](const char* key) -> std::optional<qint64> {
        const QVariant v = arguments.value(QLatin1String(key));
        if (!v.isValid() || v.isNull())
            return std::nullopt;
        return v.toLongLong();
    };
    // A start given as the sole argument also sets the end; with any second key the end stays 0
    // unless an end argument sets it. An end without a start counts from the text's beginning.
    const bool alone = arguments.size() == 1;
    qint64 s = 0;
    qint64 e = 0;
    // A word or line past the last one starts or ends at the text's end.
    const auto wordOrLine = [&](bool word, qint64 n) { return word ? nthWord(text, n) : nthLine(text, n); };
    // Characters count from 1 and the end is inclusive, so only the start is shifted: 3 to 5
    // becomes [2, 5), three characters.
    if (const auto n = number("startCharacter")) {
        s = *n - 1;
        if (alone)
            e = length;
    }
    // Lines are handled after words, and both after characters, so if several kinds are given the
    // last one handled wins. The ends below follow the same order.
    for (const bool word : { true, false }) {
        if (const auto n = number(word ? "startWord" : "startLine")) {
            const auto found = *n == 0 ? std::optional<std::pair<qint64, qint64>>() : wordOrLine(word, *n);
            s = *n == 0 ? 0 : (found ? found->first : length);
            // A lone word selects from there to the end of the text, a lone line just that line.
            if (alone)
                e = word || !found ? length : found->second;
            // Number 0 stands for the place before the text; alone it selects nothing.
            if (alone && *n == 0)
                e = 0;
        }
    }
    if (const auto n = number("endCharacter"))
        e = *n;
    for (const bool word : { true, false })
        if (const auto n = number(word ? "endWord" : "endLine")) {
            const auto found = *n == 0 ? std::optional<std::pair<qint64, qint64>>() : wordOrLine(word, *n);
            e = *n == 0 ? 0 : (found ? found->second : length);
        }
    // An end past the text ends with it; a start that is not found (below
    // the first character) or not before the end selects nothing.
    e = std::min(e, length);
    // What passes satisfies 0 <= s < e <= length, so callers can use the range on the text without
    // further checks.
    if (s < 0 || e <= s)
        return std::nullopt;
    return std::make_pair(s, e);
}

} // namespace VRL_ScriptCommands

#include "ScriptCommands.moc"
