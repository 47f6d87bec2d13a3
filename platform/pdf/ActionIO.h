// Internal to platform/pdf: reading and writing destinations and actions as
// PDF objects. Every function requires the document lock of doc.
#pragma once

#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFDestination.h"

#include <QColor>
#include <memory>
#include <vector>

namespace plat {
class PDFDocument;
class PDFPage;
} // namespace plat

namespace plat::mu {

// Finds our page object for a page dictionary: the pages of the document
// (when there is one) and the extra pages given.
struct PageResolver
{
    const PDFDocument* document = nullptr;
    std::vector<std::shared_ptr<PDFPage>> extra;
    std::shared_ptr<PDFPage> find(pdf_obj* pageObj) const;
};

// A destination from an explicit array, a name or a string (named
// destinations resolved), or a dictionary with /D. Invalid when the target
// page is not one of ours.
PDFDestination readDestination(pdf_document* doc, pdf_obj* dest, const PageResolver& pages);
// The explicit destination array of a destination (named ones looked up), or
// nullptr (borrowed).
pdf_obj* resolveNamed(pdf_document* doc, pdf_obj* dest);
// An action dictionary, or nullptr for kinds the layer does not model.
std::shared_ptr<PDFAction> readAction(pdf_document* doc, pdf_obj* action, const PageResolver& pages);

// The action dictionary kept as it is (its /Next chain left out), for
// actions the program does not edit; nullptr when it cannot be copied.
std::shared_ptr<PDFAction> keptAction(pdf_obj* action);

// New objects (new references) for doc; nullptr when the destination's page
// lives in another document (it cannot be referred to from this one).
pdf_obj* newDestinationObject(pdf_document* doc, const PDFDestination& d);
// The destination's array for the page object given (of doc): its kind and
// coordinates, null where a coordinate is unspecified.
pdf_obj* newDestinationArray(pdf_document* doc, pdf_obj* pageObj, const PDFDestination& d);
pdf_obj* newActionObject(pdf_document* doc, const PDFAction& a);

// Colours of /C, /IC and /MK entries (1, 3 or 4 components); invalid when absent.
QColor readColor(pdf_obj* array);
// Writes the colour's RGB (alpha ignored) or deletes the key for an invalid colour.
void putColor(pdf_obj* dict, pdf_obj* key, const QColor& color);

// Small wrappers of single MuPDF calls.
pdf_obj* dget(pdf_obj* dict, pdf_obj* key);
pdf_obj* dgetInheritable(pdf_obj* dict, pdf_obj* key);
QString nameOf(pdf_obj* o);
double realOf(pdf_obj* o);
int intOf(pdf_obj* o);
bool isName(pdf_obj* o);
bool isArray(pdf_obj* o);
bool isDict(pdf_obj* o);
bool isNumber(pdf_obj* o);
int arrayLength(pdf_obj* o);
pdf_obj* arrayGet(pdf_obj* o, int i);
int objNum(pdf_obj* o);
void dputName(pdf_obj* dict, pdf_obj* key, const QString& name);
void dputText(pdf_obj* dict, pdf_obj* key, const QString& text);
void dputReal(pdf_obj* dict, pdf_obj* key, double v);
void dputInt(pdf_obj* dict, pdf_obj* key, qint64 v);
void dputBool(pdf_obj* dict, pdf_obj* key, bool v);
void ddel(pdf_obj* dict, pdf_obj* key);
// Puts a new reference and drops it.
void dputDrop(pdf_obj* dict, pdf_obj* key, pdf_obj* value);

} // namespace plat::mu
