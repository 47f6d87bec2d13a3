// VRL_PDFView: the editing canvas of every document window, the kit's page
// view with the program's tool modes. It keeps the state the mouse, keyboard
// and drawing code of the modes share, switches the tool mode, follows the
// model's redisplay and page-count notifications, clamps the zoom to 0.1-20,
// snaps to the document's grid, and is its own page-view delegate (links into
// other files, the zoom limits).
//
// Points marked "view" are viewport pixels (origin top left); points marked
// "page" are in the page's user space for the displayed box (y up). The one
// conversion between them is VRL_PageSpace (canvas/CanvasGeometry.h).
//
// Main thread only; notifications observed from any thread are acted on here.
#pragma once

#include "canvas/CanvasGeometry.h"
#include "canvas/CanvasTypes.h"
#include "canvas/HitTesting.h"
#include "canvas/PageOverlays.h"
#include "document/PDFVarnelDocument.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdfview/PDFView.h"
#include "platform/ui/Popover.h"

#include <QCursor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QTextDocument;
class QTimer;
class VRL_FlashOverlay;
class VRL_PDFPage;
class VRL_OCRPage;
class VRL_OCRLine;
class VRL_OCRWord;
class VRL_OCRSymbol;
class VRL_OCRPageElement;
struct VRL_TextModeState;
struct VRL_AnnotationModeState;
class VRL_CanvasTextEditing;
class VRL_PolyLine;
class VRL_Shape;
struct VRL_PageSurgeryState;
struct VRL_ObjectCommandsState;
struct VRL_ArrangedObject;
struct TQFileContent;

namespace plat {
class PageCanvas;
class UserInterfaceItem;
struct Notification;
struct AttributedString;
} // namespace plat

class VRL_PDFView : public plat::PDFView, public plat::PDFViewDelegate
{
    Q_OBJECT
    Q_PROPERTY(int viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)

public:
    using Selectable = PDFVarnelDocument::Selectable;

    explicit VRL_PDFView(PDFVarnelDocument* document = nullptr, QWidget* parent = nullptr);
    ~VRL_PDFView() override;

    PDFVarnelDocument* varnelDocument() const { return m_varnelDocument; }
    // Connects the canvas to its document (the window's document): observes
    // its page-count changes and takes over the editing state it kept.
    void setVarnelDocument(PDFVarnelDocument* document);

    // ---- tool mode ------------------------------------------------------------------------
    int viewMode() const { return m_viewMode; }
    void setViewMode(int mode) { setViewMode(mode, true); }
    // Switches the tool mode: outside text mode links are ignored and the
    // text selection goes; outside annotation mode the crosshair goes, the
    // canvas ribbon hides and in-place editing ends. The object selection
    // stays. Setting the mode the canvas has runs the same steps.
    void setViewMode(int mode, bool animated);
    bool ignoreLinkAnnotations() const { return m_ignoreLinkAnnotations; }
    void setIgnoreLinkAnnotations(bool on) { m_ignoreLinkAnnotations = on; }
    bool isTrackingCrosshairCursor() const { return m_trackingCrosshairCursor; }
    void setTrackingCrosshairCursor(bool on);
    int obtainingLinkDestination() const { return m_obtainingLinkDestination; }
    void setObtainingLinkDestination(int capture) { m_obtainingLinkDestination = capture; }
    qint64 ocrSelectionScope() const { return m_ocrSelectionScope; }
    void setOcrSelectionScope(qint64 scope) { m_ocrSelectionScope = scope; }

    // ---- split pages ------------------------------------------------------------------------
    int pageSplitType() const { return m_pageSplitType; }
    void setPageSplitType(int type);
    std::shared_ptr<plat::PDFPage> pageToSplit() const { return m_pageToSplit; }
    void setPageToSplit(const std::shared_ptr<plat::PDFPage>& page);
    QPointF pageSplitPoint() const { return m_pageSplitPoint; }
    void setPageSplitPoint(const QPointF& point) { m_pageSplitPoint = point; }
    quint64 numberOfHorizontalTiles() const { return m_horizontalTiles; }
    quint64 numberOfVerticalTiles() const { return m_verticalTiles; }

    // ---- mouse ------------------------------------------------------------------------------
    bool mouseIsDown() const { return m_mouseIsDown; }
    QPointF mouseDownPoint() const { return m_mouseDownPoint; }
    // The page under the press (none when it was between pages).
    std::shared_ptr<plat::PDFPage> mouseDownPage() const { return m_mouseDownPage.lock(); }
    // The last drag location; the zero point when no drag is under way.
    QPointF mouseDraggedPoint() const { return m_mouseDraggedPoint.value_or(QPointF()); }
    bool mouseDragInProgress() const { return m_mouseDraggedPoint.has_value(); }
    std::shared_ptr<plat::PDFPage> currentMousePage() const { return m_currentMousePage.lock(); }
    QPointF currentMousePoint() const { return m_currentMousePoint; }
    QPointF previousMousePoint() const { return m_previousMousePoint; }
    bool dragInProgress() const { return m_dragInProgress; }
    // The auto-scroll timer of the drag under way (null when none).
    QTimer* scrollTimer() const { return m_scrollTimer; }

