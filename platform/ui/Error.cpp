/*
 * Builds the texts of an error for the user and for logs, and shows an error as a warning alert
 * whose end is reported through a callback.
 */
#include "platform/ui/Error.h"

#include "platform/ui/Alert.h"

#include <QCoreApplication>
#include <QWidget>

namespace plat {

QString Error::informativeText() const
{
    QStringList parts;
    if (!localizedFailureReason.isEmpty())
        parts << localizedFailureReason;
    if (!localizedRecoverySuggestion.isEmpty())
        parts << localizedRecoverySuggestion;
    // Only the direct underlying error is consulted, and only its description.
    if (parts.isEmpty() && underlying && !underlying->localizedDescription.isEmpty())
        parts << underlying->localizedDescription;
    return parts.join(QStringLiteral("\n\n"));
}

QString Error::toString() const
{
    QString s = QStringLiteral("%1 %2: %3").arg(domain).arg(code).arg(localizedDescription);
    if (!localizedFailureReason.isEmpty())
        s += QStringLiteral(" (%1)").arg(localizedFailureReason);
    // Recurses through the chain of causes, outermost first, as in "A 5: save failed (disk full)
    // <- B 2: write failed".
    if (underlying)
        s += QStringLiteral(" <- ") + underlying->toString();
    return s;
}

void presentError(QWidget* window, const Error& err, std::function<void()> onEnd)
{
    auto* alert = new Alert;
    alert->setAlertStyle(Alert::Style::Warning);
    QString message = err.localizedDescription;
    if (message.isEmpty())
        message = QCoreApplication::translate("Error", "The operation couldn’t be completed.");
    alert->setMessageText(message);
    alert->setInformativeText(err.informativeText());
    // The result code is ignored: onEnd runs whichever way the alert ended.
    alert->beginSheet(window, [onEnd = std::move(onEnd)](int) {
        if (onEnd)
            onEnd();
    });
}

} // namespace plat
