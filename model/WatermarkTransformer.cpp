/*
 * Compares the number held in a QVariant with the tiling mode's value. The plain and the inverted
 * object run the same code and differ only in a flag that inverted() sets before handing the
 * object out.
 */
#include "model/WatermarkTransformer.h"

#include "model/Watermark.h"

#include <cmath>
#include <memory>

TQIsNotTilingWatermarkTransformer TQIsNotTilingWatermarkTransformer::inverted()
{
    TQIsNotTilingWatermarkTransformer t;
    t.m_invert = true;
    return t;
}

QVariant TQIsNotTilingWatermarkTransformer::transformedValue(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        throw std::logic_error(QStringLiteral("Value (%1) does not respond to -floatValue.")
                                   .arg(QString::fromLatin1(value.typeName()))
                                   .toStdString());
    // The fraction is dropped before the comparison, so 5 and 5.9 both count as tiling (mode 5)
    // while 4.9 becomes 4 and does not.
    const bool tiling = qint64(std::trunc(number)) == VRLWatermarkSizeTile;
    return QVariant(m_invert ? tiling : !tiling);
}

void TQIsNotTilingWatermarkTransformer::registerNamedTransformers()
{
    plat::ValueTransformers::registerNamed(
        QString::fromLatin1(registeredName), std::make_shared<TQIsNotTilingWatermarkTransformer>());
    plat::ValueTransformers::registerNamed(QString::fromLatin1(invertedRegisteredName),
        std::make_shared<TQIsNotTilingWatermarkTransformer>(inverted()));
}
