// What qpdf reads in a written PDF ("qpdf --json"), for tests that check
// the objects a writer produced, not only what MuPDF reads back.
#pragma once

#include <QList>
#include <QString>

namespace plat::testing {

// The /Annots entries of each page in page order: a reference as its object
// number, an inline dictionary as -1. Empty when qpdf is missing or cannot
// read the file.
QList<QList<int>> qpdfPageAnnots(const QString& path);
// The /Contents text of object number `object` (empty when it has none).
QString qpdfObjectContents(const QString& path, int object);

} // namespace plat::testing
