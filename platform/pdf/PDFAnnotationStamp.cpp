#include "platform/pdf/PDFAnnotationStamp.h"

#include "platform/pdf/ActionIO.h"
#include "platform/pdf/MuPDF.h"

#include <QStringDecoder>

namespace plat {

using namespace mu;

namespace {

// A stamp's name is a name object, which holds any characters as their
// UTF-8 bytes (a name of another file not in UTF-8 reads as Latin-1).
void putStampName(pdf_obj* d, const QString& name)
{
    const QByteArray bytes = name.toUtf8();
    run([&](fz_context* c) { pdf_dict_put_name(c, d, PDF_NAME(Name), bytes.constData()); });
}

QString stampNameOf(pdf_obj* n)
{
    const QByteArray bytes(run([&](fz_context* c) { return pdf_to_name(c, n); }));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

PDFAnnotationStamp::PDFAnnotationStamp(const QRectF& bounds, const QString& name)
    : PDFAnnotation(bounds, QStringLiteral("Stamp"))
{
    withDictionary([&](pdf_obj* d) { putStampName(d, name); });
    setColor(QColor(255, 0, 0));
}

QString PDFAnnotationStamp::name() const
{
    return withDictionary([&](pdf_obj* d) -> QString {
        pdf_obj* n = dget(d, PDF_NAME(Name));
        return isName(n) ? stampNameOf(n) : textOf(n);
    });
}

void PDFAnnotationStamp::setName(const QString& name)
{
    if (!withDictionary([&](pdf_obj* d) { putStampName(d, name); }))
        return;
    updateAppearance();
}

} // namespace plat
