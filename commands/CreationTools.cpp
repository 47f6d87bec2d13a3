/*
 * Turns a pick in the menu bar, a ribbon menu or a ribbon segment into an armed tool, kept in the
 * document's working settings and mirrored in the canvas's mode and cursor. Menu picks run through
 * pickTool, which acts at once on selected text or arms the code; updateRibbon then remembers the
 * code for its segment. A single click on a segment arms that remembered code again, or puts the
 * tool down if the segment is already active. The window can load after this object is built, so
 * the ribbon is connected when it appears, and the canvas is looked up afresh on each use.
 */
#include "commands/CreationTools.h"

#include "commands/CreationNames.h"
#include "commands/Creators.h"
#include "commands/LinkAddresses.h"
#include "commands/StyleCommands.h"

#include "canvas/DocumentCanvas.h"
#include "canvas/VRL_PDFView.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "document/WindowIcons.h"
#include "platform/ui/Alert.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/ModifierKeys.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SegmentedControl.h"

#include <QAction>
#include <QChildEvent>
#include <QMenu>

namespace {

constexpr int kAnnotationMode = 1;
constexpr int kTextMode = 0;

// Depends on the order of VRLActionType: the range runs from 18 (text box) to 24 (poly-line), so
// freehand at 23 is included and a code placed in between would count as a drawing tool as well.
bool isDrawingObjectTool(int code)
{
    return code >= VRLActionTypeTextBoxShape && code <= VRLActionTypePolyline;
}

// Watches the document for its window controller and connects the tools to
// the window once it has loaded.
class WindowWatcher : public QObject
{
public:
    // The watched object becomes the parent, so it owns the watcher and the filter lasts no longer
    // than the document.
    WindowWatcher(QObject* watched, std::function<void()> connect)
        : QObject(watched)
        , m_connect(std::move(connect))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt sends ChildAdded while the child may still be under construction. The queued call
        // waits for the event loop, by which time the child's constructor has finished.
        if (event->type() == QEvent::ChildAdded)
            QMetaObject::invokeMethod(
                this, [this] { m_connect(); }, Qt::QueuedConnection);
        // Returning false lets the event go on to the document; the watcher only listens.
        return false;
    }

private:
    std::function<void()> m_connect;
};

} // namespace

VRL_CreationTools::VRL_CreationTools(PDFVarnelDocument* document, QObject* parent)
    : QObject(parent)
    , m_document(document)
{
    setObjectName(QStringLiteral("VRL_CreationTools"));
    if (document) {
        new WindowWatcher(document, [this] { connectWindow(); });
        registerMenuCommands();
    }
    // Covers a window that was loaded before the watcher was installed, for which no further child
    // event need come.
    connectWindow();
}

// Looked up on each call, since the window can come and go. The result is also null when the
// window's view is not a VRL_PDFView, so callers must test it.
VRL_PDFView* VRL_CreationTools::canvas() const
{
    DocumentWindowController* window = VRL_loadedDocumentWindow(m_document);
    return window ? dynamic_cast<VRL_PDFView*>(window->pdfView()) : nullptr;
}

plat::SegmentedControl* VRL_CreationTools::ribbon() const
{
    // Connecting first means a ribbon that has appeared since the last attempt is wired before
    // anyone uses it. connectWindow changes members, hence the cast in this const method.
    const_cast<VRL_CreationTools*>(this)->connectWindow();
    DocumentWindowController* window = VRL_loadedDocumentWindow(m_document);
    return window ? window->dynamicAnnotationsRibbonSegmentedControl() : nullptr;
}

