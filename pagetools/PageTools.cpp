/*
 * Hooks the page tools into document windows through a factory that builds the page list pane and,
 * with the first pane of a document, a PageToolCommands object. That object registers its handlers
 * on the document, so a command reaching the document opens a sheet or toggles the measurements
 * panel. The handlers share guarded pointers to the document, the current editor and the panel,
 * which turn null when their target is destroyed. The two functions at the end set and clear these
 * hooks.
 */
#include "pagetools/PageTools.h"

#include "pagetools/DocumentPropertiesSheet.h"
#include "pagetools/FreeRotationPopover.h"
#include "pagetools/LabelSettingsEditor.h"
#include "pagetools/MeasurementsWindow.h"
#include "pagetools/PageListModel.h"
#include "pagetools/PagesListView.h"
#include "pagetools/ResizePagesDialog.h"
#include "pagetools/WatermarksController.h"

#include "canvas/DocumentCanvas.h"
#include "canvas/VRL_PDFView.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "platform/l10n/Strings.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QPointer>

namespace {

// The document's page-tool commands; the sheet or editor last opened stays
// the document's editor until the next one replaces it.
class PageToolCommands : public QObject
{
public:
    // Being a child of the document, this object lives as long as the document on which its
    // handlers are registered; those handlers capture it by raw pointer.
    explicit PageToolCommands(PDFVarnelDocument* document)
        : QObject(document)
        , m_document(document)
    {
        // The factory in VRL_installPageTools() looks for exactly this name to tell whether the
        // document already has its commands; change both together, or handlers get registered
        // twice.
        setObjectName(QStringLiteral("VRL_PageToolCommands"));
        using RC = plat::ResponderChain;
        // Shared by the commands that open a sheet: they are disabled while the document is gone,
        // saving or in a long operation.
        const auto idle = [this](plat::UserInterfaceItem&) {
            return m_document && !m_document->isSaving() && !m_document->longWindedOperationInProgress();
        };
        RC::registerHandler(
            document, QStringLiteral("showWatermarks"),
            [this](QObject*) {
                auto* editor = new VRL_WatermarksController(m_document);
                replaceEditor(editor);
                editor->beginSheet();
            },
            idle);
        RC::registerHandler(
            document, QStringLiteral("showPageLabels"),
            [this](QObject*) {
                auto* editor = new VRL_LabelSettingsEditor(m_document);
                replaceEditor(editor);
                editor->beginSheet();
            },
            idle);
        // The measurements panel follows the controller slot: one held is
        // closed, else a new one is shown over the canvas.
        RC::registerHandler(
            document, QStringLiteral("toggleShowMeasurements"),
            [this](QObject*) { toggleShowMeasurements(); },
            [this](plat::UserInterfaceItem& item) {
                // The title is worked out at validation time, so it follows a panel that was
                // hidden by other means than this command.
                item.setTitle(plat::tr(QStringLiteral("MainMenu"),
                    m_measurements && m_measurements->isVisible() ? "Hide Measurements"
                                                                  : "Show Measurements"));
                return m_document && canvas() != nullptr;
            });
        // The window state records whether the panel is shown.
        PDFVarnelDocument::EditingHooks hooks = document->editingHooks();
        // The hooks are fetched, changed in one member and written back, which keeps the other
        // members as they were. The guarded pointer lets the hook answer false once this object is
        // gone.
        hooks.measurementsWindowShown
            = [self = QPointer<PageToolCommands>(this)] { return self && self->m_measurements; };
        document->setEditingHooks(std::move(hooks));
        RC::registerHandler(
            document, QStringLiteral("showDocumentInfo"),
            [this](QObject*) {
                // The sheet lives until it ends; it is nobody's editor.
                (new VRL_DocumentPropertiesWindowController(m_document))->beginSheet();
            },
            idle);
    }

    // Flips the stored setting first, then closes the held panel or opens a new one, and finally
    // redraws the canvas.
    void toggleShowMeasurements()
    {
        if (!m_document)
            return;
        auto& settings = m_document->workingSettings();
        settings.showMeasurements = !settings.showMeasurements;
        if (m_measurements) {
            m_measurements->close();
            m_measurements->deleteLater();
            // Cleared at once because deleteLater() destroys the panel later; a toggle arriving
            // before that must find the slot empty.
            m_measurements = nullptr;
        } else if (VRL_PDFView* view = canvas()) {
            m_measurements = new VRL_MeasurementsWindowController(view);
            m_measurements->showInView(view);
        }
        if (VRL_PDFView* view = canvas())
            view->setNeedsDisplay();
    }

private:
    VRL_PDFView* canvas() const { return VRL_documentCanvas(m_document); }

    void replaceEditor(QDialog* editor)
    {
        // A hidden editor is disposed of here, while one still on screen is left alone and just
        // loses its place in the slot.
        if (m_editor && !m_editor->isVisible())
            m_editor->deleteLater();
        m_editor = editor;
    }

    QPointer<PDFVarnelDocument> m_document;
    QPointer<QDialog> m_editor;
    QPointer<VRL_MeasurementsWindowController> m_measurements;
};

} // namespace

void VRL_installPageTools()
{
    // Runs for each pane requested. A second pane for the same document gets its own list view but
    // shares the existing command object.
    DocumentWindowController::setPageListFactory([](PDFVarnelDocument* document, plat::PDFView* canvas) {
        // By name: the class has no meta-object of its own, so a search by
        // type would find any child of the document.
        if (document
            && !document->findChild<QObject*>(
                QStringLiteral("VRL_PageToolCommands"), Qt::FindDirectChildrenOnly))
            new PageToolCommands(document);
        auto* view = new VRL_PagesListView(document, canvas);
        DocumentWindowController::PageListPane pane;
        pane.view = view;
        VRL_PageListModel* model = view->pageModel();
        // The captured model is a child of the view, so this callback may be called only while the
        // pane's view exists.
        pane.reload = [model] { model->reload(); };
        return pane;
    });
    VRL_ResizePagesDialogWindowController::install();
    VRL_FreeRotationViewController::install();
}

void VRL_uninstallPageTools()
{
    // An empty factory affects later requests; command objects already attached stay with their
    // documents.
    DocumentWindowController::setPageListFactory({});
    VRL_ResizePagesDialogWindowController::uninstall();
    VRL_FreeRotationViewController::uninstall();
}
