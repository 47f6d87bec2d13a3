// Named notifications with a sender and user info, delivered synchronously on
// the posting thread (any thread) before post() returns; an observer that is a
// QObject gets a notification posted on another thread than its own as a
// queued call on its own thread (dropped when it is destroyed first).
//
//   auto& nc = plat::NotificationCenter::defaultCenter();
//   nc.addObserver(this, plat::names::UndoManagerDidUndoChange, manager,
//                  [this](const plat::Notification& n) { ... });
//   nc.post(QStringLiteral("PDFAnnotationChanged"), annotation, {{"object", ...}});
//   nc.removeObserver(this);   // in the destructor, for non-QObject observers
//
// An empty name or a null sender in addObserver matches every name or sender.
// Observers may add or remove observers while a notification is delivered; an
// observer removed during a delivery is not called any more from then on.
// Observers that are QObjects are removed automatically when destroyed.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace plat {

struct Notification
{
    QString name;
    const void* sender = nullptr; // identity of the posting object; may be null
    QVariantMap userInfo;

    // userInfo["object"], the object most notices carry.
    QVariant object() const { return userInfo.value(QStringLiteral("object")); }
};

class NotificationCenter
{
public:
    using Callback = std::function<void(const Notification&)>;
    using Token = quint64; // 0 is never a valid token

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide centre (never destroyed).
    static NotificationCenter& defaultCenter();

    // Registers fn for notifications named name (any when empty) from sender
    // (any when null). observer is the identity used by removeObserver; it may
    // be null when only the token is kept.
    Token addObserver(const void* observer, const QString& name, const void* sender, Callback fn);
    // As above; the observation ends automatically when observer is destroyed,
    // and fn runs on observer's thread.
    Token addObserver(const QObject* observer, const QString& name, const void* sender, Callback fn);

    // As addObserver, but fn always runs on the main thread: directly when the
    // post is made there, else as a queued call (a removal before that call
    // still suppresses it).
    Token observeOnMain(const void* observer, const QString& name, const void* sender, Callback fn);
    Token observeOnMain(const QObject* observer, const QString& name, const void* sender, Callback fn);

    void removeObserver(Token token);
    // Every observation of observer.
    void removeObserver(const void* observer);
    // The observations of observer for name; with a sender, only those
    // registered for that sender.
    void removeObserver(const void* observer, const QString& name, const void* sender = nullptr);

    void post(const Notification& notification);
    void post(const QString& name, const void* sender = nullptr, const QVariantMap& userInfo = {});

    // Number of registered observations (tests).
    int observationCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    Token add(const void* observer, const QObject* qobject, const QString& name, const void* sender,
        Callback fn, bool onMain);
};

} // namespace plat