    // ---- objects ----------------------------------------------------------------------------
    const QList<Selectable>& selectedObjects() const { return m_selectedObjects; }
    Selectable activePageObject() const { return m_activePageObject; }
    // The selection rule of a press (see the document's canvasSelectObject).
    void selectObject(const Selectable& object, bool shiftKeyDown, bool canRemoveAll);
    // Empties the selection and forgets the active object.
    void drainSelectedObjects();
    // An object that left its page (deleted, undone, redone away) leaves the
    // selection; so do all objects no longer on a page of the document.
    void deselectRemovedObject(const Selectable& object);
    void deselectObjectsOffThePages();
    QRectF oldBounds() const { return m_oldBounds; }
    // The rectangle drawn while creating an object or drag-selecting (page);
    // zero when none.
    QRectF feedbackRect() const { return m_feedbackRect; }
    void setFeedbackRect(const QRectF& rect) { m_feedbackRect = rect; }
    int thumbHit() const { return m_thumbHit; }
    int thumbHovered() const { return m_thumbHovered; }

    // Pages a crop-and-shift drag changes (empty outside such a drag).
    const std::vector<std::shared_ptr<plat::PDFPage>>& affectedPages() const { return m_affectedPages; }

    // ---- geometry ---------------------------------------------------------------------------
    // The conversion for a page as shown now.
    VRL_PageSpace pageSpace(const plat::PDFPage& page) const { return VRL_PageSpace::of(*this, page); }
    // Snaps a page point to the document's grid steps (unchanged without a
    // document or with a grid of no steps).
    QPointF alignPointToGridSteps(const QPointF& pagePoint) const;
    QPointF alignLocationToGrid(const QPointF& pagePoint) const { return alignPointToGridSteps(pagePoint); }
    // Clamps a point into the page's displayed box less inset; a view point
    // (pointIsPageBased false) is converted to the page first. Returns a page point.
    QPointF constrainPointToCurrentDisplayBox(
        const QPointF& point, const plat::PDFPage& page, const QSizeF& inset, bool pointIsPageBased) const;
    // Bit 1, 2, 4, 8 of the document's on-screen boxes: crop, bleed, trim, art.
    int onScreenDisplayBoxes() const;

    // ---- overlays and what lies under the mouse ------------------------------------------
    // What the hit tests and the page overlays read of the canvas and its
    // document now.
    VRL_HitContext hitContext() const;
    VRL_OverlayState overlayState() const;
    // How a page lies in the view, for its overlays.
    VRL_PageOverlayGeometry overlayGeometry(const plat::PDFPage& page) const;
    // The canvas's area bits at a view point for the tool mode (objects and
    // handles, crop strips and tools panels, recognised elements); in
    // annotation mode it also sets the hovered object and handle.
    int hitTestAreaAt(const QPointF& viewPoint);
    // The object under the mouse in annotation mode (null when none).
    Selectable hoveredPageObject() const { return m_hoveredPageObject; }

    // ---- zoom and navigation --------------------------------------------------------------
    bool canZoomIn() const { return scaleFactor() < VRL_MaxScaleFactor; }
    bool canZoomOut() const { return scaleFactor() > VRL_MinScaleFactor; }
    // Goes there unless links are ignored.
    void goToDestination(const plat::PDFDestination& destination) override;
    // Goes there always, with the destination's zoom when it has one.
    void definitelyGoToDestination(const plat::PDFDestination& destination);

    // ---- PDFViewDelegate ---------------------------------------------------------------------
    double willChangeScaleFactor(plat::PDFView&, double scale) override;
    bool openPDFForRemoteGoToAction(plat::PDFView&, const plat::PDFActionRemoteGoTo& action) override;

    // ---- editing ------------------------------------------------------------------------------
    // Ends in-place editing of a text box; always true (called before saving).
    bool commitEditing();

    // ---- popover ------------------------------------------------------------------------------
    // The inspector or settings popover over the canvas (null when none).
    plat::Popover* popover() const { return m_popover; }
    // Makes and keeps a new popover for content (it replaces a kept one):
    // animated, closing when the user works elsewhere in the window. Its
    // owner shows it; once closed it is forgotten (popoverClosed()).
    plat::Popover* setupPopoverWithController(QWidget* content);
    void closePopover();
    void popoverClosed();

    // ---- window state -------------------------------------------------------------------------
    // The canvas's part of the window state: tool mode (free rotation is kept
    // as text mode), display box, zoom, layout, the text selection and the
    // destination shown.
    QVariantMap canvasRestorableState() const;
    // Applies a state written by canvasRestorableState(); missing keys leave
    // their setting alone, page indexes the PDF does not have are skipped.
    void restoreCanvasState(const QVariantMap& state);

    // ---- redisplay ----------------------------------------------------------------------------
    void setNeedsDisplay(bool flag = true) override;
    // Lays the canvas out again, and the assistant canvas when it shows the same PDF.
    void layoutDocumentView();
    // Prepares pages that arrived through the thumbnail view: a page never
    // set up gets "Imported Page" as source name when it has none, loses its
    // link annotations and is set up.
    void thumbnailViewDocumentEdited();
    // Redraws the area a model object asks for (the payload of
    // "VRL_ObjectNeedsRedisplaying"): annotations and drawing objects their
    // rectangle, recognised elements their page's whole box.
    void redisplayObject(const QVariant& object, const QRectF& pageRect);
    // Number of page-count notifications acted on (tests).
    int layoutsForPageCountChanges() const { return m_pageCountLayouts; }

