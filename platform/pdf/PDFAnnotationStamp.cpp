#include "platform/pdf/PDFAnnotationStamp.h"

#include "platform/pdf/ActionIO.h"
#include "platform/pdf/MuPDF.h"

namespace plat {

using namespace mu;

PDFAnnotationStamp::PDFAnnotationStamp(const QRectF& bounds, const QString& name)
    : PDFAnnotation(bounds, QStringLiteral("Stamp"))
{
    {
        const Core c = core();
        Lock lock(c->mutex);
        dputName(dictionary(), PDF_NAME(Name), name);
    }
    setColor(QColor(255, 0, 0));
}

QString PDFAnnotationStamp::name() const
{
    const Core c = core();
    if (!c)
        return {};
    Lock lock(c->mutex);
    pdf_obj* n = dget(dictionary(), PDF_NAME(Name));
    return isName(n) ? nameOf(n) : textOf(n);
}

void PDFAnnotationStamp::setName(const QString& name)
{
    const Core c = core();
    if (!c)
        return;
    {
        Lock lock(c->mutex);
        dputName(dictionary(), PDF_NAME(Name), name);
    }
    updateAppearance();
}

}  // namespace plat
