/*
 * Connects menu commands to one document's display state. The constructor registers handlers on
 * the document with the responder chain, and one validation lambda decides for them whether an
 * item is enabled. A handler then flips a flag on the document, its working settings or its
 * canvas, and where the flag lives on the document side it asks for a redraw. Mirroring and the
 * printer's marks go through undoable setters and are named afterwards. The grid sheet edits the
 * document through a small adapter, so it needs no knowledge of the document class.
 */
#include "commands/DisplayToggles.h"

#include "canvas/VRL_PDFView.h"
#include "commands/DocumentTargets.h"
#include "commands/MenuValidation.h"
#include "document/DocumentWindow.h"
#include "platform/l10n/Strings.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"
#include "platform/undo/UndoManager.h"

// These strings must stay equal to the ones the constructor registers, since the names are matched
// as plain text and a misspelling would compile unnoticed.
QStringList VRL_DisplayToggles::commandNames()
{
    return { QStringLiteral("toggleDeactivateLinks"), QStringLiteral("toggleShowGrid"),
        QStringLiteral("toggleSnapToGrid"), QStringLiteral("toggleAnnotationOrder"),
        QStringLiteral("toggleMirrorPageContent"), QStringLiteral("toggleTrimMarks"),
        QStringLiteral("toggleBleedMarks"), QStringLiteral("toggleRegistrationMarks"),
        QStringLiteral("toggleColorBar"), QStringLiteral("toggleGrayBar"), QStringLiteral("addBookmark") };
}

VRL_DisplayToggles::VRL_DisplayToggles(PDFVarnelDocument* document)
    : QObject(document)
    , m_document(document)
{
    // install() finds an existing object by this name; without it a second call would build
    // another object and register the handlers again.
    setObjectName(QStringLiteral("VRL_DisplayToggles"));
    // Command names and method names differ in places: "toggleDeactivateLinks" runs
    // toggleLinkActivation and "toggleColorBar" runs toggleColorsBar. The pairing in this table is
    // what counts.
    const std::pair<const char*, void (VRL_DisplayToggles::*)()> toggles[] = {
        { "toggleDeactivateLinks", &VRL_DisplayToggles::toggleLinkActivation },
        { "toggleShowGrid", &VRL_DisplayToggles::toggleShowGrid },
        { "toggleSnapToGrid", &VRL_DisplayToggles::toggleSnapToGrid },
        { "toggleAnnotationOrder", &VRL_DisplayToggles::toggleAnnotationOrderDisplay },
        { "toggleMirrorPageContent", &VRL_DisplayToggles::togglePageMirroring },
        { "toggleTrimMarks", &VRL_DisplayToggles::toggleTrimMarks },
        { "toggleBleedMarks", &VRL_DisplayToggles::toggleBleedMarks },
        { "toggleRegistrationMarks", &VRL_DisplayToggles::toggleRegistrationMarks },
        { "toggleColorBar", &VRL_DisplayToggles::toggleColorsBar },
        { "toggleGrayBar", &VRL_DisplayToggles::toggleGraysBar },
    };
    // The canvas is looked up anew at each validation, because the window may not be loaded yet
    // when this object is built.
    const auto validate = [this](plat::UserInterfaceItem& item) {
        return VRL_MenuValidation::validateDocumentItem(m_document, canvas(), item);
    };
    // The init capture copies the method pointer into the lambda. A structured binding cannot be
    // captured plainly before C++20, and the table itself is gone once the constructor returns.
    for (const auto& [name, method] : toggles)
        plat::ResponderChain::registerHandler(
            document, QString::fromLatin1(name), [this, method = method](QObject*) { (this->*method)(); },
            validate);
    plat::ResponderChain::registerHandler(
        document, QStringLiteral("editGrid"), [this](QObject*) { editGrid(); }, validate);
    // The document adds the bookmark; the rules say when it may.
    plat::ResponderChain::registerHandler(
        document, QStringLiteral("addBookmark"),
        [this](QObject* sender) {
            // m_document is a QPointer, so this test also covers a document that has been
            // destroyed.
            if (m_document)
                m_document->addBookmark(sender);
        },
        validate);
}

