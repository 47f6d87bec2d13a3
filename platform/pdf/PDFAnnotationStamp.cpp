#include "platform/pdf/PDFAnnotationStamp.h"

#include "platform/pdf/ActionIO.h"
#include "platform/pdf/MuPDF.h"

namespace plat {

using namespace mu;

PDFAnnotationStamp::PDFAnnotationStamp(const QRectF& bounds, const QString& name)
    : PDFAnnotation(bounds, QStringLiteral("Stamp"))
{
    withDictionary([&](pdf_obj* d) { dputName(d, PDF_NAME(Name), name); });
    setColor(QColor(255, 0, 0));
}

QString PDFAnnotationStamp::name() const
{
    return withDictionary([&](pdf_obj* d) -> QString {
        pdf_obj* n = dget(d, PDF_NAME(Name));
        return isName(n) ? nameOf(n) : textOf(n);
    });
}

void PDFAnnotationStamp::setName(const QString& name)
{
    if (!withDictionary([&](pdf_obj* d) { dputName(d, PDF_NAME(Name), name); }))
        return;
    updateAppearance();
}

} // namespace plat
