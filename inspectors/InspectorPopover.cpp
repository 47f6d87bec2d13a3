/*
 * Gives annotation inspectors their shared base: access to the document's undo manager and the
 * canvas, closing through the canvas, and the user name entry with its date stamp.
 */
#include "inspectors/InspectorPopover.h"

#include "canvas/VRL_PDFView.h"
#include "inspectors/InspectorCommit.h"
#include "model/AnnotationExtensions.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/undo/UndoManager.h"

// The closures keep the bare annotation pointer, so the annotation must outlive every use of the
// commit.
void addUserNameEntry(
    VRL_InspectorCommit& commit, plat::PDFAnnotation* annotation, std::function<QString()> fieldText)
{
    commit.addText(
        QStringLiteral("userName"), [annotation] { return annotation->userName(); }, std::move(fieldText),
        [annotation](const QString& v) { undoableSetUserName(*annotation, v); });
    // Must equal the key given to addText: commit() looks it up among the changed keys, and a
    // mismatch would stamp the date by the setter that may update the user name just typed.
    commit.setUserNameKey(QStringLiteral("userName"));
    commit.setDateStamper([annotation](const QDateTime& date, bool withoutUserName) {
        if (withoutUserName)
            undoableSetModificationDateWithoutUserNameUpdate(*annotation, date);
        else
            undoableSetModificationDate(*annotation, date);
    });
}

VRL_InspectorPopover::VRL_InspectorPopover(PDFVarnelDocument* document, VRL_PDFView* canvas, QWidget* parent)
    : QWidget(parent)
    , m_document(document)
    , m_canvas(canvas)
{
}

VRL_InspectorPopover::~VRL_InspectorPopover() = default;

VRL_PDFView* VRL_InspectorPopover::canvas() const
{
    return static_cast<VRL_PDFView*>(m_canvas.data());
}

plat::UndoManager* VRL_InspectorPopover::undoManager() const
{
    // Null without a document; VRL_InspectorCommit::commit() then still applies the edits, but
    // opens no undo group.
    return m_document ? m_document->undoManager() : nullptr;
}

void VRL_InspectorPopover::closeInspector()
{
    if (VRL_PDFView* view = canvas())
        view->closePopover();
}

QString VRL_InspectorPopover::text(const char* key)
{
    return plat::tr(plat::kDefaultStringsTable, key);
}
