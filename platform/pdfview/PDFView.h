// The PDF page view: shows a document's pages in one of four display modes,
// zooms, navigates with a history, converts between view and page space,
// selects text with the mouse and renders the visible pages on worker threads.
// Its parts: PDFPageLayout places the pages, PDFPageMeasurer reads their sizes,
// PDFRenderScheduler renders and caches their images, PDFNavigationHistory
// keeps the back and forward lists; the view handles events and painting.
//
// Spaces: "view" points are viewport pixels (origin at the viewport's top-left
// corner); "page" points are the page's PDF user space (points, y up,
// unrotated). Document space is the laid-out pages at the current scale, in
// pixels, before scrolling.
//
// Subclasses add drawing per page by overriding drawPage() (around the page
// image) and drawPagePost() (above everything the view draws); both get a
// painter whose world transform maps the page's user space to the viewport.
//
// Links: a click on a link annotation performs its action on mouse-up:
// go-to links call goToDestination() (subclasses override it to ignore links),
// links into other files go to the delegate, web and mail addresses are opened
// through the desktop (plat::Workspace, which asks the user first for anything
// but http, https and mailto).
#pragma once

#include "platform/pdf/PDFDestination.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/pdf/PDFTypes.h"
#include "platform/pdfview/PDFNavigationHistory.h"
#include "platform/pdfview/PDFPageLayout.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QTransform>
#include <QVariantMap>
#include <atomic>
#include <memory>
#include <vector>

class QLineEdit;
class QMenu;
class QContextMenuEvent;
class QWidget;

namespace plat {

class PDFAction;
class PDFActionRemoteGoTo;
class PDFActionResetForm;
class PDFAnnotation;
class PDFDocument;
class PDFFormFiller;
class PDFPage;
class PDFPageMeasurer;
class PDFRenderScheduler;
class PrintInfo;
class PDFView;
class UndoManager;

// What lies under a point of the view; several bits may be set at once.
enum PDFAreaOfInterest : int {
    PDFNoArea = 0,
    PDFPageArea = 1, // on a page
    PDFTextArea = 2, // on a character of the page's text
    PDFAnnotationArea = 4, // on a shown annotation
    PDFLinkArea = 8, // on a link annotation
    PDFControlArea = 16, // on a form field
    PDFTextFieldArea = 32, // on a text form field
    PDFIconArea = 64, // on a note icon
    PDFPopupArea = 128, // on an open pop-up
    PDFImageArea = 256, // on an image of the page content
};

// Notification names posted by the view (sender: the view).
namespace PDFViewNotification {
inline const QString PageChanged = QStringLiteral("PDFViewPageChangedNotification");
inline const QString ScaleChanged = QStringLiteral("PDFViewScaleChangedNotification");
inline const QString DocumentChanged = QStringLiteral("PDFViewDocumentChangedNotification");
inline const QString DisplayModeChanged = QStringLiteral("PDFViewDisplayModeChangedNotification");
inline const QString DisplayBoxChanged = QStringLiteral("PDFViewDisplayBoxChangedNotification");
inline const QString SelectionChanged = QStringLiteral("PDFViewSelectionChangedNotification");
} // namespace PDFViewNotification

// Keys of restorableState().
namespace PDFViewStateKey {
inline const QString DisplayBox = QStringLiteral("displayBox");
inline const QString ScaleFactor = QStringLiteral("scaleFactor");
inline const QString AutoScales = QStringLiteral("autoScales");
inline const QString DisplayMode = QStringLiteral("displayMode");
inline const QString DisplaysPageBreaks = QStringLiteral("displaysPageBreaks");
inline const QString DisplaysAsBook = QStringLiteral("displaysAsBook");
} // namespace PDFViewStateKey

class PDFViewDelegate
{
public:
    virtual ~PDFViewDelegate() = default;
    // The scale the view will use when asked for `scale` (clamp it here).
    virtual double willChangeScaleFactor(PDFView&, double scale) { return scale; }
    // A link into another file was followed. Return true when handled; false
    // lets the view hand the file to the desktop (after asking the user).
    virtual bool openPDFForRemoteGoToAction(PDFView&, const PDFActionRemoteGoTo&) { return false; }
    // The print command of the view (context menu, named action). Return true
    // when handled; false lets the view show its own print dialog.
    virtual bool performPrint(PDFView&) { return false; }
    // A named Find action. Return true when handled (the view has no find panel).
    virtual bool performFind(PDFView&) { return false; }
};

class PDFView : public QAbstractScrollArea, public UserInterfaceValidations
{
    Q_OBJECT
public:
    explicit PDFView(QWidget* parent = nullptr);
    ~PDFView() override;

