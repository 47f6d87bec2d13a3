// A script's canvas (the window's view of a document: its display box and
// current selection) and the selection it hands out.
#include "scripting/ScriptObjects.h"

#include "canvas/VRL_PDFView.h"
#include "document/PDFVarnelDocument.h"
#include "scripting/ScriptCommands.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptObjectSupport.h"
#include "scripting/ScriptValues.h"

#include "platform/pdf/PDFSelection.h"

namespace SV = VRL_ScriptValues;

using namespace VRL_ScriptObjectSupport;

VRL_ScriptCanvas::VRL_ScriptCanvas(VRL_ScriptEngine* engine, PDFVarnelDocument* document)
    : VRL_ScriptObject(engine)
    , m_document(document)
{
}

// Extends the document's path, so a document without one leaves the canvas without one too.
QString VRL_ScriptCanvas::objectSpecifier() const
{
    const QString owner = VRL_ScriptDocument(scriptEngine(), m_document).objectSpecifier();
    return owner.isEmpty() ? QString() : owner + QStringLiteral(".previewCanvas");
}

// Read from the document, not from a view, so it also answers for a document shown in no window;
// the setter below does need a view.
QVariant VRL_ScriptCanvas::displayBoxForScripting() const
{
    if (!m_document)
        return {};
    return codeOrZero(SV::boxCodes(), qint64(m_document->canvasDisplayBox()));
}

void VRL_ScriptCanvas::setDisplayBoxForScripting(const QVariant& code)
{
    if (!m_document)
        return;
    // The code is checked before a view is looked for, so a bad code is reported as such even when
    // the document has no window.
    const auto box = SV::boxCodes().valueFor(code.toString());
    if (!box) {
        raise(VRL_ScriptEngine::kInvalidArgument,
            QStringLiteral("Invalid value for displayBoxForScripting: one of Embx, Ecbx, Ebbx, Etbx, Eabx."));
        return;
    }
    VRL_PDFView* view = VRL_ScriptCommands::canvasOf(m_document);
    if (!view) {
        raise(VRL_ScriptEngine::kInvalidArgument,
            QStringLiteral("Can't set displayBoxForScripting: the document is shown in no window."));
        return;
    }
    view->setDisplayBox(plat::PDFDisplayBox(*box));
}

QJSValue VRL_ScriptCanvas::currentSelection() const
{
    if (!m_document)
        return QJSValue(QJSValue::NullValue);
    // The canvas's selection, or in a document shown in no window its own.
    const plat::PDFSelection selection = VRL_ScriptCommands::currentSelection(m_document);
    if (selection.isEmpty())
        return QJSValue(QJSValue::NullValue);
    // A selection can run over several pages, but the bounds are those on its first page only,
    // while the text is that of the whole selection.
    const auto pages = selection.pages();
    std::optional<QRectF> bounds;
    if (!pages.empty())
        bounds = selection.boundsForPage(pages.front().get());
    return wrap(new VRL_ScriptSelection(scriptEngine(), m_document, selection.string(), bounds));
}

// Holds a copy of the text and bounds from the moment the script asked. Selecting something else
// later does not change this object; the script has to read currentSelection again.
VRL_ScriptSelection::VRL_ScriptSelection(VRL_ScriptEngine* engine, PDFVarnelDocument* document, QString text,
    std::optional<QRectF> firstPageBounds)
    : VRL_ScriptObject(engine)
    , m_document(document)
    , m_text(std::move(text))
    , m_bounds(firstPageBounds)
{
}

// The path names whatever is selected when it is followed, which may no longer be the text held
// here. A selection without bounds gets no path.
QString VRL_ScriptSelection::objectSpecifier() const
{
    const QString canvas = VRL_ScriptCanvas(scriptEngine(), m_document).objectSpecifier();
    return canvas.isEmpty() || !m_bounds ? QString() : canvas + QStringLiteral(".currentSelection");
}

QVariant VRL_ScriptSelection::scriptingBounds() const
{
    return m_bounds ? QVariant(SV::scriptRectangle(*m_bounds)) : QVariant();
}