// May be called any number of times: it does its work once for each ribbon and returns early while
// there is no window.
void VRL_CreationTools::connectWindow()
{
    DocumentWindowController* window = VRL_loadedDocumentWindow(m_document);
    plat::SegmentedControl* control = window ? window->dynamicAnnotationsRibbonSegmentedControl() : nullptr;
    // Connecting the same ribbon twice would run each click twice, and the second run would undo
    // the first. m_connectedRibbon is a QPointer and turns null when the ribbon is destroyed, so a
    // replacement gets connected.
    if (!control || control == m_connectedRibbon)
        return;
    m_connectedRibbon = control;
    VRL_StyleCommands::connectRibbonMenus(
        *m_document, window->annotationPropertiesSegmentedControl(), control);
    connect(control, &plat::SegmentedControl::clicked, this, [this](int s) { ribbonClicked(s, false); });
    connect(control, &plat::SegmentedControl::doubleClicked, this, [this](int s) { ribbonClicked(s, true); });

    // The ribbon's menus, item by item (separators and headings pick nothing).
    struct Pick
    {
        int code;
        int tag;
    };
    // Pairs actions and picks purely by position, so each list must stay in step with its menu: an
    // item inserted in the menu without an entry here shifts all the tools after it. Surplus items
    // on either side are ignored.
    const auto wire = [this](QMenu* menu, const QList<std::optional<Pick>>& picks) {
        if (!menu)
            return;
        const QList<QAction*> actions = menu->actions();
        for (int i = 0; i < actions.size() && i < picks.size(); ++i) {
            if (!picks.at(i))
                continue;
            const Pick pick = *picks.at(i);
            connect(
                actions.at(i), &QAction::triggered, this, [this, pick] { pickTool(pick.code, pick.tag); });
        }
    };
    const std::nullopt_t none = std::nullopt;
    // Entry 0 picks nothing, so action 1 arms the square annotation and action 2 the circle.
    wire(control->menu(0),
        { none, Pick { VRLActionTypeSquareAnnotation, 0 }, Pick { VRLActionTypeCircleAnnotation, 0 },
            Pick { VRLActionTypeLineAnnotation, 0 }, Pick { VRLActionTypeArrowLineAnnotation, 0 }, none, none,
            Pick { VRLActionTypeRectangleShape, 0 }, Pick { VRLActionTypeOvalShape, 0 },
            Pick { VRLActionTypeLineShape, 0 }, Pick { VRLActionTypePolygonShape, 0 },
            Pick { VRLActionTypePolyline, 0 }, Pick { VRLActionTypeFreehand, 0 } });
    wire(control->menu(1),
        { none, Pick { VRLActionTypeFreeText, 0 }, Pick { VRLActionTypeTextBoxShape, 0 }, none, none,
            Pick { VRLActionTypeFormField, 0 }, Pick { VRLActionTypeMultilineFormField, 0 },
            Pick { VRLActionTypeButton, 2 }, Pick { VRLActionTypeButton, 1 }, Pick { VRLActionTypeButton, 0 },
            Pick { VRLActionTypeChoice, 0 } });
    QList<std::optional<Pick>> notes;
    // The icons 0 to 6 are the same range to which pickTool limits a note's tag.
    for (int icon = 0; icon < 7; ++icon)
        notes << Pick { VRLActionTypeNote, icon };
    wire(control->menu(2), notes);
    wire(control->menu(3),
        { Pick { VRLActionTypeInternalLink, 0 }, Pick { VRLActionTypeExternalPDFLink, 0 },
            Pick { VRLActionTypeWebLink, 0 }, Pick { VRLActionTypeMailLink, 0 },
            Pick { VRLActionTypeFileLink, 0 } });
}