namespace {

// The grid settings of a document, as the grid sheet edits them.
class DocumentGrid : public TQGridPanelDocument
{
public:
    // Keeps a guarded pointer and copies no settings, so the sheet reads and writes the document's
    // live values.
    explicit DocumentGrid(PDFVarnelDocument* document)
        : m_document(document)
    {
    }
    QWidget* windowForSheet() override { return m_document ? m_document->windowForSheet() : nullptr; }
    // Once the document is gone the numeric getters answer 0, the flags answer false and the
    // setters do nothing, so a sheet that outlasts its document still gets an answer.
    double gridSizeHorizontal() const override { return m_document ? m_document->gridSizeHorizontal() : 0; }
    void setGridSizeHorizontal(double v) override
    {
        if (m_document)
            m_document->setGridSizeHorizontal(v);
    }
    double gridSizeVertical() const override { return m_document ? m_document->gridSizeVertical() : 0; }
    void setGridSizeVertical(double v) override
    {
        if (m_document)
            m_document->setGridSizeVertical(v);
    }
    std::uint64_t gridStepsHorizontal() const override
    {
        return m_document ? m_document->gridStepsHorizontal() : 0;
    }
    void setGridStepsHorizontal(std::uint64_t n) override
    {
        if (m_document)
            m_document->setGridStepsHorizontal(n);
    }
    std::uint64_t gridStepsVertical() const override
    {
        return m_document ? m_document->gridStepsVertical() : 0;
    }
    void setGridStepsVertical(std::uint64_t n) override
    {
        if (m_document)
            m_document->setGridStepsVertical(n);
    }
    double gridOffsetHorizontal() const override
    {
        return m_document ? m_document->gridOffsetHorizontal() : 0;
    }
    void setGridOffsetHorizontal(double v) override
    {
        if (m_document)
            m_document->setGridOffsetHorizontal(v);
    }
    double gridOffsetVertical() const override { return m_document ? m_document->gridOffsetVertical() : 0; }
    void setGridOffsetVertical(double v) override
    {
        if (m_document)
            m_document->setGridOffsetVertical(v);
    }
    bool showGrid() const override { return m_document && m_document->showGrid(); }
    void setShowGrid(bool on) override
    {
        if (m_document)
            m_document->setShowGrid(on);
    }
    bool gridOnTop() const override { return m_document && m_document->gridOnTop(); }
    void setGridOnTop(bool on) override
    {
        if (m_document)
            m_document->setGridOnTop(on);
    }
    bool snapToGrid() const override { return m_document && m_document->snapToGrid(); }
    void setSnapToGrid(bool on) override
    {
        if (m_document)
            m_document->setSnapToGrid(on);
    }
    // The setters above only pass values on; the sheet calls this when the canvas has to show
    // them.
    void redisplayCanvas() override
    {
        if (m_document)
            m_document->setCanvasNeedsDisplay();
    }

private:
    // Becomes null by itself when the document is destroyed, which is what the tests in the
    // methods above rely on.
    QPointer<PDFVarnelDocument> m_document;
};

} // namespace

// Reuses one panel and one adapter for later calls, and does nothing when the document is gone.
void VRL_DisplayToggles::editGrid()
{
    if (!m_document)
        return;
    // m_gridPanel is a QPointer, so a panel deleted elsewhere reads as null and is built again
    // together with a new adapter.
    if (!m_gridPanel) {
        m_gridDocument = std::make_unique<DocumentGrid>(m_document);
        m_gridPanel = new TQGridPanelController(this);
    }
    // The panel gets a bare pointer while m_gridDocument keeps ownership, so the adapter must stay
    // alive as long as the panel uses it.
    m_gridPanel->setDocument(m_gridDocument.get());
    m_gridPanel->show();
}

// Can be called repeatedly: a second call returns the first object, and a null document gives
// null.
VRL_DisplayToggles* VRL_DisplayToggles::install(PDFVarnelDocument* document)
{
    if (!document)
        return nullptr;
    // Only direct children are searched, because the constructor makes the object a direct child
    // of the document.
    if (auto* existing = document->findChild<VRL_DisplayToggles*>(
            QStringLiteral("VRL_DisplayToggles"), Qt::FindDirectChildrenOnly))
        return existing;
    // Not a leak: the constructor passes the document as QObject parent, which deletes this object
    // with itself.
    return new VRL_DisplayToggles(document);
}

void VRL_DisplayToggles::installForEveryDocument()
{
    VRL_DocumentTargets::installIntoEveryDocument([](PDFVarnelDocument* d) { install(d); });
}

// Answers the view of the first document window that is loaded, or null. Windows not yet loaded
// are passed over, so callers must expect null early in a document's life.
VRL_PDFView* VRL_DisplayToggles::canvas() const
{
    if (!m_document)
        return nullptr;
    for (plat::WindowController* wc : m_document->windowControllers())
        if (auto* window = qobject_cast<DocumentWindowController*>(wc); window && window->isWindowLoaded())
            return qobject_cast<VRL_PDFView*>(window->pdfView());
    return nullptr;
}

// During undo or redo the name is left alone, so the step being replayed keeps the one it was
// given when the user made the change.
void VRL_DisplayToggles::nameAction(const QString& name)
{
    plat::UndoManager* um = m_document ? m_document->undoManager() : nullptr;
    if (um && !um->isUndoing() && !um->isRedoing())
        um->setActionName(name);
}

