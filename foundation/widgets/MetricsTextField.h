// TQMetricsTextField: the text field for lengths. It shows its value through
// its formatter and redraws itself in the current unit when told the units
// changed; it does not register for that notice itself.
#pragma once

#include "platform/notify/NotificationCenter.h"
#include "platform/ui/FormattedLineEdit.h"

class TQMetricsFormatter;

class TQMetricsTextField : public plat::FormattedLineEdit
{
    Q_OBJECT
public:
    explicit TQMetricsTextField(QWidget* parent = nullptr);
    // Shows the value again in the formatter's current unit.
    void preferredUnitsChanged(const plat::Notification& notification);
};

// The name of the notice posted after the preferred units changed.
inline const QString TQDefaultUnitsChanged = QStringLiteral("TQDefaultUnitsChanged");

// The application-wide length formatter (in the preferred units), which the
// application shell makes at launch; null until then.
std::shared_ptr<TQMetricsFormatter> TQApplicationMetricsFormatter();
void TQSetApplicationMetricsFormatter(std::shared_ptr<TQMetricsFormatter> formatter);