// Every command is registered on the document together with idle, which answers false during a
// long operation and also once the document is gone, as m_document is a QPointer.
void VRL_CreationTools::registerMenuCommands()
{
    const auto idle = [this](plat::UserInterfaceItem&) {
        return m_document && !m_document->longWindedOperationInProgress();
    };
    const auto tool = [this, idle](const char* command, int code, int tag) {
        plat::ResponderChain::registerHandler(
            m_document, QString::fromLatin1(command), [this, code, tag](QObject*) { pickTool(code, tag); },
            idle);
    };
    tool("addLineAnnotation", VRLActionTypeLineAnnotation, 0);
    tool("addSquareAnnotation", VRLActionTypeSquareAnnotation, 0);
    tool("addCircleAnnotation", VRLActionTypeCircleAnnotation, 0);
    tool("addStampAnnotation", VRLActionTypeStamp, 0);
    tool("addFreeTextAnnotation", VRLActionTypeFreeText, 0);
    tool("addTextField", VRLActionTypeFormField, 0);
    tool("addCheckBox", VRLActionTypeButton, 2);
    tool("addRadioButton", VRLActionTypeButton, 1);
    tool("addPushButton", VRLActionTypeButton, 0);
    tool("addChoiceWidget", VRLActionTypeChoice, 0);
    tool("addTextBox", VRLActionTypeTextBoxShape, 0);
    tool("addOval", VRLActionTypeOvalShape, 0);
    tool("addRectangle", VRLActionTypeRectangleShape, 0);
    tool("addPolygon", VRLActionTypePolygonShape, 0);
    tool("addLine", VRLActionTypeLineShape, 0);
    tool("addPolyline", VRLActionTypePolyline, 0);
    tool("addSketch", VRLActionTypeFreehand, 0);
    // Registered apart from the others because the arrow needs the flag that pickArrowLineTool
    // sets, which a code and tag cannot carry.
    plat::ResponderChain::registerHandler(
        m_document, QStringLiteral("addArrow"), [this](QObject*) { pickArrowLineTool(); }, idle);
    // Items whose tag picks the icon or the kind of link.
    const auto tagOf = [](QObject* sender) {
        // A sender that is not a QAction counts as tag 0: icon 0 for a note, the default link for
        // a link.
        auto* action = qobject_cast<QAction*>(sender);
        return action ? plat::MenuItemState::tag(action) : 0;
    };
    plat::ResponderChain::registerHandler(
        m_document, QStringLiteral("addNote"),
        [this, tagOf](QObject* sender) { pickTool(VRLActionTypeNote, tagOf(sender)); }, idle);
    plat::ResponderChain::registerHandler(
        m_document, QStringLiteral("addLink"),
        [this, tagOf](QObject* sender) {
            // Indexed by the menu tag, whose order differs from the enum: tag 3 gives web (5), tag
            // 4 mail (7) and tag 5 file (6). Entry 0 only fills the place, as the range test below
            // sends tags under 1 or over 5 to addDefaultPDFLink.
            static const int codes[] = { -1, VRLActionTypeInternalLink, VRLActionTypeExternalPDFLink,
                VRLActionTypeWebLink, VRLActionTypeMailLink, VRLActionTypeFileLink };
            const int tag = tagOf(sender);
            if (tag <= 0 || tag > 5)
                addDefaultPDFLink();
            else
                pickTool(codes[tag]);
        },
        idle);
    VRL_StyleCommands::registerPanelCommands(*m_document);
    plat::ResponderChain::registerHandler(
        m_document, QStringLiteral("clearAllFormFields"),
        [this](QObject*) {
            if (m_document)
                VRL_Creators::clearAllFormFields(*m_document);
        },
        idle);
}

// ---- picking a tool

void VRL_CreationTools::arm(int code)
{
    if (!m_document)
        return;
    if (VRL_PDFView* view = canvas()) {
        // Annotation mode drops the text selection: an armed tool never acts on it.
        view->setViewMode(kAnnotationMode);
        if (isDrawingObjectTool(code))
            view->selectObject({}, false, false);
        view->setTrackingCrosshairCursor(true);
    }
    // Stored before the cursor update and the repaint, so both run with the new code in place.
    m_document->workingSettings().currentActionType = code;
    if (VRL_PDFView* view = canvas()) {
        view->forceCursorUpdate();
        view->setNeedsDisplay();
    }
}

void VRL_CreationTools::pickArrowLineTool()
{
    pickTool(VRLActionTypeLineShape);
    // Must come after pickTool, which clears the flag on every pick.
    m_linesEndInArrows = true;
}

