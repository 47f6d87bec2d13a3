#pragma once

#include <QStringList>

namespace plat {

class PDFDocument;

// Whether the document has a /PageLabels entry.
bool hasPageLabels(const PDFDocument& document);

// Writes /PageLabels so that page i reads labels[i]: runs of decimal or
// roman numbering (with a prefix) become one range each, any other label a
// range of its own. Labels that are the page numbers (or none) remove the
// entry. Pages beyond the list keep the numbering of the last range.
void setPageLabels(PDFDocument& document, const QStringList& labels);

} // namespace plat
