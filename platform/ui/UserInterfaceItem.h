// A menu item, toolbar button or shortcut as the validation step sees it: the
// command it sends, its tag and represented object, and the state, title and
// enabled flag the validator may change. When it wraps a QAction, changes are
// written through to that action.
#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <Qt>

class QAction;

namespace plat {

class UserInterfaceItem
{
public:
    explicit UserInterfaceItem(QString command, int tag = 0, QVariant representedObject = {});
    // Reads command, tag and represented object from an action built by MenuBuilder
    // (or attached by ActionDispatcher).
    explicit UserInterfaceItem(QAction* action);

    const QString& command() const { return m_command; }
    int tag() const { return m_tag; }
    QVariant representedObject() const;
    QAction* action() const { return m_action; }

    // On, off or mixed; mixed shows a dash instead of a check mark.
    Qt::CheckState state() const;
    void setState(Qt::CheckState state);
    QString title() const;
    void setTitle(const QString& title);

private:
    QString m_command;
    int m_tag = 0;
    QVariant m_represented;
    QPointer<QAction> m_action;
    Qt::CheckState m_state = Qt::Unchecked;
    QString m_title;
};

// Implemented by responders that decide whether their commands are available now.
class UserInterfaceValidations
{
public:
    virtual ~UserInterfaceValidations() = default;
    virtual bool validateUserInterfaceItem(UserInterfaceItem& item) = 0;
};

} // namespace plat
