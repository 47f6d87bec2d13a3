/*
 * Finds the object that should carry out a named command and runs it there. chain() lists the
 * candidates, targetFor() takes the first that respondsTo() accepts, and perform() runs a
 * registered handler or else a method found through Qt's meta-object data. Handlers and explicit
 * links live in one registry keyed by object address, whose entries go when their object is
 * destroyed. validate() and send() both choose their target through targetFor(), so with an
 * unchanged chain they mean the same object.
 */
#include "platform/ui/ResponderChain.h"

#include "platform/ui/UndolessLineEdit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QTextEdit>
#include <QThread>
#include <QWidget>

#include <cstring>

namespace plat {

namespace {

// What is known of one responder. `next` turns null by itself when that object is destroyed, and
// the validator beside a handler may be empty.
struct Entry
{
    QPointer<QObject> next;
    QHash<QString, std::pair<ResponderChain::Handler, ResponderChain::Validator>> handlers;
    QMetaObject::Connection destroyedConnection;
};

QHash<const QObject*, Entry>& registry()
{
    static QHash<const QObject*, Entry> entries;
    return entries;
}

QPointer<QObject>& delegateRef()
{
    static QPointer<QObject> d;
    return d;
}

// Gives the object's entry, making it on first use. That is also when the destroyed signal is
// connected, once per entry: without the removal, a new object at the same address would inherit
// old handlers. The returned reference holds only until the registry changes.
Entry& entryFor(QObject* object)
{
    auto& reg = registry();
    auto it = reg.find(object);
    if (it == reg.end()) {
        it = reg.insert(object, Entry {});
        it->destroyedConnection
            = QObject::connect(object, &QObject::destroyed, [object] { registry().remove(object); });
    }
    return *it;
}

// Checks in debug builds only, and lets calls pass while there is no application object yet.
void assertMainThread()
{
    Q_ASSERT(!qApp || QThread::currentThread() == qApp->thread());
}

// Takes a capital Q followed by another capital as Qt's naming: "QWidget" counts, while a name
// with a namespace does not.
bool isQtClass(const QMetaObject* mo)
{
    const char* name = mo->className();
    return name[0] == 'Q' && name[1] >= 'A' && name[1] <= 'Z' && !std::strstr(name, "::");
}

bool isTextEditingCommand(const QByteArray& name)
{
    static const QSet<QByteArray> names { "copy", "cut", "paste", "selectAll", "undo", "redo" };
    return names.contains(name);
}

bool isTextWidget(const QObject* object)
{
    return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QTextEdit*>(object)
        || qobject_cast<const QPlainTextEdit*>(object) || qobject_cast<const QAbstractSpinBox*>(object);
}

// Whether the text widget answers the command with its own editing: a line
// edit that keeps no undo history leaves Undo and Redo to the window's (the
// document's) history, which its typing changes.
bool answersTextCommand(const QObject* object, const QByteArray& name)
{
    if (!isTextEditingCommand(name) || !isTextWidget(object))
        return false;
    return !((name == "undo" || name == "redo") && qobject_cast<const UndolessLineEdit*>(object));
}

// The method that implements `command` on `object`, or an invalid one.
QMetaMethod commandMethod(const QObject* object, const QString& command)
{
    const QMetaObject* mo = object->metaObject();
    // Methods below this index belong to Qt's own classes.
    const QMetaObject* qtBase = mo;
    // Inherited methods come first in the index order, so the nearest Qt class's method count is
    // the first index of the program's own methods. For a plain QLineEdit that is the whole list,
    // and only its text commands can match.
    while (qtBase && !isQtClass(qtBase))
        qtBase = qtBase->superClass();
    const int ownFrom = qtBase ? qtBase->methodCount() : 0;
    const QByteArray name = command.toUtf8();
    const bool textCommand = answersTextCommand(object, name);

    // A method whose sender has a default value has a copy without it (after
    // it in the list): that copy is taken only when the method itself does not
    // fit, so that the sender (a menu item with its tag) arrives.
    QMetaMethod withoutSender;
    // Counting down meets the most derived class first, so its method wins over one of the same
    // name in a base class.
    for (int i = mo->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod m = mo->method(i);
        if (m.name() != name || m.access() != QMetaMethod::Public)
            continue;
        // Leaves out signals, which would otherwise match by name as well.
        if (m.methodType() != QMetaMethod::Slot && m.methodType() != QMetaMethod::Method)
            continue;
        if (i < ownFrom && !textCommand)
            continue;
        if (m.parameterCount() == 0) {
            if (!(m.attributes() & QMetaMethod::Cloned))
                return m;
            if (!withoutSender.isValid())
                withoutSender = m;
            continue;
        }
        if (m.parameterCount() == 1 && m.parameterMetaType(0) == QMetaType::fromType<QObject*>())
            return m;
    }
    return withoutSender;
}

// An explicit link goes before the parent widget; if it is unset or its object is gone, the parent
// is used. A window without a link ends the walk, even when it has a parent.
QObject* nextOf(QObject* object)
{
    const auto& reg = registry();
    auto it = reg.constFind(object);
    if (it != reg.constEnd() && it->next)
        return it->next;
    if (auto* w = qobject_cast<QWidget*>(object); w && !w->isWindow())
        return w->parentWidget();
    return nullptr;
}

} // namespace

void ResponderChain::setNextResponder(QObject* responder, QObject* next)
{
    assertMainThread();
    if (!responder)
        return;
    // A null `next` clears only the link; the entry and its handlers stay.
    entryFor(responder).next = next;
}

QObject* ResponderChain::explicitNextResponder(QObject* responder)
{
    const auto& reg = registry();
    auto it = reg.constFind(responder);
    return it != reg.constEnd() ? it->next.data() : nullptr;
}

void ResponderChain::setApplicationDelegate(QObject* delegate)
{
    delegateRef() = delegate;
}

QObject* ResponderChain::applicationDelegate()
{
    return delegateRef();
}

void ResponderChain::registerHandler(
    QObject* responder, const QString& command, Handler handler, Validator validator)
{
    assertMainThread();
    if (!responder || !handler)
        return;
    // A second registration for the same command replaces the handler and its validator together.
    entryFor(responder).handlers.insert(command, { std::move(handler), std::move(validator) });
}

void ResponderChain::unregisterHandler(QObject* responder, const QString& command)
{
    auto& reg = registry();
    auto it = reg.find(responder);
    if (it != reg.end())
        it->handlers.remove(command);
}

bool ResponderChain::respondsTo(const QObject* responder, const QString& command)
{
    if (!responder || command.isEmpty())
        return false;
    const auto& reg = registry();
    auto it = reg.constFind(responder);
    if (it != reg.constEnd() && it->handlers.contains(command))
        return true;
    return commandMethod(responder, command).isValid();
}

QList<QObject*> ResponderChain::chain(QWidget* start)
{
    assertMainThread();
    QList<QObject*> result;
    QSet<QObject*> seen;
    QObject* current = start;
    if (!current)
        current = QApplication::focusWidget();
    if (!current)
        current = QApplication::activeWindow();
    // `seen` stops loops in the explicit links: A to B and back to A gives A, B. It also keeps the
    // delegate from being listed twice.
    while (current && !seen.contains(current)) {
        seen.insert(current);
        result.append(current);
        current = nextOf(current);
    }
    if (QObject* d = delegateRef(); d && !seen.contains(d))
        result.append(d);
    return result;
}

QObject* ResponderChain::targetFor(const QString& command, QWidget* start)
{
    // The nearest object wins even if it later refuses the command in validation; the search does
    // not go on to the next one.
    for (QObject* object : chain(start)) {
        if (respondsTo(object, command))
            return object;
    }
    return nullptr;
}

// The registered validator decides first. A handler without one leaves the decision to the
// target's own UserInterfaceValidations, and a target with neither accepts.
bool ResponderChain::validateWithTarget(QObject* target, UserInterfaceItem& item)
{
    if (!target)
        return false;
    const auto& reg = registry();
    auto it = reg.constFind(target);
    if (it != reg.constEnd()) {
        auto h = it->handlers.constFind(item.command());
        if (h != it->handlers.constEnd() && h->second)
            return h->second(item);
    }
    // The interface is unrelated to QObject, so this cast depends on run-time type information.
    if (auto* v = dynamic_cast<UserInterfaceValidations*>(target))
        return v->validateUserInterfaceItem(item);
    return true;
}

bool ResponderChain::validate(UserInterfaceItem& item, QWidget* start)
{
    return validateWithTarget(targetFor(item.command(), start), item);
}

// Runs the command without asking any validator; a caller that wants the veto has to call
// validate() or validateWithTarget() first. A registered handler goes before a method of the same
// name.
bool ResponderChain::perform(QObject* target, const QString& command, QObject* sender)
{
    if (!target)
        return false;
    const auto& reg = registry();
    auto it = reg.constFind(target);
    if (it != reg.constEnd()) {
        auto h = it->handlers.constFind(command);
        if (h != it->handlers.constEnd()) {
            Handler handler = h->first; // the handler may unregister itself
            handler(sender);
            return true;
        }
    }
    const QMetaMethod m = commandMethod(target, command);
    if (!m.isValid())
        return false;
    // A direct call finishes before perform() returns. A method without parameters simply does not
    // get the sender.
    if (m.parameterCount() == 0)
        return m.invoke(target, Qt::DirectConnection);
    return m.invoke(target, Qt::DirectConnection, Q_ARG(QObject*, sender));
}

bool ResponderChain::send(const QString& command, QObject* sender, QWidget* start)
{
    return perform(targetFor(command, start), command, sender);
}

} // namespace plat