    // ---- document ------------------------------------------------------------
    // Shows the document, or nothing for nullptr. A locked document shows a
    // password field until it is unlocked.
    void setDocument(std::shared_ptr<PDFDocument> document);
    std::shared_ptr<PDFDocument> document() const { return m_document; }
    void setDelegate(PDFViewDelegate* delegate) { m_delegate = delegate; }
    PDFViewDelegate* delegate() const { return m_delegate; }
    // Where filling in form fields registers its steps (none: not undoable).
    UndoManager* undoManager() const;
    void setUndoManager(UndoManager* manager);
    // Filling in the form fields of the pages with the mouse and the keyboard.
    PDFFormFiller& formFiller() const { return *m_forms; }

    // ---- layout ----------------------------------------------------------------
    PDFDisplayMode displayMode() const { return m_mode; }
    void setDisplayMode(PDFDisplayMode mode);
    bool displaysPageBreaks() const { return m_pageBreaks; }
    void setDisplaysPageBreaks(bool on);
    bool displaysAsBook() const { return m_asBook; }
    void setDisplaysAsBook(bool on);
    PDFDisplayBox displayBox() const { return m_box; }
    void setDisplayBox(PDFDisplayBox box);
    // Recomputes the page layout (after page or box changes in the document).
    void layoutDocumentView();
    // The widget the pages are drawn in (the viewport).
    QWidget* documentView() const;
    // Size of the laid-out document at the current scale, in pixels.
    QSizeF documentSize() const;

    // ---- scale ---------------------------------------------------------------------
    double scaleFactor() const { return m_scale; }
    // Turns auto-scaling off; the delegate may change the value.
    void setScaleFactor(double scale);
    bool autoScales() const { return m_autoScales; }
    void setAutoScales(bool on);
    double scaleFactorForSizeToFit() const;
    double minScaleFactor() const { return m_minScale; }
    double maxScaleFactor() const { return m_maxScale; }
    void setMinScaleFactor(double s) { m_minScale = s; }
    void setMaxScaleFactor(double s) { m_maxScale = s; }
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    bool canZoomIn() const;
    bool canZoomOut() const;

    // ---- navigation ------------------------------------------------------------------
    std::shared_ptr<PDFPage> currentPage() const;
    PDFDestination currentDestination() const;
    void goToPage(const std::shared_ptr<PDFPage>& page);
    // Also what a click on a go-to link calls: override to ignore links.
    virtual void goToDestination(const PDFDestination& destination);
    // Scrolls so that rect (user space of page) is visible.
    void goToRect(const QRectF& rect, const std::shared_ptr<PDFPage>& page);
    bool canGoToFirstPage() const;
    bool canGoToLastPage() const;
    bool canGoToNextPage() const;
    bool canGoToPreviousPage() const;
    Q_INVOKABLE void goToFirstPage();
    Q_INVOKABLE void goToLastPage();
    Q_INVOKABLE void goToNextPage();
    Q_INVOKABLE void goToPreviousPage();
    bool canGoBack() const { return m_history.canGoBack(); }
    bool canGoForward() const { return m_history.canGoForward(); }
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void goForward();

    // ---- actions --------------------------------------------------------------------
    // What Escape ends in the view (a tool, a mode); the plain view has
    // nothing of its own to end.
    virtual void escapeCurrentOperation() { }
    // Performs an action: go-to, remote go-to (through the delegate), URL
    // (through the desktop), named actions and form resets.
    virtual void performAction(const PDFAction& action);
    // Performs what clicking the annotation does (links: their action or
    // destination); false when it has nothing to perform.
    bool performAnnotationAction(const PDFAnnotation& annotation);
    // The print command: the delegate's, else the view's print dialog.
    Q_INVOKABLE void printDocument();
    // Print settings used by the view's own print dialog.
    PrintInfo& printInfo();

