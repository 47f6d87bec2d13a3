// Sends a command (a name such as "copy", "zoomIn" or "performClose") to the
// first object in the responder chain that implements it.
//
// The chain starts at the focus widget of the active window (or at a given
// widget) and runs through its parent widgets to the window, then through the
// explicit next responders set with setNextResponder (a window's controller, the
// controller's document), and ends at the application delegate.
//
// An object implements a command when a handler is registered for it, or when
// its class declares a public slot or Q_INVOKABLE method of that name taking no
// argument or a single QObject* (the sender). Only methods of the program's own
// classes count, never those Qt's base classes declare (so "close" or "hide"
// never reach QWidget's slots), except the editing slots copy, cut, paste,
// selectAll, undo and redo of Qt's text widgets.
//
// Before a command runs, its target may veto it: a registered validator, or
// UserInterfaceValidations::validateUserInterfaceItem on the target, decides.
// Main thread only.
#pragma once

#include "platform/ui/UserInterfaceItem.h"

#include <QList>
#include <QString>
#include <functional>

class QObject;
class QWidget;

namespace plat {

class ResponderChain
{
public:
    using Handler = std::function<void(QObject* sender)>;
    using Validator = std::function<bool(UserInterfaceItem& item)>;

    // The responder that follows `responder` (nullptr removes the link).
    static void setNextResponder(QObject* responder, QObject* next);
    static QObject* explicitNextResponder(QObject* responder);

    static void setApplicationDelegate(QObject* delegate);
    static QObject* applicationDelegate();

    // Handlers registered for an object; removed when the object is destroyed.
    static void registerHandler(
        QObject* responder, const QString& command, Handler handler, Validator validator = {});
    static void unregisterHandler(QObject* responder, const QString& command);

    static bool respondsTo(const QObject* responder, const QString& command);

    // The chain from `start`, or from the focus widget (else the active window).
    static QList<QObject*> chain(QWidget* start = nullptr);
    static QObject* targetFor(const QString& command, QWidget* start = nullptr);

    // Whether the item's command has a target that accepts it now. Validators
    // may also change the item's state and title.
    static bool validate(UserInterfaceItem& item, QWidget* start = nullptr);
    // Asks the target alone (no chain walk).
    static bool validateWithTarget(QObject* target, UserInterfaceItem& item);

    // Runs the command on its target; false when nobody implements it.
    static bool send(const QString& command, QObject* sender = nullptr, QWidget* start = nullptr);
    // Runs the command on this object if it implements it.
    static bool perform(QObject* target, const QString& command, QObject* sender = nullptr);
};

} // namespace plat