// The text selection has to be read before any switch to annotation mode, which drops it. That is
// why hasSelection is worked out first and the cases below copy the selection before changing the
// mode.
void VRL_CreationTools::pickTool(int code, int tag)
{
    if (!m_document)
        return;
    m_linesEndInArrows = false;
    VRL_DocumentWorkingSettings& working = m_document->workingSettings();
    VRL_PDFView* view = canvas();
    const bool hasSelection = view && !view->currentSelection().isEmpty();
    switch (code) {
    case VRLActionTypeInternalLink:
        m_savedSelection.reset();
        // The link is made from this copy, because the canvas's own selection does not survive the
        // mode switch.
        if (hasSelection)
            m_savedSelection = view->currentSelection();
        if (view)
            view->setViewMode(kAnnotationMode);
        if (m_savedSelection && view) {
            VRL_Creators::addInternalPDFLink(*m_document, *view, &*m_savedSelection);
            m_savedSelection.reset();
            view->setCurrentSelection(plat::PDFSelection());
        } else {
            arm(code);
        }
        break;
    case VRLActionTypeWebLink:
    case VRLActionTypeFileLink:
    case VRLActionTypeMailLink:
        // linkFromSelection returns true even when the text held no usable address and an error
        // was shown, so the tool is armed only if there was nothing selected to work on.
        if (!hasSelection || !linkFromSelection(code))
            arm(code);
        if (view)
            view->setViewMode(kAnnotationMode);
        break;
    case VRLActionTypeTextBoxShape: {
        // Read before the switch below: a selection is turned into a text box only if the canvas
        // was in text mode when the tool was picked. Otherwise the tool is armed.
        const int mode = view ? view->viewMode() : kAnnotationMode;
        const std::optional<plat::PDFSelection> selection
            = hasSelection ? std::optional<plat::PDFSelection>(view->currentSelection()) : std::nullopt;
        if (view) {
            view->setViewMode(kAnnotationMode);
            view->selectObject({}, false, false);
        }
        if (selection && mode == kTextMode) {
            // addTextShape is handed just the document and the canvas, so the copied selection has
            // to be put back on the canvas before the call. It is cleared again afterwards.
            view->setCurrentSelection(*selection);
            VRL_Creators::addTextShape(*m_document, *view);
            view->setCurrentSelection(plat::PDFSelection());
        } else {
            arm(code);
        }
        break;
    }
    case VRLActionTypeFreehand:
    case VRLActionTypePolyline:
        // These draw with the canvas's freehand creation, not the crosshair.
        // Undo registration stays on: every finished sketch is one undo step.
        if (view) {
            view->setViewMode(kAnnotationMode);
            view->selectObject({}, false, false);
            view->setCurrentSelection(plat::PDFSelection());
            view->setTrackingCrosshairCursor(false);
        }
        // This case sets the code itself instead of calling arm, which would turn the crosshair
        // on.
        working.currentActionType = code;
        if (view) {
            // Picked with Alt, the strokes gather into one sketch until the
            // tool is put down.
            view->setCreatingFreehandObject(true);
            view->setStickyFreehandCreation(plat::ModifierKeys::isAlternateKeyDown());
            view->forceCursorUpdate();
            view->setNeedsDisplay();
        }
        break;
    case VRLActionTypeNote:
        // Out-of-range tags are pulled to the nearest icon: 9 becomes 6 and -3 becomes 0.
        working.selectedNoteActionType = qBound(0, tag, 6);
        arm(code);
        break;
    case VRLActionTypeButton:
        working.currentButtonAnnotationType = qBound(0, tag, 2);
        arm(code);
        break;
    default:
        // Accepts codes 3 to 26. VRLActionTypeNone and the mark-up codes 0 to 2 leave here, before
        // the ribbon is touched, though the arrow flag has already been cleared.
        if (code < VRLActionTypeInternalLink || code > VRLActionTypeArrowLineAnnotation)
            return;
        arm(code);
        break;
    }
    updateRibbon(code, tag);
}

