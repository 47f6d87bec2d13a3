// Relabelling pages by their indexes: the one implementation of the rules for
// numeral styles and start values, used for the document's selection and for
// the page list's own.
#pragma once

#include <QList>
#include <QString>

class PDFVarnelDocument;

// Labels the pages at the indexes (ascending) prefix + numeral + suffix as
// PDFVarnelDocument::relabelSelectedPages describes, as one named undo step;
// nothing for no index.
void VRL_relabelPagesAtIndexes(PDFVarnelDocument& document, const QList<qint64>& indexes, int numeralStyle,
    const QString& startValue, const QString& prefix, const QString& suffix, bool incorporatePageIndex);