    // ---- cursors --------------------------------------------------------------------------------
    // Sets the cursor for the area under the mouse now.
    void forceCursorUpdate();
    // The canvas's cursors: the kit's resize shapes and our own images (made
    // once, when the first canvas is set up).
    static QCursor canvasCursor(VRLCanvasCursor which);

    // ---- tool panels, information labels, flashing -------------------------------------------
    // The tools image of the panels (installed by the shell).
    static void setToolsImage(const QImage& image);
    static QImage toolsImage();
    // Where the crop-and-shift and free-rotation panels' tools image lies on
    // the page (page space; the free-rotation one grown by 2 points).
    QRectF cropAndShiftToolsRectForPage(const plat::PDFPage& page) const;
    QRectF freeRotateToolsRectForPage(const plat::PDFPage& page) const;
    // Draws text on a dark rounded label placed in rect (page space) at an
    // edge: 1 left, 2 top, 4 right, 8 bottom, 18 just below the centre, 24
    // just above it, anything else centred.
    void drawSelectionInfoString(QPainter& pagePainter, const plat::PDFPage& page, const QString& text,
        const QRectF& rect, int edge) const;
    // Scrolls to rect (page space) on page and makes its frame pulse once.
    void flashRect(const QRectF& rect, const std::shared_ptr<plat::PDFPage>& page);
    // The flash shown now (null when none).
    QWidget* flashOverlay() const;

    // ---- text mode: selecting and marking up text, recognised-text editing
    // The click count of the text-mode press being handled: 1 single, 2
    // double, 3 triple (a press within the double-click interval and a few
    // pixels of the last one counts on).
    int textModeClickCount() const;
    // The rectangle (view) a rubber-band text selection spans; empty when none.
    QRectF selectedRect() const;
    // Whether the press lay in the text selection.
    bool mouseDownInCurrentSelection() const;
    // With links deactivated: a single click does nothing, a double click
    // selects the word at the press, a triple click the line there.
    void textModeSingleClickWithEvent(QMouseEvent* event);
    void textModeDoubleClickWithEvent(QMouseEvent* event);
    void textModeTripleClickWithEvent(QMouseEvent* event);
    // Rubber-band selection from the press to the drag point, on the press's page.
    void dragSelectTextWithEvent(QMouseEvent* event);
    // Drags the selected text out as RTF (copy only).
    void initDragSessionForCurrentTextSelectionWithEvent(QMouseEvent* event);
    // The RTF of the text selection (what a text drag delivers); empty without one.
    QByteArray rtfOfCurrentSelection() const;
    // Applies the armed mark-up tool to the text selection: at once when there
    // is one and no wait is pending, else after the double-click interval
    // (one wait for the whole program, on a main-thread timer), by which time
    // a double or triple click has made its selection. The selection goes.
    void trackMultiClickForMarkupSelection();
    // Whether a mark-up wait is pending (any canvas).
    static bool markupWaitPending();

    // ---- recognised text (pages through text recognition), in text mode
    // The press and drag of text mode on a page with recognised text: a
    // click selects (Shift toggles) at the current scope, a double click on a
    // word or symbol opens its correction; a drag on a selected element
    // moves or resizes the selection as one undo step, elsewhere it selects
    // by marquee.
    void recognizedTextMouseDown(QMouseEvent* event);
    void recognizedTextMouseDragged(QMouseEvent* event);
    // The selected words at the current scope on the press's page: at line
    // scope every word of the selected lines, at word scope the selected
    // words, at symbol scope none.
    std::vector<std::shared_ptr<VRL_OCRWord>> selectedOCRWords() const;
    // The distinct font sizes of selectedOCRWords(), ascending.
    QList<unsigned> pointSizesOfSelectedOCRWords() const;
    // Context-menu commands on the selected words; each is one undo step.
    Q_INVOKABLE void joinSelectedWords();
    Q_INVOKABLE void makeItalic();
    Q_INVOKABLE void makeNonItalic();
    Q_INVOKABLE void makeBold();
    Q_INVOKABLE void makeNonBold();
    // The size is the sender's "tag" property, else its integer value.
    Q_INVOKABLE void setOCRFontSize(QObject* sender);
    void setFontSizeOfWords(unsigned size, const std::vector<std::shared_ptr<VRL_OCRWord>>& words);
    // Recognised text is corrected in text mode: the page when it carries
    // recognised text and the canvas is in text mode, else null.
    std::shared_ptr<VRL_PDFPage> recognizedTextPage(const std::shared_ptr<plat::PDFPage>& page) const;
    // Select All there: every element of the current level of the page under
    // the pointer (else the current page), in line, word and symbol order;
    // false when that page is not being corrected.
    bool selectAllRecognizedElements();
    // The context menu of recognised text, built into `menu` (emptied
    // first): the click's element joins the selection, then the word
    // commands and the point sizes 6 to 24 (symbol level: a hint only).
    void fillRecognizedTextMenu(QMenu* menu, const QPointF& viewPoint);
    // A "Size" item: on when it is the one size of the selected words,
    // mixed when it is one of several.
    QAction* menuItemForPointSize(unsigned size, QObject* parent);
    // The check of the word commands: joining needs two selected elements
    // of the current level on the page under the pointer, the others one.
    bool recognizedTextCommandEnabled(const QString& command) const;
    // Clears the selection of the page the last clicked element lies on when
    // that is not the press's page.
    void deselectOCRObjectsFromPreviousPage();
    // The elements clicks selected, the most recent last.
    QList<std::shared_ptr<VRL_OCRPageElement>> clickedOCRElements() const;
    bool isDraggingOCRObjects() const;
    // Opens the correction popover of the element at the page point of the
    // press's page; false when there is none.
    bool editRecognizedElementAtPoint(const QPointF& pagePoint);
    // The correction popover's result: a text replaces the element's text
    // (undoably), an empty one removes the element.
    void elementInspectorChangeTextOfElement(
        const std::shared_ptr<VRL_OCRPageElement>& element, const QString& text);
    // The undoable text change ("Text edit"); undo and redo run it again.
    void changeTextOfElement(
        const std::shared_ptr<VRL_OCRPageElement>& element, const plat::AttributedString& text);
    // Moves the selected elements of the selected pages (no undo step);
    // beeps without a selected page.
    void nudgeSelectedOCRObjects(double dx, double dy);
    // Removes the selected elements of the selected pages in one undo step;
    // beeps without a selected page.
    void deleteSelectedOCRObjects();
    // Undoable removals: the last word of a line takes the line, the last
    // symbol of a word the word. The insertions are their undo halves.
    void removeLine(const std::shared_ptr<VRL_OCRLine>& line);
    void removeWord(const std::shared_ptr<VRL_OCRWord>& word);
    void removeSymbol(const std::shared_ptr<VRL_OCRSymbol>& symbol);
    void insertLine(
        const std::shared_ptr<VRL_OCRLine>& line, const std::shared_ptr<VRL_OCRPage>& page, qsizetype index);
    void insertWord(
        const std::shared_ptr<VRL_OCRWord>& word, const std::shared_ptr<VRL_OCRLine>& line, qsizetype index);
    void insertSymbol(const std::shared_ptr<VRL_OCRSymbol>& symbol, const std::shared_ptr<VRL_OCRWord>& word,
        qsizetype index);
    // Hands the current page's recognised text to the correction text pane
    // (the sink the correction mode installs; nothing without one or without
    // recognised text on the page).
    using OCRTextSink = std::function<void(const plat::AttributedString&)>;
    void setAssistantOCRTextSink(OCRTextSink sink);
    void syncAssistantOCRTextViewToTextChanges();

