// What qpdf reads in a written PDF ("qpdf --json"), for tests that check
// the objects a writer produced, not only what MuPDF reads back.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace plat::testing {

// The /Annots entries of each page in page order: a reference as its object
// number, an inline dictionary as -1. Empty when qpdf is missing or cannot
// read the file.
QList<QList<int>> qpdfPageAnnots(const QString& path);
// The /Contents text of object number `object` (empty when it has none).
QString qpdfObjectContents(const QString& path, int object);
// Where the outline items and the links lead, one line each: outline items
// depth first as "Title: 2 /FitH 700", then the links of each page in order
// as "link 1: 3 /FitR 10 20 300 400" (the page a link is on, then its
// target); the target page is its number from 1 ("file 2" for the second
// page of another file), a coordinate the file leaves null reads "null", an
// item without an explicit destination "-", a named place its name.
// Empty when qpdf is missing or cannot read the file.
QStringList qpdfDestinations(const QString& path);
// Three pages; outline items "Item 0" to "Item 17" and two links on the
// first page that ask for every kind of view, with coordinates and nulls;
// items 11 to 17 lead into another file (its pages by number, every kind of
// view, and last a place that file names).
QByteArray destinationKindsPdf();

} // namespace plat::testing