// Only chooses the kind and passes it to pickTool, which reads the selection again and makes the
// link or arms the tool. With no canvas or nothing selected the text is not examined and the
// internal link is taken.
void VRL_CreationTools::addDefaultPDFLink()
{
    VRL_PDFView* view = canvas();
    const QString text = view ? view->currentSelection().string() : QString();
    switch (view && !view->currentSelection().isEmpty() ? VRL_LinkAddresses::defaultKindForText(text)
                                                        : VRL_LinkAddresses::DefaultKind::Internal) {
    case VRL_LinkAddresses::DefaultKind::Mail:
        pickTool(VRLActionTypeMailLink);
        break;
    case VRL_LinkAddresses::DefaultKind::Web:
        pickTool(VRLActionTypeWebLink);
        break;
    case VRL_LinkAddresses::DefaultKind::Internal:
        pickTool(VRLActionTypeInternalLink);
        break;
    }
}

// True means the selection was dealt with, not that a link exists: a rejected address also returns
// true after the message is shown.
bool VRL_CreationTools::linkFromSelection(int code)
{
    VRL_PDFView* view = canvas();
    if (!view || view->currentSelection().isEmpty() || !m_document)
        return false;
    const QString text = view->currentSelection().string();
    VRL_LinkAddresses::Result address;
    if (code == VRLActionTypeWebLink)
        address = VRL_LinkAddresses::webAddressFromText(text);
    else if (code == VRLActionTypeMailLink)
        address = VRL_LinkAddresses::mailAddressFromText(text);
    else
        address = { VRL_LinkAddresses::placeholderFileAddress(), {} };
    if (!address.ok()) {
        showLinkError(address.error);
        return true;
    }
    m_lastLinkError.clear();
    VRL_Creators::addURLLink(*m_document, *view, address.url);
    // Cleared only after addURLLink has returned, since that call receives the canvas and not the
    // selected text.
    view->setCurrentSelection(plat::PDFSelection());
    return true;
}

// The message is kept for lastLinkError until a later selection yields a link. The sheet's answer
// is ignored, and without a document it gets a null parent window.
void VRL_CreationTools::showLinkError(const QString& message)
{
    m_lastLinkError = message;
    auto* alert = new plat::Alert;
    alert->setMessageText(VRL_Creators::creationText("No link was made."));
    alert->setInformativeText(message);
    alert->beginSheet(m_document ? m_document->windowForSheet() : nullptr, [](int) {});
}

bool VRL_CreationTools::addInternalPDFLinkFromGesture(VRL_PDFView& view)
{
    if (!m_document)
        return false;
    // A null pointer makes the creator use the canvas's gesture instead of a saved selection.
    const bool made = VRL_Creators::addInternalPDFLink(
        *m_document, view, m_savedSelection ? &*m_savedSelection : nullptr);
    // Dropped whether or not a link was made, so one saved selection cannot serve a second
    // gesture.
    m_savedSelection.reset();
    return made;
}

// ---- the ribbon

int VRL_CreationTools::ribbonSegmentForCode(int code)
{
    switch (code) {
    case VRLActionTypeLineAnnotation:
    case VRLActionTypeSquareAnnotation:
    case VRLActionTypeCircleAnnotation:
    case VRLActionTypeArrowLineAnnotation:
    case VRLActionTypeRectangleShape:
    case VRLActionTypeOvalShape:
    case VRLActionTypePolygonShape:
    case VRLActionTypeLineShape:
    case VRLActionTypeFreehand:
    case VRLActionTypePolyline:
        return 0;
    case VRLActionTypeFormField:
    case VRLActionTypeMultilineFormField:
    case VRLActionTypeFreeText:
    case VRLActionTypeChoice:
    case VRLActionTypeButton:
    case VRLActionTypeTextBoxShape:
        return 1;
    case VRLActionTypeNote:
        return 2;
    case VRLActionTypeInternalLink:
    case VRLActionTypeExternalPDFLink:
    case VRLActionTypeWebLink:
    case VRLActionTypeFileLink:
    case VRLActionTypeMailLink:
        return 3;
    case VRLActionTypeOtherSegment:
        return 4;
    default:
        return -1;
    }
}