    // ---- annotation mode: pressing, selecting, moving, resizing, rotating, creating
    // A single press: arms the creation rectangle, a page-label drag, a
    // marquee (on empty area) or, on an object, a move, resize or rotation.
    void annotationClickWithEvent(QMouseEvent* event);
    // Pick the drawing object or annotation under the page point; true when
    // one was picked and is active (the handle pressed arms the drag).
    bool mouseDownOnShape(
        QMouseEvent* event, const std::shared_ptr<plat::PDFPage>& page, const QPointF& pagePoint);
    bool mouseDownOnAnnotation(
        QMouseEvent* event, const std::shared_ptr<plat::PDFPage>& page, const QPointF& pagePoint);
    // Remembers the selection's bounds and rotations at the press and what
    // the armed drag may change.
    void setDragForManipulatedObject(const Selectable& object, VRLThumb thumb);
    // The rectangle from the press to the drag point on the press page,
    // clipped to its displayed box, on grid steps when snapping.
    void refreshFeedbackRect();
    // One step of a marquee (or creation rectangle), a page-label drag, or a
    // drag of the selection (move, resize, rotation, line-annotation end).
    void selectAnnotationsWithEvent(QMouseEvent* event);
    void dragPageLabelWithEvent(QMouseEvent* event);
    void dragAnnotationsWithEvent(QMouseEvent* event);
    // Resize by a handle (pagePoint and pressPoint in the object's page) and
    // rotate by a middle handle; plain setters, the mouse-up registers.
    void resizeObject(
        const Selectable& object, VRLThumb thumb, QPointF pagePoint, QPointF pressPoint, bool shift);
    void rotateObject(VRL_Shape& shape, VRLThumb thumb, const QPointF& pagePoint, bool shift);
    bool isResizingObject() const;
    bool isRotatingObject() const;
    bool isDragSelectingObjects() const;
    // Double click: the inspector beside the active object, and in-place
    // editing of a free-text annotation or text box.
    void showFreeTextAnnotationInspectorWithEvent(QMouseEvent* event);
    void showTextBoxAnnotationInspectorWithEvent(QMouseEvent* event);
    void editFreetextAnnotationWithEvent(QMouseEvent* event);
    void endEditingFreetextAnnotation();
    bool isEditingFreeTextAnnotation() const;
    VRL_CanvasTextEditing& textEditing();
    // Places the editor of the text being edited again after the view's
    // scale, scroll position or layout changed.
    void followEditedText();
    // Creation: the document's armed tool (-1 none), the rectangle tools'
    // mouse-up, and the link targets new links get.
    int currentActionType() const;
    void crosshairCursorTrackingModeMouseUp(QMouseEvent* event);
    static const QUrl& placeholderWebLink();
    static const QUrl& placeholderMailLink();
    static const QUrl& placeholderFileLink();
    // Freehand and poly-line creation, armed by the tool commands; with
    // sticky creation the strokes gather into one sketch until it ends.
    bool creatingFreehandObject() const;
    void setCreatingFreehandObject(bool on);
    bool stickyFreehandCreation() const;
    void setStickyFreehandCreation(bool on);
    bool freehandObjectStarted() const;
    QPainterPath freehandPath() const; // page space of freehandPage()
    std::shared_ptr<VRL_PolyLine> polyLine() const;
    std::shared_ptr<plat::PDFPage> freehandPage() const;
    void freehandClickWithEvent(QMouseEvent* event);
    // The poly-line's loose end follows the mouse between clicks.
    void followMouseWithPolyLine(const QPointF& viewPoint);
    // Hands a started sketch or a poly-line of two points or more to the
    // document's commands, then disarms freehand creation.
    void endFreehandCreation();
    // Escape, Return and Enter while freehand creation is armed (false for
    // any other key, or when it is not). Escape ends a sketch (what was
    // drawn becomes the object) and takes back the poly-line's last placed
    // vertex, ending it when none is left; Return and Enter end a sketch and
    // are used up by a poly-line. A creation ended here puts its tool down.
    bool freehandCreationKey(int key);
    // Trackpad rotation (viewport native gestures): the selected drawing
    // objects turn, or in free-rotation mode the page's detached contents;
    // degrees counter-clockwise; the end makes the gesture one undo step.
    void installRotationGestures();
    void beginRotationGesture(const QPointF& viewPoint);
    void rotateWithGesture(double degrees);
    void endRotationGesture();
    bool isRotatingWithGesture() const;
    // Steps of the drags above.
    void startPageLabelDrag();
    void moveSelection(const plat::PDFPage& page, const QPointF& pagePoint, QPointF delta, bool snap);
    void dragLineAnnotationEnd(QPointF pagePoint, bool shift, bool snap);
    void extendFreehandStroke();
    void freehandMouseUp(QMouseEvent* event);

