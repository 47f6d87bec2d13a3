/*
 * Keeps the paper layout in points and the print options in a dictionary, whose getters supply
 * defaults for missing entries. A new object starts with zero margins on Letter or A4, by locale.
 */
#include "platform/ui/PrintInfo.h"

#include "platform/base/SystemInfo.h"

#include <QPageSize>

namespace plat {

PrintInfo::PrintInfo()
    : m_layout(QPageSize(SystemInfo::isInchesLocale() ? QPageSize::Letter : QPageSize::A4),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point)
{
    m_dictionary.insert(QString::fromLatin1(kAutoRotate), true);
    m_dictionary.insert(QString::fromLatin1(kScalingMode), int(ScaleToFit));
}

QSizeF PrintInfo::paperSize() const
{
    return m_layout.fullRect(QPageLayout::Point).size();
}

QRectF PrintInfo::imageableRect() const
{
    const QRectF full = m_layout.fullRect(QPageLayout::Point);
    const QRectF paint = m_layout.paintRect(QPageLayout::Point);
    // Qt measures from the top; PDF user space from the bottom.
    return QRectF(paint.left(), full.height() - paint.bottom(), paint.width(), paint.height());
}

bool PrintInfo::autoRotate() const
{
    return m_dictionary.value(QString::fromLatin1(kAutoRotate), true).toBool();
}

void PrintInfo::setAutoRotate(bool on)
{
    m_dictionary.insert(QString::fromLatin1(kAutoRotate), on);
}

int PrintInfo::scalingMode() const
{
    const int mode = m_dictionary.value(QString::fromLatin1(kScalingMode), int(ScaleToFit)).toInt();
    // The setter stores any number, so the range is checked on reading, and a value outside it
    // counts as ScaleToFit.
    return mode >= NoScaling && mode <= ScaleDownLarge ? mode : int(ScaleToFit);
}

void PrintInfo::setScalingMode(int mode)
{
    m_dictionary.insert(QString::fromLatin1(kScalingMode), mode);
}

} // namespace plat
