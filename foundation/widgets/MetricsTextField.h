// TQMetricsTextField: the text field for lengths. It shows its value through
// its formatter and redraws itself in the current unit when told the units
// changed; it does not register for that notice itself.
#pragma once

#include "foundation/MetricsFormatter.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/FormattedLineEdit.h"

class TQMetricsTextField : public plat::FormattedLineEdit
{
    Q_OBJECT
public:
    explicit TQMetricsTextField(QWidget* parent = nullptr);
    // Shows the value again in the formatter's current unit.
    void preferredUnitsChanged(const plat::Notification& notification);
};