    // ---- page surgery: crop and shift, split pages, free rotation
    // Crop and shift. What the press hit (VRLResizeArea bits), what the drag
    // under way moves (0 before its first step) and whether it resizes.
    int mouseDownResizeArea() const;
    int areaBeingDragged() const { return m_areaBeingDragged; }
    bool resizePageDragInProgress() const { return m_resizePageDragInProgress; }
    // The pages a drag acts on, chosen by the keys held at its first step:
    // Shift or Caps Lock all pages, Option the selected pages, else the
    // pressed page; the pressed page is always among them (first when added).
    void collectAffectedPages();
    // Remembers the five boxes of every affected page; the drag's steps and
    // its undo start from them.
    void collectOriginalDisplayBoxesOfAffectedPages();
    // Tracks the boxes the drag writes on the affected pages, for its undo.
    void trackBoxesOfAffectedPages();
    // A box (0 media ... 4 art) of an affected page as the drag found it.
    std::optional<QRectF> originalBoundsOfAffectedPage(const plat::PDFPage& page, int box) const;
    // Opens the media-box or display-box popover for the mouse-down page.
    void showCropAndShiftSettingsController();
    // The pages of a page scope (VRLApplicationScope) seen from page.
    QList<std::shared_ptr<VRL_PDFPage>> pagesForScope(
        const std::shared_ptr<plat::PDFPage>& page, int scope) const;

    // Split pages. The divider was grabbed by the last press on the page to
    // split; the help text is shown until the divider is first dragged.
    bool pageSplitPointHit() const;
    bool showPageSplitHelpText() const;
    void setShowPageSplitHelpText(bool on);
    // Enters the split tool on the page under the view point (the context
    // menu's click point): the divider at the centre of the displayed box
    // (halfway up the part in view when the centre is scrolled away). False,
    // and the mode unchanged, when no page lies there.
    bool splitPagesHorizontally(const QPointF& viewPoint);
    bool splitPagesVertically(const QPointF& viewPoint);
    // Splits the page, the selected pages or all pages (scope) where the
    // divider through point (page space) lies on screen, through the
    // document's commands; the divider goes. False when nothing was handed on.
    bool splitPage(const std::shared_ptr<plat::PDFPage>& page, const QPointF& point, int scope);
    bool doSplitPages();
    bool doSplitSelectedPages();
    bool doSplitAllPages();

    // Tiles. The grid drawn over the page to split: 1-100 tiles across and
    // down, overlaps of 0 or more points (width: across the seams between
    // rows, height: between columns).
    QSizeF tileOverlap() const;
    void setTileSettings(qint64 across, qint64 down, const QSizeF& overlap);
    // Enters the tile tool on the page under the view point and opens the
    // tile popover (also beside the pages, with no grid drawn).
    void tilePages(const QPointF& viewPoint);
    // Tiles the pages with the canvas's grid and this overlap; two or more
    // pages only after the user agrees that the undo history goes.
    void tilePagesWithOverlap(const QSizeF& overlap, const QList<std::shared_ptr<VRL_PDFPage>>& pages);
    // The sheet on the window that asks before several pages are tiled
    // ("Proceed" or "Cancel"); the alert is the owner's child while shown,
    // and proceed runs when the user agreed.
    static void confirmTilingSeveralPages(QWidget* window, QObject* owner, std::function<void()> proceed);

