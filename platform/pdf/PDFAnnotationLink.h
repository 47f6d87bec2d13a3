// Link annotations: a destination in the document or an action (URL, ...).
#pragma once

#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotation.h"

#include <QUrl>

namespace plat {

class PDFAnnotationLink : public PDFAnnotation
{
public:
    PDFAnnotationLink() = default;
    explicit PDFAnnotationLink(const QRectF& bounds);
    // The go-to destination (its own /Dest or its go-to action's); invalid when none.
    PDFDestination destination() const;
    void setDestination(const PDFDestination& destination);
    // The URL of a URL action; empty when none.
    QUrl url() const;
    void setURL(const QUrl& url);
};

} // namespace plat
