/*
 * Each bind function makes two connections on a control: follow() carries the stored value to the
 * control, and a signal of the control carries the user's change to the store. The QSignalBlocker
 * around each update keeps the first path from setting off the second. The control is the context
 * object of both connections, so Qt drops them when it is destroyed.
 */
#include "app/DefaultsBinding.h"

#include "platform/store/UserDefaults.h"
#include "platform/ui/FormattedLineEdit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSignalBlocker>

namespace VRL_DefaultsBinding {

namespace {

plat::UserDefaults& defaults()
{
    return plat::UserDefaults::standard();
}

// Runs show() now and again whenever the setting changes, while the control
// lives. Changes arrive in the thread that made them; the control is updated
// on its own thread.
template <typename Show> void follow(QObject* control, const QString& key, Show show)
{
    show();
    QObject::connect(
        &defaults(), &plat::UserDefaults::valueChanged, control,
        [key, show](const QString& changed) {
            if (changed == key)
                show();
        },
        Qt::AutoConnection);
}

} // namespace

void bindCheckBox(QAbstractButton* box, const QString& key, bool inverted)
{
    box->setCheckable(true);
    follow(box, key, [box, key, inverted] {
        const QSignalBlocker block(box);
        // Unequal works as an exclusive or: a stored true with inverted set shows an unchecked
        // box, and the toggled handler turns it back the same way.
        box->setChecked(defaults().boolFor(key) != inverted);
    });
    QObject::connect(box, &QAbstractButton::toggled, box,
        [key, inverted](bool checked) { defaults().setBool(key, checked != inverted); });
}

void bindPopupIndex(QComboBox* popup, const QString& key)
{
    follow(popup, key, [popup, key] {
        const QSignalBlocker block(popup);
        const qint64 index = defaults().integerFor(key);
        // An index outside the list selects nothing: with 3 items, a stored 3 gives -1, and the
        // setting stays as it is.
        popup->setCurrentIndex(index >= 0 && index < popup->count() ? int(index) : -1);
    });
    QObject::connect(popup, &QComboBox::activated, popup, [key](int index) {
        if (index >= 0)
            defaults().setInteger(key, index);
    });
}

void bindNumber(plat::FormattedLineEdit* field, const QString& key)
{
    follow(field, key, [field, key] {
        const QSignalBlocker block(field);
        field->setValue(defaults().object(key).isValid() ? QVariant(defaults().doubleFor(key)) : QVariant());
    });
    QObject::connect(field, &plat::FormattedLineEdit::valueCommitted, field, [key](const QVariant& value) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // A value that is no number, such as an invalid QVariant, leaves the setting unchanged.
        if (ok)
            defaults().setDouble(key, number);
    });
}

} // namespace VRL_DefaultsBinding