    // Free rotation. Detaches the contents of the page under the view point
    // (the context menu's click point) and enters free-rotation mode (also
    // when no page lies there).
    void freeRotatePages(const QPointF& viewPoint);
    // The angle of a page point around the centre of the displayed box, in
    // degrees clockwise from the positive x axis (-180 to 180).
    double angleBetweenCenterOfPage(const plat::PDFPage& page, const QPointF& pagePoint) const;
    // What a click on the free-rotation tools panel opens (installed by the
    // page tools): the canvas and the clicked page.
    using FreeRotationSettingsPresenter
        = std::function<void(VRL_PDFView&, const std::shared_ptr<VRL_PDFPage>&)>;
    static void setFreeRotationSettingsPresenter(FreeRotationSettingsPresenter presenter);
    // Turn the pages' contents to the angle, or straighten them by the skew
    // measured in the box, through the document's queue of page turns: they
    // return at once, the pages turn in the order asked for, and done runs
    // on the main thread afterwards.
    void rotatePagesToAngle(double degrees, const QList<std::shared_ptr<VRL_PDFPage>>& pages, bool undoable,
        std::function<void()> done = {});
    void autoDeskewPages(const QList<std::shared_ptr<VRL_PDFPage>>& pages, plat::PDFDisplayBox box,
        bool undoable, std::function<void()> done = {});

    // ---- object commands: clipboard, duplicate, context menus, keys, alignment, stacking, drops
    // The edit commands on the object selection (annotation mode) and, in
    // text mode, on the text selection. The menu reaches them by the names
    // "selectAll", "copy", "cut", "paste", "delete", "duplicate" and
    // "deselectAll" while the canvas has the focus.
    using plat::PDFView::copy;
    using plat::PDFView::selectAll;
    // Annotation mode: every drawing object, then every annotation of the
    // current page; text mode: the document's text.
    void selectAll(QObject* sender);
    // Annotation mode with an active object: copies of the selected objects
    // go to the app-wide clipboard cache, and the clipboard gets a PDF and a
    // picture of them (and their text) for other programs. Otherwise the
    // text selection is copied.
    void copy(QObject* sender);
    void cut(QObject* sender);
    // Pastes what bestPasteBoardType() names onto the current page (the page
    // under the pointer with Meta held).
    void paste(QObject* sender);
    void deleteSelection(QObject* sender);
    void duplicate(QObject* sender);
    // Empties the text and object selections and the feedback rectangle.
    void deselectAll(QObject* sender);
    QString bestPasteBoardType() const;
    bool pasteboardPasteable() const { return !bestPasteBoardType().isEmpty(); }
    // Puts the text in a new text box sized to it, centred on the page under
    // the pointer with Meta held, else on the page last pressed; false when
    // there is no such page or the text is empty.
    bool addText(const QTextDocument& text);
    // Appends the first line of the text selection to the PDF's keywords
    // (undoable) and says so for a moment beside it.
    void addTextSelectionAsKeyword(QObject* sender);
    // Announces, undoably, that the page's annotations changed.
    void undoableAnnotationsChangedOnPage(const std::shared_ptr<plat::PDFPage>& page);
    // Where the context menu was last opened (view).
    QPointF contextualClickPoint() const;
    // Arranging the selected objects, each one undo step of bounds changes;
    // objects on different pages are arranged by their page coordinates.
    void alignLeftEdges(QObject* sender);
    void alignRightEdges(QObject* sender);
    void alignTopEdges(QObject* sender);
    void alignBottomEdges(QObject* sender);
    void alignVerticalCenters(QObject* sender);
    void alignHorizontalCenters(QObject* sender);
    // On its page's media box; with Alt only across.
    void centerAnnotationsOnPage(QObject* sender);
    void distributeHorizontalCenters(QObject* sender);
    void distributeVerticalCenters(QObject* sender);
    void distributeHorizontalFreeSpace(QObject* sender);
    void distributeVerticalFreeSpace(QObject* sender);
    // Scrolls the text selection (text mode) or the active object
    // (annotation mode) into view.
    void centerSelectionInVisibleArea(QObject* sender);

    // Stacking order of the selected objects on the current page: the page's
    // drawing objects, then its annotations, bottom first.
    void doMoveObjectsForward(QObject* sender);
    void doMoveObjectsBackward(QObject* sender);
    void doMoveObjectsToFront(QObject* sender);
    void doMoveObjectsToBack(QObject* sender);
    QList<Selectable> selectedObjectsThatCanMoveForward() const;
    QList<Selectable> selectedObjectsThatCanMoveBackward() const;
    QList<Selectable> selectedObjectsThatCanMoveToFront() const
    {
        return selectedObjectsThatCanMoveForward();
    }
    QList<Selectable> selectedObjectsThatCanMoveToBack() const
    {
        return selectedObjectsThatCanMoveBackward();
    }
    // A batch moves within the list of its first object's kind (annotations
    // change the order of the page's /Annots in place); each is undoable.
    void moveObjectsForward(const QList<Selectable>& batch);
    void moveObjectsBackward(const QList<Selectable>& batch);
    void moveObjectsToFront(const QList<Selectable>& batch);
    void moveObjectsToBack(const QList<Selectable>& batch);
    void moveShapesOnPage(
        const std::shared_ptr<plat::PDFPage>& page, qint64 from, qint64 to, const QString& undoName);
    void moveAnnotationsOnPage(
        const std::shared_ptr<plat::PDFPage>& page, qint64 from, qint64 to, const QString& undoName);

