// The rules of the canvas's object clipboard that do not need a canvas: the
// types Paste looks for and which one it takes, where a pasted copy lands on
// its page, and the field name a pasted form field gets.
#pragma once

#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace VRL_ObjectClipboard {

// The marker that says the app-wide clipboard cache holds copied objects (no
// data of its own), and the page list's marker for copied pages.
inline const QString ObjectsType = QStringLiteral("ANNOTATION_PBOARD_TYPE");
inline const QString PagesType = QStringLiteral("PDF_PAGE_PB_TYPE");

// What the clipboard offers, as Paste asks it: whether a standard type is
// present, and whether a marker was written by this process.
struct Offer
{
    std::function<bool(const QString& type)> hasType;
    std::function<bool(const QString& marker)> hasOwnMarker;
};

// The type Paste uses, empty when none. Objects copied here win while the
// clipboard still holds that copy (the copy also wrote text, PDF and an
// image for other programs); otherwise rich text with attachments, rich
// text, plain text, PDF, TIFF, copied pages, then any other image.
QString bestType(const Offer& offer);

// Where a pasted copy of an object with these bounds lands on a page whose
// displayed box is `box`: 10 points right and 10 down, or, when that misses
// the box less 6 points on every side, centred on the box. A line
// (`isLine`) keeps its start point in the origin and its end point in the
// size; both points move together, so it keeps its length and direction.
QRectF pastedBounds(const QRectF& bounds, const QRectF& box, bool isLine);

// The name of a pasted form field: "<page number>-<annotations before it>",
// with "-2", "-3"... added while another field of the document has it.
QString pastedFieldName(quint64 pageNumber, qint64 annotationsOnPage, const QSet<QString>& takenNames);

} // namespace VRL_ObjectClipboard
