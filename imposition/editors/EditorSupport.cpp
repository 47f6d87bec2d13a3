/*
 * Turns typed text into a length in points or a refusal with its reason, and keeps the mouse wheel
 * from changing controls that lack the focus. typedLength lets the formatter parse the text, then
 * hands the number to lengthInRange, which decides on the range and words the refusal through the
 * same formatter. wheelOnlyWithFocus puts one event filter under the root widget and installs it
 * on the combo boxes and spin boxes found below.
 */
#include "imposition/editors/EditorSupport.h"

#include "foundation/MetricsFormatter.h"
#include "platform/base/Formatter.h"
#include "platform/l10n/Strings.h"
#include "services/AppServices.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace ImpositionEditor {

namespace {

// Lets a wheel event pass a control without the focus on to its parents.
class WheelGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        const auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->hasFocus())
            return false;
        // Ignored and taken: the application hands it to the parent.
        event->ignore();
        return true;
    }
};

} // namespace

QString localized(const char* key)
{
    return plat::tr("Imposition", key);
}

std::shared_ptr<const TQMetricsFormatter> lengthFormatter()
{
    if (VRL_AppServices* services = VRL_AppServices::shared())
        if (auto shared = services->sharedMetricsFormatter())
            return shared;
    // Built on the first call that finds no shared formatter, then reused by later ones.
    static const auto points = std::make_shared<TQMetricsFormatter>(TQUnitPoints, 3, QString());
    return points;
}

ImpositionResult<double> typedLength(
    const plat::Formatter* formatter, const QString& text, double minimum, double maximum)
{
    // Seeded with the text, so that after a refusal a double in it can only come from the
    // formatter and goes on to the range check. Without a formatter it stays a string and the text
    // is refused.
    QVariant value = text;
    QString error;
    // A length past the formatter's own bounds is refused below, with the
    // field's range.
    if (!formatter || !formatter->valueForString(text, &value, &error))
        if (value.typeId() != QMetaType::Double)
            return ImpositionResult<double>::failure(error.isEmpty() ? localized("Enter a length.") : error);
    return lengthInRange(formatter, value.toDouble(), minimum, maximum);
}

ImpositionResult<double> lengthInRange(
    const plat::Formatter* formatter, double length, double minimum, double maximum)
{
    // Both bounds are included; a NaN fails the comparisons and is refused too.
    if (length >= minimum && length <= maximum)
        return { length, {} };
    const auto shown
        = [formatter](double v) { return formatter ? formatter->stringForValue(v) : QString::number(v); };
    return ImpositionResult<double>::failure(
        localized("Enter a length from %1 to %2.").arg(shown(minimum), shown(maximum)));
}

void wheelOnlyWithFocus(QWidget* root)
{
    if (!root)
        return;
    static const QString name = QStringLiteral("wheelOnlyWithFocusGuard");
    QObject* guard = root->findChild<QObject*>(name, Qt::FindDirectChildrenOnly);
    if (!guard) {
        // A child of root, so it is deleted with it, and a later call finds it by name instead of
        // adding a second.
        guard = new WheelGuard(root);
        guard->setObjectName(name);
    }
    QList<QWidget*> controls;
    for (QComboBox* c : root->findChildren<QComboBox*>())
        controls.append(c);
    for (QAbstractSpinBox* s : root->findChildren<QAbstractSpinBox*>())
        controls.append(s);
    for (QWidget* w : controls) {
        // The wheel no longer gives the focus either.
        if (w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        w->removeEventFilter(guard);
        w->installEventFilter(guard);
    }
}

} // namespace ImpositionEditor