    // Nudges of the selected objects by one screen pixel (five with Shift),
    // in the direction seen on screen; each is one undo step.
    void moveUp(QObject* sender);
    void moveDown(QObject* sender);
    void moveLeft(QObject* sender);
    void moveRight(QObject* sender);
    // Moves the selection by (dx, dy) page units before the Shift factor and
    // the rotation of the page last pressed; nothing without a selection.
    // On a page whose recognised text is corrected, the selected elements
    // move instead of the objects.
    void nudgeBy(double dx, double dy);

    // The context menu: the program's page and object commands above the
    // page view's own items.
    QMenu* menuForEvent(const QPointF& viewPoint) override;
    // Draw a line under, a hook beside or a box around each selected link
    // and text field (blue for links), as new drawing objects.
    void underlineSelectedAnnotations(QObject* sender);
    void frameSelectedAnnotationsBottomRight(QObject* sender);
    void frameSelectedAnnotationsBox(QObject* sender);

    // Files dropped onto a page: the first page of a PDF and an image become
    // objects centred at the point (page space), a text a text box over the
    // page less its margins; folders give their files (within limits). One
    // undo step; true when something was added. A drop holding a
    // word-processor document is read on a worker, under the progress
    // ribbon: true when its reading started, the objects coming at its end.
    bool addFiles(
        const QStringList& paths, const std::shared_ptr<plat::PDFPage>& page, const QPointF& pagePoint);
    // An image file dropped at the page point on a stamp the stamp tool
    // placed (the topmost there, not locked) becomes its picture: one undo
    // step "Edit annotation". False when no such stamp is there or the file
    // is no image.
    bool setStampImage(const QString& path, const plat::PDFPage& page, const QPointF& pagePoint);
    // The page view's print and find requests go to the document.
    bool performPrint(plat::PDFView& view) override;
    bool performFind(plat::PDFView& view) override;

    // Whether the canvas's object command of the item can run now (nothing
    // runs while the document saves or works on a long operation).
    bool validateMenuItem(plat::UserInterfaceItem& item);

signals:
    void viewModeChanged(int mode);
    // A click handed to the editor that waited for a destination (capture 1
    // the outline editor, 2 the link inspector): the point in the page's
    // space and the page (none when the click was between pages).
    void linkDestinationCaptured(int capture, QPointF pagePoint, std::shared_ptr<plat::PDFPage> page);

public:
    // What Escape does on the canvas: ends the armed tool or destination
    // capture, finishes or takes back a sketch or poly-line, or leaves the
    // split and free-rotation modes; nothing when none of them is under way.
    // The window's Cancel item calls it when the keyboard is elsewhere.
    void escapeCurrentOperation() override;

protected:
    // ---- the tool modes' handlers, one file each (VRL_PDFView<Mode>.cpp).
    // Text mode: selecting and marking up text, recognised-text editing.
    virtual void textModeMouseDown(QMouseEvent* event);
    virtual void textModeMouseDragged(QMouseEvent* event);
    virtual void textModeMouseUp(QMouseEvent* event);
    virtual void finishOCRObjectsDrag();

    // Annotation mode: pressing, selecting, moving, resizing, rotating and
    // creating objects.
    virtual void annotationModeMouseDown(QMouseEvent* event);
    virtual void annotationModeMouseDragged(QMouseEvent* event);
    virtual void annotationModeMouseUp(QMouseEvent* event);

    // Crop-and-shift mode.
    virtual void cropAndShiftModeMouseDown(QMouseEvent* event);
    virtual void cropAndShiftModeMouseDragged(QMouseEvent* event);
    virtual void cropAndShiftModeMouseUp(QMouseEvent* event);

    // Split-pages mode, with the divider and tile grid drawn over the page
    // being split (page space).
    virtual void splitPagesModeMouseDown(QMouseEvent* event);
    virtual void splitPagesModeMouseDragged(QMouseEvent* event);
    virtual void splitPagesModeMouseUp(QMouseEvent* event);
    virtual void drawHorizontalSplitForPage(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter);
    virtual void drawVerticalSplitForPage(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter);
    virtual void drawTileForPage(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter);

    // Free-rotation mode.
    virtual void freeRotationModeMouseDown(QMouseEvent* event);
    virtual void freeRotationModeMouseDragged(QMouseEvent* event);
    virtual void freeRotationModeMouseUp(QMouseEvent* event);

    // The page overlays (grid, box frames, handles, marquees, previews),
    // drawn on every paint in page space after the page image.
    virtual void drawPageOverlays(const std::shared_ptr<plat::PDFPage>& page, plat::PageCanvas& canvas);
    // The page, then the grid below the contents.
    void drawPage(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter) override;
    // The bits the canvas adds to the page view's under a mouse event.
    int areaOfInterestForMouse(const QMouseEvent& event) override;
    void setCursorForAreaOfInterest(int area) override;
    // The remembered boxes of the pages a crop-and-shift drag changed go.
    virtual void clearOriginalDisplayBoxesOfAffectedPages();

    // ---- auto-scroll while dragging
    void startAutoScrollTimer();
    void stopScrollTimer();
    // Timer action: scrolls towards the last drag location when it lies
    // outside the view while the left button drags.
    void doStandardAutoScroll();