    // ---- geometry ----------------------------------------------------------------------
    QPointF convertPointToPage(const QPointF& viewPoint, const PDFPage& page) const;
    QPointF convertPointFromPage(const QPointF& pagePoint, const PDFPage& page) const;
    QRectF convertRectToPage(const QRectF& viewRect, const PDFPage& page) const;
    QRectF convertRectFromPage(const QRectF& pageRect, const PDFPage& page) const;
    // Page's user space -> viewport pixels (identity when the page is not laid out).
    QTransform pageToViewTransform(const PDFPage& page) const;
    // The page under the view point; with nearest, the closest page when the
    // point is between pages (nullptr only without pages).
    std::shared_ptr<PDFPage> pageForPoint(const QPointF& viewPoint, bool nearest) const;
    // Rectangle of the page in viewport pixels (empty when not laid out).
    QRectF pageRectInView(const PDFPage& page) const;
    std::vector<std::shared_ptr<PDFPage>> visiblePages() const;
    // The topmost shown annotation under the view point (nullptr when none).
    std::shared_ptr<PDFAnnotation> annotationAtPoint(const QPointF& viewPoint) const;

    // ---- areas and cursors ---------------------------------------------------------------
    // The view's own area bits at a view point.
    int areaOfInterestAtPoint(const QPointF& viewPoint) const;
    // Area bits under the mouse event; subclasses add their own bits.
    virtual int areaOfInterestForMouse(const QMouseEvent& event);
    // Shows the cursor for the area bits (arrow, I-beam over text, pointing
    // hand over links).
    virtual void setCursorForAreaOfInterest(int area);

    // ---- selection --------------------------------------------------------------------
    const PDFSelection& currentSelection() const { return m_selection; }
    void setCurrentSelection(const PDFSelection& selection);
    void setCurrentSelection(const PDFSelection& selection, bool animate);
    void clearSelection();
    void setHighlightedSelections(const std::vector<PDFSelection>& selections);
    const std::vector<PDFSelection>& highlightedSelections() const { return m_highlighted; }
    void scrollSelectionToVisible();
    // Puts the selected text on the clipboard (not when the document forbids copying).
    Q_INVOKABLE bool copy();
    Q_INVOKABLE void selectAll();

    // ---- refresh and state -----------------------------------------------------------
    // The page is drawn again (its image re-rendered, the old one shown meanwhile).
    void annotationsChangedOnPage(const std::shared_ptr<PDFPage>& page);
    // Draws every page again: what is drawn with the pages changed (objects
    // the program draws on them, the document's settings). The images shown
    // stay until their replacements are rendered.
    void redrawPages();
    virtual void setNeedsDisplay(bool flag = true);
    // Marks a rectangle of the view (viewport pixels) for redrawing.
    void setNeedsDisplayInRect(const QRectF& viewRect);
    QVariantMap restorableState() const;
    void restoreState(const QVariantMap& state);

    // ---- rendering ------------------------------------------------------------------
    // Number of page renders queued or running (tests and benchmarks wait for 0).
    int pendingRenders() const;
    // Memory bound of the page image cache, in bytes.
    void setCacheLimit(qint64 bytes);
    qint64 cacheCost() const;

    // ---- menus --------------------------------------------------------------------------
    // The context menu for a mouse position (viewport pixels); the caller owns
    // it. Subclasses add their items to the base's menu. Items carry their
    // command (MenuItemState::command) and are validated when built.
    virtual QMenu* menuForEvent(const QPointF& viewPoint);
    // Enables and checks the view's commands ("copy", "zoomIn", "goToNextPage",
    // "setDisplayModeSinglePage", ...).
    bool validateUserInterfaceItem(UserInterfaceItem& item) override;

