// Internal to the scriptable objects' sources: the small helpers they share
// (the largest geometry number, the strings table, naming an undo step, a
// property's code, telling of an outline's change, a new destination).
#pragma once

#include "document/PDFVarnelDocument.h"
#include "scripting/ScriptValues.h"

#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAction.h"
#include "platform/undo/UndoManager.h"

#include <QPointF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace VRL_ScriptObjectSupport {

// The largest size of a number of geometry (coordinates, sizes, margins,
// widths, font sizes, dashes): numbers are read in single precision, whole
// points exactly up to about 1.6e7, and a PDF file holds whole numbers of 32
// bits, which sums of larger ones (a rectangle's far edge) would pass.
constexpr double kLargestGeometryNumber = 1e7;

inline QString text(const char* english)
{
    return plat::tr(plat::kDefaultStringsTable, english);
}

inline void nameAction(PDFVarnelDocument* document, const QString& name)
{
    plat::UndoManager* um = document ? document->undoManager() : nullptr;
    if (um && !um->isUndoing() && !um->isRedoing())
        um->setActionName(name);
}

inline QVariant codeOrZero(const VRL_ScriptValues::CodeTable& table, qint64 value)
{
    if (const auto code = table.codeFor(value))
        return *code;
    return 0;
}

// Tells the document's outline lists and canvas that its outline changed.
inline void outlinesDidChange(PDFVarnelDocument& document)
{
    if (document.editingHooks().reloadPageLists)
        document.editingHooks().reloadPageLists();
    emit document.outlinesChanged();
    document.setCanvasNeedsDisplay();
}

// A new destination given to a go-to action.
inline std::function<void(plat::PDFAction&)> newDestination(
    std::shared_ptr<plat::PDFPage> page, QPointF point)
{
    return [page, point](plat::PDFAction& a) {
        static_cast<plat::PDFActionGoTo&>(a).setDestination(plat::PDFDestination(page, point));
    };
}

} // namespace VRL_ScriptObjectSupport