    void drawPagePost(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Escape, Delete, the arrows, Return and the modifier keys (the object
    // commands' keyboard).
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Escape reaches keyPressEvent() ahead of the window's shortcuts while
    // escapeHasSomethingToCancel().
    bool event(QEvent* event) override;
    // Files dragged onto a page (addFiles()).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A drop read on a worker (see addFiles()): false when the document is
    // busy with another long operation.
    bool readFilesThenAdd(
        const QStringList& files, const std::shared_ptr<VRL_PDFPage>& page, const QPointF& at);
    // The files' contents (in the files' order) as objects on the page, one
    // undo step; tells what could not be taken. True when something was added.
    bool addContents(const QStringList& files, const std::vector<TQFileContent>& contents,
        const std::shared_ptr<VRL_PDFPage>& page, const QPointF& at);
    // The levels of recognised text outlined and hit (words until one is chosen).
    int ocrScope() const;
    void observeNotifications();
    void numberOfPagesChanged();
    void installEditingHooks();
    void drawPagePostForCropAndShift(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter);
    void drawPagePostForFreeRotate(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter);
    void drawPagePostForSplitPages(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter);
    bool isLocked() const;
    plat::PDFView* assistantShowingSamePDF() const;
    void placeFlash();
    void registerObjectCommands();
    QList<Selectable> pasteObjectsFromCache(const std::shared_ptr<plat::PDFPage>& target);
    void arrangeSelection(const std::function<QList<QRectF>(const QList<VRL_ArrangedObject>&)>& arrange,
        const QString& undoName);
    void moveObjectsByOne(const QList<Selectable>& batch, bool up);
    void moveObjectsToEnd(const QList<Selectable>& batch, bool top);
    void moveOnPage(const std::shared_ptr<plat::PDFPage>& page, qint64 from, qint64 to,
        const QString& undoName, bool annotations);
    void nudgeWithName(double dx, double dy, const char* undoName);
    std::shared_ptr<VRL_PDFPage> nudgedRecognizedTextPage() const;
    void cancelArmedTool();
    // An armed tool, a destination being picked, a sketch or poly-line being
    // drawn, or the split or free-rotation mode: what Escape would end.
    bool escapeHasSomethingToCancel() const;
    void moveSplitPoint(int key);
    void frameSelectedAnnotations(int how);
    // The cursor of the tool mode for the area bits (after the capture of a
    // link destination, which shows the target).
    void applyCursorForAreaOfInterest(int area);
    // Page surgery.
    void dragPageContents();
    void dragPageResizeArea();
    bool enterSplitTool(int type, const QPointF& viewPoint);
    bool splitDividerIsVertical() const;
    void drawSplitForPage(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter, bool vertical);

    QPointer<PDFVarnelDocument> m_varnelDocument;
    // The same document seen as the kit's document. A document deleted with
    // its window open takes the window down in the kit's destructor, after
    // the program's part of it is gone: this one can still be asked then.
    QPointer<plat::Document> m_owningDocument;

    int m_viewMode = VRLViewModeText;
    bool m_ignoreLinkAnnotations = false;
    bool m_trackingCrosshairCursor = false;
    int m_obtainingLinkDestination = VRLLinkDestinationCaptureNone;
    qint64 m_ocrSelectionScope = 0;

    int m_pageSplitType = VRLPageSplitNone;
    std::shared_ptr<plat::PDFPage> m_pageToSplit;
    QPointF m_pageSplitPoint;
    quint64 m_horizontalTiles = 2;
    quint64 m_verticalTiles = 2;

    bool m_mouseIsDown = false;
    QPointF m_mouseDownPoint;
    std::weak_ptr<plat::PDFPage> m_mouseDownPage;
    std::optional<QPointF> m_mouseDraggedPoint;
    Qt::MouseButtons m_dragButtons;
    std::weak_ptr<plat::PDFPage> m_currentMousePage;
    QPointF m_currentMousePoint;
    QPointF m_previousMousePoint;
    bool m_dragInProgress = false;
    QTimer* m_scrollTimer = nullptr;

    QList<Selectable> m_selectedObjects;
    Selectable m_activePageObject;
    QRectF m_oldBounds;
    QRectF m_feedbackRect;
    int m_thumbHit = VRLThumbNone;
    int m_thumbHovered = VRLThumbNone;
    Selectable m_hoveredPageObject;
    bool m_dragSelectingObjects = false;
    bool m_resizing = false;
    bool m_resizingLineStart = false;
    bool m_resizingLineEnd = false;
    bool m_rotating = false;
    bool m_resizePageDragInProgress = false;
    int m_areaBeingDragged = 0;
    QList<QRectF> m_selectedObjectsOldBounds;
    std::vector<std::shared_ptr<plat::PDFPage>> m_affectedPages;

    int m_pageCountLayouts = 0;
    QPointer<plat::Popover> m_popover;
    QPointer<VRL_FlashOverlay> m_flash;
    std::weak_ptr<plat::PDFPage> m_flashPage;
    QRectF m_flashRect; // page

    // Each tool mode keeps its own state (declared in its header).
    std::unique_ptr<VRL_TextModeState> m_textMode;

    std::unique_ptr<VRL_AnnotationModeState> m_annotationMode;

    std::unique_ptr<VRL_PageSurgeryState> m_pageSurgery;

    std::unique_ptr<VRL_ObjectCommandsState> m_objectCommands;
};