// The flag belongs to the canvas and not to the document, so without a loaded window the command
// has no effect. The cursor is refreshed because the pointer may be resting on a link just then.
void VRL_DisplayToggles::toggleLinkActivation()
{
    if (VRL_PDFView* view = canvas()) {
        view->setIgnoreLinkAnnotations(!view->ignoreLinkAnnotations());
        view->forceCursorUpdate();
    }
}

void VRL_DisplayToggles::toggleShowGrid()
{
    if (!m_document)
        return;
    m_document->setShowGrid(!m_document->showGrid());
    m_document->setCanvasNeedsDisplay();
}

void VRL_DisplayToggles::toggleSnapToGrid()
{
    if (!m_document)
        return;
    m_document->setSnapToGrid(!m_document->snapToGrid());
    m_document->setCanvasNeedsDisplay();
}

void VRL_DisplayToggles::toggleAnnotationOrderDisplay()
{
    if (!m_document)
        return;
    // Bound by reference, so the flip lands in the settings themselves. Writing a plain bool
    // notifies nobody, hence the explicit redraw.
    bool& on = m_document->workingSettings().showAnnotationOrder;
    on = !on;
    m_document->setCanvasNeedsDisplay();
}

// Undo calls this same method with the old value, and that call registers the opposite step for
// redo. Going from off to on records false; undoing it sets false and records true.
void VRL_DisplayToggles::undoableSetMirrorsPages(bool on)
{
    if (!m_document)
        return;
    if (plat::UndoManager* um = m_document->undoManager()) {
        // Must be read before the setter below runs, or undo would restore the new value.
        const bool old = m_document->drawPagesMirrored();
        // The undo step is registered with the document as its target and may outlast this object,
        // so it holds a guarded pointer.
        QPointer<VRL_DisplayToggles> self(this);
        um->registerUndo(m_document, [self, old] {
            if (self)
                self->undoableSetMirrorsPages(old);
        });
    }
    m_document->setDrawPagesMirrored(on);
    m_document->setCanvasNeedsDisplay();
}

void VRL_DisplayToggles::togglePageMirroring()
{
    if (!m_document)
        return;
    // The old state picks the name: when mirroring was off, the step is called "Turn mirroring
    // on".
    const bool was = m_document->drawPagesMirrored();
    undoableSetMirrorsPages(!was);
    nameAction(plat::tr(plat::kDefaultStringsTable, was ? "Turn mirroring off" : "Turn mirroring on"));
}

// Shared by the five mark and bar commands, which differ only in the getter, the setter and the
// two names.
void VRL_DisplayToggles::toggleMark(bool (PDFVarnelDocument::*getter)() const,
    void (PDFVarnelDocument::*undoableSetter)(bool), const char* hideName, const char* showName)
{
    if (!m_document)
        return;
    // Read once before the flip, since it decides both the new value and the name. With marks
    // shown, the setter gets false and the step takes hideName.
    const bool shown = (m_document->*getter)();
    (m_document->*undoableSetter)(!shown);
    nameAction(plat::tr(plat::kDefaultStringsTable, shown ? hideName : showName));
    m_document->setCanvasNeedsDisplay();
}

void VRL_DisplayToggles::toggleTrimMarks()
{
    // The hide name comes before the show name. Both are plain strings, so swapping them would
    // compile and mislabel the undo step.
    toggleMark(&PDFVarnelDocument::drawsTrimMarks, &PDFVarnelDocument::undoableSetDrawsTrimMarks,
        "Hide trim/fold marks", "Show trim/fold marks");
}

void VRL_DisplayToggles::toggleBleedMarks()
{
    toggleMark(&PDFVarnelDocument::drawsBleedMarks, &PDFVarnelDocument::undoableSetDrawsBleedMarks,
        "Hide bleed marks", "Show bleed marks");
}

void VRL_DisplayToggles::toggleRegistrationMarks()
{
    toggleMark(&PDFVarnelDocument::drawsRegistrationMarks,
        &PDFVarnelDocument::undoableSetDrawsRegistrationMarks, "Hide registration marks",
        "Show registration marks");
}

void VRL_DisplayToggles::toggleColorsBar()
{
    toggleMark(&PDFVarnelDocument::drawsColorsBar, &PDFVarnelDocument::undoableSetDrawsColorsBar,
        "Hide color bar", "Show color bar");
}

void VRL_DisplayToggles::toggleGraysBar()
{
    toggleMark(&PDFVarnelDocument::drawsGraysBar, &PDFVarnelDocument::undoableSetDrawsGraysBar,
        "Hide gray scale bar", "Show gray scale bar");
}
