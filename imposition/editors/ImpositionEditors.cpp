/*
 * Registers two commands on a document window and keeps at most one imposition sheet open over it.
 * The slot object, a direct child of the window found by its object name, remembers that sheet;
 * the commands, their enabling check and the two lookups at the end all read it. A command looks
 * the window's document up at the moment it runs, makes the sheet, hands it to the slot and only
 * then shows it.
 */
#include "imposition/editors/ImpositionEditors.h"

#include "imposition/editors/AdvancedImpositionsController.h"
#include "imposition/editors/BookletImpositionController.h"

#include "document/PDFVarnelDocument.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace {

PDFVarnelDocument* documentOf(QWidget* window)
{
    return qobject_cast<PDFVarnelDocument*>(plat::DocumentController::documentForWindow(window));
}

// The editor slot of a window: the one imposition sheet open over it.
class EditorSlot : public QObject
{
public:
    explicit EditorSlot(QWidget* window)
        : QObject(window)
        , window(window)
    {
        setObjectName(QStringLiteral("VRL_ImpositionEditorSlot"));
    }
    // Holds the sheet from its opening until it ends; then the window may
    // open another one.
    void take(QDialog* sheet)
    {
        editor = sheet;
        // The comparison keeps the signal of an earlier sheet from emptying the slot of a later
        // one.
        connect(sheet, &QDialog::finished, this, [this, sheet] {
            if (editor == sheet)
                editor.clear();
        });
    }

    QWidget* window;
    QPointer<QDialog> editor;
};

EditorSlot* slotOf(QWidget* window)
{
    // Searching direct children only keeps the slot of a window nested in this one from being
    // taken for its own.
    return window ? window->findChild<EditorSlot*>(
               QStringLiteral("VRL_ImpositionEditorSlot"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

} // namespace

namespace VRL_ImpositionEditors {

void attachToWindow(QWidget* window)
{
    // A second call for the same window finds its slot and returns, so the handlers are registered
    // once.
    if (!window || slotOf(window))
        return;
    using RC = plat::ResponderChain;
    // The window owns the slot as its parent; the handlers hold it weakly and find no document
    // once it is gone.
    const QPointer<EditorSlot> slot(new EditorSlot(window));
    const auto idle = [slot](plat::UserInterfaceItem&) {
        PDFVarnelDocument* document = slot ? documentOf(slot->window) : nullptr;
        return document && !slot->editor && !document->isSaving()
            && !document->longWindedOperationInProgress();
    };
    RC::registerHandler(
        window, QStringLiteral("createBooklet"),
        [slot](QObject*) {
            PDFVarnelDocument* document = slot ? documentOf(slot->window) : nullptr;
            // The slot is tested here as well as in idle, so a second sheet is refused even when a
            // command arrives without the enabling check.
            if (!document || slot->editor)
                return;
            auto* sheet = new VRL_BookletImpositionController(document);
            slot->take(sheet);
            sheet->show();
        },
        idle);
    RC::registerHandler(
        window, QStringLiteral("createAdvancedImposition"),
        [slot](QObject*) {
            PDFVarnelDocument* document = slot ? documentOf(slot->window) : nullptr;
            if (!document || slot->editor)
                return;
            auto* sheet = new VRL_AdvancedImpositionsController(document);
            slot->take(sheet);
            sheet->show();
        },
        idle);
}

QDialog* editor(QWidget* window)
{
    EditorSlot* slot = slotOf(window);
    return slot ? slot->editor.data() : nullptr;
}

VRL_BookletImpositionController* bookletSheet(QWidget* window)
{
    EditorSlot* slot = slotOf(window);
    return slot ? qobject_cast<VRL_BookletImpositionController*>(slot->editor.data()) : nullptr;
}

} // namespace VRL_ImpositionEditors