// Links and notes have no name here. A link therefore leaves its segment's image as it is, while
// updateRibbon gets the note's image from noteIcon.
QString VRL_CreationTools::ribbonImageNameForCode(int code, int tag)
{
    switch (code) {
    case VRLActionTypeFreeText:
        return QStringLiteral("ribbon_annotationFreeTextTemplate");
    case VRLActionTypeChoice:
        return QStringLiteral("ribbon_annotationChoiceWidgetFormFieldTemplate");
    case VRLActionTypeButton:
        // Any tag other than 1 or 2 gives the push button.
        return tag == 1 ? QStringLiteral("ribbon_annotationRadioButtonFormFieldTemplate")
            : tag == 2  ? QStringLiteral("ribbon_annotationCheckBoxFormFieldTemplate")
                        : QStringLiteral("ribbon_annotationPushButtonFormFieldTemplate");
    case VRLActionTypeFormField:
    case VRLActionTypeMultilineFormField:
        return QStringLiteral("ribbon_annotationTextFormFieldTemplate");
    case VRLActionTypeSquareAnnotation:
        return QStringLiteral("ribbon_annotationDynRectangleTemplate");
    case VRLActionTypeCircleAnnotation:
        return QStringLiteral("ribbon_annotationDynOvalTemplate");
    case VRLActionTypeLineAnnotation:
        return QStringLiteral("ribbon_annotationDynLineTemplate");
    case VRLActionTypeArrowLineAnnotation:
        return QStringLiteral("ribbon_annotationDynArrowTemplate");
    case VRLActionTypeTextBoxShape:
        return QStringLiteral("ribbon_annotationTextPlainTemplate");
    case VRLActionTypeRectangleShape:
        return QStringLiteral("ribbon_annotationRectangleTemplate");
    case VRLActionTypeOvalShape:
        return QStringLiteral("ribbon_annotationOvalTemplate");
    case VRLActionTypeLineShape:
        return QStringLiteral("ribbon_annotationLineTemplate");
    case VRLActionTypePolygonShape:
        return QStringLiteral("ribbon_annotationPolygonTemplate");
    case VRLActionTypePolyline:
        return QStringLiteral("ribbon_annotationPolyLineTemplate");
    case VRLActionTypeFreehand:
        return QStringLiteral("ribbon_annotationSketchTemplate");
    default:
        return {};
    }
}

// Picking the circle (13), for example, selects segment 0, stores 13 in selectedShapeActionType
// and makes 0 the active segment. The next click on segment 0 then puts the tool down, and the one
// after arms the circle again.
void VRL_CreationTools::updateRibbon(int code, int tag)
{
    if (!m_document)
        return;
    const int segment = ribbonSegmentForCode(code);
    if (segment < 0 || code == VRLActionTypeStamp)
        return;
    VRL_DocumentWorkingSettings& working = m_document->workingSettings();
    if (plat::SegmentedControl* control = ribbon()) {
        if (code == VRLActionTypeNote) {
            control->setImage(VRL_WindowIcons::noteIcon(tag, control->palette()), 2);
        } else if (const QString name = ribbonImageNameForCode(code, tag); !name.isEmpty()) {
            const QIcon icon = VRL_WindowIcons::icon(name, QString(), control->palette());
            // An icon that could not be found must not blank the segment, so the earlier image
            // stays.
            if (!icon.isNull())
                control->setImage(icon, segment);
        }
        control->setSelectedSegment(segment);
    }
    if (segment == 0)
        working.selectedShapeActionType = code;
    else if (segment == 1)
        working.selectedTextBoxActionType = code;
    else if (segment == 3)
        working.selectedLinkActionType = code;
    // ribbonClicked compares against this value to tell whether a click turns the segment's tool
    // on or off.
    working.activeAnnotationType = segment;
}

