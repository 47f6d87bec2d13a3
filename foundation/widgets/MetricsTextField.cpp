#include "foundation/widgets/MetricsTextField.h"

#include "foundation/MetricsFormatter.h"

#include <QMutex>

namespace {
QMutex g_formatterMutex;
std::shared_ptr<TQMetricsFormatter> g_formatter;
} // namespace

TQMetricsTextField::TQMetricsTextField(QWidget* parent)
    : plat::FormattedLineEdit(parent)
{
}

void TQMetricsTextField::preferredUnitsChanged(const plat::Notification&)
{
    refresh();
    update();
}

std::shared_ptr<TQMetricsFormatter> TQApplicationMetricsFormatter()
{
    QMutexLocker lock(&g_formatterMutex);
    return g_formatter;
}

void TQSetApplicationMetricsFormatter(std::shared_ptr<TQMetricsFormatter> formatter)
{
    QMutexLocker lock(&g_formatterMutex);
    g_formatter = std::move(formatter);
}
