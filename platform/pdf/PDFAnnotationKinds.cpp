/*
 * Registers a maker for the base annotation and the concrete kinds with the engine, each under its
 * class name, so that an object can be made from a name.
 */
#include "platform/pdf/PDFAnnotationKinds.h"

#include "platform/pdf/Engine.h"

namespace plat {

namespace {
// The maker uses T's default constructor, so the defaults set by the constructors that take bounds
// are not applied. Nothing checks that name and T agree.
template <class T> void add(const char* name)
{
    Engine::registerAnnotationClass(QString::fromLatin1(name), [] { return std::make_shared<T>(); });
}
} // namespace

void registerAnnotationKinds()
{
    add<PDFAnnotation>("PDFAnnotation");
    add<PDFAnnotationLine>("PDFAnnotationLine");
    add<PDFAnnotationSquare>("PDFAnnotationSquare");
    add<PDFAnnotationCircle>("PDFAnnotationCircle");
    add<PDFAnnotationFreeText>("PDFAnnotationFreeText");
    add<PDFAnnotationText>("PDFAnnotationText");
    add<PDFAnnotationPopup>("PDFAnnotationPopup");
    add<PDFAnnotationLink>("PDFAnnotationLink");
    add<PDFAnnotationInk>("PDFAnnotationInk");
    add<PDFAnnotationMarkup>("PDFAnnotationMarkup");
    add<PDFAnnotationStamp>("PDFAnnotationStamp");
    add<PDFAnnotationButtonWidget>("PDFAnnotationButtonWidget");
    add<PDFAnnotationTextWidget>("PDFAnnotationTextWidget");
    add<PDFAnnotationChoiceWidget>("PDFAnnotationChoiceWidget");
}

} // namespace plat