void VRL_CreationTools::ribbonClicked(int segment, bool doubleClick)
{
    if (!m_document)
        return;
    VRL_DocumentWorkingSettings& working = m_document->workingSettings();
    // Has to return before the active-segment test below: the first click has made this segment
    // active, so the second would otherwise turn the tool off.
    if (doubleClick) {
        // The first click armed the tool; the second keeps it armed.
        working.currentActionTypeSticky = true;
        if (plat::SegmentedControl* control = ribbon())
            control->setSelectedSegment(segment);
        return;
    }
    // Every single click ends the sticky state, including one that moves to another segment.
    working.currentActionTypeSticky = false;
    if (working.activeAnnotationType == segment)
        turnOffCurrentActionForSegment(segment);
    else
        turnOnCurrentActionForSegment(segment);
}

// Arms what the segment remembers from its last pick: after a web link (5) was picked, a click on
// segment 3 brings back 5. Segments 2 and 4 each have one fixed code.
void VRL_CreationTools::turnOnCurrentActionForSegment(int segment)
{
    if (!m_document)
        return;
    VRL_DocumentWorkingSettings& working = m_document->workingSettings();
    VRL_PDFView* view = canvas();
    if (plat::SegmentedControl* control = ribbon())
        control->setSelectedSegment(segment);
    if (view)
        view->drainSelectedObjects();
    working.activeAnnotationType = segment;
    switch (segment) {
    case 0:
        working.currentActionType = int(working.selectedShapeActionType);
        break;
    case 1:
        working.currentActionType = int(working.selectedTextBoxActionType);
        break;
    case 2:
        working.currentActionType = VRLActionTypeNote;
        break;
    case 3:
        // 0 is the highlight code and no link tool, so it stands for no link picked yet and gives
        // the internal link.
        working.currentActionType = working.selectedLinkActionType == 0 ? VRLActionTypeInternalLink
                                                                        : int(working.selectedLinkActionType);
        break;
    case 4:
        working.currentActionType = VRLActionTypeOtherSegment;
        break;
    default:
        return;
    }
    if (!view)
        return;
    // Freehand and poly-line go without the crosshair, as they do in pickTool, and drop any text
    // selection.
    const bool freehand = segment == 0
        && (working.currentActionType == VRLActionTypeFreehand
            || working.currentActionType == VRLActionTypePolyline);
    if (freehand) {
        view->setCurrentSelection(plat::PDFSelection());
        view->setTrackingCrosshairCursor(false);
    } else {
        view->setTrackingCrosshairCursor(true);
    }
}

void VRL_CreationTools::turnOffCurrentActionForSegment(int segment)
{
    if (!m_document)
        return;
    // A sketch or poly-line under way is finished with the tool.
    if (VRL_PDFView* view = canvas(); view && view->creatingFreehandObject())
        view->endFreehandCreation();
    // The settings are reset only after the sketch has been ended above, so it is finished while
    // currentActionType still names its tool.
    VRL_DocumentWorkingSettings& working = m_document->workingSettings();
    working.currentActionType = VRLActionTypeNone;
    working.currentActionTypeSticky = false;
    if (plat::SegmentedControl* control = ribbon()) {
        // -1: the segment the ribbon shows selected.
        const int shown = segment < 0 ? control->selectedSegment() : segment;
        // The ribbon may report no selected segment when -1 was passed, so the index is checked at
        // both ends before use.
        if (shown >= 0 && shown < control->segmentCount())
            control->setSelected(false, shown);
    }
    if (VRL_PDFView* view = canvas())
        view->setTrackingCrosshairCursor(false);
    // -1 matches no segment, so the next single click on any of them arms its tool.
    working.activeAnnotationType = -1;
    // A mark-up tool turned off with the others leaves the toolbar too.
    for (plat::WindowController* wc : m_document->windowControllers())
        if (auto* window = qobject_cast<DocumentWindowController*>(wc))
            window->updateMarkupToolControl();
}
