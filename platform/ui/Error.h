// Error objects that travel from where a failure is found to where it is
// shown, and presenting them to the user as an alert.
#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QWidget;

namespace plat {

struct Error
{
    QString domain;
    qint64 code = 0;
    QString localizedDescription; // the alert's message text
    QString localizedFailureReason; // shown under it
    QString localizedRecoverySuggestion;
    std::shared_ptr<const Error> underlying;
    QVariantMap userInfo;

    Error() = default;
    Error(QString domain, qint64 code, QString description, QString failureReason = {})
        : domain(std::move(domain))
        , code(code)
        , localizedDescription(std::move(description))
        , localizedFailureReason(std::move(failureReason))
    {
    }

    bool isNull() const { return domain.isEmpty() && code == 0 && localizedDescription.isEmpty(); }

    void setUnderlying(const Error& e) { underlying = std::make_shared<const Error>(e); }

    // The informative text of the alert: failure reason, then recovery
    // suggestion, each on its own paragraph. When both are empty and there is
    // an underlying error, its description is used.
    QString informativeText() const;

    // One line for logs: "domain code: description (reason)".
    QString toString() const;
};

// Presents err in an alert: as a sheet on the window of window, or
// application-modal when window is null. Never blocks; onEnd (optional) runs
// once when the user has dismissed it.
void presentError(QWidget* window, const Error& err, std::function<void()> onEnd = {});

} // namespace plat
