// The bounds of many annotations read at once: a repaint reads every
// annotation's bounds, and reading them one by one takes the document's lock
// once each.
#pragma once

#include <QRectF>

#include <memory>
#include <vector>

namespace plat {

class PDFAnnotation;

// The bounds of each annotation as PDFAnnotation::bounds() answers them (an
// empty rectangle for a null one), read holding each document's lock once
// for a run of annotations of that document. Both keep what they read until
// anything changes the document.
std::vector<QRectF> boundsOfAnnotations(const std::vector<std::shared_ptr<PDFAnnotation>>& annotations);

} // namespace plat
