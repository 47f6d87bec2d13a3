/*
 * Presents a link's mouse-up action as either a destination or a URL. Both views share that one
 * action, so setting a valid destination replaces a URL and the other way round.
 */
#include "platform/pdf/PDFAnnotationLink.h"

#include "platform/pdf/ActionIO.h"
#include "platform/pdf/MuPDF.h"

namespace plat {

using namespace mu;

PDFAnnotationLink::PDFAnnotationLink(const QRectF& bounds)
    : PDFAnnotation(bounds, QStringLiteral("Link"))
{
    // Links show no border unless one is set.
    setBorder(std::nullopt);
}

PDFDestination PDFAnnotationLink::destination() const
{
    auto a = std::dynamic_pointer_cast<PDFActionGoTo>(mouseUpAction());
    return a ? a->destination() : PDFDestination();
}

void PDFAnnotationLink::setDestination(const PDFDestination& destination)
{
    // Clearing touches an action of its own kind alone: an invalid destination removes a go-to
    // action but leaves a URL action in place.
    if (destination.isValid())
        setMouseUpAction(std::make_shared<PDFActionGoTo>(destination));
    else if (std::dynamic_pointer_cast<PDFActionGoTo>(mouseUpAction()))
        setMouseUpAction(nullptr);
}

QUrl PDFAnnotationLink::url() const
{
    // An action of another kind fails the cast and reads as an empty URL.
    auto a = std::dynamic_pointer_cast<PDFActionURL>(mouseUpAction());
    return a ? a->url() : QUrl();
}

void PDFAnnotationLink::setURL(const QUrl& url)
{
    if (!url.isEmpty())
        setMouseUpAction(std::make_shared<PDFActionURL>(url));
    else if (std::dynamic_pointer_cast<PDFActionURL>(mouseUpAction()))
        setMouseUpAction(nullptr);
}

} // namespace plat
