// Rubber stamps, named by their PDF stamp name ("Approved", "Draft", ...).
#pragma once

#include "platform/pdf/PDFAnnotation.h"

namespace plat {

class PDFAnnotationStamp : public PDFAnnotation
{
public:
    PDFAnnotationStamp() = default;
    explicit PDFAnnotationStamp(const QRectF& bounds, const QString& name = QStringLiteral("Draft"));
    QString name() const;
    void setName(const QString& name);
};

} // namespace plat
