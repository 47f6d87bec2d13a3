/*
 * Answers a units-changed notice by refreshing the field and scheduling a repaint, without reading
 * the notice.
 */
#include "foundation/widgets/MetricsTextField.h"

#include "foundation/MetricsFormatter.h"

TQMetricsTextField::TQMetricsTextField(QWidget* parent)
    : plat::FormattedLineEdit(parent)
{
}

void TQMetricsTextField::preferredUnitsChanged(const plat::Notification&)
{
    refresh();
    update();
}
