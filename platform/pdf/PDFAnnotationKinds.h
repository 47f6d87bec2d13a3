// Every annotation kind of the layer, and their registration with the
// engine's factory under the platform class names.
#pragma once

#include "platform/pdf/PDFAnnotationInk.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFAnnotationMarkup.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFAnnotationStamp.h"
#include "platform/pdf/PDFAnnotationWidgets.h"

namespace plat {

// Registers "PDFAnnotationLine" ... "PDFAnnotationChoiceWidget" and
// "PDFAnnotation" (called once by the engine).
void registerAnnotationKinds();

} // namespace plat