    // Commands of the view (the responder chain reaches them by name too).
    Q_INVOKABLE void zoomToActualSize() { setScaleFactor(1.0); }
    Q_INVOKABLE void toggleAutoScales() { setAutoScales(!m_autoScales); }
    // Display mode from the sender's tag (a menu item: 0 single page ... 3 two-up continuous).
    Q_INVOKABLE void changeDisplayMode(QObject* sender);

signals:
    void documentChanged();
    void pageChanged();
    void scaleChanged();
    void selectionChanged();
    void renderFinished();
    // Sent after a named Find action when no delegate handled it.
    void findRequested();
    // Sent after the page list of the document changed through the view's own
    // commands (nothing today) or after layoutDocumentView().
    void layoutChanged();
    // What the page shows changed beyond its version (drawn over it, the
    // box shown): other pictures of it (thumbnails) are drawn again. A null
    // page stands for every page.
    void pageImageChanged(const plat::PDFPage* page);

protected:
    // Drawing hooks; the painter maps the page's user space to the viewport.
    // drawPage draws the page (paper and rendered image): call the base to keep it.
    virtual void drawPage(const std::shared_ptr<PDFPage>& page, QPainter& painter);
    virtual void drawPagePost(const std::shared_ptr<PDFPage>& page, QPainter& painter);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Tab and Shift-Tab move through the form fields while one has the focus.
    bool focusNextPrevChild(bool next) override;

private:
    // Index of the page in the layout (-1 when it is not laid out).
    long indexOf(const PDFPage* page) const;
    // The page at index i (pages of a large document are loaded when first needed).
    std::shared_ptr<PDFPage> pageAt(size_t i) const;
    QPointF documentOrigin() const; // viewport position of document point (0,0)
    QRectF slotRectInView(size_t i) const;
    // Pages [first, last) whose rows cross the viewport.
    std::pair<size_t, size_t> slotRangeInView() const;
    void relayout(bool keepPosition);
    // Page sizes: read again on the next layout.
    void invalidateSizes();
    QRectF boxBoundsOf(const PDFPage& page) const;
    void releaseIfHidden(const std::shared_ptr<PDFPage>& page);
    void updateScrollBars();
    int rowOfPage(const PDFPage* page) const;
    // Shows the row of the page in the non-continuous modes.
    void showRowOf(const PDFPage* page);
    void setCurrentPageInternal(const std::shared_ptr<PDFPage>& page);
    void recomputeCurrentPage();
    void applyScale(double scale);
    void recordHistory();
    void goToDestinationInternal(const PDFDestination& destination);
    // For a destination that fits part of its page into the view: sets the
    // scale that fits it and gives the corner to scroll to.
    PDFDestination fitDestination(const PDFDestination& destination);
    void requestRender(const std::shared_ptr<PDFPage>& page, double scale);
    // Starts rendering the pages in sight that lack an image at the current
    // scale, before a paint asks for them.
    void requestRendersInSight();
    std::vector<const PDFPage*> pagesInSight() const;
    void showPasswordField();
    void placePasswordPanel();
    void tryUnlock();
    PDFSelection selectionBetween(const std::shared_ptr<PDFPage>& a, const QPointF& pa,
        const std::shared_ptr<PDFPage>& b, const QPointF& pb) const;
    void drawSelection(
        QPainter& painter, const PDFPage& page, const PDFSelection& selection, const QColor& color);
    void openURL(const QUrl& url);
    void openRemote(const PDFActionRemoteGoTo& action);
    void performNamed(int name);
    void resetForm(const PDFActionResetForm& reset);
    // Links, and form buttons with an action.
    static bool isClickableAnnotation(const PDFAnnotation& annotation);
    void askForPageNumber();

    std::shared_ptr<PDFDocument> m_document;
    PDFViewDelegate* m_delegate = nullptr;
    PDFDisplayMode m_mode = PDFDisplayMode::SinglePageContinuous;
    bool m_pageBreaks = true;
    bool m_asBook = false;
    PDFDisplayBox m_box = PDFDisplayBox::Crop;
    double m_scale = 1.0;
    bool m_autoScales = false;
    double m_minScale = 0.1;
    double m_maxScale = 20.0;

    PDFPageLayout m_layout; // every page, laid out
    mutable std::vector<std::shared_ptr<PDFPage>> m_pages; // by layout index, loaded on first use
    mutable QHash<const PDFPage*, int> m_pageIndex; // page -> layout index
    PDFPageMeasurer* m_measurer = nullptr;
    PDFRenderScheduler* m_render = nullptr;
    QHash<const PDFPage*, std::weak_ptr<PDFPage>> m_shown; // pages drawn by the last paint
    std::weak_ptr<PDFPage> m_current;
    bool m_programmaticScroll = false;

    PDFNavigationHistory m_history;

    PDFSelection m_selection;
    std::vector<PDFSelection> m_highlighted;
    std::shared_ptr<PDFPage> m_dragPage;
    QPointF m_dragStart;
    bool m_dragging = false;
    std::shared_ptr<PDFAnnotation> m_pressedLink; // link under the mouse-down, followed on mouse-up
    QPointF m_pressedLinkPos;
    std::unique_ptr<PrintInfo> m_printInfo;
    qint64 m_lastDoubleClickMs = -1;
    QPointF m_lastDoubleClickPos;

    QWidget* m_passwordPanel = nullptr;
    QLineEdit* m_passwordField = nullptr;

    PDFFormFiller* m_forms = nullptr;
    QPointer<UndoManager> m_undoManager;
};

} // namespace plat
